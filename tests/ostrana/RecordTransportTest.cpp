/*
 * Sends records over HTTPS to a LocalService on this machine and checks both ends: what the
 * service received, and what the record's delegate was told. A test sets up TestHost, LocalService
 * and a session host in that order, and overrides settings before startSession where it needs
 * other values. It then starts a record with an Outcomes delegate and waits for that to be told
 * before it looks at the results. The tests cover the request headers and signature, the meaning
 * of each response, redirects, refused connections, posts and cancelling. Much of the care goes
 * into which requests may carry the player's identity.
 */
#include "SocialTestSupport.h"

#include "ostrana/core/NetworkOpStatus.h"
#include "ostrana/core/OvImageData.h"
#include "ostrana/core/OvNullPost.h"
#include "ostrana/core/OvRequestIdentity.h"
#include "ostrana/core/OvServerDataTransport.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

using socialtest::Outcomes;
using testsupport::LocalService;

namespace {

// Kept as an int because setDataType takes the raw number and not the enum.
constexpr int kPage = static_cast<int>(ServerDataType::UiDescription);

// Builds a page record that has not been sent. View type 1 is the default since a page of type 2
// carries an extra header, which would upset the exact header lists compared below.
std::shared_ptr<OvAbstractServerData> transportedPage(std::string url, int viewType = 1) {
    auto record = std::make_shared<OvAbstractServerData>();
    record->setDataType(kPage);
    record->setUrl(std::move(url));
    record->setUiViewType(viewType);
    return record;
}

/// The header fields the client set itself, in the order the service received them.
std::vector<std::string> clientFields(const RecordedRequest& request) {
    // Fields that the HTTP layer adds by itself, such as Host, are left out, so a comparison
    // covers only what the client chose. The names are matched with their case.
    std::vector<std::string> names;
    for (const auto& name : request.headerNames())
        if (name.rfind("x-ostrana-", 0) == 0 || name == "Content-Type" || name == "User-Agent")
            names.push_back(name);
    return names;
}

// The expected hardware name is asked of the running system, so the header check holds on whatever
// processor the tests run.
std::string machine() {
    utsname names{};
    ::uname(&names);
    return names.machine;
}

// The delegate records statuses as plain ints, so expected values are converted before they are
// compared.
int status(NetworkOpStatus value) {
    return static_cast<int>(value);
}

} // namespace

