#pragma once

#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class CookieStore;

/// HTTP and HTTPS transfers on libcurl, run on one worker thread of the client's own and
/// finished on the main thread: `start` returns at once, and the completion runs on a later
/// turn of the main run loop (`RunLoop::main().perform`), exactly once, unless the task was
/// cancelled first. Any number of transfers may run at a time; callers that want a budget
/// keep it themselves.
///
/// - TLS is always verified (certificate chain and host name), against the system's
///   certificate authorities or, when `Options::caFile` names one, against that file alone.
///   A chain that does not verify fails the transfer (`TlsFailure`); nothing is sent. The
///   reason (a certificate that names another host, is self-signed or comes from an
///   authority not trusted, a CA file that cannot be read) is logged once per host and port.
/// - Redirects (301, 302, 303, 307, 308 with a Location) are followed by the client itself,
///   one hop at a time, up to `Options::maxRedirects`: each hop re-applies the request's
///   header scopes to the new URL (see `HttpRequest::HeaderScope`), takes its cookies from
///   the jar, and stores the cookies its response sets. A 303, and a 301 or 302 after a
///   POST, go on as a GET without body; 307 and 308 repeat the method and body. A redirect
///   from https to http is refused (`InsecureRedirect`), as is one to any other scheme.
/// - Time-out: a transfer fails with `TimedOut` when no byte has moved for
///   `Options::timeout` seconds (connecting and the TLS handshake included). It is a
///   measure of silence, not of length, so a large download on a slow link still finishes;
///   60 seconds by default, the usual limit of a phone's URL loading. On top of it, a server
///   that keeps a transfer alive by trickling bytes is stopped two ways: the whole transfer,
///   every hop, must end within `Options::deadline` seconds (or the request's shorter
///   `deadline`), and once the answer has begun
///   it must move at least `Options::minimumRate` bytes a second, judged over each
///   `Options::rateWindow` seconds. Real time, not the game's clock.
/// - Bodies are decompressed: every encoding libcurl knows is offered (Accept-Encoding)
///   and the body is handed over decoded. The decoded body is capped (the request's
///   `maxBodyBytes`, else `Options::maxBodyBytes`): the transfer stops as soon as it passes
///   the cap and fails with `TooLarge`, so a small compressed answer that unpacks to
///   gigabytes costs no more memory than the cap. A response whose header lines come to
///   more than 256 KB fails the same way.
/// - Only http and https are spoken. Requests carry exactly the headers given, plus Host,
///   Accept, Accept-Encoding and the jar's Cookie.
///
/// Destroying the client cancels every transfer still running (no completions) and waits
/// for its worker thread. `start` and `Task::cancel` belong to the main thread.
class HttpClient {
public:
    static constexpr double kDefaultTimeout = 60.0;
    static constexpr int kDefaultMaxRedirects = 10;
    /// Three minutes: a few MB over the slowest mobile link still arrive.
    static constexpr double kDefaultDeadline = 180.0;
    /// 1 KB a second over 20 s: far below any working link, far above a trickle.
    static constexpr double kDefaultMinimumRate = 1024.0;
    static constexpr double kDefaultRateWindow = 20.0;
    static constexpr std::size_t kDefaultMaxBodyBytes = 8 * 1024 * 1024;

    struct Options {
        /// PEM certificate authorities to trust in place of the system's store.
        std::optional<std::filesystem::path> caFile{};
        /// Seconds without progress before a transfer fails.
        double timeout = kDefaultTimeout;
        /// Seconds the whole transfer may take, redirects included; 0 for no limit.
        double deadline = kDefaultDeadline;
        /// Bytes a second an answer must move once it has begun, over each `rateWindow`
        /// seconds; 0 for no limit.
        double minimumRate = kDefaultMinimumRate;
        double rateWindow = kDefaultRateWindow;
        /// The cap of a decoded body when the request names none, and the highest a request
        /// may name; 0 for no cap.
        std::size_t maxBodyBytes = kDefaultMaxBodyBytes;
        int maxRedirects = kDefaultMaxRedirects;
        /// The jar every hop reads and fills; none: no cookies at all.
        std::shared_ptr<CookieStore> cookies{};
        /// Name pins, "host:port:address" each, that skip name resolution (tests give every
        /// name they use the address 127.0.0.1).
        std::vector<std::string> resolve{};
    };

    /// One started transfer.
    class Task {
    public:
        /// Stops the transfer; its completion will not run. Harmless once finished.
        void cancel();
        bool isCancelled() const { return _cancelled.load(); }
        /// The completion has run.
        bool isFinished() const { return _finished; }

    private:
        friend class HttpClient;
        std::atomic<bool> _cancelled{false};
        bool _finished = false;
        std::function<void()> _onCancel;
    };

    using Completion = std::function<void(const HttpResponse&)>;
    /// Told on the main thread, once, that a transfer has run longer than its request's
    /// `slowAfter`; never after the transfer ended or was cancelled.
    using SlowHandler = std::function<void()>;

    HttpClient();
    explicit HttpClient(Options options);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    std::shared_ptr<Task> start(HttpRequest request, Completion completion,
                                SlowHandler onSlow = nullptr);
    /// Transfers started and neither finished nor cancelled.
    std::size_t runningCount() const;
    const Options& options() const { return _options; }

private:
    class Engine;
    Options _options;
    std::shared_ptr<Engine> _engine;
};

} // namespace platform
