/*
 * Puts HttpClient through real transfers against a scripted HTTPS service on this machine and
 * checks both ends: the response handed to the caller and the requests the service recorded.
 * Harness joins the two, pointing a client at a LocalService and turning the asynchronous start
 * into a blocking fetch. A test sets up its TestHost, then the service, then the client; it
 * scripts the answers before it fetches and reads the service's request log afterwards. That log
 * grows over all transfers of one service, so tests with several cases either build a new service
 * for each case, clear the log between them or count across the whole test.
 */
#include "platform/net/HttpClient.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/CookieStore.h"
#include "support/LocalService.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

using platform::HttpClient;
using platform::HttpRequest;
using platform::HttpResponse;
using testsupport::LocalService;

namespace {

/// A client that trusts the test authority, and the one response of each transfer.
struct Harness {
    // The options come by value, so what is filled in here stays out of the caller's copy. The
    // cookie test relies on that when it goes on using its own options after the harness is built.
    explicit Harness(LocalService& local, HttpClient::Options options = {}) : local(local) {
        // An authority named by the test wins: the certificate test passes a stranger's file, and
        // replacing it here would let that connection succeed.
        if (!options.caFile)
            options.caFile = local.certificates().caCertificate;
        options.resolve.push_back("localhost:" + std::to_string(local.service().port()) +
                                  ":127.0.0.1");
        client = std::make_unique<HttpClient>(std::move(options));
    }

    // Starts the transfer and waits until its completion has filled the local response. The
    // request is taken by value, so a test may pass the same request again or go on changing its
    // own.
    HttpResponse fetch(HttpRequest request) {
        std::optional<HttpResponse> response;
        bool onMainThread = false;
        client->start(std::move(request), [&](const HttpResponse& r) {
            // The thread has to be noted inside the completion; after the wait it would just be
            // the thread of the test.
            onMainThread = platform::RunLoop::isMainThread();
            response = r;
        });
        // Must stand directly after start, before anything waits: a completion run too early would
        // already have filled the response here.
        EXPECT_FALSE(response) << "completions never run inside start";
        EXPECT_TRUE(LocalService::waitUntil([&] { return response.has_value(); }));
        EXPECT_TRUE(onMainThread);
        // If the wait ran out, the caller gets an empty response, so its own checks can still run
        // and report instead of reading an empty optional.
        return response.value_or(HttpResponse{});
    }

