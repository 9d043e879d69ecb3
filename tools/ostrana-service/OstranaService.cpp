/*
 * Runs an HTTPS service on the loopback address that records each request it handles and answers
 * it from a scripted behaviour, an injected failure or a fixture file. Server threads enter at
 * handle, which records and judges the request first, then picks the answer in a fixed order:
 * refused signature, injected failure, repeated post, fixture, script. One mutex guards the log,
 * the counts, the scripts, the random generator and the stop flag. One condition variable wakes
 * both those waiting for requests and delayed answers, so stop can cut a delay short.
 */
#include "OstranaService.h"

#include "RecordingTlsServer.h"
#include "ServiceSignature.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

// Loopback only: clients on this machine alone can reach the service. Fixtures and origin() use
// the same address.
constexpr const char* kAddress = "127.0.0.1";
// Names one delivery: a POST whose value here was taken before is answered as a duplicate.
constexpr const char* kPostIdField = "x-ostrana-postid";
// Delivery ids remembered at once; the service of a test or a try never comes near it.
constexpr std::size_t kMaxTakenPostIds = 100000;
constexpr std::size_t kServerThreads = 16;

// The comparison is case-sensitive, so ".PNG" falls through to the generic type. The JSON result
// also matters to serveFixture, which rewrites the origin mark in files of that type alone.
std::string contentTypeFor(const fs::path& file) {
    std::string extension = file.extension().string();
    if (extension == ".ouid" || extension == ".json")
        return "application/json";
    if (extension == ".png")
        return "image/png";
    if (extension == ".jpg" || extension == ".jpeg")
        return "image/jpeg";
    if (extension == ".zip" || extension == ".ostranatheme")
        return "application/zip";
    return "application/octet-stream";
}

// The signed links the service knows, by the last segment of their path, with the
// parameter whose value each one's "sig" signs.
constexpr std::pair<std::string_view, std::string_view> kSignedLinks[] = {
    {"challenge_result", "result"},
};

// The first parameter of that name wins. A parameter that is present but empty gives an empty
// string, not nullopt, so callers can tell it from a missing one.
std::optional<std::string> paramOf(const RecordedRequest& request, std::string_view name) {
    for (const auto& [key, value] : request.params)
        if (key == name)
            return value;
    return std::nullopt;
}

// The header fields of a raw request head, in order (the request line skipped).
std::vector<std::pair<std::string, std::string>> headerFields(const std::string& head) {
    std::vector<std::pair<std::string, std::string>> fields;
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);
    // getline splits at the line feed only, so the carriage return that ends each header line is
    // still there and has to go.
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Lines without a colon, the empty one that ends the head among them, are passed over.
        // Only the first colon splits, so a value may hold more of them.
        auto colon = line.find(':');
        if (line.empty() || colon == std::string::npos)
            continue;
        // Spaces and tabs before the value are dropped, those after it stay: "X-A: \t b" gives
        // "X-A" and "b". Repeated fields each keep their own entry.
        std::size_t start = colon + 1;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
            ++start;
        fields.emplace_back(line.substr(0, colon), line.substr(start));
    }
    return fields;
}

// The parameter that the "sig" of a link to `path` signs; none when the link is not one
// the service knows as signed.
std::optional<std::string_view> signedParamOf(std::string_view path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the last
    // segment. "/a/challenge_result" yields "challenge_result" and so the parameter "result".
    std::string_view last = path.substr(path.rfind('/') + 1);
    for (const auto& [link, param] : kSignedLinks)
        if (last == link)
            return param;
    return std::nullopt;
}

} // namespace

OstranaService::OstranaService(Options options) : _options(std::move(options)) {
    // Goes through injectFailures so that the generator is seeded from the options before the
    // first request can draw from it.
    injectFailures({.rate = _options.failureRate, .seed = _options.failureSeed});
}

OstranaService::~OstranaService() {
    // The listener and the handlers use this object, so they must have ended before its members
    // are destroyed.
    stop();
}

