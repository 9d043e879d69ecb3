// The launch's repairs of saves that a kill cut short, from the marks the progress file
// carries: each finishes what its mark says is missing, pays nothing, and leaves files
// without marks (older versions' files among them) exactly as they are.
#include "app/ProgressRecovery.h"
#include "app/AchievementManager.h"
#include "app/AppTestSupport.h"
#include "app/ProgressReset.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TemporaryFiles.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/ui/Screen.h"
#include "support/IndependentPlist.h"
#include "support/KillAtWrite.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::Value;

namespace {

void writeProgressWith(const std::string& entry, const Value& mark, int shells = 900) {
    Value root = ProgressStore::defaultProgressFile();
    root.set("shell", Value::dictionary().set("Count", shells));
    root.set(entry, mark);
    ASSERT_TRUE(ProgressStore::writeProgressFile(root));
}

std::map<std::string, std::string> packFile(int pack) {
    return readIndependently(ProgressStore::packFilePath(pack));
}

TEST(ProgressRecovery, FilesWithoutMarksAreLeftByteForByte) {
    testsupport::TestHost host;
    apptest::install("progress/older-progress.plist", ProgressStore::progressFilePath());
    apptest::writePack(0, {{1, 4}, {2, -1}});
    std::string progress = apptest::bytesOf(ProgressStore::progressFilePath());
    std::string pack = apptest::bytesOf(ProgressStore::packFilePath(0));
    ProgressRecovery::atLaunch();
    EXPECT_EQ(apptest::bytesOf(ProgressStore::progressFilePath()), progress);
    EXPECT_EQ(apptest::bytesOf(ProgressStore::packFilePath(0)), pack);
    EXPECT_FALSE(fs::exists(ProgressStore::packFilePath(1))) << "no pack file made";

    // No progress file at all (a new installation): nothing is written.
    fs::remove(ProgressStore::progressFilePath());
    ProgressRecovery::atLaunch();
    EXPECT_FALSE(fs::exists(ProgressStore::progressFilePath()));
}

TEST(ProgressRecovery, APaidWinReachesItsPackFileOnceAndPaysNothing) {
    testsupport::TestHost host;
    apptest::writePack(1, {{7, 2}}, {{7, 5000}});
    writeProgressWith(
        ProgressStore::kLastWinEntry,
        Value::dictionary().set("pack", 1).set("level", 7).set("halfStars", 5).set("score", 8100));
    EXPECT_TRUE(ProgressRecovery::completeLastWin());
    auto files =
        readAllIndependently({ProgressStore::packFilePath(1), ProgressStore::progressFilePath()});
    EXPECT_EQ(leaf(files, "0/level7"), 5);
    EXPECT_EQ(leaf(files, "0/levelScore7"), 8100);
    EXPECT_EQ(leaf(files, "0/level8"), -1);
    EXPECT_EQ(leaf(files, "1/shell.Count"), 900);
    std::string bytes = apptest::bytesOf(ProgressStore::packFilePath(1));
    EXPECT_FALSE(ProgressRecovery::completeLastWin()) << "the pack file has it now";
    EXPECT_EQ(apptest::bytesOf(ProgressStore::packFilePath(1)), bytes);

    // Better results stored since stay; a reward win's record raises its score only.
    apptest::writePack(4, {{3, -1}}, {{3, 0}});
    writeProgressWith(ProgressStore::kLastWinEntry,
                      Value::dictionary().set("pack", 4).set("level", 3).set("score", 300));
    EXPECT_TRUE(ProgressRecovery::completeLastWin());
    auto reward = packFile(4);
    EXPECT_EQ(leaf(reward, "levelScore3"), 300);
    EXPECT_EQ(leaf(reward, "level3"), -1);
}

TEST(ProgressRecovery, DamagedMarksChangeNothing) {
    const Value marks[] = {
        Value("a win"),
        Value::dictionary().set("pack", 9).set("level", 1).set("halfStars", 6),
        Value::dictionary().set("pack", 0).set("level", -3).set("halfStars", 6),
        Value::dictionary().set("pack", "zero").set("level", 1).set("halfStars", 6),
        Value::dictionary().set("level", 1).set("halfStars", 6),
    };
    for (const Value& mark : marks) {
        testsupport::TestHost host;
        apptest::writePack(0, {});
        std::string bytes = apptest::bytesOf(ProgressStore::packFilePath(0));
        Value root = ProgressStore::defaultProgressFile();
        root.set(ProgressStore::kLastWinEntry, mark);
        root.set(ProgressStore::kBoughtPacksEntry, mark);
        ASSERT_TRUE(ProgressStore::writeProgressFile(root));
        ProgressRecovery::atLaunch();
        EXPECT_EQ(apptest::bytesOf(ProgressStore::packFilePath(0)), bytes) << mark.describe();
    }
}

TEST(ProgressRecovery, BoughtPacksHaveTheirLevelsOpenedKeepingBetterResults) {
    testsupport::TestHost host;
    apptest::writePack(0, {{1, 6}, {2, 3}});
    apptest::writePack(1, {});
    writeProgressWith(ProgressStore::kBoughtPacksEntry, Value::dictionary().set("packs", 0b1001));
    EXPECT_TRUE(ProgressRecovery::openBoughtPacks());
    auto packs =
        readAllIndependently({ProgressStore::packFilePath(0), ProgressStore::packFilePath(3),
                              ProgressStore::packFilePath(1)});
    EXPECT_EQ(leaf(packs, "0/level1"), 6);
    EXPECT_EQ(leaf(packs, "0/level2"), 3);
    for (int level = 3; level <= 24; ++level)
        EXPECT_EQ(leaf(packs, "0/level" + std::to_string(level)), 0);
    EXPECT_EQ(leaf(packs, "1/level24"), 0) << "made and opened";
    EXPECT_EQ(leaf(packs, "2/level1"), -1) << "not bought";
    EXPECT_FALSE(fs::exists(ProgressStore::packFilePath(2)));
    EXPECT_FALSE(ProgressRecovery::openBoughtPacks()) << "open already";
}

// A reset that was marked but not finished: the launch deletes the pack files, resets the
// achievements when the mark says so, and drops the mark; the default records stay.
TEST(ProgressRecovery, AnInterruptedResetIsFinished) {
    for (bool achievements : {false, true}) {
        testsupport::TestHost host;
        AchievementManager manager;
        manager.initializeAllAchievements();
        manager.setCompleteStatus(3, 5);
        for (int pack = 0; pack < 6; ++pack)
            apptest::writePack(pack, {{1, 6}});
        Value root = ProgressStore::defaultProgressFile();
        root.set(ProgressStore::kHolidayGiftEntry, Value::dictionary().set("done", 1));
        root.set(ProgressStore::kResetEntry,
                 Value::dictionary().set("achievements", achievements ? 1 : 0));
        ASSERT_TRUE(ProgressStore::writeProgressFile(root));

        EXPECT_TRUE(ProgressReset::finishInterrupted());
        for (int pack = 0; pack < 6; ++pack)
            EXPECT_FALSE(fs::exists(ProgressStore::packFilePath(pack))) << pack;
        Value expected = ProgressStore::defaultProgressFile();
        expected.set(ProgressStore::kHolidayGiftEntry, Value::dictionary().set("done", 1));
        EXPECT_EQ(apptest::readPlist(ProgressStore::progressFilePath()), expected);
        EXPECT_EQ(manager.getAllDataForAchievement(5)->completeStatus == 3, !achievements);
        EXPECT_FALSE(ProgressReset::finishInterrupted()) << "nothing left to finish";
    }
}

TEST(ProgressRecovery, StaleTemporaryFilesOfOurSavesGo) {
    testsupport::TestHost host;
    fs::path documents = platform::Paths::documents();
    fs::path preferences = platform::Paths::preferences();
    for (const fs::path& stale : {documents / ".Tottermere.plist.tottermere-partial-a1B2c3",
                                  documents / ".JarRoom3.plist.tottermere-partial-zzzzzz",
                                  preferences / ".tottermere.plist.tottermere-partial-Q1w2E3",
                                  preferences / ".GameCenter.plist.tottermere-partial-000000"})
        apptest::writeBytes(stale, "<?xml");
    const fs::path kept[] = {
        documents / ".OstranaStore.plist.tottermere-partial-a1B2c3", // not a save of ours
        documents / ".Tottermere.plist.a1B2c3",   // the earlier form: maybe the player's
        preferences / ".GameCenter.plist.backup", // the player's
    };
    for (const fs::path& file : kept)
        apptest::writeBytes(file, "not ours to remove");
    EXPECT_EQ(ProgressRecovery::removeStaleTemporaryFiles(), 4);
    for (const fs::path& file : kept)
        EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(testsupport::temporaryFilesLeft(), 1);
}

std::vector<std::string> temporaryFilesOf(const fs::path& folder, const std::string& name) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (platform::TemporaryFiles::isTemporaryOf(entry.path().filename().string(), name))
            found.push_back(entry.path().filename().string());
    return found;
}

