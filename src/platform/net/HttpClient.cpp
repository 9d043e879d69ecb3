/*
 * Runs HTTP transfers on one worker thread around a curl multi handle and delivers their results
 * on the main run loop. start queues a Transfer; the worker has beginHop set up a curl handle for
 * one request, and hopDone either follows a redirect through beginHop again or passes the outcome
 * to finish. Following redirects here, not in libcurl, lets cookies, scoped headers and the https
 * rule be applied hop by hop. Between rounds the worker drops cancelled transfers and ends those
 * that are overdue or too slow. The mutex guards the incoming queue and the stop flag; the curl
 * handles belong to the worker.
 */
#include "platform/net/HttpClient.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/CookieStore.h"
#include "platform/net/Url.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <curl/curl.h>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The header lines of one response, together: far above any real response's few KB.
constexpr std::size_t kMaxHeaderBytes = 256 * 1024;

// Ownership passes from the queue to the active map and on to finish. libcurl holds raw pointers
// to the object for its callbacks and error buffer, so it must not move in memory while its handle
// lives; it is therefore passed around by unique_ptr.
struct Transfer {
    std::shared_ptr<HttpClient::Task> task;
    HttpRequest request; // the current hop's method, URL and body
    HttpClient::Completion completion;
    HttpClient::SlowHandler onSlow;
    bool toldSlow = false;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpHeaders responseHeaders;
    std::vector<std::uint8_t> body;
    int redirects = 0;
    // Set when start makes the object and not reset by beginHop, so waiting in the queue and
    // redirects use up the same deadline.
    SteadyClock::time_point started = SteadyClock::now(); // of the whole transfer
    SteadyClock::time_point lastActivity;
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;
    std::size_t maxBody = 0;
    std::size_t headerBytes = 0;
    bool tooLarge = false;
    // The minimum rate is judged over windows that begin with the answer's first byte.
    bool answering = false;
    SteadyClock::time_point windowStart;
    std::uint64_t windowBytes = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The handle goes before the header list it points to. It must already be out of the multi
    // handle, which take, dropCancelled and the end of run see to.
    ~Transfer() {
        if (easy)
            curl_easy_cleanup(easy);
        if (headerList)
            curl_slist_free_all(headerList);
    }
};

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           HttpHeaders::sameName(text.substr(0, prefix.size()), prefix);
}

std::string lowerCase(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A field whose name begins with a scope's prefix goes out only over https to that scope's host
// and port. With the prefix "X-Key" and the host "a.example" on 443, "X-Key-Id" is held back on a
// hop to "b.example". The request itself keeps the field, so a later hop back to the scoped host
// carries it again.
bool allowedOn(const HttpRequest& request, std::string_view name, const Url& url) {
    for (const auto& scope : request.scopes)
        if (!scope.namePrefix.empty() && startsWithIgnoringCase(name, scope.namePrefix) &&
            !(url.isHttps() && !scope.host.empty() && url.host() == lowerCase(scope.host) &&
              url.port() == scope.port))
            return false;
    return true;
}

HttpResponse::Error errorFor(CURLcode code) {
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return HttpResponse::Error::BadUrl;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return HttpResponse::Error::CannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpResponse::Error::TimedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
        return HttpResponse::Error::TlsFailure;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
        return HttpResponse::Error::ConnectionLost;
    default:
        return HttpResponse::Error::Other;
    }
}

