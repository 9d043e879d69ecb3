/*
 * Drives a local https service with a real HTTP client and checks what it serves, refuses and
 * records. Some tests hold the service inside the test process, where they script its answers,
 * inject failures and read its list of recorded requests; others start it as a child program and
 * judge it by its output, its exit and the file it writes. The child is told to take port 0 and
 * its output is read through pipes, so nothing depends on a fixed port. Within a test, requests go
 * out one after another, and several checks rely on that order when they look at the last recorded
 * request.
 */
#include "OstranaService.h"
#include "ServiceSignature.h"
#include "TestCertificates.h"

#include "platform/foundation/Json.h"
#include "platform/net/HttpClient.h"
#include "support/LocalService.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using platform::HttpClient;
using platform::HttpRequest;
using platform::HttpResponse;
using testsupport::LocalService;

namespace {

// Makes the client's callback interface synchronous. If no answer comes in time, the expectation
// fails and an empty response is returned, so the caller goes on to its own checks instead of
// reading an empty optional.
HttpResponse fetch(HttpClient& client, HttpRequest request) {
    std::optional<HttpResponse> response;
    client.start(std::move(request), [&](const HttpResponse& r) { response = r; });
    EXPECT_TRUE(LocalService::waitUntil([&] { return response.has_value(); }));
    return response.value_or(HttpResponse{});
}

// Leaves the method at the request's default, which the record test sees arrive as GET. Callers
// add headers to the returned request where they need them.
HttpRequest get(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    return request;
}

// Both strings keep the line ends that fgets leaves in, so an expected line is compared together
// with its newline.
struct ProgramRun {
    std::string out; // its first three lines
    std::string err; // all of it
};

// Starts the service program with this process's environment less its TOTTERMERE_ settings,
// plus `environment`; reads its first three lines, stops it and reads what it said on stderr.
ProgramRun runService(const testsupport::TestHost& host, std::vector<std::string> environment,
                      bool checkSignatures = true) {
    // Settings from the developer's own shell would change which source the service reports, so
    // they are dropped. The callers here pass only names with this prefix, so no name ends up in
    // the list twice. Searching backwards from position 0 matches at the start of the entry alone.
    for (char** entry = environ; *entry; ++entry)
        if (std::string_view(*entry).rfind("TOTTERMERE_", 0) != 0)
            environment.emplace_back(*entry);
    // Pointers are taken once the list is complete: a later emplace_back could move the strings
    // and leave the earlier pointers dangling.
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    // execve finds the end of the environment, as of the arguments below, by a null pointer.
    envp.push_back(nullptr);
    std::string fixtures = testsupport::TestHost::fixture("ostrana-service").string();
    std::string certificates = (host.home() / "service-certificates").string();
    // Port 0 asks the system for any free port, so this run does not collide with another service
    // on the machine.
    std::vector<std::string> words = {"ostrana-service", "--port",    "0",
                                      "--fixtures",      fixtures,    "--certificates",
                                      certificates,      "--seconds", "20"};
    if (!checkSignatures)
        words.emplace_back("--no-signature-check");
    // As with the environment, the words are final before their addresses are taken; the optional
    // switch above has to be added first.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // Two pipes keep stdout and stderr apart, because the tests expect the settings line on one
    // and the warning on the other.
    int out[2], err[2];
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    // All strings and pointer lists exist by now, so the child makes nothing but system calls
    // before the new program replaces it. If that fails, _exit ends the child without running the
    // exit handlers or flushing the stdio buffers it copied from the test process.
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(err[0]);
        ::execve(OSTRANA_SERVICE_PROGRAM, argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    ProgramRun run;
    // The parent has closed its own write ends, so a read meets end of file once the child is gone
    // instead of waiting forever. The stream takes over the descriptor, and fclose closes both.
    FILE* output = ::fdopen(out[0], "r");
    char line[2048];
    // Each fgets blocks until a line arrives, so SIGTERM is sent only after the third line, the
    // one about signatures, has been read. A program that ends early ends the loop early too.
    for (int i = 0; i < 3 && std::fgets(line, sizeof line, output); ++i)
        run.out += line;
    ::kill(child, SIGTERM);
    // The status is collected but not judged. A program that could not be started shows up as an
    // empty `out`, which fails the caller's search for the signatures line.
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    std::fclose(output);
    // Read after the child has ended, so everything it wrote to stderr is included, whether it
    // came before or after the lines on stdout.
    FILE* errors = ::fdopen(err[0], "r");
    while (std::fgets(line, sizeof line, errors))
        run.err += line;
    std::fclose(errors);
    return run;
}

} // namespace

TEST(OstranaService, ServesOnlyFilesInsideItsFixturesFolder) {
    testsupport::TestHost host;
    // The `false` turns signature checks off: the plain requests below get 200, while a service
    // made without this argument answers them with 401.
    LocalService local(host, false);
    // The service's certificate comes from its own test authority, so the client has to be given
    // that authority's certificate to accept the connection.
    HttpClient client(HttpClient::Options{.caFile = local.certificates().caCertificate});
    // A null contentType means the header is not checked, as for the refused paths.
    struct Case {
        const char* path;
        int status;
        const char* contentType;
    };
    // "%2e%2e" decodes to "..", so lite/%2e%2e/%2e%2e/CMakeLists.txt climbs out of lite and then
    // out of the fixtures folder itself. It is sent encoded, so the service has to judge the
    // decoded path. "lite" exists but is a folder, and gets 404 rather than a listing.
    const Case cases[] = {
        {"lite/profile.ouid", 200, "application/json"},
        {"images/advert_global.png", 200, "image/png"},
        {"lite/missing.ouid", 404, nullptr},
        {"lite/%2e%2e/%2e%2e/CMakeLists.txt", 404, nullptr},
        {"%2e%2e/fixtures/ostrana-service/README.md", 404, nullptr},
        {"lite", 404, nullptr},
    };
    for (const auto& c : cases) {
        HttpResponse response = fetch(client, get(local.url(c.path)));
        EXPECT_EQ(response.status, c.status) << c.path;
        if (c.contentType) {
            EXPECT_EQ(response.headers.get("Content-Type"), c.contentType) << c.path;
        }
    }
}

// Pages of the fixtures name the service as "{{origin}}": it hands out its own address, so
// a news feed's images and links lead back to it on whatever port it listens. Other files
// go out as they are.
TEST(OstranaService, ItsPagesNameItsOwnOriginOnAnyPort) {
    testsupport::TestHost host;
    LocalService local(host, false);
    HttpClient client(HttpClient::Options{.caFile = local.certificates().caCertificate});
    std::string origin = "https://127.0.0.1:" + std::to_string(local.service().port());
    EXPECT_NE(local.service().port(), 8443);

    HttpResponse news = fetch(client, get(local.url("lite/newsfeed.ouid")));
    ASSERT_EQ(news.status, 200);
    std::string text = news.bodyText();
    // Searches the whole page, so a mark left in a field that the loop below does not read is
    // found as well.
    EXPECT_EQ(text.find(OstranaService::kOriginMark), std::string::npos) << text;
    auto page = platform::Json::parse(text);
    ASSERT_TRUE(page) << text;
    const auto& banners = (*page)["data"]["groups"][0]["items"];
    // The count is asserted first: with an empty list the loop would check nothing and still pass.
    ASSERT_EQ(banners.count(), 2u);
    for (std::size_t i = 0; i < banners.count(); ++i) {
        EXPECT_EQ(banners[i]["image"].stringValue(), origin + "/images/advert_global.png");
        EXPECT_EQ(banners[i]["href"].stringValue(), origin + "/lite/profile.ouid");
    }

    std::ifstream file(testsupport::TestHost::fixture("ostrana-service/images/advert_global.png"),
                       std::ios::binary);
    // Reads the file in binary for a byte by byte comparison, which shows that the image is not
    // altered on its way out. The extra parentheses keep the line from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    HttpResponse image = fetch(client, get(local.url("images/advert_global.png")));
    EXPECT_EQ(image.bodyText(), bytes);
}

TEST(OstranaService, AnswersByTheNewestBehaviourUntilItIsUsedUp) {
    testsupport::TestHost host;
    LocalService local(host, false);
    auto& service = local.service();
    // Both behaviours match the profile page. The later one is tried first and answers once with
    // 202; being limited to one use, it then gives way to this wildcard's 503.
    service.script({.path = "/lite/*", .status = 503});
    service.script({.method = "GET", .path = "/lite/profile.ouid", .status = 202, .times = 1});
    HttpClient client(HttpClient::Options{.caFile = local.certificates().caCertificate});
    EXPECT_EQ(fetch(client, get(local.url("lite/profile.ouid"))).status, 202);
    EXPECT_EQ(fetch(client, get(local.url("lite/profile.ouid"))).status, 503);
    // Clearing the behaviours brings the fixture's own 200 back but leaves the recorded requests,
    // so the count below still includes the two scripted answers.
    service.clearScripts();
    EXPECT_EQ(fetch(client, get(local.url("lite/profile.ouid"))).status, 200);
    EXPECT_EQ(service.requests().size(), 3u);
}

TEST(OstranaService, ChecksSignaturesWithTheSharedSaltsAndRecordsTheVerdict) {
    testsupport::TestHost host;
    // Made without the second argument, this service does check signatures and refuses a request
    // without a right one.
    LocalService local(host);
    HttpClient client(HttpClient::Options{.caFile = local.certificates().caCertificate});
    // Builds the same request with the user and the signature chosen freely, so a signature made
    // for one user can be sent under another's name.
    auto signedRequest = [&](const std::string& user, const std::string& secret) {
        HttpRequest request = get(local.url("lite/profile.ouid"));
        request.headers.set("x-ostrana-appid", LocalService::kApplicationId);
        request.headers.set("x-ostrana-userid", user);
        request.headers.set("x-ostrana-secret", secret);
        return request;
    };
    // The signature covers the user id along with the application id, its secret and both salts.
    // That is why the same value passes for Player-1 and is refused for Player-2.
    std::string good = ServiceSignature::expected("Player-1", LocalService::kApplicationId,
                                                  LocalService::kApplicationSecret,
                                                  LocalService::kSalt1, LocalService::kSalt2);
    EXPECT_EQ(fetch(client, signedRequest("Player-1", good)).status, 200);
    EXPECT_EQ(fetch(client, signedRequest("Player-2", good)).status, 401);
    EXPECT_EQ(fetch(client, get(local.url("lite/profile.ouid"))).status, 401);
    // Refused requests are recorded too, in the order they came. A wrong signature and a missing
    // one both get 401, and only the recorded verdict tells them apart.
    auto seen = local.service().requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].signature, RecordedRequest::Signature::Valid);
    EXPECT_EQ(seen[1].signature, RecordedRequest::Signature::Invalid);
    EXPECT_EQ(seen[2].signature, RecordedRequest::Signature::Absent);
}