TEST(RecordTransport, AGetCarriesTheCommonHeadersInTheirOrderAndASignatureTheServiceAccepts) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    auto record = transportedPage(local.url("lite/profile.ouid"));
    // The record is handed the address of this object, so it must live until the outcome has been
    // told or the delegate cleared.
    Outcomes outcomes;
    record->initiateGetWithDelegate(&outcomes);
    // The call returns with the request still under way; the outcome is delivered later, while
    // waitFor runs.
    EXPECT_TRUE(record->networkOpInProgress());
    ASSERT_TRUE(outcomes.waitFor());
    EXPECT_EQ(outcomes.told[0].status, status(NetworkOpStatus::Succeeded));
    EXPECT_FALSE(outcomes.told[0].inProgress);
    EXPECT_NE(outcomes.told[0].body.find("Welcome back"), std::string::npos);
    EXPECT_EQ(record->httpDelegate(), nullptr) << "dropped after a success";

    auto seen = local.service().requests();
    // Checked with ASSERT because the lines below take seen[0] by reference.
    ASSERT_EQ(seen.size(), 1u);
    const auto& request = seen[0];
    // Compares the whole list, so an added, missing or reordered field fails here even if every
    // value below is right.
    EXPECT_EQ(clientFields(request),
              (std::vector<std::string>{
                  "Content-Type", "x-ostrana-appid", "x-ostrana-userid", "x-ostrana-uname",
                  "x-ostrana-secret", "x-ostrana-appversion", "x-ostrana-sdkname",
                  "x-ostrana-ostranaversion", "x-ostrana-connection", "User-Agent"}));
    // The verdict is the service's own, reached from the request it received and not from the
    // client's calculation.
    EXPECT_EQ(request.signature, RecordedRequest::Signature::Valid);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("x-ostrana-appid"), LocalService::kApplicationId);
    EXPECT_EQ(request.header("x-ostrana-userid"), OvPrivateSession::sharedInstance().userID());
    EXPECT_EQ(request.header("x-ostrana-uname"), machine());
    EXPECT_EQ(request.header("x-ostrana-appversion"), "2.1000");
    EXPECT_EQ(request.header("x-ostrana-sdkname"), "ostrana-trimwell");
    EXPECT_EQ(request.header("x-ostrana-ostranaversion"), "0.4 build 95");
    EXPECT_EQ(request.header("x-ostrana-connection"), "wifi") << "the service is on this machine";
    EXPECT_EQ(request.header("User-Agent"), "Tottermere/2.1 gzip");
    // A missing header becomes an empty string and fails the length check. The signature is an MD5
    // digest in hexadecimal: 16 bytes at two digits each make 32 characters, in lower case only.
    auto secret = request.header("x-ostrana-secret").value_or("");
    EXPECT_EQ(secret.size(), 32u);
    EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(RecordTransport, TheSignatureOfTheWorkedValues) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    // The user id is forced to a fixed value before anything is signed; otherwise the signature
    // could not be compared with a constant.
    auto& session = OvPrivateSession::sharedInstance();
    // Worked out independently: MD5 of the lower-cased user id, application id, secret and
    // the two salts of the local service.
    session.activateOstranaSetting(OvPrivateSession::SpoofUserId,
                                   std::string("0F4A2C1E-7B3D-4E5F-9A8B-112233445566"));
    EXPECT_EQ(session.signatureForValue("0F4A2C1E-7B3D-4E5F-9A8B-112233445566"),
              "4399ce98c5d121be3c19a9812c9b81e7");
    EXPECT_EQ(session.signatureForValue(""), "9561d87d981cca07aedde3dec5d0ba43");
    Outcomes outcomes;
    auto record = transportedPage(local.url("lite/profile.ouid"));
    record->initiateGetWithDelegate(&outcomes);
    ASSERT_TRUE(outcomes.waitFor());
    auto seen = local.service().requests();
    ASSERT_EQ(seen.size(), 1u);
    // The header carries the id in upper case as it was set, while the signature was made over the
    // lower-cased form. Both sides have to lower the case before hashing for the service to accept
    // it.
    EXPECT_EQ(seen[0].header("x-ostrana-userid"), "0F4A2C1E-7B3D-4E5F-9A8B-112233445566");
    EXPECT_EQ(seen[0].header("x-ostrana-secret"), "4399ce98c5d121be3c19a9812c9b81e7");
    EXPECT_EQ(seen[0].signature, RecordedRequest::Signature::Valid);
}

// A service that does not share the game's signing settings refuses every request; the
// client says so once, and why, rather than leaving an empty screen to explain it.
TEST(RecordTransport, ARequestRefusedForItsSignatureIsSaidOnce) {
    testsupport::TestHost test;
    LocalService local(test);
    // Only the client's salt should differ, so the setting is changed after the LocalService is
    // set up and before the session starts.
    platform::Settings::overrideForTesting(platform::Settings::kOstranaSalt1,
                                           std::string("NotTheServices"));
    socialtest::Host host;
    socialtest::startSession(host, local);
    platform::Log::Capture log;
    Outcomes outcomes;
    auto first = transportedPage(local.url("lite/profile.ouid"));
    auto second = transportedPage(local.url("lite/newsfeed.ouid"));
    first->initiateGetWithDelegate(&outcomes);
    second->initiateGetWithDelegate(&outcomes);
    // Both requests have to be answered before the log lines are counted, or a second message
    // could still be on its way.
    ASSERT_TRUE(outcomes.waitFor(2));
    for (const auto& told : outcomes.told)
        EXPECT_EQ(told.status, status(NetworkOpStatus::HttpError));
    for (const auto& request : local.service().requests())
        EXPECT_EQ(request.signature, RecordedRequest::Signature::Invalid);
    // The searched text ends at "/lite/", which fits both pages. A count of one therefore shows
    // that the second refusal added no line of its own.
    EXPECT_EQ(log.count("Ostrana Error: the service answered 401 (unauthorised) to /lite/"), 1u);
    EXPECT_EQ(log.count("which the service must share"), 1u);
    EXPECT_EQ(log.count("NotTheServices"), 0u) << "no secret in the log";
}

