#pragma once

#include "RecordedRequest.h"
#include "ServiceBehaviour.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class RecordingTlsServer;
namespace httplib {
struct Request;
struct Response;
} // namespace httplib

/// A local stand-in of the social network's service, for tests and for trying the game:
/// HTTPS on 127.0.0.1 only, with a certificate of our own test authority.
///
/// It records every request (method, path, query, header fields in order, body, and the
/// verdict on its signature) and answers it by the newest matching scripted behaviour, or
/// else from a folder of fixtures: a GET or POST of /lite/profile.ouid answers the file
/// `<fixtures>/lite/profile.ouid`. Content types follow the file's extension (".ouid" and
/// ".json" JSON, ".png", ".jpg", ".zip" and ".ostranatheme" their own). In a JSON fixture,
/// every `kOriginMark` is replaced by the service's own origin, so that the links and
/// images a page names lead back to this service on whatever port it listens.
///
/// A post that carries a delivery id ("x-ostrana-postid") is taken once: the service
/// remembers the ids of the posts it answered with success, and answers a post with an id
/// it has taken 200 without taking it again (recorded as `duplicate`).
///
/// The signature of a request is checked the way the service does it (`ServiceSignature`)
/// with the application id, secret and salts it was given; with `requireSignature`, a
/// request whose signature is absent or wrong is answered 401 unless its behaviour is
/// `open`. Signed links are checked the same way: a "challenge_result" link's "sig" must
/// sign its "result" parameter (`RecordedRequest::linkSignature`), else it is answered 401
/// too.
///
/// The server runs on threads of its own; every operation is safe from any thread.
class OstranaService {
public:
    struct Options {
        /// 0: any free port (see `port()` once started).
        int port = 0;
        std::filesystem::path certificate;
        std::filesystem::path privateKey;
        std::optional<std::filesystem::path> fixtures;
        /// Each request is also appended here as one JSON line.
        std::optional<std::filesystem::path> recordFile;
        std::string applicationId;
        std::string applicationSecret;
        std::string salt1;
        std::string salt2;
        bool requireSignature = true;
        /// The longest a scripted delay may hold a request.
        double maxDelaySeconds = 30;
        /// The share of requests (0 to 1) failed on purpose; see `FailureInjection`.
        double failureRate = 0;
        std::uint32_t failureSeed = 1;
    };

    /// Requests failed on purpose, picked at random from a seeded source: each such request
    /// is recorded, then its connection is dropped before any answer, or it is answered 503,
    /// or its answer is cut after a few bytes of the body, or (with `garbage`) it is answered
    /// 200 with bytes that are no envelope. A test of a client that must survive a bad
    /// network sets this; the kind dealt is in `RecordedRequest::injectedFailure`.
    struct FailureInjection {
        double rate = 0;
        std::uint32_t seed = 1;
        bool garbage = false;
    };

    explicit OstranaService(Options options);
    ~OstranaService();
    OstranaService(const OstranaService&) = delete;
    OstranaService& operator=(const OstranaService&) = delete;

    /// Listens on 127.0.0.1; false (with the reason in `error()`) when it cannot.
    bool start();
    /// Stops listening, cuts scripted delays short and waits for the server's threads.
    void stop();
    /// What JSON fixtures write for the service's own origin.
    static constexpr std::string_view kOriginMark = "{{origin}}";

    int port() const { return _port; }
    /// "https://127.0.0.1:<port>/".
    std::string baseUrl() const;
    /// "https://127.0.0.1:<port>", without the closing "/".
    std::string origin() const;
    const std::string& error() const { return _error; }

    void script(ServiceBehaviour behaviour);
    void clearScripts();

    void injectFailures(FailureInjection injection);

    std::vector<RecordedRequest> requests() const;
    /// How many requests for `path` (without query) have been recorded, and how many of them
    /// were not failed on purpose (a garbage answer counts as answered).
    std::size_t requestCount(const std::string& path) const;
    std::size_t answeredCount(const std::string& path) const;
    /// Posts to `path` the service took: answered with success, not as a repeat of a
    /// delivery id it had taken before.
    std::size_t takenPostCount(const std::string& path) const;
    void clearRequests();
    /// Waits in real time, at most `seconds`, until `count` requests have been recorded.
    bool waitForRequests(std::size_t count, double seconds) const;

private:
    void handle(const httplib::Request& request, httplib::Response& response);
    RecordedRequest record(const httplib::Request& request);
    std::optional<ServiceBehaviour> behaviourFor(const std::string& method,
                                                 const std::string& path);
    void serveFixture(const httplib::Request& request, httplib::Response& response);
    /// The text with every `kOriginMark` replaced by `origin()`.
    std::string withOwnOrigin(std::string text) const;
    void failOnPurpose(const std::string& kind, httplib::Response& response);
    void answerWithGzipOfZeros(long long zeros, httplib::Response& response);
    void answerWithDrip(const ServiceBehaviour& behaviour, httplib::Response& response);
    /// Remembers the delivery id of a post answered with success.
    void noteTaken(const RecordedRequest& request, int status);
    /// Waits `seconds` unless the service stops first.
    void pause(double seconds);
    /// Appends one line to the record file. Called with `_mutex` held.
    void appendToRecord(const std::string& line);

    Options _options;
    std::unique_ptr<RecordingTlsServer> _server;
    std::thread _listener;
    int _port = 0;
    std::string _error;

    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    bool _stopping = false;
    std::vector<ServiceBehaviour> _behaviours;
    std::vector<RecordedRequest> _requests;
    std::map<std::string, std::pair<std::size_t, std::size_t>> _countsByPath;
    std::map<std::string, std::string> _takenPostIds; // id → path
    bool _recordFailed = false;
    std::map<std::string, std::size_t> _takenByPath;
    FailureInjection _injection;
    std::mt19937 _failureRandom;
};
