// Wins on the real gameplay screen and what they leave in the pack and progress files, read
// back by Python's plistlib.
#include "ResultsStage.h"

#include "app/AchievementManager.h"
#include "app/AppTestSupport.h"
#include "gameplay/ResultsSaving.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/GameCenter.h"
#include "shared/ProgressMirror.h"
#include "shared/SharedServices.h"

#include "shared/ElementKind.h"
#include "support/KillAtWrite.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::Value;
namespace fs = std::filesystem;

std::map<std::string, std::string> packFile(int pack) {
    return readIndependently(ProgressStore::packFilePath(pack));
}

std::map<std::string, std::string> progressFile() {
    return readIndependently(ProgressStore::progressFilePath());
}

long long shells() {
    return leaf(progressFile(), "shell.Count");
}

TEST(ResultsSaving, AFirstWinStoresItsHalfStarsAndScoreAndPaysItsShells) {
    WinStage level(1);
    long long before = shells();
    level.land();
    const auto& r = level.results();
    auto pack = packFile(0);
    EXPECT_EQ(leaf(pack, "level1"), 6);
    EXPECT_EQ(leaf(pack, "levelScore1"), r.totalScore);
    EXPECT_GT(r.totalScore, 7000);
    EXPECT_EQ(leaf(pack, "level2"), -1); // the rest stay as they were
    // Level 1 is worth 25 shells a star: three stars pay 75.
    EXPECT_EQ(r.cellsCount, 75);
    EXPECT_EQ(shells(), before + 75);
    EXPECT_EQ(progressMirror().shellBalance, before + 75);
    EXPECT_FALSE(r.highScoreFlag); // a first completion never shows the badge
}

// A link in a loop in place of every save: each is set aside at the launch like any file
// that cannot be read, so the saves work again and a win is stored and paid.
TEST(ResultsSaving, LoopsInPlaceOfTheSavesAreSetAsideAndAWinIsPaid) {
    const std::vector<fs::path (*)()> saves = {
        [] { return ProgressStore::progressFilePath(); },
        [] { return ProgressStore::packFilePath(0); },
        [] { return platform::Paths::preferences() / "tottermere.plist"; },
        [] { return platform::Paths::preferences() / "GameCenter.plist"; },
        [] { return platform::Paths::preferences() / "LocalNotifications.plist"; },
    };
    WinStage level(1, platform::Screen::tablet(), [&] {
        apptest::useGameCenterPrefix(); // Game Center reads its store only when it is on
        for (auto save : saves) {
            fs::create_directories(save().parent_path());
            fs::create_symlink(save(), save());
        }
    });
    long long before = shells();
    level.land();
    EXPECT_EQ(leaf(packFile(0), "level1"), 6);
    EXPECT_EQ(shells(), before + 75);
    for (auto save : saves) {
        SCOPED_TRACE(save().string());
        EXPECT_EQ(apptest::asideFiles(save(), "unreadable").size(), 1u);
        EXPECT_FALSE(fs::is_symlink(save()));
    }
    EXPECT_TRUE(fs::is_regular_file(ProgressStore::progressFilePath()));
    EXPECT_TRUE(fs::is_regular_file(ProgressStore::packFilePath(0)));
    EXPECT_TRUE(fs::is_regular_file(platform::Paths::preferences() / "tottermere.plist"));
}

TEST(ResultsSaving, AWinWithSpiltWaterPaysForItsHalfStarsButNeverLowersTheStoredBest) {
    WinStage level(1);
    seedPack(0, {{1, 6}}, {{1, 99999}});
    long long before = shells();
    level.hold(120, 0.15f); // two half stars spilt
    level.land();
    EXPECT_EQ(level.results().starCount, 4);
    auto pack = packFile(0);
    EXPECT_EQ(leaf(pack, "level1"), 6);
    EXPECT_EQ(leaf(pack, "levelScore1"), 99999);
    EXPECT_EQ(shells(), before + 25 * 4 / 2);
    EXPECT_FALSE(level.results().highScoreFlag);
}

struct StoredCase {
    const char* name;
    std::optional<int> stored; // none: the pack file does not exist yet
    bool flag;
};

class StoredHalfStars : public ::testing::TestWithParam<StoredCase> {};