TEST(RecordTransport, EachStatusMeansWhatTheQueuesExpect) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    auto& service = local.service();
    service.script({.path = "/ok", .body = "{}"});
    service.script({.path = "/moved", .status = 302, .redirectTo = "/ok"});
    // One response and the status it must lead to. With nullPost set, an OvNullPost is sent in
    // place of a plain record; systemVersion is the version the client claims for this case, or
    // null for no override.
    struct Case {
        const char* name;
        ServiceBehaviour behaviour;
        bool nullPost;
        NetworkOpStatus expected;
        const char* systemVersion;
    };
    // The same response can mean different things. A 400 is BadRequest under version 2.2.1 but
    // HttpError under 5.1. A complete 404 is HttpError, yet one cut off after 5 of its 300 bytes
    // is NotFound, while a 200 cut off the same way is Failed. A redirect is followed for a plain
    // record but reported as Redirected for a null post, wherever it leads.
    const Case cases[] = {
        {"200", {.path = "/c/200", .status = 200}, false, NetworkOpStatus::Succeeded, nullptr},
        {"201", {.path = "/c/201", .status = 201}, false, NetworkOpStatus::Succeeded, nullptr},
        {"202", {.path = "/c/202", .status = 202}, false, NetworkOpStatus::Succeeded, nullptr},
        {"204", {.path = "/c/204", .status = 204}, false, NetworkOpStatus::HttpError, nullptr},
        {"400 on 5.1", {.path = "/c/400", .status = 400}, false, NetworkOpStatus::HttpError, "5.1"},
        {"400 on 2.2.1",
         {.path = "/c/400", .status = 400},
         false,
         NetworkOpStatus::BadRequest,
         "2.2.1"},
        {"404",
         {.path = "/c/404", .status = 404, .body = "{}"},
         false,
         NetworkOpStatus::HttpError,
         nullptr},
        {"410", {.path = "/c/410", .status = 410}, false, NetworkOpStatus::Gone, nullptr},
        {"503", {.path = "/c/503", .status = 503}, false, NetworkOpStatus::HttpError, nullptr},
        {"redirected record",
         {.path = "/c/r", .status = 302, .redirectTo = "/ok"},
         false,
         NetworkOpStatus::Succeeded,
         nullptr},
        {"redirected null post",
         {.path = "/c/r", .status = 302, .redirectTo = "/ok"},
         true,
         NetworkOpStatus::Redirected,
         nullptr},
        {"null post redirected to an error",
         {.path = "/c/r", .status = 302, .redirectTo = "/c/missing"},
         true,
         NetworkOpStatus::Redirected,
         nullptr},
        {"null post", {.path = "/c/200", .status = 200}, true, NetworkOpStatus::Succeeded, nullptr},
        {"dropped",
         {.path = "/c/drop", .dropBeforeResponse = true},
         false,
         NetworkOpStatus::Failed,
         nullptr},
        {"404 then dropped",
         {.path = "/c/404drop",
          .status = 404,
          .body = std::string(300, 'x'),
          .dropAfterBodyBytes = 5},
         false,
         NetworkOpStatus::NotFound,
         nullptr},
        {"200 then dropped",
         {.path = "/c/200drop",
          .status = 200,
          .body = std::string(300, 'x'),
          .contentType = "application/octet-stream",
          .dropAfterBodyBytes = 5},
         false,
         NetworkOpStatus::Failed,
         nullptr},
    };
    for (const auto& c : cases) {
        // Set anew in every round, so the version of one case does not reach the next. The last
        // case names no version, which leaves no override behind when the loop ends.
        OvPrivateSession::setSystemVersionForTesting(
            c.systemVersion ? std::optional<std::string>(c.systemVersion) : std::nullopt);
        service.script(c.behaviour);
        // The scripted path starts with a slash and url() expects none, so "/c/200" becomes
        // "c/200".
        std::string url = local.url(c.behaviour.path.substr(1));
        // The first branch is converted by hand because the two shared_ptr types would otherwise
        // give the conditional no common type.
        std::shared_ptr<OvAbstractServerData> record =
            c.nullPost ? std::shared_ptr<OvAbstractServerData>(std::make_shared<OvNullPost>(url))
                       : std::make_shared<OvAbstractServerData>();
        record->setUrl(url);
        Outcomes outcomes;
        record->initiateGetWithDelegate(&outcomes);
        ASSERT_TRUE(outcomes.waitFor()) << c.name;
        EXPECT_EQ(outcomes.told[0].status, status(c.expected)) << c.name;
        // Only these two statuses come from a broken transfer, and then the delegate must get no
        // partial body, even though 5 bytes may have arrived. HttpError, Gone and Redirected stand
        // for complete responses and are not held to this.
        bool failed =
            c.expected == NetworkOpStatus::Failed || c.expected == NetworkOpStatus::NotFound;
        EXPECT_EQ(record->httpDelegate(),
                  c.expected == NetworkOpStatus::Succeeded ? nullptr : &outcomes)
            << c.name << ": kept after anything but a success";
        if (failed) {
            EXPECT_TRUE(outcomes.told[0].body.empty()) << c.name << ": no bytes after a failure";
        }
        // Holds for the redirected cases as well: these records are not given the page type, so
        // they keep the address they were sent with.
        EXPECT_EQ(record->url(), url) << c.name << ": only pages move";
    }
}