// The match is case-sensitive, so the words looked for must be spelled as the TLS library spells
// them.
bool detailMentions(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

// Why TLS refused a peer, in words a person setting up the service can act on.
std::string tlsRefusalReason(CURLcode code, std::string_view detail) {
    // One curl code covers many certificate faults, so the rest is told from the message text. The
    // order matters where a message fits several tests: the self-signed test comes before the more
    // general one about issuers.
    if (code == CURLE_SSL_CACERT_BADFILE)
        return "the CA file cannot be read";
    if (detailMentions(detail, "subject name") ||
        detailMentions(detail, "does not match target host"))
        return "its certificate does not name this host";
    if (detailMentions(detail, "self-signed") || detailMentions(detail, "self signed"))
        return "its certificate is self-signed";
    if (detailMentions(detail, "issuer") || detailMentions(detail, "unknown ca") ||
        detailMentions(detail, "unable to verify"))
        return "its certificate is not signed by a trusted authority";
    if (detailMentions(detail, "expired") || detailMentions(detail, "not yet valid"))
        return "its certificate is out of its validity period";
    return "the TLS handshake failed";
}

// A field whose name or value could end the line early, or start another, is refused:
// outside text must not add header fields or a body of its own.
bool wellFormed(const std::string& name, const std::string& value) {
    // Names are held to visible ASCII without a colon. Values may hold spaces, tabs and bytes from
    // 0x80 up; what would end the line or cut the C string given to libcurl is refused.
    if (name.empty())
        return false;
    for (unsigned char c : name)
        if (c <= 0x20 || c == ':' || c >= 0x7F)
            return false;
    for (unsigned char c : value)
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}

// Other 3xx codes, such as 304, are not followed and reach the caller as ordinary answers.
bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string trimmed(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// Bytes of the answer moved: the transfer is alive, and its rate window counts them.
void moved(Transfer& transfer, std::uint64_t bytes) {
    auto now = SteadyClock::now();
    transfer.lastActivity = now;
    // The window opens with the answer's first bytes, so the time a server takes before answering
    // is left to the idle timeout and the deadline.
    if (!transfer.answering) {
        transfer.answering = true;
        transfer.windowStart = now;
        transfer.windowBytes = 0;
    }
    transfer.windowBytes += bytes;
}

// libcurl calls this with one header line at a time. Returning less than it was given makes
// libcurl abort the transfer, and hopDone then reads tooLarge to tell this from a real failure.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    moved(*transfer, line.size());
    transfer->headerBytes += line.size();
    // A new status line does not reset the count, so interim responses and the final one share the
    // limit within a hop.
    if (transfer->headerBytes > kMaxHeaderBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    if (line.rfind("HTTP/", 0) == 0) {
        transfer->responseHeaders = HttpHeaders(); // a new response (after a 100, say)
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        transfer->responseHeaders.add(trimmed(line.substr(0, colon)),
                                      trimmed(line.substr(colon + 1)));
    }
    return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::size_t length = size * count;
    // Only the idle clock is touched here. onProgress adds these bytes to the rate window, and
    // adding them here too would count them twice.
    transfer->lastActivity = SteadyClock::now();
    // The body never exceeds maxBody, so the subtraction cannot wrap, while adding the two sizes
    // could. With a limit of 1000 and 900 held, a chunk of 100 fits and one of 101 stops the
    // transfer.
    if (length > transfer->maxBody - transfer->body.size()) {
        // Anything but the whole length stops the transfer here.
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.insert(transfer->body.end(), data, data + length);
    return length;
}

// libcurl passes running totals, so the last ones are kept to find what is new. The clamp at 0
// matters when a total falls back, since a negative difference would turn into a huge unsigned
// number.
int onProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto* transfer = static_cast<Transfer*>(user);
    if (down != transfer->lastDown || up != transfer->lastUp) {
        auto delta = static_cast<std::uint64_t>(std::max<curl_off_t>(0, down - transfer->lastDown) +
                                                std::max<curl_off_t>(0, up - transfer->lastUp));
        transfer->lastDown = down;
        transfer->lastUp = up;
        if (transfer->answering)
            moved(*transfer, delta);
        else
            transfer->lastActivity = SteadyClock::now();
    }
    // A non-zero result aborts the transfer, so a cancel can take effect while curl_multi_perform
    // is at work, before dropCancelled comes round.
    return transfer->task->isCancelled() ? 1 : 0;
}

} // namespace

// The worker: one curl multi handle, fed through a queue, woken by curl_multi_wakeup.
class HttpClient::Engine {
public:
    // libcurl's global setup has to precede its other calls and is made once per process, however
    // many clients there are. The thread starts last because run uses the multi handle and the
    // resolve list at once.
    explicit Engine(const Options& options) : options(options) {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi = curl_multi_init();
        for (const auto& pin : options.resolve)
            resolve = curl_slist_append(resolve, pin.c_str());
        worker = std::thread([this] { run(); });
    }

    // The worker must have ended before the multi handle is freed, and the resolve list goes last
    // because the curl handles refer to it.
    ~Engine() {
        stop();
        curl_multi_cleanup(multi);
        if (resolve)
            curl_slist_free_all(resolve);
    }

    // Runs twice in a normal teardown, from the client's destructor and from the engine's;
    // joinable is false the second time. The wakeup cuts a waiting poll short, so the join need
    // not wait for it.
    void stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        if (worker.joinable())
            worker.join();
    }

    void add(std::unique_ptr<Transfer> transfer) {
        {
            std::lock_guard lock(mutex);
            incoming.push_back(std::move(transfer));
        }
        // Without the wakeup an idle worker could leave the new transfer in the queue for up to a
        // second, the length of its poll.
        curl_multi_wakeup(multi);
    }

    void wake() { curl_multi_wakeup(multi); }

    std::atomic<std::size_t> running{0};
    /// Cleared when the client goes, so completions queued before then never run.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);

private:
    // Apart from setup, cleanup and curl_multi_wakeup, which may be called from another thread,
    // the multi handle is used on this thread alone, so it and the active map need no lock.
    void run() {
        while (true) {
            std::vector<std::unique_ptr<Transfer>> fresh;
            {
                std::lock_guard lock(mutex);
                if (stopping)
                    break;
                // Swapping empties the queue in one step, so callers of add do not wait on the
                // lock while hops are set up.
                fresh.swap(incoming);
            }
            for (auto& transfer : fresh)
                if (!transfer->task->isCancelled())
                    beginHop(std::move(transfer));
            dropCancelled();
            int stillRunning = 0;
            curl_multi_perform(multi, &stillRunning);
            int queued = 0;
            // hopDone takes the handle out of the multi handle, which makes the message invalid.
            // Its handle and result are therefore read as arguments before the call.
            while (CURLMsg* message = curl_multi_info_read(multi, &queued))
                if (message->msg == CURLMSG_DONE)
                    hopDone(message->easy_handle, message->data.result);
            checkTimeouts();
            // The wait bounds how late checkTimeouts may notice a transfer: about 50 ms while some
            // are active, a second when there is nothing to watch.
            curl_multi_poll(multi, nullptr, 0, active.empty() ? 1000 : 50, nullptr);
        }
        // Handles must leave the multi handle before clearing the map frees them. Transfers still
        // active at this point end without a completion.
        for (auto& [easy, transfer] : active)
            curl_multi_remove_handle(multi, easy);
        active.clear();
    }

    // No completion is sent, and the running count is left alone because Task::cancel has already
    // lowered it.
    void dropCancelled() {
        for (auto it = active.begin(); it != active.end();) {
            if (it->second->task->isCancelled()) {
                curl_multi_remove_handle(multi, it->first);
                it = active.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Why the transfer must stop now, or nothing.
    std::optional<std::string> overdue(Transfer& transfer, SteadyClock::time_point now) const {
        using Seconds = std::chrono::duration<double>;
        // This measures silence since the last bytes in either direction, not total time. The
        // empty text is still a reason to stop; it only adds no detail to the error.
        if (now - transfer.lastActivity > Seconds(options.timeout))
            return std::string();
        // The shorter of the two deadlines holds, and zero or less means none: 30 for the client
        // and 10 for the request give 10, as do 0 and 10.
        double deadline = options.deadline;
        if (transfer.request.deadline > 0 &&
            (deadline <= 0 || transfer.request.deadline < deadline))
            deadline = transfer.request.deadline;
        if (deadline > 0 && now - transfer.started > Seconds(deadline))
            return "not finished within " + seconds(deadline);
        if (options.minimumRate > 0 && options.rateWindow > 0 && transfer.answering &&
            now - transfer.windowStart >= Seconds(options.rateWindow)) {
            // At 100 bytes a second over 10 seconds a window needs 1000 bytes. One that has them
            // is followed by a window counted from zero, so a fast start does not make up for a
            // later stall.
            if (static_cast<double>(transfer.windowBytes) <
                options.minimumRate * options.rateWindow)
                return "slower than " +
                       std::to_string(static_cast<long long>(options.minimumRate)) +
                       " bytes a second over " + seconds(options.rateWindow);
            transfer.windowStart = now;
            transfer.windowBytes = 0;
        }
        return std::nullopt;
    }

    // Trims what std::to_string pads: 2.5 comes as "2.500000" and becomes "2.5 s", and 30 becomes
    // "30." and then "30 s". The decimal point stops the search, so the zero of 30 survives.
    static std::string seconds(double value) {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
        return text + " s";
    }

    void checkTimeouts() {
        auto now = SteadyClock::now();
        // Ending a transfer erases it from the map being walked, so the late ones are collected
        // first and ended afterwards.
        std::vector<std::pair<CURL*, std::string>> late;
        for (const auto& [easy, transfer] : active) {
            if (auto why = overdue(*transfer, now))
                late.emplace_back(easy, *why);
            else
                tellIfSlow(*transfer, now);
        }
        for (const auto& [easy, why] : late) {
            // The status has to be read before finish destroys the transfer, and the handle with
            // it.
            long status = statusOf(easy);
            finish(take(easy), HttpResponse::Error::TimedOut, why, status);
        }
    }

    // The flag is set before the notice is posted, so it goes out once per transfer, redirects
    // included. The checks are made again on the main loop because the transfer may have ended, or
    // the client gone, while the notice waited.
    void tellIfSlow(Transfer& transfer, SteadyClock::time_point now) {
        double after = transfer.request.slowAfter;
        if (after <= 0 || transfer.toldSlow || !transfer.onSlow ||
            now - transfer.started <= std::chrono::duration<double>(after))
            return;
        transfer.toldSlow = true;
        std::weak_ptr<std::atomic<bool>> liveFlag = alive;
        RunLoop::main().perform([task = transfer.task, onSlow = transfer.onSlow, liveFlag] {
            auto live = liveFlag.lock();
            if (live && live->load() && !task->isCancelled() && !task->_finished)
                onSlow();
        });
    }

    // Hands ownership back to the caller, with the handle still usable through the transfer. The
    // handle must be in the map: otherwise the extracted node is empty and has nothing to give.
    std::unique_ptr<Transfer> take(CURL* easy) {
        curl_multi_remove_handle(multi, easy);
        auto node = active.extract(easy);
        return std::move(node.mapped());
    }

    static long statusOf(CURL* easy) {
        long status = 0;
        if (easy)
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    void beginHop(std::unique_ptr<Transfer> transfer) {
        auto url = Url::parse(transfer->request.url);
        if (!url || (url->scheme() != "http" && url->scheme() != "https")) {
            finish(std::move(transfer), HttpResponse::Error::BadUrl, "", 0);
            return;
        }
        // Fields are checked before a handle is made, so a malformed one ends the transfer without
        // any connection.
        for (const auto& [name, value] : transfer->request.headers.fields()) {
            if (!wellFormed(name, value)) {
                // The name only: a value may be a secret.
                std::string detail = "malformed header field " + name.substr(0, 64);
                finish(std::move(transfer), HttpResponse::Error::Other, detail, 0);
                return;
            }
        }
        // A new handle for each hop keeps the last hop's method, body and other options from
        // leaking into this one. Connections are pooled in the multi handle, so they can still be
        // reused.
        CURL* easy = curl_easy_init();
        if (!easy) {
            finish(std::move(transfer), HttpResponse::Error::Other, "no transfer handle", 0);
            return;
        }
        if (transfer->easy)
            curl_easy_cleanup(transfer->easy);
        if (transfer->headerList)
            curl_slist_free_all(transfer->headerList);
        transfer->easy = easy;
        transfer->headerList = nullptr;
        transfer->responseHeaders = HttpHeaders();
        transfer->body.clear();
        transfer->errorBuffer[0] = '\0';
        transfer->lastDown = transfer->lastUp = 0;
        transfer->lastActivity = SteadyClock::now();
        transfer->answering = false;
        transfer->tooLarge = false;
        transfer->headerBytes = 0;
        // Zero means no limit. A request can lower the client's limit but not raise it: with 1000
        // for the client, a request asking for 5000 still gets 1000.
        std::size_t own = options.maxBodyBytes > 0 ? options.maxBodyBytes : SIZE_MAX;
        transfer->maxBody = transfer->request.maxBodyBytes > 0
                                ? std::min(transfer->request.maxBodyBytes, own)
                                : own;
        Transfer* raw = transfer.get();

        const HttpRequest& request = transfer->request;
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, raw);
        // Keeps libcurl from using signals for timeouts, which does not go with several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Leaves redirects to hopDone, which applies the limits and the https rule before the next
        // request goes out.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (options.caFile)
            curl_easy_setopt(easy, CURLOPT_CAINFO, options.caFile->c_str());
        if (resolve)
            curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve);
        // A timeout below a millisecond would become 0 in the cast, which libcurl takes as its own
        // default, so 1 ms is the least.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(std::max(1.0, options.timeout * 1000)));
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, raw->errorBuffer);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, raw);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, raw);
        // libcurl calls the progress function only when this is off; without it neither cancelling
        // nor the rate count would work during a transfer.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, raw);

        if (request.method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (request.method == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else {
            // Setting post fields makes libcurl send a POST, so other methods put their own name
            // over it. A DELETE without a body skips the fields and goes out with just the name
            // changed.
            if (request.method != "POST")
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
            if (request.method == "POST" || !request.body.empty()) {
                // The size must be set before the copy, which uses it to know how many bytes to
                // take. Otherwise libcurl would measure the body as a C string and stop at its
                // first NUL.
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                 static_cast<curl_off_t>(request.body.size()));
                curl_easy_setopt(
                    easy, CURLOPT_COPYPOSTFIELDS,
                    request.body.empty() ? "" : reinterpret_cast<const char*>(request.body.data()));
            }
        }

        for (const auto& [name, value] : request.headers.fields()) {
            if (!allowedOn(request, name, *url))
                continue;
            // "Name;" is how libcurl sends a field with an empty value.
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            raw->headerList = curl_slist_append(raw->headerList, line.c_str());
        }
        // A Cookie field given by the caller replaces the jar's. The jar is asked with the URL of
        // this hop, so cookies set by the previous one are already in.
        if (options.cookies && !request.headers.contains("Cookie")) {
            std::string cookies = options.cookies->cookieHeaderForUrl(request.url);
            if (!cookies.empty())
                raw->headerList =
                    curl_slist_append(raw->headerList, ("Cookie: " + cookies).c_str());
        }
        // No waiting for "100 Continue" before a body.
        raw->headerList = curl_slist_append(raw->headerList, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, raw->headerList);

        // Moving the unique_ptr leaves the object where it is, so the raw pointers given to
        // libcurl stay good.
        active.emplace(easy, std::move(transfer));
        curl_multi_add_handle(multi, easy);
    }

    void hopDone(CURL* easy, CURLcode code) {
        auto transfer = take(easy);
        long status = statusOf(easy);
        // Cookies are stored before the outcome is looked at, so those of a redirect, or of an
        // answer that broke off after its status line, are kept as well.
        if (options.cookies && status > 0)
            options.cookies->setCookiesFromHeaders(transfer->request.url,
                                                   transfer->responseHeaders.all("Set-Cookie"));
        // Comes before the general error branch, where a transfer stopped by our own callbacks
        // would be reported as a lost connection or an unknown error.
        if ((code == CURLE_WRITE_ERROR || code == CURLE_RECV_ERROR) && transfer->tooLarge) {
            std::string detail =
                transfer->headerBytes > kMaxHeaderBytes
                    ? "header lines of more than " + std::to_string(kMaxHeaderBytes) + " bytes"
                    : "more than " + std::to_string(transfer->maxBody) + " bytes";
            finish(std::move(transfer), HttpResponse::Error::TooLarge, detail, status);
            return;
        }
        if (code != CURLE_OK) {
            std::string detail = transfer->errorBuffer;
            if (errorFor(code) == HttpResponse::Error::TlsFailure)
                logTlsRefusal(transfer->request.url, code, detail);
            finish(std::move(transfer), errorFor(code), detail, status);
            return;
        }
        char* location = nullptr;
        // With following switched off, libcurl gives here the address it would have gone to, with
        // a relative Location already made absolute.
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
        // With redirects turned off in the request, the 3xx answer itself is delivered as a
        // success.
        if (!isRedirect(status) || !location || !transfer->request.followRedirects) {
            finish(std::move(transfer), HttpResponse::Error::None, "", status);
            return;
        }
        // The text belongs to the curl handle, which beginHop frees, so it is copied first.
        std::string next(location);
        // With a maximum of 3, three redirects are followed and a fourth ends the transfer.
        if (transfer->redirects >= options.maxRedirects) {
            finish(std::move(transfer), HttpResponse::Error::TooManyRedirects, "", status);
            return;
        }
        auto nextUrl = Url::parse(next);
        if (!nextUrl || (nextUrl->scheme() != "http" && nextUrl->scheme() != "https")) {
            finish(std::move(transfer), HttpResponse::Error::BadUrl, "redirect", status);
            return;
        }
        auto current = Url::parse(transfer->request.url);
        // Only the step down from https to http is refused; going up, or staying on http, is
        // allowed.
        if (current && current->isHttps() && !nextUrl->isHttps()) {
            finish(std::move(transfer), HttpResponse::Error::InsecureRedirect, "", status);
            return;
        }
        HttpRequest& request = transfer->request;
        // After a 303 the method becomes GET, except for HEAD; after a 301 or 302 only a POST
        // changes. A 307 or 308 repeats the method and body as they were. Content-Type goes with
        // the body it described.
        if ((status == 303 && request.method != "HEAD") ||
            ((status == 301 || status == 302) && request.method == "POST")) {
            request.method = "GET";
            request.body.clear();
            request.headers.remove("Content-Type");
        }
        request.url = next;
        ++transfer->redirects;
        beginHop(std::move(transfer));
    }

    // Once per origin: a misconfigured service is refused at every request. The line names
    // the peer and the reason only; nothing of what the request carried.
    void logTlsRefusal(const std::string& address, CURLcode code, const std::string& detail) {
        auto url = Url::parse(address);
        std::string peer =
            url ? url->host() + ":" + std::to_string(url->port()) : std::string("(unknown)");
        std::string line = "Network: TLS refused " + peer + ": " + tlsRefusalReason(code, detail);
        if (code == CURLE_SSL_CACERT_BADFILE && options.caFile)
            line += " (" + options.caFile->string() + ")";
        if (!detail.empty())
            line += " [" + detail + "]";
        Log::once("tls-refused " + peer, line);
    }

    // Ends the transfer on the worker and posts the completion to the main loop. A status such as
    // 404 is no error here: it arrives with its headers and body. On an error those two are left
    // out, while the status, if any came, is still given.
    void finish(std::unique_ptr<Transfer> transfer, HttpResponse::Error error,
                const std::string& detail, long status) {
        HttpResponse response;
        response.error = error;
        response.status = static_cast<int>(status);
        response.url = transfer->request.url;
        response.redirects = transfer->redirects;
        if (error == HttpResponse::Error::None) {
            response.headers = std::move(transfer->responseHeaders);
            response.body = std::move(transfer->body);
        } else {
            response.errorText = HttpResponse::describe(error);
            if (!detail.empty())
                response.errorText += " (" + detail + ")";
        }
        // What the completion needs is taken out first; the reset then frees the curl handle here
        // on the worker, without waiting for the main loop.
        auto task = transfer->task;
        auto completion = std::move(transfer->completion);
        transfer.reset();
        if (task->isCancelled())
            return;
        std::weak_ptr<std::atomic<bool>> liveFlag = alive;
        RunLoop::main().perform([task, completion = std::move(completion),
                                 response = std::move(response), this, liveFlag]() {
            auto live = liveFlag.lock();
            // The engine is reached through a plain pointer, so the flag must be looked at before
            // it is touched. The cancel check is repeated because a cancel may come while the
            // completion waits in the loop.
            if (!live || !live->load() || task->isCancelled())
                return;
            task->_finished = true;
            // Lowered before the completion runs, so runningCount asked from inside it no longer
            // counts this transfer.
            --running;
            if (completion)
                completion(response);
        });
    }

    Options options;
    CURLM* multi = nullptr;
    curl_slist* resolve = nullptr;
    std::thread worker;
    // Guards stopping and incoming, the two members that both the worker and its callers use.
    std::mutex mutex;
    bool stopping = false;
    std::vector<std::unique_ptr<Transfer>> incoming;
    std::map<CURL*, std::unique_ptr<Transfer>> active;
};

