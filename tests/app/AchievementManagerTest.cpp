/*
 * Checks the achievement rules against the defaults store of a test host. Most tests install the
 * catalogue, call one rule and read the result back through a fresh manager or the shared list of
 * completed achievements, so they see what was stored and not what one manager object remembers.
 * Tables drive the rules that differ only in numbers. The last group plants damaged, short or
 * overlong lists in the store before the manager runs, and checks what is kept, replaced and
 * logged. In the records a completeStatus of −1 marks completion, and a true lockFlag means that
 * the achievement is open.
 */
#include "app/AchievementManager.h"
#include "AppTestSupport.h"
#include "app/AppDelegate.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "shared/SharedRecords.h"
#include "support/IndependentPlist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using platform::UserDefaults;
using platform::Value;

namespace {

// Keeps the order of the records, so comparisons with its result check the order as well as the
// members.
std::vector<int> ids(const std::vector<AchievementData>& records) {
    std::vector<int> list;
    for (const auto& record : records)
        list.push_back(record.ID);
    return list;
}

// Uses a manager of its own, so the record comes from shared storage. An ID without a record makes
// value() throw, which fails the test.
AchievementData stored(int id) {
    return AchievementManager().getAllDataForAchievement(id).value();
}

// Lists the achievements in the order in which they were completed.
std::vector<int> completedIds() {
    return ids(sharedServices().completedAchievements);
}

// The test host with the catalogue stored, as the root view controller leaves it.
struct Installed {
    // Declared before the manager so that the host exists when the manager is built and is still
    // there when it is destroyed.
    testsupport::TestHost host;
    AchievementManager manager;
    Installed() { manager.initializeAllAchievements(); }
};

TEST(AchievementManager, AFreshInstallStoresTheCatalogue) {
    Installed app;
    auto records = app.manager.getAllAchievementsData();
    ASSERT_EQ(records.size(), 40u);
    // The tests index records by ID, which holds only because each ID equals its position.
    for (int id = 0; id < 40; ++id) {
        EXPECT_EQ(records[id].ID, id);
        // Achievements 0 and 1 alone start open.
        EXPECT_EQ(records[id].lockFlag, id < 2) << id;
        EXPECT_EQ(records[id].completeStatus, 0);
    }
    // The leading space is part of the stored text.
    EXPECT_EQ(records[20].postDescription, " 90000 Bonus Points");
    EXPECT_EQ(records[11].description, "Get All stars in \"On Your Marks\"");
    EXPECT_EQ(records[38].needStatus, 30);
    EXPECT_EQ(records[0].GCID, "slider") << "no prefix set: the bare code";
    EXPECT_EQ(UserDefaults::standard().object("allachievementdata").count(), 40u);
}

TEST(AchievementManager, IdentifiersCarryThePrefixWhenItIsSet) {
    testsupport::TestHost host;
    apptest::useGameCenterPrefix();
    AchievementManager().initializeAllAchievements();
    EXPECT_EQ(stored(27).GCID, apptest::identifier("mb"));
}

// The setUp function runs on a freshly installed catalogue, and the expected IDs are in the order
// offered.
struct SelectionCase {
    const char* name;
    std::function<void(AchievementManager&)> setUp;
    std::int32_t level;
    std::vector<int> expected;
};

class AchievementSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(AchievementSelection, OffersAtMostThreeOpenUnlockedAchievementsHighestFirst) {
    const auto& c = GetParam();
    Installed app;
    c.setUp(app.manager);
    EXPECT_EQ(ids(app.manager.selectAchievementsForLevelID(c.level)), c.expected);
}

// A fresh install offers 1 and 0, the two that start open. Level 6 opens 4, which then leads the
// list. Opened by hand, 4 is still held back at level 5, because its first level is 6. Completing
// 1 with the mark −1 leaves only 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, AchievementSelection,
    ::testing::Values(
        SelectionCase{"FreshInstall", [](AchievementManager&) {}, 1, {1, 0}},
        SelectionCase{"AfterLevel6",
                      [](AchievementManager& m) { m.checkAchievementToUnlockForLevel(6); },
                      6,
                      {4, 1, 0}},
        SelectionCase{"OnlyTheThreeHighest",
                      [](AchievementManager& m) {
                          // With 0 and 1 already open this makes six candidates; the limit of
                          // three leaves 9, 8 and 3.
                          for (int id : {2, 3, 8, 9})
                              m.setLock(true, id);
                      },
                      1,
                      {9, 8, 3}},
        SelectionCase{
            "NotBeforeItsFirstLevel", [](AchievementManager& m) { m.setLock(true, 4); }, 5, {1, 0}},
        SelectionCase{"NeverACompletedOne",
                      [](AchievementManager& m) { m.setCompleteStatus(-1, 1); },
                      1,
                      {0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AchievementManager, LevelsUnlockTheirAchievement) {
    // Each pair is a level and the achievement it opens. The level must also be that record's
    // minLvlID, so a change to either side has to be made in both.
    const std::pair<std::int32_t, int> table[] = {{6, 4},   {7, 6},   {12, 7},  {18, 10}, {22, 11},
                                                  {23, 25}, {26, 13}, {34, 16}, {46, 17}, {58, 21},
                                                  {63, 22}, {70, 23}, {76, 24}};
    for (const auto& [level, achievement] : table) {
        // A new install for each pair, since unlocks from earlier levels would otherwise add up
        // and break the exact comparison below.
        Installed app;
        app.manager.checkAchievementToUnlockForLevel(level);
        auto records = app.manager.getAllAchievementsData();
        // Goes through every record, so an extra unlock fails as surely as a missing one.
        for (const auto& record : records)
            EXPECT_EQ(record.lockFlag, record.ID < 2 || record.ID == achievement)
                << "level " << level << ", achievement " << record.ID;
        EXPECT_EQ(records[achievement].minLvlID, level);
    }
    Installed app;
    auto before = app.manager.getAllAchievementsData();
    // Level 19 is not in the table and must leave every record as it was.
    app.manager.checkAchievementToUnlockForLevel(19);
    EXPECT_EQ(app.manager.getAllAchievementsData(), before);
    app.manager.checkAchievementToUnlockForLevel(6);
    // Reaching the same level again must change nothing, so the state after the first call is the
    // reference for the second.
    auto once = app.manager.getAllAchievementsData();
    app.manager.checkAchievementToUnlockForLevel(6);
    EXPECT_EQ(app.manager.getAllAchievementsData(), once);
}

TEST(AchievementManager, CompletionChainsUnlockTheNextOne) {
    // Completing one entry opens the entry after it: 0 opens 2, 2 opens 8, and so on. The lists
    // share no achievement.
    const std::vector<std::vector<int>> chains = {
        {0, 2, 8, 9, 18}, {1, 3, 12}, {4, 5, 14, 19}, {6, 15, 20}};
    for (const auto& chain : chains) {
        Installed app;
        for (std::size_t i = 0; i < chain.size(); ++i) {
            app.manager.completedAchievementWithID(chain[i]);
            EXPECT_TRUE(stored(chain[i]).isCompleted());
            // The last entry has no successor here to look at.
            if (i + 1 < chain.size()) {
                EXPECT_TRUE(stored(chain[i + 1]).lockFlag) << chain[i] << " opens " << chain[i + 1];
            }
        }
        // Equality with the chain also shows that opening an achievement does not complete it.
        EXPECT_EQ(completedIds(), chain);
    }
    Installed app;
    auto before = app.manager.getAllAchievementsData();
    // Achievement 7 is in none of the chains, so completing it must leave every lock flag alone.
    app.manager.completedAchievementWithID(7);
    auto after = app.manager.getAllAchievementsData();
    for (int id = 0; id < 40; ++id)
        EXPECT_EQ(after[id].lockFlag, before[id].lockFlag) << id;
}

// Achievement 2 is still locked in a fresh install, yet a report of 15 completes it, opens 8
// behind it and sends 100 percent to Game Center.
TEST(AchievementManager, AReportAtTheTargetCompletesEvenALockedAchievement) {
    Installed app;
    apptest::useGameCenterPrefix();
    auto& center = platform::GameCenter::shared();
    // The player is signed in before the report, and the report is the second request in the list.
    center.authenticateLocalPlayer(nullptr);
    app.manager.checkCompleteStatusForAchievement(stored(2), 15);
    EXPECT_TRUE(stored(2).isCompleted());
    EXPECT_TRUE(stored(8).lockFlag);
    EXPECT_EQ(completedIds(), std::vector<int>{2});
    ASSERT_EQ(center.requests().size(), 2u);
    EXPECT_EQ(center.requests()[1].identifier, apptest::identifier("superslider"));
    EXPECT_DOUBLE_EQ(center.requests()[1].percentComplete, 100.0);
    EXPECT_TRUE(center.requests()[1].succeeded);

    // A completed achievement never changes and reports nothing more.
    app.manager.checkCompleteStatusForAchievement(stored(2), 1);
    // One value below the target and one above it are tried: the first must not take the
    // completion back, the second must not complete it again.
    app.manager.checkCompleteStatusForAchievement(stored(2), 40);
    EXPECT_TRUE(stored(2).isCompleted());
    EXPECT_EQ(completedIds().size(), 1u);
    EXPECT_EQ(center.requests().size(), 2u);
}

// A later report replaces the earlier one even when it is lower, so 7 followed by 3 leaves 3.
// Negative reports are stored as 0; a −1 taken literally would read as completed.
TEST(AchievementManager, ProgressFollowsEveryReportButNeverBecomesTheCompletionMark) {
    Installed app;
    const std::pair<std::int32_t, std::int32_t> reports[] = {
        {7, 7}, {3, 3}, {0, 0}, {-1, 0}, {-5, 0}};
    for (const auto& [reported, progress] : reports) {
        app.manager.checkCompleteStatusForAchievement(stored(9), reported);
        EXPECT_EQ(stored(9).completeStatus, progress) << "after reporting " << reported;
    }
    EXPECT_TRUE(completedIds().empty());
}

// Achievements 1, 3 and 12 follow the same streak of different levels. The levels 1, 2 and 3 are
// won in order, so the level number is also the expected length of the streak.
TEST(AchievementManager, TheWinStreakCountsEachLevelOnce) {
    Installed app;
    for (std::int32_t level : {1, 2, 3}) {
        app.manager.checkReplayAchievementWithLevelID(level);
        // The third win completes achievement 1, whose status then becomes −1 instead of 3.
        if (level < 3) {
            EXPECT_EQ(stored(1).completeStatus, level);
        }
        // Achievements 3 and 12 start locked, and their progress is recorded all the same.
        EXPECT_EQ(stored(3).completeStatus, level);
        EXPECT_EQ(stored(12).completeStatus, level);
    }
    EXPECT_TRUE(stored(1).isCompleted());
    EXPECT_TRUE(stored(3).lockFlag);
    app.manager.checkReplayAchievementWithLevelID(2);
    EXPECT_EQ(stored(3).completeStatus, 3) << "a level already in the streak does not lengthen it";
    // Despite its name the key holds the list of level IDs, not a number; its size is the streak.
    EXPECT_EQ(UserDefaults::standard().object("replayCount"),
              Value(Value::Array{Value(1), Value(2), Value(3)}));

    // Ending the streak empties the list and sets unfinished progress to 0, but a completed
    // achievement stays completed.
    app.manager.removeAllForReplayAchievement();
    EXPECT_EQ(UserDefaults::standard().object("replayCount").count(), 0u);
    EXPECT_EQ(stored(3).completeStatus, 0);
    EXPECT_EQ(stored(12).completeStatus, 0);
    EXPECT_TRUE(stored(1).isCompleted());
}

// The second win finds level 5 in the list already, so the length stays 1.
TEST(AchievementManager, WinningTheSameLevelTwiceIsAStreakOfOne) {
    Installed app;
    app.manager.checkReplayAchievementWithLevelID(5);
    app.manager.checkReplayAchievementWithLevelID(5);
    EXPECT_EQ(stored(1).completeStatus, 1);
}

// Holds pointers to the manager's methods, so one test body can run each counter with its own key
// and list of achievements.
struct CounterFamily {
    const char* key;
    void (AchievementManager::*check)();
    void (AchievementManager::*remove)(); // null: the counter is never reset
    std::vector<int> achievements;
};

TEST(AchievementManager, StreakAndTotalCountersReportToTheirLists) {
    const CounterFamily families[] = {
        {"sliderCount",
         &AchievementManager::checkSliderAchievement,
         &AchievementManager::removeAllForSliderAchievement,
         {0, 2, 8, 9, 18, 28}},
        {"icebreakerCount",
         &AchievementManager::checkIceBreakerAchievement,
         &AchievementManager::removeAllForIceBreakerAchievement,
         {4, 5, 14, 19, 29}},
        {"teleportingCount",
         &AchievementManager::checkTeleportingAchievement,
         &AchievementManager::removeAllForTeleportingAchievement,
         {13}},
        {"canonCount", &AchievementManager::checkCanonAchievement, nullptr, {21}},
        {"retryCount",
         &AchievementManager::checkRetryAchievement,
         &AchievementManager::removeAllForRetryAchievement,
         {30, 31, 32, 33, 34}},
    };
    for (const auto& family : families) {
        SCOPED_TRACE(family.key);
        Installed app;
        // Four calls stay below every target in these lists, so each record shows the plain count.
        // The fifth call further down completes achievements 0 and 30.
        for (int i = 0; i < 4; ++i)
            (app.manager.*family.check)();
        EXPECT_EQ(UserDefaults::standard().integer(family.key), 4);
        for (int id : family.achievements)
            EXPECT_EQ(stored(id).completeStatus, 4) << id;

        // Handed to the writer at once, the counter survives a new process.
        UserDefaults::resetStandard();
        (app.manager.*family.check)();
        EXPECT_EQ(UserDefaults::standard().integer(family.key), 5);

        // The counter without a remove method is done here; its total only grows.
        if (!family.remove)
            continue;
        (app.manager.*family.remove)();
        EXPECT_EQ(UserDefaults::standard().integer(family.key), 0);
        // Both outcomes are right: unfinished records return to 0, while those completed by the
        // fifth call keep their mark.
        for (int id : family.achievements)
            EXPECT_TRUE(stored(id).completeStatus == 0 || stored(id).isCompleted()) << id;
    }
}

// Every slide is reported to the whole list, so achievement 2 already stands at 5 when the fifth
// slide completes 0 and opens it. The spill then clears that progress.
TEST(AchievementManager, FiveCleanSlidesThenASpill) {
    Installed app;
    for (int i = 0; i < 5; ++i)
        app.manager.checkSliderAchievement();
    EXPECT_TRUE(stored(0).isCompleted());
    EXPECT_TRUE(stored(2).lockFlag);
    EXPECT_EQ(stored(2).completeStatus, 5);
    app.manager.removeAllForSliderAchievement();
    EXPECT_TRUE(stored(0).isCompleted());
    for (int id : {2, 8, 9, 18, 28})
        EXPECT_EQ(stored(id).completeStatus, 0) << id;
}

// Each restart reports 0 to a dozen records: those already at 0 are not changed, so a restart
// leaves nothing to write. A change is handed to the writer at once and reaches the file
// without waiting for the level's end.
TEST(AchievementManager, AReportThatChangesNoRecordLeavesTheStoreFileAsItIs) {
    Installed app;
    // Writes out what the install left pending, so that the file exists for the link and later
    // writes can only come from the calls under test.
    ASSERT_TRUE(UserDefaults::standard().synchronize());
    const auto file = UserDefaults::standard().path();
    // A second name keeps the file as it is now: the store writes a new file and renames
    // it into place, so a write leaves the two names on different files.
    const auto held = std::filesystem::path(file.string() + ".held");
    std::filesystem::create_hard_link(file, held);
    // Achievement 2 is at 0 already, and so is 8 below, so neither report is a change.
    app.manager.setCompleteStatus(0, 2);
    app.manager.checkCompleteStatusForAchievement(stored(8), 0);
    EXPECT_FALSE(UserDefaults::standard().hasUnwrittenChanges());
    ASSERT_TRUE(UserDefaults::standard().synchronize());
    // Compares the identity of the files, not their contents: it is true as long as both names
    // refer to the same file.
    EXPECT_TRUE(std::filesystem::equivalent(file, held))
        << "nothing changed, yet the store was written again";

    // Taken before the change, to show afterwards that saving record 2 did not alter the bytes of
    // record 5.
    const auto untouched =
        UserDefaults::standard().object("allachievementdata").arrayValue()->at(5);
    app.manager.setCompleteStatus(3, 2);
    // The writer's thread has it; the test waits for it, the game never does.
    ASSERT_TRUE(UserDefaults::standard().synchronize());
    EXPECT_FALSE(std::filesystem::equivalent(file, held)) << "a changed record must reach the file";
    // A second store opened on the same path, so the values below come from the file and not from
    // the memory of the shared store.
    UserDefaults reread(file);
    auto blobs = reread.object("allachievementdata");
    ASSERT_EQ(blobs.count(), 40u);
    const auto* record = blobs.arrayValue()->at(2).dataValue();
    ASSERT_TRUE(record);
    EXPECT_EQ(AchievementData::initWithCoder(*record)->completeStatus, 3);
    // The other records keep their stored bytes.
    EXPECT_EQ(blobs.arrayValue()->at(5), untouched);
}

// Achievement 30 completes at the fifth retry while 31 to 34 go on counting. Moving on clears
// those four and leaves 30 completed.
TEST(AchievementManager, RetriesAreLoggedAndClearedByMovingOn) {
    Installed app;
    platform::Log::Capture log;
    for (int i = 0; i < 5; ++i)
        app.manager.checkRetryAchievement();
    EXPECT_TRUE(log.contains("RetryCount = 5"));
    EXPECT_TRUE(stored(30).isCompleted());
    EXPECT_EQ(stored(31).completeStatus, 5);
    app.manager.removeAllForRetryAchievement();
    EXPECT_TRUE(log.contains("Remove RetryCount"));
    for (int id : {31, 32, 33, 34})
        EXPECT_EQ(stored(id).completeStatus, 0);
    EXPECT_TRUE(stored(30).isCompleted());
}

TEST(AchievementManager, RollingBottlesKeepTheBestPerLevelPositionAcrossPacks) {
    Installed app;
    // The plays run one after another in one install, so each progress value is the expected total
    // after that play and all before it.
    struct Play {
        std::int32_t pack, level, bottles;
        std::int32_t progress;
    };
    const Play plays[] = {
        {0, 3, 4, 4}, {0, 3, 2, 4}, // fewer bottles keep the best
        {0, 3, 6, 6},               // more replace it
        {2, 3, 5, 6},               // another pack shares position 3
        {1, 7, 3, 9},               // the report is the sum over positions
    };
    // Position 3 goes 4, 4, 6, 6 because only a higher count replaces its best. Position 7 then
    // adds 3, and 6 + 3 gives the last report of 9.
    for (const auto& play : plays) {
        app.manager.checkRollingBottleAchievement(play.pack, play.level, play.bottles);
        EXPECT_EQ(stored(22).completeStatus, play.progress)
            << play.pack << "/" << play.level << "/" << play.bottles;
    }
    // Each entry has the level as its text key and the best count as its value. The pack is not
    // stored, which is why packs share positions.
    Value list = UserDefaults::standard().object("RollingArr");
    EXPECT_EQ(list, Value(Value::Array{Value::dictionary().set("3", 6),
                                       Value::dictionary().set("7", 3)}));
}

// Achievement 22 needs 15 bottles, and a single play can bring them all. Level 0 counts as a
// position like the others.
TEST(AchievementManager, FifteenBottlesInAFirstPlayCompleteSmashIt) {
    Installed app;
    app.manager.checkRollingBottleAchievement(4, 0, 15);
    EXPECT_TRUE(stored(22).isCompleted());
}

TEST(AchievementManager, LevelsWonWithoutPowerUpsAreRecordedPerPack) {
    Installed app;
    // Pack 1 is won at levels 4, 2 and 4 again, and its list must be 4, 2: in order of winning,
    // without the repeat. Pack 3 has a list of its own, so level 4 can stand in both.
    app.manager.checkWithoutPowerAchievementWithLevelID(4, 1);
    app.manager.checkWithoutPowerAchievementWithLevelID(2, 1);
    app.manager.checkWithoutPowerAchievementWithLevelID(4, 1);
    app.manager.checkWithoutPowerAchievementWithLevelID(4, 3);
    EXPECT_EQ(UserDefaults::standard().object("Power1"), Value(Value::Array{Value(4), Value(2)}));
    EXPECT_EQ(UserDefaults::standard().object("Power3"), Value(Value::Array{Value(4)}));
    for (const auto& record : app.manager.getAllAchievementsData())
        EXPECT_EQ(record.completeStatus, 0) << "nothing is reported";
}

// The rule makes a single call with a fixed argument, and only the one named achievement is
// compared.
struct ValueRuleCase {
    const char* name;
    std::function<void(AchievementManager&)> rule;
    int achievement;
    std::int32_t progress; // −1: completed
};

class ValueRules : public ::testing::TestWithParam<ValueRuleCase> {};

TEST_P(ValueRules, ReportTheValueThatTheCallerPasses) {
    const auto& c = GetParam();
    Installed app;
    c.rule(app.manager);
    EXPECT_EQ(stored(c.achievement).completeStatus, c.progress);
}

// One call can feed several achievements: 25000 bonus points complete 6 and remain as progress on
// 15. The stars of pack 1 are not stored as passed, since 101 gives 50. Achievement 7 is locked in
// a fresh install and is completed all the same.
INSTANTIATE_TEST_SUITE_P(
    Rules, ValueRules,
    ::testing::Values(
        ValueRuleCase{"AllStarsOfPack0",
                      [](AchievementManager& m) { m.checkAllStarsAchievementForPackID(0, 144); },
                      11, -1},
        ValueRuleCase{"HalfTheStarsOfPack1",
                      [](AchievementManager& m) { m.checkAllStarsAchievementForPackID(1, 101); },
                      17, 50},
        ValueRuleCase{"BonusPoints",
                      [](AchievementManager& m) { m.checkBonusPointsAchievement(25000); }, 6, -1},
        ValueRuleCase{"BonusPointsTowardsSilver",
                      [](AchievementManager& m) { m.checkBonusPointsAchievement(25000); }, 15,
                      25000},
        ValueRuleCase{"UnlockAllLevels",
                      [](AchievementManager& m) { m.checkUnlockAllLevelsAchievement(); }, 25, -1},
        ValueRuleCase{"HolyWaterWhileLocked",
                      [](AchievementManager& m) { m.checkHolyWaterAchievement(3); }, 7, -1},
        ValueRuleCase{"TwoShields", [](AchievementManager& m) { m.checkShieldsAchievement(2); }, 10,
                      2},
        ValueRuleCase{"ThreeWings", [](AchievementManager& m) { m.checkWingsAchievement(3); }, 16,
                      -1},
        ValueRuleCase{"FourStamps", [](AchievementManager& m) { m.checkStampsAchievement(4); }, 26,
                      -1},
        ValueRuleCase{"Movie", [](AchievementManager& m) { m.checkMovieAchievement(); }, 27, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// The completed IDs are in ascending order, and progressOf39 is the stored status of achievement
// 39, where −1 means completed.
struct PlayTimeCase {
    double minutesPlayed;
    std::vector<int> completed;
    std::int32_t progressOf39;
};

class PlayTime : public ::testing::TestWithParam<PlayTimeCase> {};

TEST_P(PlayTime, CountsWholeMinutesOfTheSessionOnTheManualClock) {
    const auto& c = GetParam();
    Installed app;
    // Sets the session start to the clock's present time, so it has to come before the advance.
    restartSessionClock();
    // The clock advances in seconds: 4.99 minutes are 299.4 seconds, which count as 4 whole
    // minutes.
    app.host.clock().advance(c.minutesPlayed * 60);
    app.manager.checkTimeIntervalAcheivement();
    EXPECT_EQ(completedIds(), c.completed);
    EXPECT_EQ(stored(39).completeStatus, c.progressOf39);
}

// Five minutes complete 35. At 10.5 minutes 36 has joined it and 39 stands at 10, the half minute
// being dropped. By 30 minutes 37 and 38 are completed too, and 39 follows in the case of 61.
INSTANTIATE_TEST_SUITE_P(Minutes, PlayTime,
                         ::testing::Values(PlayTimeCase{0, {}, 0}, PlayTimeCase{4.99, {}, 4},
                                           PlayTimeCase{5, {35}, 5},
                                           PlayTimeCase{10.5, {35, 36}, 10},
                                           PlayTimeCase{30, {35, 36, 37, 38}, 30},
                                           PlayTimeCase{61, {35, 36, 37, 38, 39}, -1}));

TEST(AchievementManager, ASessionAcrossMidnightCountsItsMinutes) {
    Installed app;
    // From 09:00 to 23:58 of the same day, then five minutes into the next.
    app.host.clock().advance(14 * 3600 + 58 * 60);
    // The session starts at 23:58 and ends at 00:03. Subtracting times of day without the date
    // would give a negative length instead of five minutes.
    restartSessionClock();
    EXPECT_EQ(sessionStartTime().hour, 23);
    app.host.clock().advance(5 * 60);
    app.manager.checkTimeIntervalAcheivement();
    EXPECT_EQ(completedIds(), std::vector<int>{35});
}

TEST(AchievementManager, ReturningToTheForegroundStartsTheCountAgain) {
    Installed app;
    restartSessionClock();
    app.host.clock().advance(20 * 60);
    // The second restart discards the 20 minutes played so far. Had they counted, achievement 39
    // would stand at 20.
    restartSessionClock();
    app.manager.checkTimeIntervalAcheivement();
    EXPECT_EQ(stored(38).completeStatus, 0);
    EXPECT_EQ(stored(39).completeStatus, 0);
}

// ---------------------------------------------------------------------------------------
// The stored list

void storeBlobs(const std::vector<Value::Data>& blobs) {
    // Writes the records to the store as given, without going through the manager, so a test can
    // plant bytes that the manager would not write.
    Value::Array list;
    for (const auto& blob : blobs)
        list.emplace_back(blob);
    UserDefaults::standard().set("allachievementdata", Value(std::move(list)));
}

TEST(AchievementManager, StoredRecordsSurviveANewCatalogueUnlessTheyAreUnreadable) {
    testsupport::TestHost host;
    auto catalogue = AchievementManager::catalogue();
    std::vector<Value::Data> blobs;
    for (const auto& record : catalogue)
        blobs.push_back(record.encodeWithCoder());
    // The first record differs from the catalogue but decodes and has the right ID, so both its
    // old title and its progress must survive.
    AchievementData renamed = catalogue[0];
    renamed.title = "Old Slider";
    renamed.completeStatus = 3;
    blobs[0] = renamed.encodeWithCoder();
    // Two bytes that do not decode as a record; the catalogue's own record 3 must take their
    // place.
    blobs[3] = {0xde, 0xad};
    // A readable record with ID 9 is put in place 5. Its progress of 50 would show if it were kept
    // there.
    AchievementData misplaced = catalogue[9];
    misplaced.completeStatus = 50;
    blobs[5] = misplaced.encodeWithCoder();
    blobs.resize(12); // an earlier, shorter catalogue
    storeBlobs(blobs);

    platform::Log::Capture log;
    AchievementManager manager;
    manager.initializeAllAchievements();
    auto records = manager.getAllAchievementsData();
    ASSERT_EQ(records.size(), 40u);
    EXPECT_EQ(records[0].title, "Old Slider");
    EXPECT_EQ(records[0].completeStatus, 3);
    EXPECT_EQ(records[3], catalogue[3]);
    EXPECT_EQ(records[5], catalogue[5]);
    // Place 30 lies beyond the 12 stored records, so it must have been filled from the catalogue.
    EXPECT_EQ(records[30], catalogue[30]);
    EXPECT_TRUE(log.contains("allachievementdata.3 (does not decode)"));
    EXPECT_TRUE(log.contains("allachievementdata.5 (holds ID 9)"));
}

TEST(AchievementManager, AStoredValueThatIsNotAListReadsAsTheCatalogue) {
    testsupport::TestHost host;
    // A number where the list belongs. Reading already answers with the catalogue, before
    // initializeAllAchievements has put a real list in its place.
    UserDefaults::standard().set("allachievementdata", 5);
    AchievementManager manager;
    EXPECT_EQ(manager.getAllDataForAchievement(3), AchievementManager::catalogue()[3]);
    // IDs run from 0 to 39, so 40 is the first without a record.
    EXPECT_FALSE(manager.getAllDataForAchievement(40).has_value());
    manager.initializeAllAchievements();
    EXPECT_EQ(manager.getAllAchievementsData(), AchievementManager::catalogue());
    EXPECT_EQ(UserDefaults::standard().object("allachievementdata").count(), 40u);
}

// A missing key differs from an unusable value: with nothing stored, reading gives no records and
// does not fall back on the catalogue.
TEST(AchievementManager, NothingStoredMeansNoRecords) {
    testsupport::TestHost host;
    AchievementManager manager;
    EXPECT_TRUE(manager.getAllAchievementsData().empty());
    EXPECT_FALSE(manager.getAllDataForAchievement(0).has_value());
}

TEST(AchievementManager, ALongerStoredListIsCutToTheCatalogue) {
    testsupport::TestHost host;
    std::vector<Value::Data> blobs;
    for (const auto& record : AchievementManager::catalogue())
        blobs.push_back(record.encodeWithCoder());
    // The 41st entry is a valid record, so it can only be dropped for its position.
    blobs.push_back(blobs[0]);
    storeBlobs(blobs);
    AchievementManager manager;
    manager.initializeAllAchievements();
    EXPECT_EQ(UserDefaults::standard().object("allachievementdata").count(), 40u);
}

// What the launch replaces of the stored achievements may be the player's: the defaults
// file as it stood is kept beside it first, with one line naming what was replaced.
TEST(AchievementManager, ALaunchKeepsACopyOfTheDefaultsBeforeItReplacesStoredAchievements) {
    namespace fs = std::filesystem;
    auto catalogue = AchievementManager::catalogue();
    // Builds a complete, valid list and lets the caller spoil it, so that each case has exactly
    // one kind of damage.
    auto whole = [&](const std::function<void(Value::Array&)>& damage) {
        Value::Array list;
        for (const auto& record : catalogue)
            list.emplace_back(record.encodeWithCoder());
        damage(list);
        return Value(std::move(list));
    };
    AchievementData misplaced = catalogue[9];
    misplaced.completeStatus = 50;
    // The stored value goes into the defaults before the launch, and the named text has to occur
    // in the log exactly once.
    struct Case {
        const char* name;
        Value stored;
        const char* named; // what the log line names; none when nothing is replaced
    };
    // The overlong list has 45 entries, so the surplus is 40 to 44 and is logged as one range. The
    // short list only gains records and replaces none, hence no text, no copy and no log line.
    const Case cases[] = {
        {"a string", Value("forty"), "allachievementdata (text, not a list)"},
        {"a number", Value(5), "allachievementdata (a number, not a list)"},
        {"a dictionary", Value::dictionary().set("slider", 3),
         "allachievementdata (a dictionary, not a list)"},
        {"a record that does not decode", whole([](Value::Array& list) {
             list[3] = Value(Value::Data{0xde, 0xad});
         }),
         "allachievementdata.3 (does not decode)"},
        {"a record that is no data", whole([](Value::Array& list) { list[7] = Value(12); }),
         "allachievementdata.7 (a number, no record)"},
        {"a record in another's place",
         whole([&](Value::Array& list) { list[5] = Value(misplaced.encodeWithCoder()); }),
         "allachievementdata.5 (holds ID 9)"},
        {"records beyond the catalogue",
         whole([](Value::Array& list) { list.resize(45, list[0]); }),
         "allachievementdata.40 to .44 (beyond the 40 achievements)"},
        {"an earlier, shorter list", whole([](Value::Array& list) { list.resize(12); }), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestHost host;
        auto& defaults = UserDefaults::standard();
        defaults.set("allachievementdata", c.stored);
        // A key that has nothing to do with the list: it must survive the repair and also appear
        // in the copy.
        defaults.set("sliderCount", 3);
        fs::path file = defaults.path();
        // A copy of the file as it was before the launch, to compare later with the one the launch
        // keeps.
        fs::path before = host.home() / "defaults-before.plist";
        fs::copy_file(file, before);
        host.restart();

        platform::Log::Capture log;
        host.launch();
        // Waits until the launch's changes are written, because the file itself is read next.
        ASSERT_TRUE(UserDefaults::standard().synchronize());
        auto leaves = readIndependently(file);
        // Finding place 39 but no place 40 shows that the list ends exactly at the catalogue's
        // end.
        EXPECT_EQ(leaves.count("allachievementdata.39"), 1u) << "the 40 achievements";
        EXPECT_EQ(leaves.count("allachievementdata.40"), 0u);
        EXPECT_EQ(leaf(leaves, "sliderCount"), 3) << "the rest stays";
        auto copies = apptest::asideFiles(file, "repaired");
        EXPECT_EQ(log.count("Stored achievement"), 0u) << "one line, not one a record";
        if (!c.named) {
            EXPECT_TRUE(copies.empty());
            EXPECT_EQ(log.count("a copy is kept"), 0u);
            continue;
        }
        ASSERT_EQ(copies.size(), 1u);
        // The launch writes other keys before it comes to the achievements; the copy holds
        // the stored achievements as they were.
        auto all = readAllIndependently({before, copies[0]});
        std::size_t kept = 0;
        // Paths start with the number of the file they come from, 0 for the state before the
        // launch and 1 for the kept copy. Changing that first digit finds the same value in the
        // other file.
        for (const auto& [path, value] : all)
            if (path.rfind("0/allachievementdata", 0) == 0) {
                EXPECT_EQ(all["1" + path.substr(1)], value) << path;
                ++kept;
            }
        // Without this the loop would also pass if no stored achievement had been found at all.
        EXPECT_GT(kept, 0u);
        EXPECT_EQ(all["1/sliderCount"], "3");
        ASSERT_EQ(log.count("a copy is kept as " + copies[0].string()), 1u);
        EXPECT_EQ(log.count(c.named), 1u);

        // Mended once: the file read afresh holds nothing to replace.
        host.restart();
        // The second run starts from the repaired file and must not make another copy, so the
        // count stays at one.
        AchievementManager().initializeAllAchievements();
        EXPECT_EQ(apptest::asideFiles(file, "repaired").size(), 1u);
    }
}

TEST(AchievementManager, AResetReturnsToTheCatalogueButKeepsRetriesAndPowerLists) {
    Installed app;
    // These calls leave something in each store key checked below, and completing 6 changes the
    // records as well, so the reset has real work in every place.
    app.manager.checkRetryAchievement();
    app.manager.checkSliderAchievement();
    app.manager.checkReplayAchievementWithLevelID(4);
    app.manager.checkRollingBottleAchievement(0, 1, 2);
    app.manager.checkWithoutPowerAchievementWithLevelID(1, 0);
    app.manager.completedAchievementWithID(6);

    // The reset is followed by a new installation of the catalogue, and only then are the records
    // compared.
    app.manager.resetAllAchievements();
    app.manager.initializeAllAchievements();
    EXPECT_EQ(app.manager.getAllAchievementsData(), AchievementManager::catalogue());
    auto& defaults = UserDefaults::standard();
    // The retry count and the list of pack 0 outlive the reset.
    EXPECT_EQ(defaults.integer("retryCount"), 1);
    EXPECT_EQ(defaults.object("Power0").count(), 1u);
    // These keys must be gone altogether, which is more than holding 0 or an empty list.
    for (const char* key : {"sliderCount", "replayCount", "RollingArr"})
        EXPECT_TRUE(defaults.object(key).isNone()) << key;
}

} // namespace