TEST(RecordTransport, AnHttpErrorKeepsItsBodyForTheDelegate) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    // A 410 with a body: an error status must not cost the delegate the content that came with it.
    local.service().script(
        {.path = "/lite/challenge.ouid", .status = 410, .body = R"({"meta":{"type":"uidesc"}})"});
    auto record = transportedPage(local.url("lite/challenge.ouid"));
    Outcomes outcomes;
    record->initiateGetWithDelegate(&outcomes);
    ASSERT_TRUE(outcomes.waitFor());
    EXPECT_EQ(outcomes.told[0].status, status(NetworkOpStatus::Gone));
    EXPECT_EQ(outcomes.told[0].body, R"({"meta":{"type":"uidesc"}})");
    // The delegate stays, so the record can go again with it.
    record->initiateGetWithDelegate(record->httpDelegate());
    // The same Outcomes collects both tries, so the wait is for two entries in total. The attempt
    // count belongs to the record and goes on from one try to the next.
    ASSERT_TRUE(outcomes.waitFor(2));
    EXPECT_EQ(record->networkOpAttemptCount(), 2);
}

TEST(RecordTransport, ARedirectedPageTakesTheAddressItWasFoundAtAfterTheDelegateHeard) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    // The target is relative and is resolved against the old address, so lite/old.ouid leads to
    // lite/profile.ouid.
    local.service().script({.path = "/lite/old.ouid", .status = 301, .redirectTo = "profile.ouid"});
    std::vector<std::string> dropped;
    // The handler is called with the address a page was finally found at. It writes into a local
    // vector by reference, so that vector is declared before it.
    OvServerDataTransport::setRedirectedPageHandler(
        [&](const std::string& url) { dropped.push_back(url); });
    auto record = transportedPage(local.url("lite/old.ouid"));
    Outcomes outcomes;
    record->initiateGetWithDelegate(&outcomes);
    ASSERT_TRUE(outcomes.waitFor());
    // Outcomes notes the record's address at the moment it is told, which makes the order visible:
    // the old address in told[0], the new one on the record afterwards. A delegate that looks its
    // record up by address would miss it if the change came first.
    EXPECT_EQ(outcomes.told[0].status, status(NetworkOpStatus::Succeeded));
    EXPECT_EQ(outcomes.told[0].recordUrl, local.url("lite/old.ouid"))
        << "the delegate finds the record under the address it queued";
    EXPECT_EQ(outcomes.told[0].responseUrl, local.url("lite/profile.ouid"));
    EXPECT_EQ(record->url(), local.url("lite/profile.ouid"));
    EXPECT_EQ(dropped, (std::vector<std::string>{local.url("lite/profile.ouid")}));
    EXPECT_FALSE(record->urlResponse()) << "kept only while the delegate is told";
}