// A win with all six half stars over what the pack file held: the badge needs a level
// completed before (0 is a skipped level) with fewer half stars.
TEST_P(StoredHalfStars, RaiseTheBestAndSetTheFlagOnlyForALevelCompletedBefore) {
    WinStage level(2);
    if (GetParam().stored)
        seedPack(0, {{2, *GetParam().stored}});
    level.land();
    EXPECT_EQ(leaf(packFile(0), "level2"), 6);
    EXPECT_EQ(level.results().highScoreFlag, GetParam().flag);
    EXPECT_EQ(level.screen->progress().highScoreFlag, GetParam().flag ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, StoredHalfStars,
                         ::testing::Values(StoredCase{"NoFile", std::nullopt, false},
                                           StoredCase{"NeverCompleted", -1, false},
                                           StoredCase{"Skipped", 0, true},
                                           StoredCase{"Four", 4, true},
                                           StoredCase{"AlreadySix", 6, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct UnlockCase {
    const char* name;
    // Half stars stored before the win of level 1 of pack 0 (which adds six).
    std::map<int, std::map<int, int>> packs;
    int wholeStars;
    int opened; // how many of packs 2, 3, 4
};

std::map<int, int> levelsWith(int from, int to, int halfStars) {
    std::map<int, int> stars;
    for (int l = from; l <= to; ++l)
        stars[l] = halfStars;
    return stars;
}

std::map<int, int> withLast(std::map<int, int> stars, int level, int halfStars) {
    stars[level] = halfStars;
    return stars;
}

class PackUnlocks : public ::testing::TestWithParam<UnlockCase> {};

TEST_P(PackUnlocks, OpenByTheWholeStarsOfTheFourPacks) {
    const auto& c = GetParam();
    WinStage level(1);
    apptest::useGameCenterPrefix();
    for (const auto& [pack, stars] : c.packs)
        seedPack(pack, stars);
    // A price that the shop reads sits beside each lock.
    seedProgress({{"pack2Unlocked", Value::dictionary().set("Lock", 0).set("Shells", 2800)},
                  {"pack3Unlocked", Value::dictionary().set("Lock", 0).set("Shells", 3800)},
                  {"pack4Unlocked", Value::dictionary().set("Lock", 0).set("Shells", 4800)}});
    level.land();
    int sum = 0;
    for (int p = 0; p < 4; ++p)
        sum += AppDelegate::shared().getStarForPack(p) / 2;
    ASSERT_EQ(sum, c.wholeStars);
    auto file = progressFile();
    const char* records[] = {"pack2Unlocked", "pack3Unlocked", "pack4Unlocked"};
    const long long prices[] = {2800, 3800, 4800};
    for (int i = 0; i < 3; ++i) {
        std::string record = records[i];
        EXPECT_EQ(leaf(file, record + ".Lock"), i < c.opened ? 1 : 0) << record;
        EXPECT_EQ(leaf(file, record + ".Shells"), prices[i]) << record << " lost its price";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PackUnlocks,
    ::testing::Values(
        // 112 + 6 = 118 half stars: 59 whole.
        UnlockCase{"FiftyNine", {{0, withLast(levelsWith(2, 23, 5), 24, 2)}, {1, {{1, 1}}}}, 59, 0},
        UnlockCase{"Sixty", {{0, levelsWith(2, 24, 5)}}, 60, 1},
        // An odd half star of a pack does not count: 60 + 0.
        UnlockCase{"SixtyAndAnOddHalf", {{0, levelsWith(2, 24, 5)}, {1, {{1, 1}}}}, 60, 1},
        UnlockCase{"OneHundredTwentyFive",
                   {{0, levelsWith(2, 24, 6)}, {1, levelsWith(1, 22, 5)}},
                   72 + 55,
                   2},
        UnlockCase{"TwoHundred",
                   {{0, levelsWith(2, 24, 6)},
                    {1, levelsWith(1, 24, 6)},
                    {2, withLast(levelsWith(1, 18, 6), 19, 4)}},
                   72 + 72 + 56,
                   3}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<platform::GameCenterRequest> requestsOf(platform::GameCenterCall call) {
    std::vector<platform::GameCenterRequest> list;
    for (const auto& r : platform::GameCenter::shared().requests())
        if (r.call == call)
            list.push_back(r);
    return list;
}

TEST(ResultsSaving, TheLeaderboardGetsThePackTotalAndAFullPackReportsItsAchievement) {
    WinStage level(1);
    apptest::useGameCenterPrefix();
    AppDelegate::shared().authenticatePlayer();
    level.host.advance(0);
    platform::GameCenter::shared().clearRequests();
    seedPack(0, levelsWith(2, 24, 6), {{2, 1000}, {3, 500}});
    seedProgress({{"Achievement", Value::dictionary().set("BonusPoints", 24990)}});
    level.screen->addLabelScore(100, 100, 20, 2); // a bonus earned in play
    level.land();
    level.host.advance(0);
    auto scores = requestsOf(platform::GameCenterCall::ReportScore);
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0].identifier, apptest::identifier("oym"));
    EXPECT_EQ(scores[0].score, 1500 + level.results().totalScore);
    std::vector<std::string> achievements;
    for (const auto& r : requestsOf(platform::GameCenterCall::ReportAchievement))
        achievements.push_back(r.identifier);
    auto has = [&](const char* code) {
        return std::find(achievements.begin(), achievements.end(), apptest::identifier(code)) !=
               achievements.end();
    };
    EXPECT_TRUE(has("ql"));  // all 144 half stars of the first pack
    EXPECT_TRUE(has("pm"));  // 24990 + 20 bonus points
    EXPECT_FALSE(has("ss")); // 60000 not reached
    EXPECT_EQ(leaf(progressFile(), "Achievement.BonusPoints"), 25010);
    // The achievement list on the device counts the pack's 72 whole stars as its goal.
    auto allStars = sharedServices().achievementManager->getAllDataForAchievement(11);
    ASSERT_TRUE(allStars);
    EXPECT_TRUE(allStars->isCompleted()) << allStars->completeStatus;
}

// ---------------------------------------------------------------------------------------
// Reward levels: a level of the reward pack, its six shells knocked by its own blocks.

struct RewardStage : GameplayStage {
    explicit RewardStage(int level = 97) : GameplayStage(level) { ticks(160); }
    void knock(int n) {
        knockShells(*screen, n, [this] { ticks(1); });
    }
    /// Runs until the results view has opened (at most the whole countdown and a second).
    void finish() {
        for (int i = 0; i < 60 * 22 && !screen->progress().levelCompleteReached; ++i)
            ticks(1);
        ASSERT_TRUE(screen->progress().levelCompleteReached);
    }
    const LevelCompleteView::Results& results() const { return screen->resultsView().results(); }
};

TEST(RewardPayment, AllSixShellsPayThreeHundredOnceAndFewerPayNothing) {
    RewardStage level;
    long long before = shells();
    level.knock(5);
    level.finish();
    EXPECT_EQ(level.results().shellsPaid, 0);
    EXPECT_EQ(level.results().cellsCount, 250);
    EXPECT_EQ(level.results().praise, "Failed@2x.png");
    EXPECT_EQ(leaf(packFile(4), "levelScore1"), 0);
    EXPECT_EQ(shells(), before);

    std::string error;
    for (int play = 0; play < 2; ++play) {
        level.screen->destroyGameScreen();
        level.screen->removeFromSuperview();
        level.screen = GamePlayViewController::openLevel(97, *level.root, error);
        ASSERT_TRUE(level.screen) << error;
        level.ticks(160);
        level.knock(6);
        level.finish();
        EXPECT_EQ(level.results().cellsCount, 300);
        EXPECT_EQ(level.results().shellsPaid, play == 0 ? 300 : 0) << "play " << play;
        EXPECT_EQ(leaf(packFile(4), "levelScore1"), 300);
        EXPECT_EQ(shells(), before + 300) << "play " << play;
        EXPECT_EQ(leaf(packFile(4), "level1"), -1); // a reward level stores no half stars
    }
}

// A payment that cannot be written (the progress file cannot be replaced) pays nothing,
// and leaves no best score that would stop a later win from paying.
TEST(RewardPayment, AWinWhosePaymentCannotBeWrittenStoresNoScoreAndALaterOnePays) {
    RewardStage level;
    long long before = shells();
    platform::PropertyList::setRenameFunctionForTesting([](const char* from, const char* to) {
        if (std::string_view(to).ends_with("/Tottermere.plist")) {
            errno = ENOSPC;
            return -1;
        }
        return ::rename(from, to);
    });
    level.knock(6);
    level.finish();
    platform::PropertyList::setRenameFunctionForTesting(nullptr);
    EXPECT_EQ(level.results().shellsPaid, 0);
    EXPECT_EQ(shells(), before);
    EXPECT_EQ(leaf(packFile(4), "levelScore1", 0), 0);

    std::string error;
    level.screen->destroyGameScreen();
    level.screen->removeFromSuperview();
    level.screen = GamePlayViewController::openLevel(97, *level.root, error);
    ASSERT_TRUE(level.screen) << error;
    level.ticks(160);
    level.knock(6);
    level.finish();
    EXPECT_EQ(level.results().shellsPaid, 300);
    EXPECT_EQ(shells(), before + 300);
    EXPECT_EQ(leaf(packFile(4), "levelScore1"), 300);
}

// ---------------------------------------------------------------------------------------
// A crash between the two files of a win: a child process launches the game, wins and is
// killed right after the first durable write; the parent then launches the game on the
// files the child left and plays the same win again.

using Hook = std::function<void(ResultsSaving::Write)>;

std::shared_ptr<GamePlayViewController> launchAndOpen(testsupport::TestHost& host, int level,
                                                      const Hook& hook) {
    // The holiday poster's gift was paid at an earlier launch: only the win moves shells.
    platform::UserDefaults::standard().set("Xmas_Img", 1);
    AppDelegate& app = host.launch();
    host.advance(6.0);
    std::string error;
    auto screen = GamePlayViewController::openLevel(level, *app.viewController->view(), error);
    if (screen) {
        screen->resultsSaving().afterWrite = hook;
        host.advance(160 / 60.0);
    }
    return screen;
}

void winNormal(testsupport::TestHost& host, GamePlayViewController& screen) {
    b2Body* jar = jarScene().jarBody;
    b2Body* ground = jarScene().groundBoxBody;
    jar->SetTransform(jar->GetPosition(), 0);
    float above = jar->GetPosition().y - WinStage::extent(jar).lowerBound.y;
    jar->SetTransform(b2Vec2(WinStage::kLandingX, WinStage::extent(ground).upperBound.y + above),
                      0);
    for (int i = 0; i < 3; ++i) {
        jar->SetLinearVelocity({0, 0});
        jar->SetAngularVelocity(0);
        jar->SetAwake(true);
        host.advance(1 / 60.0);
    }
    for (int i = 0; i < 300 && !screen.progress().levelCompleteReached; ++i)
        host.advance(1 / 60.0);
}

void winReward(testsupport::TestHost& host, GamePlayViewController& screen) {
    knockShells(screen, 6, [&] { host.advance(1 / 60.0); });
    for (int i = 0; i < 60 * 22 && !screen.progress().levelCompleteReached; ++i)
        host.advance(1 / 60.0);
}

// Runs `win` in a child process that kills itself after `write`; true when it was killed.
bool killedAfter(ResultsSaving::Write write, const std::function<void(const Hook&)>& win) {
    pid_t child = ::fork();
    if (child == 0) {
        win([write](ResultsSaving::Write done) {
            if (done == write)
                ::kill(::getpid(), SIGKILL);
        });
        std::_Exit(3); // the write never came
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

long long defaultShells() {
    return ProgressStore::defaultRecord(ProgressRecord::Shell)["Count"].intValue();
}

TEST(CrashBetweenWrites, ANormalWinPaidBeforeItsStarsGetsThemAtTheNextLaunchAndNoMoreShells) {
    testsupport::TestHost host;
    ASSERT_TRUE(killedAfter(ResultsSaving::Write::ProgressFile, [&](const Hook& hook) {
        if (auto screen = launchAndOpen(host, 1, hook))
            winNormal(host, *screen);
    }));
    EXPECT_EQ(shells(), defaultShells() + 75) << "the payment is in its own write";
    EXPECT_EQ(leaf(packFile(0), "level1"), -1) << "the stars come in the second write";
    auto win = progressFile();
    EXPECT_EQ(leaf(win, "lastWin.pack"), 0);
    EXPECT_EQ(leaf(win, "lastWin.level"), 1);
    EXPECT_EQ(leaf(win, "lastWin.halfStars"), 6);

    auto screen = launchAndOpen(host, 1, {});
    ASSERT_TRUE(screen);
    EXPECT_EQ(leaf(packFile(0), "level1"), 6) << "the launch completed the pack file";
    EXPECT_EQ(shells(), defaultShells() + 75) << "and paid nothing for it";
    // Playing it again is a win of its own, and pays its own shells once.
    winNormal(host, *screen);
    ASSERT_TRUE(screen->progress().levelCompleteReached);
    EXPECT_EQ(leaf(packFile(0), "level1"), 6);
    EXPECT_EQ(shells(), defaultShells() + 150);
    EXPECT_FALSE(screen->resultsView().results().highScoreFlag);
}

TEST(CrashBetweenWrites, ARewardPaidBeforeItsScoreWasStoredIsNotPaidAgain) {
    testsupport::TestHost host;
    ASSERT_TRUE(killedAfter(ResultsSaving::Write::ProgressFile, [&](const Hook& hook) {
        if (auto screen = launchAndOpen(host, 97, hook))
            winReward(host, *screen);
    }));
    EXPECT_EQ(shells(), defaultShells() + 300);
    EXPECT_NE(leaf(packFile(4), "levelScore1", 0), 300) << "the score came before the payment";

    auto screen = launchAndOpen(host, 97, {});
    ASSERT_TRUE(screen);
    EXPECT_EQ(leaf(packFile(4), "levelScore1"), 300) << "the launch stored the paid score";
    winReward(host, *screen);
    ASSERT_TRUE(screen->progress().levelCompleteReached);
    EXPECT_EQ(screen->resultsView().results().shellsPaid, 0);
    EXPECT_EQ(shells(), defaultShells() + 300);
    EXPECT_EQ(leaf(packFile(4), "levelScore1"), 300);
}

// A kill at any durable write of a win, before or after its rename: after the next
// launch the win is paid exactly once together with its stars or score, or not at all, and
// no temporary file of the cut write is left.
struct SweepCase {
    const char* name;
    int level;
    bool reward;
};

class KillAtAnyWrite : public ::testing::TestWithParam<SweepCase> {};

TEST_P(KillAtAnyWrite, LeavesTheWinPaidWithItsResultOrNotAtAll) {
    const auto& c = GetParam();
    testsupport::KillSweep sweep;
    sweep.counts = testsupport::isProgressOrPackFile;
    sweep.scenario = [&c](testsupport::TestHost& host, const std::function<void()>& arm) {
        auto screen = launchAndOpen(host, c.level, {});
        if (!screen)
            return;
        arm();
        if (c.reward)
            winReward(host, *screen);
        else
            winNormal(host, *screen);
    };
    sweep.check = [&c](testsupport::TestHost& host, const std::string&) {
        platform::UserDefaults::standard().set("Xmas_Img", 1);
        host.launch(); // the launch's repairs
        auto files = readAllIndependently(
            {ProgressStore::progressFilePath(), ProgressStore::packFilePath(c.reward ? 4 : 0)});
        long long paid = leaf(files, "0/shell.Count") - defaultShells();
        if (c.reward) {
            EXPECT_TRUE(paid == 0 || paid == 300) << paid;
            EXPECT_EQ(leaf(files, "1/levelScore1", 0) == 300, paid == 300);
        } else {
            EXPECT_TRUE(paid == 0 || paid == 75) << paid;
            EXPECT_EQ(leaf(files, "1/level1", -1), paid == 75 ? 6 : -1);
        }
        EXPECT_EQ(testsupport::temporaryFilesLeft(), 0);
    };
    EXPECT_GE(sweep.run(), 4) << "a kill before and after each of the two writes";
}

INSTANTIATE_TEST_SUITE_P(Wins, KillAtAnyWrite,
                         ::testing::Values(SweepCase{"Level1", 1, false},
                                           SweepCase{"RewardLevel1", 97, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