// The shop's copy of a stamp or of the movie into the picture folder, killed before its
// rename, leaves its temporary file there; the next launch removes it, and leaves the
// player's own pictures and the copies already made alone.
TEST(ProgressRecovery, CopiesIntoThePictureFolderCutByAKillGoAtTheNextLaunch) {
    for (const char* name : {"Stamp 1@2x.png", "Video.mp4"}) {
        SCOPED_TRACE(name);
        testsupport::TestHost host;
        fs::path source = host.home() / "bought" / name;
        apptest::writeBytes(source, std::string(64 * 1024, 'p'));
        fs::path album = platform::PhotoAlbum::folder();
        apptest::writeBytes(album / "Stamp 2@2x.png", "a copy made before");
        // The player's own files, one of them named as the earlier temporary files were,
        // and none of them a name the shop copies under.
        const fs::path own[] = {album / ".holiday.jpg", album / ".holiday.jpg.abcdef",
                                album / ".holiday.jpg.tottermere-partial-abcdef"};
        for (const fs::path& file : own)
            apptest::writeBytes(file, "the player's own");
        testsupport::KillAtWrite killer;
        killer.counts = [album](const fs::path& file) { return file.parent_path() == album; };
        ASSERT_EQ(killer.run(1, testsupport::KillPoint::BeforeRename,
                             [&](const std::function<void()>& arm) {
                                 arm();
                                 platform::PhotoAlbum::saveFile(source, {});
                             }),
                  testsupport::KillAtWrite::Run::Killed);
        ASSERT_EQ(temporaryFilesOf(album, name).size(), 1u) << "the kill left its file";

        host.restart();
        host.launch();
        EXPECT_TRUE(temporaryFilesOf(album, name).empty());
        EXPECT_EQ(apptest::bytesOf(album / "Stamp 2@2x.png"), "a copy made before");
        for (const fs::path& file : own)
            EXPECT_EQ(apptest::bytesOf(file), "the player's own") << file;
    }
}

