// The navigation base's remembered URLs against the local service: an earn post's answer
// sends the player through the redirect follower, an invitation post's answer opens the
// text-message host, and a challenge start without data is confirmed.
#include "PageTestSupport.h"

#include "ostrana/ui/OvLinkCommandDispatcher.h"
#include "ostrana/ui/OvSMSViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/Browser.h"

using pagetest::PageFixture;
using platform::Value;
using testsupport::LocalService;

namespace {

// Acts as a tapped table row. The values are taken as a copy, so setting the url here leaves the
// caller's dictionary unchanged.
void tapLink(const std::string& url, Value info = Value::dictionary()) {
    info.set("url", url);
    platform::NotificationCenter::defaultCenter().post(OvNavControllerBase::kTableLinkNotification,
                                                       nullptr, info);
}

// Earn links must name the service's own host and port, and the port is known only once the
// service runs.
std::string port(LocalService& local) {
    return std::to_string(local.service().port());
}

} // namespace

TEST(NavigationBase, AnEarnPostsAnswerSendsThePlayerThroughItsAffiliateLink) {
    PageFixture f;
    // A page has to be on display first: the earn post takes that page's form along.
    f.open(f.servePage("offers.ouid", R"({"groups": [{"items": []}]})"));
    platform::Browser::recordOnly();
    std::string away = f.local.foreignUrl("r/away");
    // The affiliate address answers with a redirect to a foreign host, where the next script
    // serves a page. The chain is therefore r/click, then r/away.
    f.local.service().script({.path = "/r/click", .status = 302, .redirectTo = away, .open = true});
    f.local.service().script({.path = "/r/away", .body = "shop", .open = true});
    f.local.service().script({.method = "POST",
                              .path = "/lite/earn",
                              .body = socialtest::pageEnvelope(R"({"ostrana-affiliate": ")" +
                                                               f.local.url("r/click") + "\"}")});
    tapLink("ostrana-earnvc://127.0.0.1:" + port(f.local) + "/lite/earn");
    // Set as soon as the link is tapped, before an answer has come; the answer clears it again.
    EXPECT_EQ(f.container._earnVCRedirectUrl, f.local.url("lite/earn"));
    ASSERT_TRUE(LocalService::waitUntil([&] { return !platform::Browser::opened().empty(); }));
    // The browser gets the affiliate link from the answer, not the address it redirects to.
    EXPECT_EQ(platform::Browser::opened(), std::vector<std::string>{f.local.url("r/click")});
    EXPECT_FALSE(f.container._earnVCRedirectUrl);
    EXPECT_EQ(f.historyCount(), 1u) << "an earn post pushes no page";
    bool posted = false;
    // Looks through what the service received, because the container keeps no trace of the post.
    // The field is searched as JSON text, where its value is the string "true".
    for (const auto& request : f.local.service().requests())
        if (request.path == "/lite/earn")
            posted =
                request.method == "POST" &&
                request.body.find(R"("_spring_security_remember_me":"true")") != std::string::npos;
    EXPECT_TRUE(posted) << "the page's form went with the common fields";
}

TEST(NavigationBase, AnEarnAnswerWithoutAnAffiliateLinkOnlyForgetsTheUrl) {
    PageFixture f;
    f.open(f.servePage("offers.ouid", R"({"groups": [{"items": []}]})"));
    platform::Browser::recordOnly();
    f.local.service().script({.method = "POST",
                              .path = "/lite/earn",
                              .body = socialtest::pageEnvelope(R"({"title": "Thanks"})")});
    tapLink("ostrana-earnvc://127.0.0.1:" + port(f.local) + "/lite/earn");
    // The forgotten address is the sign that the answer has been handled; checking earlier would
    // prove nothing.
    ASSERT_TRUE(LocalService::waitUntil([&] { return !f.container._earnVCRedirectUrl; }));
    // The condition is never true, so this simply lets a tenth of a second pass, in which a late
    // redirect or browser call would show up.
    LocalService::waitUntil([] { return false; }, 0.1);
    EXPECT_FALSE(f.container.redirectFollower());
    EXPECT_TRUE(platform::Browser::opened().empty());
}

TEST(NavigationBase, AnInvitationPostsAnswerMayAskForATextMessage) {
    PageFixture f;
    std::string form = f.servePage("invite.ouid", R"({"groups": [{"items": []}]})");
    f.open(form);
    f.local.service().script(
        {.method = "POST",
         .path = "/lite/invite/sms",
         .body = socialtest::pageEnvelope(
             R"({"createsms": {"sms-text": "Come and play", "recipients": ["5551234"]}})")});
    // The key formsubmit asks for a JSON post, the kind whose answer may ask for a text message.
    Value info = Value::dictionary();
    info.set("formsubmit", "");
    tapLink(f.local.url("lite/invite/sms"), info);
    EXPECT_EQ(f.container._createSmsUrl, f.local.url("lite/invite/sms"));
    ASSERT_TRUE(LocalService::waitUntil([&] { return f.container.smsHelper() != nullptr; }));
    // Body and recipients are read while the helper still exists; it is gone after the clock is
    // moved on below.
    EXPECT_EQ(f.container.smsHelper()->body(), "Come and play");
    EXPECT_EQ(f.container.smsHelper()->recipients(), std::vector<std::string>{"5551234"});
    EXPECT_FALSE(f.container._createSmsUrl);
    // Moving the clock by nothing runs what is already due, here the composer's failure, which
    // makes the container drop its helper.
    f.host.advance(0);
    EXPECT_FALSE(f.container.smsHelper()) << "no composer here: the failure came at once";
}

// The challenge page answers with an empty envelope. The container takes that as a confirmed
// start, calls the callback once and forgets the address.
TEST(NavigationBase, AChallengeStartPageWithoutDataConfirmsTheChallenge) {
    PageFixture f;
    int confirmed = 0;
    auto& services = OvLinkCommandDispatcher::services();
    std::string start = f.local.url("lite/challenge_start");
    // Returns the local page for whatever link it is given, so the IDs in the link below play no
    // part.
    services.startChallenge = [&](const std::string&) -> std::optional<std::string> {
        return start;
    };
    services.challengeStartConfirmed = [&] { ++confirmed; };
    f.local.service().script(
        {.path = "/lite/challenge_start", .body = socialtest::pageEnvelope("{}")});
    tapLink("ostrana://startchallenge?challengeID=1&gameConfigID=2");
    EXPECT_EQ(f.container._startChallengeUrl, start);
    // The address is cleared when the answer has been dealt with, so the count can be checked
    // right after.
    ASSERT_TRUE(LocalService::waitUntil([&] { return !f.container._startChallengeUrl; }));
    EXPECT_EQ(confirmed, 1);
    // The callbacks refer to local variables of this test, so they are taken out of the shared
    // services before those go out of scope.
    services = {};
}
