// The redirect follower against the local service: which address it opens, what it sends
// to hops off the service's host, and how it ends without a redirect or with a failure.
#include "PageTestSupport.h"

#include "ostrana/ui/OvRedirectViewController.h"
#include "platform/services/Browser.h"

#include <algorithm>
#include <cctype>

using pagetest::PageFixture;
using testsupport::LocalService;

namespace {

// Whether a recorded request carried any of the service's identity headers.
bool carriesIdentity(const RecordedRequest& request) {
    for (const auto& name : request.headerNames()) {
        std::string lower = name;
        // Header names are case-insensitive, so a lowered copy is compared. The lambda takes an
        // unsigned char because std::tolower is undefined for the negative values a plain char can
        // hold.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // A backward search from position 0 can match only at the start, so this is a prefix test.
        if (lower.rfind("x-ostrana-", 0) == 0)
            return true;
    }
    return false;
}

// Answers a copy of the first recorded request for the path, or nothing if the service got none;
// the tests check for both.
std::optional<RecordedRequest> requestFor(LocalService& local, const std::string& path) {
    for (const auto& request : local.service().requests())
        if (request.path == path)
            return request;
    return std::nullopt;
}

struct RedirectFixture : PageFixture {
    /// Follows a link as a container does, with the browser recording what it is given.
    void follow(const std::string& url) {
        // Set before the redirect starts, so that whatever the follower opens can be read from
        // Browser::opened().
        platform::Browser::recordOnly();
        container.initiateAffiliateRedirect(url);
    }
};

} // namespace

TEST(RedirectFollower, ATwoHopRedirectOpensTheLastAddressThatRedirectedAndNoIdentityLeavesTheHost) {
    RedirectFixture f;
    // Both foreign addresses are still answered by the local service, so their requests are
    // recorded and their headers can be compared with the first hop's.
    std::string b = f.local.foreignUrl("r/b");
    std::string c = f.local.foreignUrl("r/c");
    f.local.service().script({.path = "/r/a", .status = 302, .redirectTo = b, .open = true});
    f.local.service().script({.path = "/r/b", .status = 302, .redirectTo = c, .open = true});
    f.local.service().script({.path = "/r/c", .body = "landed", .open = true});
    f.follow(f.local.url("r/a"));
    auto* follower = f.container.redirectFollower();
    ASSERT_TRUE(follower);
    EXPECT_EQ(
        follower->view()->superview(),
        static_cast<platform::View*>(OvPrivateSession::sharedInstance().getTopApplicationWindow()))
        << "the overlay covers the top window while it follows";
    EXPECT_TRUE(follower->activityIndicator());
    f.container.initiateAffiliateRedirect(f.local.url("r/other")); // one at a time
    // The container letting go of its follower marks the end of the walk, so the opened addresses
    // and the recorded requests are read after it.
    ASSERT_TRUE(LocalService::waitUntil([&] { return !f.container.redirectFollower(); }));
    // The walk goes a, b, c, and c answers with a body. What opens is b, the last address that
    // answered with a redirect, although c was requested too.
    EXPECT_EQ(platform::Browser::opened(), std::vector<std::string>{b});
    EXPECT_FALSE(requestFor(f.local, "/r/other"));

    auto first = requestFor(f.local, "/r/a");
    auto second = requestFor(f.local, "/r/b");
    auto third = requestFor(f.local, "/r/c");
    ASSERT_TRUE(first && second && third);
    EXPECT_TRUE(carriesIdentity(*first)) << "the service's own hop is identified";
    EXPECT_FALSE(carriesIdentity(*second));
    EXPECT_FALSE(carriesIdentity(*third));
}

TEST(RedirectFollower, ALinkWithoutARedirectOrThatFailsOpensNothingButStillEnds) {
    RedirectFixture f;
    f.local.service().script({.path = "/r/plain", .body = "here", .open = true});
    f.follow(f.local.url("r/plain"));
    ASSERT_TRUE(LocalService::waitUntil([&] { return !f.container.redirectFollower(); }));
    EXPECT_TRUE(platform::Browser::opened().empty());

    f.local.service().script({.path = "/r/cut", .dropBeforeResponse = true, .open = true});
    f.local.service().script(
        {.path = "/r/first", .status = 302, .redirectTo = f.local.url("r/cut"), .open = true});
    // r/first does redirect, so the walk has an address it could open; the connection dropped at
    // r/cut still makes it end with none.
    f.follow(f.local.url("r/first"));
    ASSERT_TRUE(LocalService::waitUntil([&] { return !f.container.redirectFollower(); }));
    EXPECT_TRUE(platform::Browser::opened().empty()) << "a failure opens nothing";

    // A redirect to another scheme ends the walk without opening anything either.
    f.local.service().script(
        {.path = "/r/odd", .status = 302, .redirectTo = "file:///etc/passwd", .open = true});
    // r/odd redirects as b does in the two-hop test, but the target's scheme keeps even r/odd from
    // being opened.
    f.follow(f.local.url("r/odd"));
    ASSERT_TRUE(LocalService::waitUntil([&] { return !f.container.redirectFollower(); }));
    EXPECT_TRUE(platform::Browser::opened().empty());
}

TEST(RedirectFollower, AnEndlessRedirectStopsAfterTenHops) {
    RedirectFixture f;
    f.local.service().script(
        {.path = "/r/loop", .status = 302, .redirectTo = f.local.url("r/loop"), .open = true});
    f.follow(f.local.url("r/loop"));
    ASSERT_TRUE(LocalService::waitUntil([&] { return !f.container.redirectFollower(); }));
    EXPECT_TRUE(platform::Browser::opened().empty());
    // The first request is no hop, so ten followed redirects make eleven requests. The eleventh
    // answer redirects as well but is not followed.
    EXPECT_EQ(socialtest::requestsFor(f.local, "/r/loop"),
              static_cast<std::size_t>(OvRedirectViewController::kMaxHops + 1));
}