// A player who has got somewhere: stars in two packs, shells, a pack bought, the reward
// pack open, an achievement under way, the holiday gift given long ago.
void seedAPlayer(testsupport::TestHost&) {
    for (int pack : {0, 1})
        apptest::writePack(pack, {{1, 6}, {2, 6}, {3, 6}, {4, 6}, {5, 6}});
    Value root = ProgressStore::defaultProgressFile();
    root.set("shell", Value::dictionary().set("Count", 740));
    root.set("pack2Unlocked", Value::dictionary().set("Lock", 1).set("Shells", 2800));
    root.set("rewardPack", Value::dictionary().set("LockFlag", 1));
    root.set(ProgressStore::kHolidayGiftEntry, Value::dictionary().set("done", 1));
    ASSERT_TRUE(ProgressStore::writeProgressFile(root));
    platform::UserDefaults::standard().set("Xmas_Img", 1);
    AchievementManager achievements;
    achievements.initializeAllAchievements();
    achievements.setCompleteStatus(3, 5);
    // Achievement progress reaches the disk at the game's synchronising points.
    platform::UserDefaults::standard().synchronize();
}

// The reset (as a phone's settings run it, achievements too) killed at any durable write,
// before or after its rename: after the next launch everything was reset, or nothing.
TEST(ProgressResetKilled, AtAnyWriteItEndsAllOrNothing) {
    testsupport::KillSweep sweep;
    sweep.counts = testsupport::isProgressOrUserDefaults;
    sweep.setUp = seedAPlayer;
    sweep.scenario = [](testsupport::TestHost&, const std::function<void()>& arm) {
        arm();
        ProgressReset::run(true);
    };
    sweep.check = [](testsupport::TestHost& host, const std::string&) {
        host.launch(platform::Screen::phone()); // the launch finishes a marked reset
        auto files =
            readAllIndependently({ProgressStore::progressFilePath(), ProgressStore::packFilePath(0),
                                  ProgressStore::packFilePath(1)});
        bool reset = leaf(files, "0/shell.Count") == 0;
        EXPECT_TRUE(reset || leaf(files, "0/shell.Count") == 740);
        EXPECT_EQ(leaf(files, "0/pack2Unlocked.Lock"), reset ? 0 : 1);
        EXPECT_EQ(leaf(files, "0/pack2Unlocked.Shells"), 2800);
        EXPECT_EQ(leaf(files, "0/rewardPack.LockFlag"), reset ? 0 : 1);
        // A pack file gone, or made again from the defaults by the launch, has no stars.
        EXPECT_EQ(leaf(files, "1/level5", -1), reset ? -1 : 6);
        EXPECT_EQ(leaf(files, "2/level5", -1), reset ? -1 : 6);
        EXPECT_EQ(leaf(files, "0/holidayGift.done"), 1) << "the gift stays given";
        EXPECT_EQ(files.count("0/resetUnderWay.achievements"), 0u) << "the reset was finished";
        auto status = AchievementManager().getAllDataForAchievement(5);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->completeStatus == 3, !reset) << "the achievements go with the rest";
        EXPECT_EQ(testsupport::temporaryFilesLeft(), 0);
    };
    EXPECT_GE(sweep.run(), 4);
}