TEST(RecordTransport, IdentityNeverLeavesTheServiceHost) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    auto& service = local.service();
    service.script({.path = "/ad/banner.png", .body = "png", .open = true});
    service.script(
        {.path = "/lite/away", .status = 302, .redirectTo = local.foreignUrl("ad/banner.png")});
    // The service's own address and port, but with http in place of https. Following this redirect
    // would send a request without encryption.
    std::string plain = "http://127.0.0.1:" + std::to_string(service.port()) + "/lite/plain";
    service.script({.path = "/lite/insecure", .status = 302, .redirectTo = plain});

    struct Case {
        std::string url;
        NetworkOpStatus expected;
        // One entry for each request that must reach the service, in order, telling whether it
        // carries identity fields. The length thus doubles as the expected number of requests.
        std::vector<bool> identityPerHop;
    };
    // The foreign address asked directly gets no identity. When the service redirects there, the
    // first hop has it and the second does not. The http redirect fails after its first hop, so
    // the list ends at one entry.
    const Case cases[] = {
        {local.foreignUrl("ad/banner.png"), NetworkOpStatus::Succeeded, {false}},
        {local.url("lite/away"), NetworkOpStatus::Succeeded, {true, false}},
        {local.url("lite/insecure"), NetworkOpStatus::Failed, {true}},
    };
    for (const auto& c : cases) {
        // The record of requests is shared by the cases, so it is emptied to make hop numbers
        // start at 0.
        service.clearRequests();
        auto record = std::make_shared<OvImageData>(c.url);
        Outcomes outcomes;
        record->initiateGetWithDelegate(&outcomes);
        ASSERT_TRUE(outcomes.waitFor()) << c.url;
        EXPECT_EQ(outcomes.told[0].status, status(c.expected)) << c.url;
        auto seen = service.requests();
        ASSERT_EQ(seen.size(), c.identityPerHop.size()) << c.url << ": http is never asked";
        for (std::size_t hop = 0; hop < seen.size(); ++hop) {
            bool any = false;
            // A single field with the prefix is enough to count as identity, so a partial removal
            // on the foreign hop would fail as well.
            for (const auto& name : seen[hop].headerNames())
                any |= name.rfind("x-ostrana-", 0) == 0;
            EXPECT_EQ(any, c.identityPerHop[hop]) << c.url << " hop " << hop;
            // The User-Agent names the application and not the player, so it is expected on every
            // hop, foreign ones included.
            EXPECT_EQ(seen[hop].header("User-Agent"), "Tottermere/2.1 gzip");
        }
    }
}

TEST(RecordTransport, IdentityStaysWithTheServicesOriginNotItsHost) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    // An image server on the service's own host (127.0.0.1, its certificate) at another port.
    auto neighbour = local.startNeighbour();
    auto& images = *neighbour;
    // The port is the only thing that tells the two servers apart. If they were equal, the image
    // server would be the service itself and the test would show nothing.
    ASSERT_NE(images.port(), local.service().port());
    images.script({.path = "/banner.png", .body = "png"});
    std::string banner = images.baseUrl() + "banner.png";
    local.service().script({.path = "/lite/to-banner", .status = 302, .redirectTo = banner});

    auto identityFields = [](const RecordedRequest& request) {
        std::vector<std::string> names;
        for (const auto& name : request.headerNames())
            if (name.rfind("x-ostrana-", 0) == 0)
                names.push_back(name);
        return names;
    };
    // The image is fetched once directly and once through a redirect from the service, since
    // headers could be attached at the start or carried over a hop.
    for (const std::string& url : {banner, local.url("lite/to-banner")}) {
        images.clearRequests();
        // Emptied in each round. The direct fetch asks nothing of the service, so after the loop
        // only the redirecting hop of the second round is left there.
        local.service().clearRequests();
        auto record = std::make_shared<OvImageData>(url);
        Outcomes outcomes;
        record->initiateGetWithDelegate(&outcomes);
        ASSERT_TRUE(outcomes.waitFor()) << url;
        EXPECT_EQ(outcomes.told[0].status, status(NetworkOpStatus::Succeeded)) << url;
        auto atImages = images.requests();
        ASSERT_EQ(atImages.size(), 1u) << url;
        EXPECT_EQ(identityFields(atImages[0]), std::vector<std::string>()) << url;
        // Absent is stricter than not Valid: a signature that was sent but did not match would
        // also give something away.
        EXPECT_EQ(atImages[0].signature, RecordedRequest::Signature::Absent) << url;
    }
    // The hop at the service itself carried the whole identity.
    auto atService = local.service().requests();
    ASSERT_EQ(atService.size(), 1u);
    EXPECT_EQ(atService[0].signature, RecordedRequest::Signature::Valid);
    EXPECT_TRUE(atService[0].header("x-ostrana-userid"));
    images.stop();
}