TEST(OstranaService, ChecksTheSignatureThatAChallengeResultLinkCarries) {
    testsupport::TestHost host;
    LocalService local(host);
    // Gives the path an answer of its own. The cases below still expect 401 for a bad link, so a
    // scripted answer must not bypass the signature check.
    local.service().script({.path = "/lite/challenge_result", .body = "{}"});
    HttpClient client(HttpClient::Options{.caFile = local.certificates().caCertificate});
    std::string header = ServiceSignature::expected("Player-1", LocalService::kApplicationId,
                                                    LocalService::kApplicationSecret,
                                                    LocalService::kSalt1, LocalService::kSalt2);
    // A link is signed like a header, with the result's text in the place of the user id. The
    // exact characters count: "12.500000" is signed as written, not as a number.
    auto linkSig = [](const std::string& value) {
        return ServiceSignature::expected(value, LocalService::kApplicationId,
                                          LocalService::kApplicationSecret, LocalService::kSalt1,
                                          LocalService::kSalt2);
    };
    struct Case {
        std::string query;
        int status;
        RecordedRequest::Signature verdict;
    };
    const Case cases[] = {
        {"challengeID=7&result=12.500000&sig=" + linkSig("12.500000"), 200,
         RecordedRequest::Signature::Valid},
        // The same signature on another result, and one of the challenge id.
        {"challengeID=7&result=99.000000&sig=" + linkSig("12.500000"), 401,
         RecordedRequest::Signature::Invalid},
        {"challengeID=7&result=12.500000&sig=" + linkSig("7"), 401,
         RecordedRequest::Signature::Invalid},
        {"challengeID=7&result=12.500000", 401, RecordedRequest::Signature::Absent},
    };
    for (const auto& c : cases) {
        HttpRequest request = get(local.url("lite/challenge_result?" + c.query));
        request.headers.set("x-ostrana-appid", LocalService::kApplicationId);
        request.headers.set("x-ostrana-userid", "Player-1");
        // The header signature is right in each case, so a 401 can only come from the link.
        request.headers.set("x-ostrana-secret", header);
        EXPECT_EQ(fetch(client, request).status, c.status) << c.query;
        auto seen = local.service().requests();
        // Guards the back() calls below, which are undefined on an empty list.
        ASSERT_FALSE(seen.empty());
        // The header's verdict is kept apart from the link's: a refused link leaves this one
        // Valid.
        EXPECT_EQ(seen.back().signature, RecordedRequest::Signature::Valid) << c.query;
        EXPECT_EQ(seen.back().linkSignature, c.verdict) << c.query;
    }
    // Links the service does not know as signed carry no verdict.
    fetch(client, get(local.url("lite/profile.ouid?sig=" + linkSig(""))));
    // This link does carry a sig, yet no verdict is recorded for it, because its path is not one
    // of the signed links. The answer's status is ignored, as the request has no signature
    // headers.
    EXPECT_EQ(local.service().requests().back().linkSignature, RecordedRequest::Signature::Absent);
}