// Returns false with _error set and no server left when the certificate or the port cannot be
// used. On success _port holds the port really bound, which origin() needs.
bool OstranaService::start() {
    _server = std::make_unique<RecordingTlsServer>(_options.certificate.c_str(),
                                                   _options.privateKey.c_str());
    if (!_server->is_valid()) {
        _error = "cannot use the certificate " + _options.certificate.string() + " and key " +
                 _options.privateKey.string();
        _server.reset();
        return false;
    }
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    // Every method goes to the same handler, whatever the path, so a request that matches no
    // script or fixture is recorded all the same.
    _server->Get(".*", handler);
    _server->Post(".*", handler);
    _server->Put(".*", handler);
    _server->Patch(".*", handler);
    _server->Delete(".*", handler);
    _server->Options(".*", handler);
    // A connection holds its thread for as long as it lasts: enough threads for the client's
    // six fetches above priority 10 to trickle at once beside its pages and posts.
    _server->new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };

    // Port 0 lets the system choose a free port. Both branches give -1 on failure, so the one
    // check below covers them.
    if (_options.port == 0) {
        _port = _server->bind_to_any_port(kAddress);
    } else {
        _port = _server->bind_to_port(kAddress, _options.port) ? _options.port : -1;
    }
    if (_port <= 0) {
        _error = "cannot listen on " + std::string(kAddress) + ":" + std::to_string(_options.port);
        _server.reset();
        return false;
    }
    {
        std::lock_guard lock(_mutex);
        // A stop before this start left the flag set; left so, delays would end at once and
        // streamed answers would break off.
        _stopping = false;
    }
    _listener = std::thread([this] { _server->listen_after_bind(); });
    // The server can only be stopped once it listens: wait for that (briefly) here, so a
    // stop right after a start cannot miss it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!_server->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// The order matters: the flag and the wake-up come first, so that handlers held in pause or in a
// streamed answer return; then the server stops, the listener is joined, and only then is the
// server destroyed. A second call finds nothing to stop or join and does no harm.
void OstranaService::stop() {
    {
        // The flag changes under the lock so that a waiter cannot check it, miss the notification
        // and then sleep for its whole delay.
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _changed.notify_all();
    if (_server)
        _server->stop();
    if (_listener.joinable())
        _listener.join();
    _server.reset();
}

std::string OstranaService::origin() const {
    return "https://" + std::string(kAddress) + ":" + std::to_string(_port);
}

std::string OstranaService::withOwnOrigin(std::string text) const {
    std::string own = origin();
    // The search goes on after the inserted origin, not inside it, so the loop ends whatever the
    // origin holds.
    for (auto at = text.find(kOriginMark); at != std::string::npos;
         at = text.find(kOriginMark, at + own.size()))
        text.replace(at, kOriginMark.size(), own);
    return text;
}

std::string OstranaService::baseUrl() const {
    return origin() + "/";
}

void OstranaService::script(ServiceBehaviour behaviour) {
    std::lock_guard lock(_mutex);
    // Added at the end, and behaviourFor searches from the end: a later script hides an earlier
    // one that matches the same request.
    _behaviours.push_back(std::move(behaviour));
}

void OstranaService::clearScripts() {
    std::lock_guard lock(_mutex);
    _behaviours.clear();
}

std::vector<RecordedRequest> OstranaService::requests() const {
    std::lock_guard lock(_mutex);
    // A copy taken under the lock: requests that come in afterwards do not change what the caller
    // holds.
    return _requests;
}

// The taken delivery ids stay. A post repeated after this call is still a duplicate and does not
// raise its path's taken count again.
void OstranaService::clearRequests() {
    std::lock_guard lock(_mutex);
    _requests.clear();
    _countsByPath.clear();
    _takenByPath.clear();
}

// Counts all requests recorded since the last clearRequests, not those since this call, so it
// returns true at once when enough are there. False means the time ran out. The answer to the last
// request may still be on its way when this returns.
bool OstranaService::waitForRequests(std::size_t count, double seconds) const {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, std::chrono::duration<double>(seconds),
                             [&] { return _requests.size() >= count; });
}