TEST(RecordTransport, ARefusedServiceGetsNothingAndTheLogSaysWhyOncePerHost) {
    // Three ways for the TLS handshake to fail, each with a reason of its own in the log: the name
    // in the certificate, its signer, and a CA file that cannot be loaded.
    enum class Fault { WrongName, Untrusted, MissingCaFile };
    struct Case {
        Fault fault;
        std::string reason;
    };
    const Case cases[] = {
        {Fault::WrongName, "its certificate does not name this host"},
        {Fault::Untrusted, "its certificate is not signed by a trusted authority"},
        {Fault::MissingCaFile, "the CA file cannot be read"},
    };
    for (const auto& c : cases) {
        // Every case gets a new host, service and session, so its overridden settings and its
        // count of log lines do not mix with those of the case before.
        testsupport::TestHost test;
        LocalService local(test);
        using platform::Settings;
        std::string host = "127.0.0.1";
        int port = local.service().port();
        if (c.fault == Fault::WrongName) {
            // A name the service's certificate does not carry, reaching the same address.
            host = "elsewhere.test";
            Settings::overrideForTesting(Settings::kOstranaServiceUrl,
                                         "https://" + host + ":" + std::to_string(port) + "/");
        } else if (c.fault == Fault::Untrusted) {
            // A CA certificate that can be read but did not sign the service's certificate. This
            // keeps the case apart from the next one, where the file itself is missing.
            Settings::overrideForTesting(Settings::kOstranaCaFile,
                                         local.strangerCertificates().caCertificate.string());
        } else {
            Settings::overrideForTesting(Settings::kOstranaCaFile,
                                         (test.home() / "no-such-ca.pem").string());
        }
        platform::Log::Capture log;
        socialtest::Host app;
        socialtest::startSession(app, local, [&](platform::HttpClient::Options& o) {
            o.resolve.push_back(host + ":" + std::to_string(port) + ":127.0.0.1");
        });
        std::string base = "https://" + host + ":" + std::to_string(port) + "/lite/";
        Outcomes outcomes;
        // Two pages are asked of the same host, because a single request could not show that the
        // refusal is logged once per host.
        for (const char* page : {"profile.ouid", "news.ouid"}) {
            auto record = transportedPage(base + page);
            record->initiateGetWithDelegate(&outcomes);
        }
        ASSERT_TRUE(outcomes.waitFor(2)) << c.reason;
        for (const auto& told : outcomes.told)
            EXPECT_EQ(told.status, status(NetworkOpStatus::Failed)) << c.reason;
        // The refusal comes during the handshake, before any HTTP is sent, so the service must not
        // have seen a request or its headers.
        EXPECT_TRUE(local.service().requests().empty()) << c.reason;

        std::string peer = host + ":" + std::to_string(port);
        EXPECT_EQ(log.count("TLS refused " + peer + ": " + c.reason), 1u)
            << c.reason << "\n"
            << testing::PrintToString(log.lines());
        // The count above looks for one exact message; this one would also catch a second refusal
        // worded differently.
        EXPECT_EQ(log.count("TLS refused"), 1u) << "once per host, whatever is asked of it";
        for (const auto& line : log.lines()) {
            EXPECT_EQ(line.find(LocalService::kApplicationSecret), std::string::npos) << line;
            EXPECT_EQ(line.find(LocalService::kSalt1), std::string::npos) << line;
            // The session may have no secret to offer, so it is searched for only when there is
            // one.
            if (auto secret = OvPrivateSession::sharedInstance().identity().secret()) {
                EXPECT_EQ(line.find(*secret), std::string::npos) << line;
            }
        }
    }
}

TEST(RecordTransport, ASilentServiceTimesOutAndAClosedOneCannotBeReached) {
    testsupport::TestHost test;
    LocalService local(test);
    // The shorter timeout has to be in the settings before the session starts, and the delay
    // scripted below must exceed it, or the slow request would succeed.
    platform::Settings::overrideForTesting(platform::Settings::kOstranaRequestTimeout,
                                           std::to_string(LocalService::kShortTimeout));
    socialtest::Host host;
    socialtest::startSession(host, local);
    local.service().script({.path = "/lite/slow.ouid", .delaySeconds = 20});
    auto slow = transportedPage(local.url("lite/slow.ouid"));
    Outcomes outcomes;
    slow->initiateGetWithDelegate(&outcomes);
    ASSERT_TRUE(outcomes.waitFor());
    EXPECT_EQ(outcomes.told[0].status, status(NetworkOpStatus::Failed));

    // The address is taken while the service still runs, since its port is part of it.
    std::string address = local.url("lite/profile.ouid");
    local.service().stop();
    auto unreachable = transportedPage(address);
    unreachable->initiateGetWithDelegate(&outcomes);
    // The Outcomes object already holds the timed-out request, so the wait is for a second entry
    // and the check reads told[1].
    ASSERT_TRUE(outcomes.waitFor(2));
    EXPECT_EQ(outcomes.told[1].status, status(NetworkOpStatus::Failed));
}

