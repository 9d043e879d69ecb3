// A page row that sends the player's Game Center friends: with the client's Game Center
// support on, the friends known to the local Game Center go with the link as "gcfriends"
// (id → alias); when Game Center cannot answer, the link goes without them; with the
// support off the row does nothing at all.
#include "PageTestSupport.h"

#include "ostrana/core/OvGameCenterSupport.h"
#include "platform/foundation/PropertyList.h"
#include "platform/services/GameCenter.h"

using pagetest::PageFixture;
using platform::Value;
using testsupport::LocalService;

namespace {

// The local Game Center's store: the local player with three friends, two of whom the
// store can name.
void friendsStore() {
    Value friends = Value::array();
    for (const char* id : {"G:ann", "G:bo", "G:unknown"})
        friends.append(id);
    Value player = Value::dictionary();
    player.set("playerID", "G:local");
    player.set("alias", "Player");
    player.set("friends", std::move(friends));
    Value players = Value::dictionary();
    players.set("G:ann", "Ann");
    players.set("G:bo", "Bo");
    Value store = Value::dictionary();
    store.set("localPlayer", std::move(player));
    store.set("players", std::move(players));
    ASSERT_TRUE(platform::PropertyList::writeFile(platform::GameCenter::shared().path(), store));
    platform::GameCenter::resetShared();
}

void friendsSupport(PageFixture& f, bool on) {
    OvPrivateSession::sharedInstance().activateOstranaSetting(
        OvGameCenterSupport::kGameCenterSupportSetting,
        on ? std::optional<std::string>("YES") : std::nullopt);
    if (on) {
        OvGameCenterSupport::sharedInstance().authenticateLocalPlayerWithCompletionHandler(nullptr);
        f.host.advance(0.1);
    }
}

// The page with one row that sends the friends to /lite/sent.ouid.
std::string friendsPage(PageFixture& f) {
    return f.servePage("friends.ouid",
                       R"({"groups": [{"items": [{"type": "list_item", "text": "Friends",
                           "formid": "getGameCenterFriends", "href": ")" +
                           f.local.url("lite/sent.ouid") + "\"}]}]}");
}

std::vector<RecordedRequest> friendsRequests(PageFixture& f) {
    std::vector<RecordedRequest> found;
    for (const auto& request : f.local.service().requests())
        if (request.path == "/lite/sent.ouid")
            found.push_back(request);
    return found;
}

} // namespace

TEST(PageFriends, TheFriendsGoWithTheLinkByIdAndAlias) {
    PageFixture f;
    friendsStore();
    friendsSupport(f, true);
    f.local.service().script({.method = "POST",
                              .path = "/lite/sent.ouid",
                              .body = socialtest::pageEnvelope(R"({"title": "Sent"})")});
    auto& page = f.open(friendsPage(f));
    f.tapRow(0, 0);
    f.host.advance(0.1);
    ASSERT_TRUE(LocalService::waitUntil([&] { return !friendsRequests(f).empty(); }));
    auto request = friendsRequests(f).front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_NE(request.body.find(R"("gcfriends":{"G:ann":"Ann","G:bo":"Bo"})"), std::string::npos)
        << request.body;
    EXPECT_EQ(request.body.find("G:unknown"), std::string::npos)
        << "a friend Game Center cannot name is left out";
    EXPECT_EQ((*page.formModel())["gcfriends"].count(), 2u);
}

TEST(PageFriends, WhenGameCenterCannotAnswerTheLinkGoesWithoutTheFriends) {
    PageFixture f;
    friendsStore();
    friendsSupport(f, true);
    platform::GameCenter::shared().setFailing(true);
    f.servePage("sent.ouid", R"({"title": "Sent"})");
    auto& page = f.open(friendsPage(f));
    f.tapRow(0, 0);
    f.host.advance(0.1);
    ASSERT_TRUE(LocalService::waitUntil([&] { return !friendsRequests(f).empty(); }));
    EXPECT_EQ(friendsRequests(f).front().method, "GET") << "no form is posted";
    EXPECT_FALSE(page.formModel()->contains("gcfriends"));
    platform::GameCenter::shared().setFailing(false);
}

TEST(PageFriends, WithoutGameCenterSupportTheRowDoesNothing) {
    PageFixture f;
    friendsStore();
    friendsSupport(f, false);
    f.open(friendsPage(f));
    f.tapRow(0, 0);
    f.host.advance(0.5);
    LocalService::waitUntil([] { return false; }, 0.2);
    EXPECT_TRUE(friendsRequests(f).empty());
    EXPECT_EQ(f.historyCount(), 1u);
    EXPECT_TRUE(platform::GameCenter::shared().requests().empty()) << "Game Center is not asked";
}