// Judges the signatures without the lock, then takes it for everything shared: the duplicate
// check, the failure draw, the counts and the log. All of the request's findings are set before it
// is logged, so a reader of the log does not meet a half-filled entry.
RecordedRequest OstranaService::record(const httplib::Request& request) {
    RecordedRequest recorded;
    recorded.method = request.method;
    auto question = request.target.find('?');
    // Cut from the raw target, so the path keeps its escapes, and scripts and counts are looked up
    // by that form. With no "?" substr(0, npos) takes it whole.
    recorded.path = request.target.substr(0, question);
    if (question != std::string::npos)
        recorded.query = request.target.substr(question + 1);
    // Read from the raw head, because the library's own header map does not keep the order in
    // which the fields came.
    recorded.headers = headerFields(RecordingTlsServer::currentRawHead());
    recorded.body = request.body;
    for (const auto& [name, value] : request.params)
        recorded.params.emplace_back(name, value);

    if (auto secret = recorded.header("x-ostrana-secret")) {
        // The signed value is the first of user id, uuid and udid that is present; an empty field
        // still counts as present. With none of them the empty string is what is signed.
        std::string signedValue =
            recorded.header("x-ostrana-userid")
                .value_or(recorded.header("x-ostrana-uuid")
                              .value_or(recorded.header("x-ostrana-udid").value_or("")));
        // A missing application id compares unequal, so the signature is then Invalid whatever the
        // secret. A request without the secret field keeps its initial signature state.
        bool sameApplication = recorded.header("x-ostrana-appid") == _options.applicationId;
        recorded.signature = sameApplication && *secret == ServiceSignature::expected(
                                                               signedValue, _options.applicationId,
                                                               _options.applicationSecret,
                                                               _options.salt1, _options.salt2)
                                 ? RecordedRequest::Signature::Valid
                                 : RecordedRequest::Signature::Invalid;
    }

    auto signedParam = signedParamOf(recorded.path);
    // Only a link that names a known signed path and carries "sig" is judged. A known link without
    // it keeps its initial state, and handle refuses whatever is not Valid.
    if (auto sig = paramOf(recorded, "sig"); signedParam && sig) {
        std::string expected = ServiceSignature::expected(
            paramOf(recorded, *signedParam).value_or(""), _options.applicationId,
            _options.applicationSecret, _options.salt1, _options.salt2);
        recorded.linkSignature = *sig == expected ? RecordedRequest::Signature::Valid
                                                  : RecordedRequest::Signature::Invalid;
    }

    std::lock_guard lock(_mutex);
    if (auto id = recorded.header(kPostIdField); id && recorded.method == "POST")
        recorded.duplicate = _takenPostIds.contains(*id);
    // A rate of 0 draws nothing, so the random sequence does not advance. Otherwise each request
    // takes one draw, and a failing one a second draw for its kind.
    if (_injection.rate > 0 &&
        std::uniform_real_distribution<double>(0, 1)(_failureRandom) < _injection.rate) {
        static const char* const kinds[] = {"drop", "503", "cut", "garbage"};
        // "garbage" stands last so that leaving it out only shortens the range: a count of 3 draws
        // 0 to 2, which is drop, 503 or cut.
        int count = _injection.garbage ? 4 : 3;
        recorded.injectedFailure =
            kinds[std::uniform_int_distribution<int>(0, count - 1)(_failureRandom)];
    }
    // The first number counts arrivals, the second those that injection lets through to a complete
    // answer. Garbage is in the second too, as it arrives whole. Both are settled here, before
    // handle chooses the answer.
    auto& counts = _countsByPath[recorded.path];
    ++counts.first;
    if (recorded.injectedFailure.empty() || recorded.injectedFailure == "garbage")
        ++counts.second;
    _requests.push_back(recorded);
    if (_options.recordFile)
        appendToRecord(platform::Json::serialize(recorded.toValue()) + "\n");
    _changed.notify_all();
    return recorded;
}

// The caller holds _mutex, which keeps lines of different requests apart and guards _recordFailed.
// The file is opened anew for each line, so a later request tries again after a failure, but
// silently.
void OstranaService::appendToRecord(const std::string& line) {
    // Appended to a regular file only, never through a link; a failure is said once.
    using platform::RegularFile;
    auto opened = RegularFile::openToWrite(*_options.recordFile, RegularFile::WriteMode::Append);
    std::string why = opened.why;
    bool written = opened && RegularFile::writeAll(opened.fd, line);
    if (opened && !written)
        why = std::strerror(errno);
    // Closing can report a write error that came late. It counts only if the writing itself went
    // well, so that the earlier reason is not overwritten.
    if (opened && ::close(opened.fd) != 0 && written) {
        written = false;
        why = std::strerror(errno);
    }
    if (!written && !_recordFailed) {
        _recordFailed = true;
        std::fprintf(stderr, "ostrana-service: requests not recorded in %s: %s\n",
                     _options.recordFile->c_str(), why.c_str());
    }
}