// The reset's steps after its mark, each cut by a kill (the deletions are no writes the
// sweep above can stop at): the next launch ends it the same way.
TEST(ProgressResetKilled, AfterAnyOfItsStepsTheLaunchFinishesIt) {
    using Step = ProgressReset::Step;
    for (Step step : {Step::Marked, Step::PackFilesDeleted, Step::AchievementsReset}) {
        testsupport::TestHost host;
        seedAPlayer(host);
        testsupport::KillAtWrite never; // only its fork: the step hook kills
        auto outcome = never.run(1000, testsupport::KillPoint::AfterRename,
                                 [step](const std::function<void()>&) {
                                     ProgressReset::afterStep() = [step](Step done) {
                                         if (done == step)
                                             ::kill(::getpid(), SIGKILL);
                                     };
                                     ProgressReset::run(true);
                                 });
        ASSERT_EQ(outcome, testsupport::KillAtWrite::Run::Killed);
        host.restart();
        host.launch(platform::Screen::phone());
        auto files = readAllIndependently(
            {ProgressStore::progressFilePath(), ProgressStore::packFilePath(0)});
        EXPECT_EQ(leaf(files, "0/shell.Count"), 0);
        EXPECT_EQ(leaf(files, "1/level1", -1), -1);
        EXPECT_EQ(files.count("0/resetUnderWay.achievements"), 0u);
        EXPECT_NE(AchievementManager().getAllDataForAchievement(5)->completeStatus, 3);
    }
}

} // namespace