TEST(RecordTransport, PostsCarryTheirBodyLabelledByWhatItIs) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    local.service().script({.method = "POST", .path = "/lite/*", .body = "{}"});
    // The name holds characters that have a meaning of their own in a form body, such as & = + and
    // the space, so they survive only if they are escaped. The array has no form notation here and
    // is to be left out.
    platform::Value form = platform::Value::dictionary()
                               .set("name", "Ana & Bo=1+2/3?x:y")
                               .set("level", 12)
                               .set("ignored", platform::Value::array());
    std::string formBody = OvRequestIdentity::urlEncodedDictionary(form);
    auto bytes = [](const std::string& text) {
        return OvAbstractServerData::Data(text.begin(), text.end());
    };

    // Without a body, setPostData is never called, and the record has to supply the contents of
    // the post itself.
    struct Case {
        const char* name;
        std::string path;
        std::optional<std::string> body;
        const char* contentType;
    };
    // The label normally follows the body: JSON or form text. The sign-in address overrules that,
    // so its JSON body is sent unchanged but labelled as a form.
    const Case cases[] = {
        {"no body: the envelope", "lite/scores", std::nullopt, "application/json"},
        {"JSON body", "lite/scores", std::string(R"({"score":12})"), "application/json"},
        {"form body", "lite/form", formBody, "application/x-www-form-urlencoded"},
        {"sign-in", "lite/j_spring_security_check", std::string(R"({"a":1})"),
         "application/x-www-form-urlencoded"},
    };
    for (const auto& c : cases) {
        local.service().clearRequests();
        auto record = std::make_shared<OvAbstractServerData>();
        record->setDataType(static_cast<int>(ServerDataType::Leaderboard));
        record->setUrl(local.url(c.path));
        if (c.body)
            record->setPostData(bytes(*c.body));
        Outcomes outcomes;
        record->initiatePostWithDelegate(&outcomes);
        ASSERT_TRUE(outcomes.waitFor()) << c.name;
        auto seen = local.service().requests();
        ASSERT_EQ(seen.size(), 1u) << c.name;
        EXPECT_EQ(seen[0].method, "POST");
        EXPECT_EQ(seen[0].header("Content-Type"), c.contentType) << c.name;
        EXPECT_EQ(seen[0].signature, RecordedRequest::Signature::Valid);
        if (c.body) {
            EXPECT_EQ(seen[0].body, *c.body) << c.name;
        } else {
            // With no post data the record sends its own envelope, whose type name comes from the
            // Leaderboard data type. The "internal" part that a stored envelope has must not go
            // out to the service.
            auto envelope = platform::Json::parse(seen[0].body);
            ASSERT_TRUE(envelope) << seen[0].body;
            EXPECT_EQ((*envelope)["meta"]["type"].stringValue(), "leaderboard");
            EXPECT_FALSE(envelope->contains("internal"));
        }
    }
    // The service reads back exactly what the form held.
    local.service().clearRequests();
    auto record = std::make_shared<OvAbstractServerData>();
    record->setUrl(local.url("lite/form"));
    record->setPostData(bytes(formBody));
    Outcomes outcomes;
    record->initiatePostWithDelegate(&outcomes);
    ASSERT_TRUE(outcomes.waitFor());
    auto seen = local.service().requests();
    ASSERT_EQ(seen.size(), 1u);
    // Numbers are written with six decimals, so 12 arrives as 12.000000. The array is gone, the
    // name is unescaped to what it was, and level comes before name although it was set second.
    EXPECT_EQ(seen[0].params, (std::vector<std::pair<std::string, std::string>>{
                                  {"level", "12.000000"}, {"name", "Ana & Bo=1+2/3?x:y"}}));
}

