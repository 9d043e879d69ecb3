/*
 * Checks the process-wide records behind free functions: navigation, status, audio switches,
 * progress, services and the session clock. A value set through them would still be there for the
 * next test; a new TestHost is what brings them back to zero. The other tests cover the session's
 * start time, the table of shell values per level and the fixed names of the progress records.
 */
#include "shared/SharedRecords.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

namespace {

TEST(SharedRecords, EveryTestHostStartsFromZeroRecords) {
    {
        // This host ends with the block, so the changed records meet a second host just as they
        // would between two tests.
        testsupport::TestHost host;
        navigationState().currentLevel = 30;
        navigationState().currentPack = 1;
        navigationState().gameState = GameState::Playing;
        appStatus().deviceIsPad = true;
        appStatus().appState = AppState::Background;
        audioSwitches().soundEnabled = true;
        progressMirror().shellBalance = 900;
        progressMirror().rewardPackUnlocked = true;
        promoPopupOptOut() = true;
        progressTables()[ProgressRecord::Shell].set("Count", 900);
        sharedServices().levelShellValue = makeLevelShellValues();
        sharedServices().completedAchievements.push_back(AchievementData{});
        restartSessionClock();
    }
    testsupport::TestHost host;
    EXPECT_EQ(navigationState().currentLevel, 0);
    EXPECT_EQ(navigationState().currentPack, 0);
    EXPECT_EQ(navigationState().gameState, GameState::None);
    EXPECT_FALSE(appStatus().deviceIsPad);
    EXPECT_EQ(appStatus().appState, AppState::None);
    EXPECT_FALSE(audioSwitches().soundEnabled);
    EXPECT_FALSE(audioSwitches().musicEnabled);
    EXPECT_EQ(progressMirror().shellBalance, 0);
    EXPECT_FALSE(progressMirror().rewardPackUnlocked);
    EXPECT_FALSE(promoPopupOptOut());
    EXPECT_TRUE(progressTables()[ProgressRecord::Shell].isNone());
    EXPECT_TRUE(sharedServices().levelShellValue.empty());
    EXPECT_TRUE(sharedServices().completedAchievements.empty());
    EXPECT_EQ(sharedServices().audioPlayer, nullptr);
    EXPECT_EQ(sharedServices().achievementManager, nullptr);
    EXPECT_EQ(sessionStartTime(), platform::DateComponents{});
}

TEST(SharedRecords, TheSessionClockReadsTheProcessClock) {
    testsupport::TestHost host;
    // 90.5 seconds are one minute and 30.5 seconds, hence 09:01:30.5; the start time is taken at
    // the restart.
    host.clock().advance(90.5);
    restartSessionClock();
    // The host starts at 2026-03-02 09:00:00 UTC.
    EXPECT_EQ(sessionStartTime(), (platform::DateComponents{2026, 3, 2, 9, 1, 30.5}));
}

TEST(SharedRecords, LevelShellValuesFollowThePacks) {
    auto values = makeLevelShellValues();
    ASSERT_EQ(values.size(), 144u);
    struct Row {
        int level;
        int shells;
    };
    // Levels count from 1 and the vector from 0. Several rows sit on both sides of a step: 5 to 6
    // goes from 25 to 30, 24 to 25 falls back from 35 to 25, and 48 to 49 from 35 to 30.
    const Row rows[] = {{1, 25},  {5, 25},  {6, 30},  {15, 30},  {16, 35}, {24, 35},
                        {25, 25}, {30, 30}, {48, 35}, {49, 30},  {54, 35}, {64, 40},
                        {73, 30}, {96, 40}, {97, 40}, {116, 40}, {144, 40}};
    for (const auto& row : rows)
        EXPECT_EQ(values[static_cast<std::size_t>(row.level - 1)], row.shells)
            << "level " << row.level;
}

TEST(SharedRecords, ProgressRecordNamesRoundTripInFileOrder) {
    // Index i is cast straight to the enum, so this list must keep the enum's order and hold one
    // name for each of the kProgressRecordCount records.
    const char* names[] = {"allLevelUnlocked", "movie",         "holywater",    "parachute",
                           "shield",           "Wallpaper1",    "Wallpaper2",   "Wallpaper3",
                           "Wallpaper4",       "shell",         "rewardPack",   "Achievement",
                           "pack2Unlocked",    "pack3Unlocked", "pack4Unlocked"};
    for (std::size_t i = 0; i < kProgressRecordCount; ++i) {
        auto record = static_cast<ProgressRecord>(i);
        EXPECT_EQ(progressRecordName(record), names[i]);
        EXPECT_EQ(progressRecordNamed(names[i]), record);
    }
    EXPECT_FALSE(progressRecordNamed("level5").has_value());
}

} // namespace
