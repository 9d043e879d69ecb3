/*
 * Checks how score and achievement reports wait on disk and in memory until Game Center accepts
 * them. The tests schedule items under a player, start posting and then advance the test clock,
 * because answers from Game Center arrive only as that clock moves. What was sent is read from the
 * requests Game Center recorded, and what was saved from the file itself, so the queue's own
 * account is checked from outside. The last test works the other way round, from a prepared file
 * to a new queue.
 */
#include "FetchTestSupport.h"

#include "ostrana/core/OvArchiveFile.h"
#include "ostrana/core/OvGameCenterPostManager.h"
#include "ostrana/core/OvGameCenterSupport.h"
#include "ostrana/core/OvPrivateSession.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/services/GameCenter.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

using platform::GameCenter;
using platform::GameCenterCall;
using platform::Value;
using Queue = OvGameCenterPostManager;

namespace {

// The host is declared before the queue, so it is built first and destroyed last, and the queue
// never outlives the environment it runs in.
struct QueueFixture {
    testsupport::TestHost test;
    std::unique_ptr<Queue> queue;
    explicit QueueFixture(bool signIn = true) {
        OvPrivateSession::sharedInstance().activateOstranaSetting(
            OvGameCenterSupport::kGameCenterSupportSetting, "YES");
        // With `signIn` false the queue starts without a local player. Otherwise the clock has to
        // move once for the sign-in to be answered before the queue is built.
        if (signIn) {
            GameCenter::shared().authenticateLocalPlayer(nullptr);
            test.advance(0.01);
        }
        GameCenter::shared().clearRequests();
        queue = std::make_unique<Queue>();
    }
    /// The categories and identifiers handed to Game Center so far.
    std::vector<std::string> handedOver() const {
        // Sign-in and other calls are skipped; the rest keep the order in which they were made,
        // which the tests compare.
        std::vector<std::string> ids;
        for (const auto& r : GameCenter::shared().requests())
            if (r.call == GameCenterCall::ReportScore ||
                r.call == GameCenterCall::ReportAchievement)
                ids.push_back(r.identifier);
        return ids;
    }
    /// The file's lists as the property-list reader alone sees them: player → identifiers.
    std::map<std::string, std::vector<std::string>> fileLists() const {
        std::map<std::string, std::vector<std::string>> lists;
        auto root =
            platform::PropertyList::readFile(platform::Paths::documents() / Queue::kFileName);
        // A missing file and a file without lists both give an empty map.
        if (!root)
            return lists;
        if (const auto* players = (*root)["$fields"]["root"].dictionaryValue())
            for (const auto& [player, items] : *players)
                for (const auto& item : *items.arrayValue()) {
                    // An archived score is known by its `category`; an item without that field is
                    // taken as an achievement and named by its `identifier`.
                    const Value& fields = item["$fields"];
                    lists[player].push_back(fields.contains("category")
                                                ? fields["category"].stringValue()
                                                : fields["identifier"].stringValue());
                }
        return lists;
    }
};

TEST(GameCenterPostQueue, TwoReportsAtATimeAndTheThirdAfterASuccess) {
    QueueFixture f;
    for (const char* id : {"a", "b", "c"})
        f.queue->scheduleDataForPost(Queue::score(id, 10), "G:local");
    // Scheduling alone sends nothing; posting has to be started.
    EXPECT_TRUE(f.handedOver().empty());
    f.queue->startPosting();
    EXPECT_EQ(f.handedOver(), (std::vector<std::string>{"a", "b"}));
    // The first step brings the answers to "a" and "b", which frees room for "c"; the second step
    // answers "c" and empties both queue and file.
    f.test.advance(0.01);
    EXPECT_EQ(f.handedOver(), (std::vector<std::string>{"a", "b", "c"}));
    f.test.advance(0.01);
    EXPECT_TRUE(f.queue->queue().empty());
    EXPECT_TRUE(f.fileLists().empty());
    EXPECT_EQ(GameCenter::shared().bestScore("c"), 10);
}

TEST(GameCenterPostQueue, AReportScheduledWhileNotPostingIsOnlyWritten) {
    QueueFixture f;
    f.queue->scheduleDataForPost(Queue::achievement("ach", 40), "G:local");
    EXPECT_EQ(f.fileLists()["G:local"], std::vector<std::string>{"ach"});
    f.test.advance(0.1);
    EXPECT_TRUE(f.handedOver().empty());
    // A retry also sets a queue going that was never started.
    f.queue->retryAllPosts();
    EXPECT_EQ(f.handedOver(), std::vector<std::string>{"ach"});
}

TEST(GameCenterPostQueue, ReportsWithoutAPlayerMoveToThePlayerWhoSignsIn) {
    QueueFixture f(false);
    // One report belongs to a known player and one to nobody, so the move below meets a list that
    // already exists.
    f.queue->scheduleDataForPost(Queue::score("old", 1), "G:local");
    f.queue->scheduleDataForPost(Queue::score("early", 5), Queue::kNoPlayer);
    f.queue->startPosting();
    EXPECT_TRUE(f.handedOver().empty());

    GameCenter::shared().authenticateLocalPlayer(nullptr);
    f.test.advance(0.01);
    // The moved list replaces the player's own instead of joining it: "old" is gone from the file
    // afterwards, and only "early" is sent.
    f.queue->convertNullUserDataToUseCurrentGameCenterUser();
    auto lists = f.fileLists();
    EXPECT_EQ(lists["G:local"], std::vector<std::string>{"early"});
    EXPECT_FALSE(lists.count(Queue::kNoPlayer));
    f.queue->processOutstandingData();
    EXPECT_EQ(f.handedOver(), std::vector<std::string>{"early"});
}

TEST(GameCenterPostQueue, ReportsAreItemsNotValuesAndClearingAnIdRemovesEvery) {
    QueueFixture f;
    // Two items with equal contents, told apart by identity: a third one built from the same
    // values is not found in the queue below.
    auto first = Queue::score("board", 7), twin = Queue::score("board", 7);
    f.queue->scheduleDataForPost(first, "G:local");
    f.queue->scheduleDataForPost(twin, "G:local");
    f.queue->scheduleDataForPost(Queue::achievement("other", 100), "G:local");
    // Both twins are in flight now, filling the two places, while "other" still waits.
    f.queue->startPosting();
    EXPECT_TRUE(f.queue->isItemBeingPosted(first, "G:local"));
    EXPECT_TRUE(f.queue->isItemBeingPosted(twin, "G:local"));
    EXPECT_FALSE(f.queue->isItemBeingPosted(Queue::score("board", 7), "G:local"));

    // Clearing works on reports in flight as well: both twins leave, one item stays, and "other"
    // still gets its turn once the clock moves.
    f.queue->clearPostQueueWithGameCenterId("board", "G:local");
    ASSERT_EQ(f.queue->queue().at("G:local").size(), 1u);
    f.test.advance(0.05);
    EXPECT_TRUE(f.queue->queue().empty());
}

TEST(GameCenterPostQueue, RefusedReportsWaitForANetworkChange) {
    QueueFixture f;
    GameCenter::shared().setFailing(true);
    platform::Log::Capture log;
    auto item = Queue::score("board", 3);
    f.queue->scheduleDataForPost(item, "G:local");
    f.queue->startPosting();
    f.test.advance(0.01);
    EXPECT_TRUE(f.queue->hasItemBeenPostedAndFailed(item, "G:local"));
    EXPECT_TRUE(log.contains("An error occured posting to the game center leaderboards"));
    // An ordinary pass leaves a refused report alone, so the count stays at one although the item
    // is still queued.
    f.queue->processOutstandingData();
    EXPECT_EQ(f.handedOver().size(), 1u);

    GameCenter::shared().setFailing(false);
    // The notice makes the refused item eligible again; the second request is the same report,
    // this time accepted.
    socialtest::announceNetworkChange();
    f.test.advance(0.01);
    EXPECT_EQ(f.handedOver().size(), 2u);
    EXPECT_TRUE(f.queue->queue().empty());
}

TEST(GameCenterPostQueue, TheBackgroundSettingHoldsItAndItsNoStartsPostingAtOnce) {
    QueueFixture f;
    auto& session = OvPrivateSession::sharedInstance();
    auto& support = OvGameCenterSupport::sharedInstance();
    session.activateOstranaSetting(OvPrivateSession::AvoidBackgroundActivity, "YES");
    // The setting is in place before the manager starts. This manager's queue is separate from the
    // fixture's, but both report to the same shared Game Center, so `handedOver()` sees its
    // requests too.
    session.startPostManager();
    Queue* queue = support.gameCenterPostManager();
    ASSERT_NE(queue, nullptr);
    queue->scheduleDataForPost(Queue::score("held", 5), "G:local");
    queue->processOutstandingData();
    f.test.advance(1);
    EXPECT_TRUE(f.handedOver().empty()) << "no posting while background activity is avoided";

    // The clock is not advanced before the check, so the request must be made inside this call.
    session.activateOstranaSetting(OvPrivateSession::AvoidBackgroundActivity, "NO");
    EXPECT_EQ(f.handedOver(), std::vector<std::string>{"held"}) << "at once, with no other pass";
    f.test.advance(0.01);
    EXPECT_TRUE(queue->queue().empty());
}

TEST(GameCenterPostQueue, AFileOfOneListIsReadAsTheReportsWithoutAPlayer) {
    // No fixture here, since it would build a queue before the file exists.
    testsupport::TestHost test;
    Value list = Value::array();
    list.append(platform::Archive("GKScore").set("category", "board").set("value", 12).toValue());
    // An entry that is no archived report is dropped without spoiling the rest: two entries go in,
    // one report comes out.
    list.append(Value("not a report"));
    ASSERT_TRUE(OvArchiveFile::write(platform::Paths::documents() / Queue::kFileName,
                                     platform::Archive("GCPostManager").set("root", list),
                                     Queue::kMaxFileBytes));
    Queue queue;
    ASSERT_EQ(queue.queue().size(), 1u);
    ASSERT_EQ(queue.queue().at(Queue::kNoPlayer).size(), 1u);
    const auto& score = std::get<Queue::Score>(*queue.queue().at(Queue::kNoPlayer)[0]);
    EXPECT_EQ(score.category, "board");
    EXPECT_EQ(score.value, 12);
}

} // namespace