// The exchange lets only the first call through. A transfer is counted down either here or by its
// completion, which is why a finished one is left alone.
void HttpClient::Task::cancel() {
    if (_cancelled.exchange(true) || _finished)
        return;
    if (_onCancel)
        _onCancel();
}

HttpClient::HttpClient() : HttpClient(Options{}) {
}

HttpClient::HttpClient(Options options)
    : _options(std::move(options)), _engine(std::make_shared<Engine>(_options)) {
}

// The flag is cleared first, so completions already queued do nothing when the loop reaches them.
// Stopping then waits for the worker to leave its loop.
HttpClient::~HttpClient() {
    _engine->alive->store(false);
    _engine->stop();
}

std::shared_ptr<HttpClient::Task> HttpClient::start(HttpRequest request, Completion completion,
                                                    SlowHandler onSlow) {
    auto task = std::make_shared<Task>();
    auto transfer = std::make_unique<Transfer>();
    transfer->task = task;
    transfer->request = std::move(request);
    transfer->completion = std::move(completion);
    transfer->onSlow = std::move(onSlow);
    // A task may outlive the client. With a weak pointer it does not keep the engine, and a later
    // cancel finds nothing to do.
    std::weak_ptr<Engine> engine = _engine;
    task->_onCancel = [engine] {
        if (auto live = engine.lock()) {
            --live->running;
            live->wake();
        }
    };
    // Counted before the worker can see the transfer; counted afterwards, a quick completion could
    // lower the unsigned count below zero.
    ++_engine->running;
    _engine->add(std::move(transfer));
    return task;
}

std::size_t HttpClient::runningCount() const {
    return _engine->running.load();
}

} // namespace platform