// Searches from the newest script to the oldest. A positive `times` is used up by one per match, 0
// means spent and is skipped, and a negative one lasts without limit. The result is a copy, so
// clearScripts can run while the answer is still being made.
std::optional<ServiceBehaviour> OstranaService::behaviourFor(const std::string& method,
                                                             const std::string& path) {
    std::lock_guard lock(_mutex);
    for (auto it = _behaviours.rbegin(); it != _behaviours.rend(); ++it) {
        if (it->times == 0 || !it->matches(method, path))
            continue;
        if (it->times > 0)
            --it->times;
        return *it;
    }
    return std::nullopt;
}

void OstranaService::pause(double seconds) {
    std::unique_lock lock(_mutex);
    // A new request notifies the same condition variable, so the predicate sends the waiter back
    // to sleep unless the service is stopping. The delay is capped at maxDelaySeconds.
    _changed.wait_for(lock,
                      std::chrono::duration<double>(std::min(seconds, _options.maxDelaySeconds)),
                      [this] { return _stopping; });
}

// The order of the checks decides what a poster sees: a refused request is neither failed on
// purpose nor taken, and an injected failure can hit a repeated post as well. A matching script
// has one use spent even when an earlier check gives the answer.
void OstranaService::handle(const httplib::Request& request, httplib::Response& response) {
    RecordedRequest recorded = record(request);
    auto behaviour = behaviourFor(recorded.method, recorded.path);

    // A script marked `open` lifts this check and the one for links below.
    if (_options.requireSignature && recorded.signature != RecordedRequest::Signature::Valid &&
        !(behaviour && behaviour->open)) {
        response.status = 401;
        response.set_content(std::string("signature ") +
                                 RecordedRequest::describe(recorded.signature) + "\n",
                             "text/plain");
        return;
    }
    if (_options.requireSignature && signedParamOf(recorded.path) &&
        recorded.linkSignature != RecordedRequest::Signature::Valid &&
        !(behaviour && behaviour->open)) {
        response.status = 401;
        response.set_content(std::string("link signature ") +
                                 RecordedRequest::describe(recorded.linkSignature) + "\n",
                             "text/plain");
        return;
    }
    if (!recorded.injectedFailure.empty()) {
        failOnPurpose(recorded.injectedFailure, response);
        // The status decides whether the post was taken: "cut" and "garbage" set 200, so the
        // poster's next try is a duplicate, while after "503" or "drop" it is still new.
        noteTaken(recorded, response.status);
        return;
    }
    if (recorded.duplicate) {
        // Taken before: the poster did not hear, and asks again. Nothing is taken twice.
        response.status = 200;
        response.set_content("", "application/json");
        return;
    }
    if (!behaviour) {
        serveFixture(request, response);
        noteTaken(recorded, response.status);
        return;
    }
    // A post is taken when it arrives; a delay only holds its answer back.
    if (!behaviour->dropBeforeResponse)
        noteTaken(recorded, behaviour->status);
    if (behaviour->delaySeconds > 0)
        pause(behaviour->delaySeconds);
    // The delay above comes first, so a script can hold a connection open for a while and then
    // drop it without an answer. Such a post was not noted as taken.
    if (behaviour->dropBeforeResponse) {
        RecordingTlsServer::dropCurrentConnection();
        return;
    }
    response.status = behaviour->status;
    for (const auto& [name, value] : behaviour->headers)
        response.set_header(name, value);
    if (!behaviour->redirectTo.empty())
        response.set_header("Location", behaviour->redirectTo);
    // Negative means off; 0 is a valid request for the gzip of nothing. This form goes before the
    // drip, and both go before the plain body.
    if (behaviour->gzipOfZeros >= 0) {
        answerWithGzipOfZeros(behaviour->gzipOfZeros, response);
        return;
    }
    if (behaviour->dripIntervalSeconds > 0 && behaviour->dripBytes > 0) {
        answerWithDrip(*behaviour, response);
        return;
    }
    // A 204 has no body, so an empty one gets no content and no content type. Other statuses get
    // their content type even when the body is empty.
    if (!behaviour->body.empty() || behaviour->status != 204)
        response.set_content(behaviour->body, behaviour->contentType);
    if (behaviour->dropAfterBodyBytes >= 0)
        RecordingTlsServer::dropCurrentConnection(behaviour->dropAfterBodyBytes);
}