TEST(RecordTransport, AGetOfTheSignInAddressIsStillJsonAndAPostedPageIsNeverCached) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    local.service().script({.path = "/lite/*", .body = "{}"});
    auto signIn = transportedPage(local.url("lite/j_spring_security_check"));
    Outcomes outcomes;
    signIn->initiateGetWithDelegate(&outcomes);
    ASSERT_TRUE(outcomes.waitFor());
    // The same record is sent twice, first as a GET and then as a POST. Checking the mark between
    // the two shows that it is the post which sets it.
    EXPECT_FALSE(signIn->doNotCacheOverride());
    signIn->initiatePostWithDelegate(&outcomes);
    ASSERT_TRUE(outcomes.waitFor(2));
    EXPECT_TRUE(signIn->doNotCacheOverride());
    auto seen = local.service().requests();
    ASSERT_EQ(seen.size(), 2u);
    // The sign-in address alone does not decide the label: the GET stays JSON, and only the POST
    // to the same address is labelled as a form.
    EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
    EXPECT_EQ(seen[1].header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST(RecordTransport, OnlyAPageForThePullTabSaysSo) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    local.service().script({.path = "/images/advert_global.png", .body = "png"});
    // The header needs both a page and view type 2. The first record has both, the second is a
    // page of type 1, and the third has type 2 but is an image.
    std::vector<std::shared_ptr<OvAbstractServerData>> records = {
        transportedPage(local.url("lite/profile.ouid"), 2),
        transportedPage(local.url("lite/profile.ouid"), 1),
        std::make_shared<OvImageData>(local.url("images/advert_global.png"))};
    records[2]->setUiViewType(2);
    Outcomes outcomes;
    // Sent one after another, each awaited before the next, so that seen[i] belongs to records[i].
    // Sent together, they could arrive in another order.
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i]->initiateGetWithDelegate(&outcomes);
        ASSERT_TRUE(outcomes.waitFor(i + 1));
    }
    auto seen = local.service().requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].header("x-ostrana-uiview"), "ostrana-tab");
    EXPECT_FALSE(seen[1].header("x-ostrana-uiview"));
    EXPECT_FALSE(seen[2].header("x-ostrana-uiview"));
}

TEST(RecordTransport, ARecordWithoutAUsableAddressFailsAtOnce) {
    testsupport::TestHost test;
    // No address at all, an address without scheme and host, and a scheme the transport does not
    // take. No service or session is set up, since none of these may reach the network.
    for (std::optional<std::string> url :
         {std::optional<std::string>(), std::optional<std::string>("lite/profile.ouid"),
          std::optional<std::string>("ftp://127.0.0.1/x")}) {
        auto record = std::make_shared<OvAbstractServerData>();
        record->setUrl(url);
        Outcomes outcomes;
        record->initiateGetWithDelegate(&outcomes);
        // There is no waitFor here: the delegate is told before initiateGetWithDelegate returns. A
        // caller must be ready for its delegate to run inside the call.
        ASSERT_EQ(outcomes.told.size(), 1u) << "inside the call";
        EXPECT_EQ(outcomes.told[0].status, status(NetworkOpStatus::Failed));
        EXPECT_FALSE(record->networkOpInProgress());
        // A try that fails before any connection still counts, so a limit on attempts would also
        // stop a record that can never be sent.
        EXPECT_EQ(record->networkOpAttemptCount(), 1);
    }
}

TEST(RecordTransport, ClearingTheDelegateCancelsQuietly) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    // The delay of 0.3 seconds leaves time to cancel after the request has arrived and before the
    // answer is sent.
    local.service().script({.path = "/lite/slow.ouid", .body = "{}", .delaySeconds = 0.3});
    auto record = transportedPage(local.url("lite/slow.ouid"));
    Outcomes outcomes;
    record->initiateGetWithDelegate(&outcomes);
    // Waits for the service to see the request, so the cancel below meets one that is really under
    // way and not one still queued.
    ASSERT_TRUE(local.service().waitForRequests(1, 10));
    record->clearDelegate();
    EXPECT_FALSE(record->networkOpInProgress());
    EXPECT_EQ(record->httpDelegate(), nullptr);
    // A second record, with a delegate of its own, must still get its answer, so cancelling one
    // request does not disturb the others.
    auto other = transportedPage(local.url("lite/profile.ouid"));
    Outcomes second;
    other->initiateGetWithDelegate(&second);
    ASSERT_TRUE(second.waitFor());
    // The condition never holds, so this simply waits for the full 0.5 seconds. That is longer
    // than the 0.3 second delay, so an answer that slipped past the cancel would have reached the
    // first delegate by now.
    LocalService::waitUntil([] { return false; }, 0.5);
    EXPECT_TRUE(outcomes.told.empty());
}