    // Held by reference, so a test declares its service before its harness and the harness goes
    // first at the end.
    LocalService& local;
    std::unique_ptr<HttpClient> client;
};

HttpRequest get(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    return request;
}

// Reads in binary so that the comparison with a received body is byte for byte. A file that cannot
// be opened gives an empty string, which shows up as a mismatch against a body with content.
std::string fixtureText(const std::string& name) {
    std::ifstream in(testsupport::TestHost::fixture("ostrana-service/" + name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Compresses the whole text in one deflate call, which works because the output buffer is sized
// for the worst case beforehand.
std::string gzipped(const std::string& text) {
    z_stream stream{};
    // 15 selects zlib's largest window, and adding 16 makes it write a gzip header and trailer in
    // place of its own wrapper, to match the Content-Encoding the test announces.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // compressBound reckons with zlib's 6 bytes of wrapping, while a plain gzip wrapper takes 18;
    // the 32 spare bytes cover the difference.
    std::string out(compressBound(static_cast<uLong>(text.size())) + 32, '\0');
    // zlib declares its input pointer without const, but deflate just reads from it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts the worst-case buffer down to the bytes really written; otherwise zeros would trail the
    // gzip stream.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

/// A port of 127.0.0.1 that refuses every connection for as long as this lives: bound, so that
/// nothing else can take it, but never listening.
class RefusingPort {
public:
    // The port number in the address stays 0, which asks the system to pick a free port;
    // getsockname then tells which one it picked. If a step fails, port_ keeps its 0.
    RefusingPort() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* name = reinterpret_cast<sockaddr*>(&address);
        if (socket_ >= 0 && ::bind(socket_, name, length) == 0 &&
            ::getsockname(socket_, name, &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() {
        if (socket_ >= 0)
            ::close(socket_);
    }
    // The object owns the descriptor. A copy would close it a second time, and the first close
    // would already give up the port.
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    /// 0 when no port could be bound.
    int port() const { return port_; }

private:
    int socket_;
    int port_ = 0;
};

} // namespace

TEST(HttpClient, FetchesOverVerifiedTlsAndSendsTheHeadersInTheirOrder) {
    testsupport::TestHost host;
    LocalService local(host, false);
    Harness harness(local);
    HttpRequest request = get(local.url("lite/profile.ouid"));
    request.headers.set("x-b", "2");
    request.headers.set("x-a", "1");
    request.headers.set("x-c", "3");
    request.headers.set("x-b", "two"); // replaced in its place
    // Passing the request by copy keeps the test's own one unchanged.
    HttpResponse response = harness.fetch(request);
    ASSERT_FALSE(response.failed()) << response.errorText;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.bodyText(), fixtureText("lite/profile.ouid"));
    EXPECT_EQ(response.url, local.url("lite/profile.ouid"));
    EXPECT_EQ(response.headers.get("content-type"), "application/json");
    auto seen = local.service().requests();
    ASSERT_EQ(seen.size(), 1u);
    std::vector<std::string> custom;
    // rfind with position 0 is a prefix test, which leaves out the fields the client adds by
    // itself, such as Accept-Encoding.
    for (const auto& name : seen[0].headerNames())
        if (name.rfind("x-", 0) == 0)
            custom.push_back(name);
    // x-b was set first and again last. It still leads the list and appears once, so setting a
    // field anew changes its value and not its position.
    EXPECT_EQ(custom, (std::vector<std::string>{"x-b", "x-a", "x-c"}));
    EXPECT_EQ(seen[0].header("x-b"), "two");
    // A missing field becomes an empty string, in which gzip is not found, so absence fails the
    // check too.
    EXPECT_NE(seen[0].header("Accept-Encoding").value_or("").find("gzip"), std::string::npos);
    // The transfer has to be off the client's books by the time its completion has been seen.
    EXPECT_EQ(harness.client->runningCount(), 0u);
}

TEST(HttpClient, PostsTheBodyWithTheGivenMethod) {
    testsupport::TestHost host;
    LocalService local(host, false);
    local.service().script({.method = "POST", .path = "/echo", .status = 201, .body = "made"});
    Harness harness(local);
    HttpRequest request = get(local.url("echo"));
    request.method = "POST";
    request.headers.set("Content-Type", "application/json");
    // Quotes, spaces and an ampersand would come out changed if the body were form-encoded on its
    // way.
    std::string body = "{\"a\": \"b & c\"}";
    request.body.assign(body.begin(), body.end());
    HttpResponse response = harness.fetch(request);
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.bodyText(), "made");
    auto seen = local.service().requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, body);
    EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
}

TEST(HttpClient, FollowsRedirectsOneHopAtATime) {
    struct Case {
        int status;
        const char* method;
        const char* secondMethod;
        // Whether the second hop must carry the request's body again.
        bool bodyKept;
    };
    // 301, 302 and 303 turn a POST into a GET and drop its body; 307 and 308 repeat method and
    // body as they were.
    const Case cases[] = {{301, "GET", "GET", false},  {302, "POST", "GET", false},
                          {303, "POST", "GET", false}, {307, "POST", "POST", true},
                          {308, "POST", "POST", true}, {301, "POST", "GET", false}};
    for (const auto& c : cases) {
        testsupport::TestHost host;
        LocalService local(host, false);
        // The target is relative: "next?x=1" seen from /start resolves to /next?x=1, and the query
        // must survive into both the final URL and the second request.
        local.service().script({.path = "/start", .status = c.status, .redirectTo = "next?x=1"});
        local.service().script({.path = "/next", .status = 200, .body = "arrived"});
        Harness harness(local);
        HttpRequest request = get(local.url("start"));
        request.method = c.method;
        // Set for the GET row too, so that row also shows a body being dropped after a 301.
        request.body = {'h', 'i'};
        HttpResponse response = harness.fetch(request);
        EXPECT_EQ(response.status, 200) << c.status;
        EXPECT_EQ(response.bodyText(), "arrived");
        EXPECT_EQ(response.url, local.url("next?x=1"));
        EXPECT_EQ(response.redirects, 1);
        auto seen = local.service().requests();
        // One request for the redirect and one for its target. The count holds because each case
        // has a service with a log of its own.
        ASSERT_EQ(seen.size(), 2u) << c.status;
        EXPECT_EQ(seen[1].method, c.secondMethod) << c.status << " " << c.method;
        EXPECT_EQ(seen[1].query, "x=1");
        EXPECT_EQ(seen[1].body, c.bodyKept ? "hi" : "") << c.status;
    }
}

TEST(HttpClient, ScopedHeadersGoOnlyToTheirOriginOverHttpsAtEveryHop) {
    testsupport::TestHost host;
    LocalService local(host, false);
    local.service().script(
        {.path = "/away", .status = 302, .redirectTo = local.foreignUrl("there")});
    local.service().script({.path = "/back", .status = 302, .redirectTo = local.url("here")});
    local.service().script({.path = "/here", .body = "ok"});
    local.service().script({.path = "/there", .body = "ok"});
    Harness harness(local);
    int port = local.service().port();
    // Builds a request with two fields under the scoped prefix and one outside it. The prefix is
    // lower case while X-Ostrana-Secret is not, so the match has to ignore case.
    auto scoped = [&](std::string url, int scopePort) {
        HttpRequest request = get(std::move(url));
        request.headers.set("x-ostrana-userid", "player-1");
        request.headers.set("X-Ostrana-Secret", "abc");
        request.headers.set("x-other", "kept");
        request.scopes.push_back({"x-ostrana-", "127.0.0.1", scopePort});
        return request;
    };
    struct Case {
        std::string url;
        int scopePort;
        // One entry for each expected hop, true where the scoped fields must arrive; its length is
        // also the number of requests expected.
        std::vector<bool> identityPerHop;
    };
    const Case cases[] = {{local.url("here"), port, {true}},
                          {local.foreignUrl("there"), port, {false}},
                          {local.url("away"), port, {true, false}},
                          {local.foreignUrl("back"), port, {false, true}},
                          // The same host on another port is another service.
                          {local.url("here"), port == 443 ? 444 : 443, {false}},
                          {local.url("away"), port + 1, {false, false}}};
    for (const auto& c : cases) {
        // All cases share one service and client; without this the hops of earlier cases would be
        // counted again.
        local.service().clearRequests();
        HttpResponse response = harness.fetch(scoped(c.url, c.scopePort));
        EXPECT_EQ(response.bodyText(), "ok") << c.url;
        auto seen = local.service().requests();
        ASSERT_EQ(seen.size(), c.identityPerHop.size()) << c.url;
        for (std::size_t hop = 0; hop < seen.size(); ++hop) {
            EXPECT_EQ(seen[hop].header("x-ostrana-userid").has_value(), c.identityPerHop[hop])
                << c.url << " scope port " << c.scopePort << " hop " << hop;
            EXPECT_EQ(seen[hop].header("x-ostrana-secret").has_value(), c.identityPerHop[hop]);
            // The field outside the prefix goes along on each hop, so a failure above is not a
            // loss of all custom fields.
            EXPECT_EQ(seen[hop].header("x-other"), "kept");
        }
    }
}

TEST(HttpClient, ARequestThatDoesNotFollowRedirectsEndsWithTheRedirectItself) {
    testsupport::TestHost host;
    LocalService local(host, false);
    local.service().script({.path = "/from", .status = 302, .redirectTo = local.url("to")});
    Harness harness(local);
    HttpRequest request = get(local.url("from"));
    request.followRedirects = false;
    HttpResponse response = harness.fetch(std::move(request));
    EXPECT_FALSE(response.failed());
    EXPECT_EQ(response.status, 302);
    // The target is handed over as a plain header field, which a caller needs to take the next hop
    // itself.
    EXPECT_EQ(response.headers.get("Location"), local.url("to"));
    EXPECT_EQ(response.url, local.url("from"));
    EXPECT_EQ(response.redirects, 0);
    EXPECT_EQ(local.service().requests().size(), 1u) << "the next hop is left to the caller";
}

TEST(HttpClient, RefusesARedirectFromHttpsToHttp) {
    testsupport::TestHost host;
    LocalService local(host, false);
    // Same host and port as the service, so the scheme is the one thing that changes in the
    // redirect.
    std::string plain = "http://127.0.0.1:" + std::to_string(local.service().port()) + "/plain";
    local.service().script({.path = "/down", .status = 302, .redirectTo = plain});
    Harness harness(local);
    HttpResponse response = harness.fetch(get(local.url("down")));
    EXPECT_EQ(response.error, HttpResponse::Error::InsecureRedirect);
    // The refused redirect still reports its own status beside the error, so a caller can tell
    // that the server had answered.
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(local.service().requests().size(), 1u) << "the http address is never asked";
}

TEST(HttpClient, ACertificateNobodyTrustedFailsBeforeAnythingIsSent) {
    testsupport::TestHost host;
    LocalService local(host, false);
    HttpClient::Options stranger;
    stranger.caFile = local.strangerCertificates().caCertificate;
    // Harness leaves a caFile that is already set alone, so this client knows just the stranger's
    // authority.
    Harness trustingSomeoneElse(local, stranger);
    HttpResponse response = trustingSomeoneElse.fetch(get(local.url("lite/profile.ouid")));
    EXPECT_EQ(response.error, HttpResponse::Error::TlsFailure) << response.errorText;
    EXPECT_TRUE(response.body.empty());

    // The system's own authorities have never heard of the test authority either.
    HttpClient systemStore;
    // This client is built without Harness, which would have supplied the test authority, so the
    // wait is written out here.
    std::optional<HttpResponse> second;
    systemStore.start(get(local.url("lite/profile.ouid")),
                      [&](const HttpResponse& r) { second = r; });
    ASSERT_TRUE(LocalService::waitUntil([&] { return second.has_value(); }));
    EXPECT_EQ(second->error, HttpResponse::Error::TlsFailure);
    // Covers both clients: each gave up during the handshake, before the service had a request to
    // record.
    EXPECT_TRUE(local.service().requests().empty());
}

TEST(HttpClient, BrokenAndSilentConnectionsFailWithWhatHadArrived) {
    struct Case {
        const char* name;
        ServiceBehaviour behaviour;
        HttpResponse::Error error;
        // The status that had arrived before the break, or 0 when the connection ended without a
        // status line.
        int status;
    };
    const Case cases[] = {
        {"closed before any response",
         {.path = "/x", .dropBeforeResponse = true},
         HttpResponse::Error::ConnectionLost,
         0},
        {"404 cut short",
         {.path = "/x", .status = 404, .body = std::string(400, 'n'), .dropAfterBodyBytes = 10},
         HttpResponse::Error::ConnectionLost,
         404},
        {"200 cut short",
         {.path = "/x",
          .status = 200,
          .body = std::string(400, 'y'),
          .contentType = "application/octet-stream",
          .dropAfterBodyBytes = 0},
         HttpResponse::Error::ConnectionLost,
         200},
        {"silent", {.path = "/x", .delaySeconds = 20}, HttpResponse::Error::TimedOut, 0},
    };
    for (const auto& c : cases) {
        testsupport::TestHost host;
        LocalService local(host, false);
        local.service().script(c.behaviour);
        HttpClient::Options options;
        // Only the silent case waits out the short time-out; the others get time enough to
        // see the break even on a busy machine under the sanitizers.
        options.timeout =
            c.error == HttpResponse::Error::TimedOut ? LocalService::kShortTimeout : 5;
        Harness harness(local, options);
        HttpResponse response = harness.fetch(get(local.url("x")));
        EXPECT_EQ(response.error, c.error) << c.name << ": " << response.errorText;
        EXPECT_EQ(response.status, c.status) << c.name;
        // Part of a body is not handed on: the 404 case delivers 10 of its 400 bytes, yet the
        // caller sees the status and an empty body.
        EXPECT_TRUE(response.body.empty()) << c.name;
    }
}

TEST(HttpClient, ANameThatNothingAnswersCannotConnect) {
    testsupport::TestHost host;
    LocalService local(host, false);
    // Held to the end: a port freed here could be taken by a test running beside this one.
    RefusingPort refusing;
    // With port 0 the address would be no real target, and a failed connection would prove
    // nothing.
    ASSERT_NE(refusing.port(), 0);
    Harness harness(local);
    HttpResponse response =
        harness.fetch(get("https://127.0.0.1:" + std::to_string(refusing.port()) + "/"));
    EXPECT_EQ(response.error, HttpResponse::Error::CannotConnect) << response.errorText;
}

TEST(HttpClient, ACancelledTransferNeverCompletes) {
    testsupport::TestHost host;
    LocalService local(host, false);
    local.service().script({.path = "/slow", .body = "late", .delaySeconds = 0.4});
    Harness harness(local);
    bool completed = false;
    auto task = harness.client->start(get(local.url("slow")),
                                      [&](const HttpResponse&) { completed = true; });
    // A transfer counts as running as soon as start returns, before the main loop has turned.
    EXPECT_EQ(harness.client->runningCount(), 1u);
    // Waits until the request has reached the service, so the cancel hits a transfer that is under
    // way and not one still to be sent.
    ASSERT_TRUE(local.service().waitForRequests(1, 10));
    task->cancel();
    EXPECT_TRUE(task->isCancelled());
    // Checked without waiting in between: cancel takes the transfer off the count at once.
    EXPECT_EQ(harness.client->runningCount(), 0u);
    // The service answers after its delay; the answer is dropped.
    bool second = false;
    // A second transfer on the same client shows that cancelling one leaves the client usable.
    harness.client->start(get(local.url("lite/profile.ouid")),
                          [&](const HttpResponse&) { second = true; });
    ASSERT_TRUE(LocalService::waitUntil([&] { return second; }));
    // The condition stays false, so this waits the full 0.6 s, longer than the service's delay of
    // 0.4 s; a completion that slipped through would have come by then.
    LocalService::waitUntil([] { return false; }, 0.6);
    EXPECT_FALSE(completed);
}

TEST(HttpClient, DecodesACompressedBody) {
    testsupport::TestHost host;
    LocalService local(host, false);
    std::string text(2000, 'z');
    // A distinct ending after 2000 equal letters shows that the output was unpacked right to its
    // last byte.
    text += "end";
    local.service().script({.path = "/packed",
                            .body = gzipped(text),
                            .contentType = "application/octet-stream",
                            .headers = {{"Content-Encoding", "gzip"}}});
    Harness harness(local);
    HttpResponse response = harness.fetch(get(local.url("packed")));
    ASSERT_FALSE(response.failed()) << response.errorText;
    EXPECT_EQ(response.bodyText(), text);
}

TEST(HttpClient, KeepsCookiesFromEveryHopAndSendsThemWhereTheyBelong) {
    testsupport::TestHost host;
    LocalService local(host, false);
    // Two Set-Cookie fields in one answer must both be kept. The second names no path, so it takes
    // the default from /login, which is "/", and therefore also fits /lite/home.
    local.service().script({.path = "/login",
                            .status = 302,
                            .headers = {{"Set-Cookie", "JSESSIONID=s1; Path=/; Secure; HttpOnly"},
                                        {"Set-Cookie", "theme=dark; Max-Age=3600"}},
                            .redirectTo = "/lite/home"});
    local.service().script({.path = "/lite/home", .body = "home"});
    local.service().script({.path = "/elsewhere", .body = "there"});
    HttpClient::Options options;
    // The store is shared: the client's copy of the options points to the same one, which lets the
    // test look into it at the end.
    options.cookies = std::make_shared<platform::CookieStore>();
    Harness harness(local, options);
    harness.fetch(get(local.url("login")));
    harness.fetch(get(local.foreignUrl("elsewhere")));
    auto seen = local.service().requests();
    // The login, the hop it redirects to, and the separate fetch from the foreign host.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].header("Cookie"));
    EXPECT_EQ(seen[1].header("Cookie"), "JSESSIONID=s1; theme=dark")
        << "the redirect's hop carries them";
    EXPECT_FALSE(seen[2].header("Cookie")) << "another host";
    // Two cookies from two fields: Path, Secure, HttpOnly and Max-Age are attributes and must not
    // be stored as cookies.
    EXPECT_EQ(options.cookies->cookies().size(), 2u);
}

TEST(HttpClient, RefusesHeaderFieldsThatWouldAddLinesOfTheirOwn) {
    testsupport::TestHost host;
    LocalService local(host, false);
    Harness harness(local);
    // A line break in the value, a zero byte in the value, a space in the name and a colon in the
    // name. The zero byte needs the explicit length 3, since the literal would otherwise end after
    // "a".
    for (auto [name, value] : {std::pair<std::string, std::string>{"x-id", "a\r\nx-admin: 1"},
                               {"x-id", std::string("a\0b", 3)},
                               {"x id", "a"},
                               {"x-id:", "a"}}) {
        HttpRequest request = get(local.url("lite/profile.ouid"));
        request.headers.set(name, value);
        HttpResponse response = harness.fetch(request);
        EXPECT_EQ(response.error, HttpResponse::Error::Other) << name;
        // The message may name the trouble but must not carry the raw line break on into a log.
        EXPECT_EQ(response.errorText.find("a\r\n"), std::string::npos);
    }
    // One service serves all four cases, so an empty log shows that each was refused before
    // anything was sent.
    EXPECT_TRUE(local.service().requests().empty());
}

TEST(HttpClient, OnlyHttpAndHttpsAreSpoken) {
    testsupport::TestHost host;
    LocalService local(host, false);
    Harness harness(local);
    for (const char* url : {"ftp://127.0.0.1/file", "file:///etc/passwd", "not a url"}) {
        HttpResponse response = harness.fetch(get(url));
        // The refusal arrives through the completion like other failures; fetch would complain if
        // start reported it directly.
        EXPECT_EQ(response.error, HttpResponse::Error::BadUrl) << url;
    }
}