// Remembers a delivery only for a POST with an id and a status from 200 to 299; a fixture's 404
// leaves the id free for another try.
void OstranaService::noteTaken(const RecordedRequest& request, int status) {
    auto id = request.header(kPostIdField);
    if (!id || request.method != "POST" || status < 200 || status > 299)
        return;
    std::lock_guard lock(_mutex);
    // At the bound one id makes room for the new one. A repeat of the id given up would count as
    // new.
    if (_takenPostIds.size() >= kMaxTakenPostIds)
        _takenPostIds.erase(_takenPostIds.begin());
    // Two copies of a post can arrive together, both before either is noted. Only the insertion
    // that succeeds raises the count, so the delivery is counted once.
    if (_takenPostIds.emplace(*id, request.path).second)
        ++_takenByPath[request.path];
}

// Streams the compressed zeros piece by piece, so memory stays small however many are asked for.
// The library calls the provider again and again until it says done or returns false. For 5 MiB
// the first call takes four blocks of 1 MiB, the second takes the last one and finishes the
// stream, and the third ends the answer.
void OstranaService::answerWithGzipOfZeros(long long zeros, httplib::Response& response) {
    struct Deflating {
        z_stream stream{};
        long long left = 0;
        bool finished = false;
        ~Deflating() { deflateEnd(&stream); }
    };
    // Shared because the provider must be copyable and runs after this method has returned. The
    // z_stream must also stay at one address, as zlib's state points back to it; the last owner's
    // end frees that state.
    auto state = std::make_shared<Deflating>();
    state->left = zeros;
    // Window bits 15 + 16: a gzip wrapper, as "Content-Encoding: gzip" says.
    deflateInit2(&state->stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    response.set_header("Content-Encoding", "gzip");
    // A type that the server's own compression leaves alone.
    response.set_chunked_content_provider(
        "application/octet-stream", [this, state](std::size_t, httplib::DataSink& sink) {
            static const std::vector<unsigned char> zeroes(1 << 20, 0);
            std::vector<unsigned char> out(64 * 1024);
            {
                std::lock_guard lock(_mutex);
                if (_stopping)
                    return false;
            }
            if (state->finished) {
                sink.done();
                return true;
            }
            // About 4 MB of zeros a call, some KB on the wire.
            for (int round = 0; round < 4 && !state->finished; ++round) {
                auto take = static_cast<uInt>(
                    std::min<long long>(state->left, static_cast<long long>(zeroes.size())));
                state->left -= take;
                // zlib's input pointer is not const, but deflate only reads from it, so the shared
                // block of zeros stays unchanged.
                state->stream.next_in = const_cast<Bytef*>(zeroes.data());
                state->stream.avail_in = take;
                // The last block, or the empty one when zeros is 0, asks zlib to finish, which
                // writes the gzip trailer.
                int flush = state->left == 0 ? Z_FINISH : Z_NO_FLUSH;
                // A full output buffer means more may be waiting, so deflate is called again. When
                // finishing, the loop also goes on until zlib reports the stream's end; otherwise
                // the trailer could be missing.
                do {
                    state->stream.next_out = out.data();
                    state->stream.avail_out = static_cast<uInt>(out.size());
                    int result = deflate(&state->stream, flush);
                    std::size_t produced = out.size() - state->stream.avail_out;
                    if (produced > 0 &&
                        !sink.write(reinterpret_cast<const char*>(out.data()), produced))
                        return false;
                    if (result == Z_STREAM_END)
                        state->finished = true;
                } while (state->stream.avail_out == 0 || (flush == Z_FINISH && !state->finished));
            }
            return true;
        });
}

void OstranaService::answerWithDrip(const ServiceBehaviour& behaviour,
                                    httplib::Response& response) {
    // The provider runs after handle has returned and its behaviour is gone, so it holds copies.
    // An empty body becomes one space, which keeps the modulo below from dividing by zero.
    std::string bytes = behaviour.body.empty() ? std::string(" ") : behaviour.body;
    long total = behaviour.dripBytes;
    double interval = behaviour.dripIntervalSeconds;
    response.set_chunked_content_provider(
        "application/octet-stream",
        [this, bytes, total, interval](std::size_t offset, httplib::DataSink& sink) {
            // `offset` is the number of bytes sent so far, so it serves as the only progress
            // counter. A body "ab" with dripBytes 5 sends "ababa", with four pauses, as the first
            // byte goes out at once.
            if (offset >= static_cast<std::size_t>(total)) {
                sink.done();
                return true;
            }
            if (offset > 0)
                pause(interval);
            {
                // Checked after the pause, since stop ends the pause early; returning false breaks
                // the answer off.
                std::lock_guard lock(_mutex);
                if (_stopping)
                    return false;
            }
            return sink.write(&bytes[offset % bytes.size()], 1);
        });
}

// Any kind other than the three named gets the garbage answer: complete and with status 200, but
// not the JSON its content type promises.
void OstranaService::failOnPurpose(const std::string& kind, httplib::Response& response) {
    if (kind == "drop") {
        RecordingTlsServer::dropCurrentConnection();
    } else if (kind == "503") {
        response.status = 503;
        response.set_content("try again later\n", "text/plain");
    } else if (kind == "cut") {
        response.status = 200;
        // The body is far longer than the 8 passed to the drop, so the answer is cut before its
        // announced length is reached.
        response.set_content(std::string(256, '{'), "application/json");
        RecordingTlsServer::dropCurrentConnection(8);
    } else {
        response.status = 200;
        response.set_content("\x7f\x01 no envelope here", "application/json");
    }
}

void OstranaService::injectFailures(FailureInjection injection) {
    std::lock_guard lock(_mutex);
    _injection = injection;
    // Seeding restarts the sequence even for the same seed, so the same requests in the same order
    // meet the same failures again.
    _failureRandom.seed(injection.seed);
}

// The path must be as recorded: escapes kept and no query. One that was not requested gives 0, and
// looking it up adds no entry.
std::size_t OstranaService::requestCount(const std::string& path) const {
    std::lock_guard lock(_mutex);
    auto found = _countsByPath.find(path);
    return found == _countsByPath.end() ? 0 : found->second.first;
}

std::size_t OstranaService::takenPostCount(const std::string& path) const {
    std::lock_guard lock(_mutex);
    auto found = _takenByPath.find(path);
    return found == _takenByPath.end() ? 0 : found->second;
}

std::size_t OstranaService::answeredCount(const std::string& path) const {
    std::lock_guard lock(_mutex);
    auto found = _countsByPath.find(path);
    return found == _countsByPath.end() ? 0 : found->second.second;
}

void OstranaService::serveFixture(const httplib::Request& request, httplib::Response& response) {
    // Set first, so that each early return below leaves a plain 404.
    response.status = 404;
    if (!_options.fixtures || request.path.empty() || request.path[0] != '/')
        return;
    std::error_code error;
    fs::path root = fs::weakly_canonical(*_options.fixtures, error);
    // The leading slash is dropped because joining an absolute path would replace the root instead
    // of extending it.
    fs::path file = fs::weakly_canonical(root / request.path.substr(1), error);
    // Only files inside the fixtures folder are served, whatever "..", links or escapes the
    // path holds.
    auto [rootEnd, fileIt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (error || rootEnd != root.end() || !fs::is_regular_file(file, error))
        return;
    std::ifstream in(file, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string type = contentTypeFor(file);
    // Only JSON gets the service's own origin put in; images and archives could be damaged by a
    // replacement of a different length.
    if (type == "application/json")
        content = withOwnOrigin(std::move(content));
    response.status = 200;
    response.set_content(content, type);
}