TEST(OstranaService, TheProgramServesUntilStoppedAndRecordsEachRequestAsAJsonLine) {
    testsupport::TestHost host;
    auto record = host.home() / "requests.jsonl";
    // Everything the child needs is made before the fork: it only execs.
    std::string fixtures = testsupport::TestHost::fixture("ostrana-service").string();
    std::string certificates = (host.home() / "service-certificates").string();
    std::string recordFile = record.string();
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::execl(OSTRANA_SERVICE_PROGRAM, "ostrana-service", "--port", "0", "--fixtures",
                fixtures.c_str(), "--certificates", certificates.c_str(), "--record",
                recordFile.c_str(), "--no-signature-check", "--seconds", "20",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    FILE* output = ::fdopen(out[0], "r");
    char line[512] = {};
    std::string listening, trust;
    // The program's first line gives its address and the second the path of its certificate
    // authority's file. Waiting for both also means that the service is up before the request is
    // sent.
    if (std::fgets(line, sizeof line, output))
        listening = line;
    if (std::fgets(line, sizeof line, output))
        trust = line;
    auto at = listening.find("https://127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << listening;
    // Takes everything from "https" to the end of the line. The printed address ends with a slash,
    // so paths are appended without one.
    std::string base = listening.substr(at, listening.find('\n') - at);
    // The path is absolute, so it starts at the line's first slash and runs up to the newline.
    auto caFile = trust.substr(trust.find('/'), trust.find('\n') - trust.find('/'));

    HttpClient client(HttpClient::Options{.caFile = caFile});
    HttpRequest request = get(base + "lite/profile.ouid?from=test");
    request.headers.set("x-ostrana-userid", "user-7");
    // Not a right signature: the program, started with its check off, still answers 200 but
    // records the verdict "invalid".
    request.headers.set("x-ostrana-secret", "0123456789abcdef0123456789abcdef");
    request.headers.set("Cookie", "JSESSIONID=session-value-42");
    HttpResponse response = fetch(client, std::move(request));
    EXPECT_EQ(response.status, 200);

    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // SIGTERM has to lead to an orderly exit with status 0; a process killed by the signal itself
    // would fail WIFEXITED.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Reads what the program printed after its first two lines, up to end of file, since the child
    // is gone by now.
    std::string rest;
    while (std::fgets(line, sizeof line, output))
        rest += line;
    std::fclose(output);
    EXPECT_NE(rest.find("stopped after 1 requests"), std::string::npos) << rest;

    // The file is opened only after the program has ended, so its line is complete. One request
    // was sent, so the first line is the one to check.
    std::ifstream in(record);
    std::string json;
    ASSERT_TRUE(std::getline(in, json));
    auto entry = platform::Json::parse(json);
    ASSERT_TRUE(entry) << json;
    EXPECT_EQ((*entry)["method"].stringValue(), "GET");
    EXPECT_EQ((*entry)["path"].stringValue(), "/lite/profile.ouid");
    EXPECT_EQ((*entry)["query"].stringValue(), "from=test");
    EXPECT_EQ((*entry)["signature"].stringValue(), "invalid");
    // What a request proves itself with stays out of the file; who it names is kept.
    EXPECT_EQ(json.find("0123456789abcdef0123456789abcdef"), std::string::npos) << json;
    EXPECT_EQ(json.find("session-value-42"), std::string::npos) << json;
    EXPECT_NE(json.find("user-7"), std::string::npos) << json;
    // Headers are recorded as an array of name and value pairs; the map allows looking them up by
    // name.
    std::map<std::string, std::string> fields;
    for (const auto& field : *(*entry)["headers"].arrayValue())
        fields[field[0].stringValue()] = field[1].stringValue();
    // The searches above would also pass if these headers had been dropped. This asks that their
    // names stay, with the values replaced.
    EXPECT_EQ(fields["x-ostrana-secret"], RecordedRequest::kHidden);
    EXPECT_EQ(fields["Cookie"], RecordedRequest::kHidden);
}

TEST(OstranaService, FailsTheAskedShareOfRequestsOnPurposeFromASeed) {
    testsupport::TestHost host;
    LocalService local(host, false);
    HttpClient client(HttpClient::Options{.caFile = local.certificates().caCertificate});
    // Plays one round of 40 requests with the given seed and answers the failure dealt to each, in
    // order, with an empty string for none.
    auto kindsFor = [&](std::uint32_t seed) {
        // Empties the record at the start of each round, so the counts after the second round
        // cover 40 requests and not 80.
        local.service().clearRequests();
        // Setting the failures anew starts the seed's sequence from its beginning; otherwise the
        // second round with seed 7 would continue the first and differ from it.
        local.service().injectFailures({.rate = 0.5, .seed = seed, .garbage = true});
        std::vector<std::string> kinds;
        for (int i = 0; i < 40; ++i) {
            HttpResponse response = fetch(client, get(local.url("lite/profile.ouid")));
            // With one request in flight at a time, the last record belongs to the answer just
            // received.
            std::string kind = local.service().requests().back().injectedFailure;
            kinds.push_back(kind);
            // "503" is a proper answer with that status, and "garbage" still arrives with status
            // 200, so the status alone does not reveal it. Every other kind has to reach the
            // client as a failed request.
            if (kind.empty())
                EXPECT_EQ(response.status, 200);
            else if (kind == "503")
                EXPECT_EQ(response.status, 503);
            else if (kind == "garbage")
                EXPECT_EQ(response.status, 200);
            else
                EXPECT_TRUE(response.failed()) << kind;
        }
        return kinds;
    };
    auto first = kindsFor(7);
    EXPECT_EQ(kindsFor(7), first) << "one request at a time: the same seed fails the same ones";
    std::map<std::string, int> dealt;
    for (const auto& kind : first)
        ++dealt[kind];
    // At a rate of 0.5 about 20 of the 40 should fail. The two bounds accept 9 to 31 untouched
    // requests, enough to tell a share from none or all.
    EXPECT_GT(dealt[""], 8);
    EXPECT_GT(40 - dealt[""], 8);
    EXPECT_EQ(local.service().requestCount("/lite/profile.ouid"), 40u);
    // Garbage counts as answered, a 503 or a failed connection does not: with 21 untouched and 5
    // garbage, 26 of the 40 would be answered. The tally of the first round serves here because
    // the second was equal to it.
    EXPECT_EQ(local.service().answeredCount("/lite/profile.ouid"),
              static_cast<std::size_t>(dealt[""] + dealt["garbage"]));

    // Default settings inject nothing, so the next request is served normally and recorded without
    // a failure.
    local.service().injectFailures({});
    EXPECT_EQ(fetch(client, get(local.url("lite/profile.ouid"))).status, 200);
    EXPECT_EQ(local.service().requests().back().injectedFailure, "");
}

// The test authority's files are written only as regular files of their own: a link left in
// the folder in place of one of them is refused, named with why, and the file it points at
// keeps its bytes.
TEST(OstranaService, TheCertificatesAreNeverWrittenThroughALink) {
    testsupport::TestHost host;
    auto folder = host.home() / "certificates";
    std::filesystem::create_directories(folder);
    auto victim = host.home() / "victim";
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the link and the attempt to write through it.
    std::ofstream(victim) << "the victim's own bytes";
    std::filesystem::create_symlink(victim, folder / "server.key");
    std::string error;
    EXPECT_FALSE(TestCertificates::make(folder, "Tottermere test CA", &error));
    // The message names the link in the certificates folder, not the file it points at.
    EXPECT_EQ(error, "cannot write " + (folder / "server.key").string() +
                         ": a symbolic link, not a regular file");
    std::ifstream in(victim);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "the victim's own bytes");
}

// The service says at its start which settings it checks signatures with and where it found
// each (never a secret's value), and warns when it has no application id or secret: every
// signed request would then be refused, and the game would show no tab.
TEST(OstranaService, TheProgramSaysWhichSettingsItChecksSignaturesWith) {
    testsupport::TestHost host;
    auto file = host.home() / "social.settings";
    // Gives all four settings, so a case that names this file misses none; cases without it start
    // with no settings, as runService strips inherited ones.
    std::ofstream(file) << "ostrana.applicationId = tottermere-local\n"
                           "ostrana.applicationSecret = localsecret0123456789abcdefghij\n"
                           "ostrana.salt1 = LocalSaltAb\n"
                           "ostrana.salt2 = loc!l2\n";
    std::string settingsFile = "TOTTERMERE_SETTINGS=" + file.string();
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        bool checkSignatures;
        std::string said;    // the third line on stdout
        std::string warning; // on stderr; empty for none
    };
    // The full text for when both the id and the secret are missing. Missing salts are not
    // mentioned in it.
    const std::string warning =
        "ostrana-service: warning: no ostrana.applicationId or ostrana.applicationSecret is set "
        "(not in the environment, as TOTTERMERE_OSTRANA_APPLICATION_ID or "
        "TOTTERMERE_OSTRANA_APPLICATION_SECRET, nor in a settings file: TOTTERMERE_SETTINGS names "
        "none): every signed request will be refused as an invalid signature (401), and the "
        "game will show no tab; give the service the game's settings, or --no-signature-check\n";
    // Settings from the same source are grouped, in the order id, secret, salt1, salt2. In the
    // second case the environment overrides the file one setting at a time, so id and salt2 come
    // from the environment and the middle two from the file, in three groups. With the check off,
    // missing settings draw no warning, since nothing would be refused.
    const Case cases[] = {
        {"the game's settings file",
         {settingsFile},
         true,
         "ostrana-service: signatures checked with ostrana.applicationId \"tottermere-local\", "
         "ostrana.applicationSecret, ostrana.salt1 and ostrana.salt2 from the settings file " +
             file.string() + "\n",
         ""},
        {"the environment before the file",
         {settingsFile, "TOTTERMERE_OSTRANA_APPLICATION_ID=from-environment",
          "TOTTERMERE_OSTRANA_SALT2=envsalt2"},
         true,
         "ostrana-service: signatures checked with ostrana.applicationId \"from-environment\" "
         "from TOTTERMERE_OSTRANA_APPLICATION_ID; ostrana.applicationSecret and ostrana.salt1 "
         "from the settings file " +
             file.string() + "; ostrana.salt2 from TOTTERMERE_OSTRANA_SALT2\n",
         ""},
        {"no settings at all",
         {},
         true,
         "ostrana-service: signatures checked with ostrana.applicationId, "
         "ostrana.applicationSecret, ostrana.salt1 and ostrana.salt2 not set\n",
         warning},
        {"no secret",
         {"TOTTERMERE_OSTRANA_APPLICATION_ID=tottermere-local"},
         true,
         "ostrana-service: signatures checked with ostrana.applicationId \"tottermere-local\" "
         "from TOTTERMERE_OSTRANA_APPLICATION_ID; ostrana.applicationSecret, ostrana.salt1 and "
         "ostrana.salt2 not set\n",
         "ostrana-service: warning: no ostrana.applicationSecret is set (not in the environment, "
         "as TOTTERMERE_OSTRANA_APPLICATION_SECRET, nor in a settings file: TOTTERMERE_SETTINGS "
         "names none)"},
        {"no settings and no check",
         {},
         false,
         "ostrana-service: signatures recorded, not checked, with ostrana.applicationId, "
         "ostrana.applicationSecret, ostrana.salt1 and ostrana.salt2 not set\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = runService(host, c.environment, c.checkSignatures);
        auto third = run.out.find("ostrana-service: signatures");
        ASSERT_NE(third, std::string::npos) << run.out;
        // Compares everything from the match to the end of the captured output, so the settings
        // line must be the last of the three lines read.
        EXPECT_EQ(run.out.substr(third), c.said);
        // Other output on stderr is allowed. An expected warning need only be contained in it,
        // which lets the "no secret" case give just the beginning of its text.
        if (c.warning.empty())
            EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
        else
            EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
        // Both streams are searched in each case, whichever settings it used. The first entry is
        // only the beginning of the file's secret, so a shortened printout of it is caught as
        // well.
        for (const char* secret : {"localsecret0123456789", "LocalSaltAb", "loc!l2", "envsalt2"}) {
            EXPECT_EQ(run.out.find(secret), std::string::npos) << run.out;
            EXPECT_EQ(run.err.find(secret), std::string::npos) << run.err;
        }
    }
}
