/*
 * Checks the one-time conversion of an earlier installation's stars into shells and opened packs:
 * 30 shells a star, less 1500 for pack 2 from 50 stars and another 1500 for pack 3 from 100. The
 * tests lay down pack and progress files, run checkAndSetLockForShellConversion and read the
 * results back from disk. The progress file, the marker in user defaults and the in-memory mirror
 * all take part. Where a test calls restart() between runs, the second run knows only what the
 * first left in files, which is how crashes, failed writes and lost defaults are played through.
 */
#include "AppTestSupport.h"
#include "app/AppDelegate.h"
#include "app/ProgressStore.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "shared/SharedRecords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

using platform::UserDefaults;
using platform::Value;
using Step = AppDelegate::ConversionStep;
namespace fs = std::filesystem;

namespace {

// Pack files that hold `stars` whole stars, three to a level, packs filled in order.
void writeStars(int stars) {
    // A pack takes at most 24 * 3 = 72 stars, so 120 stars give 72 in pack 0 and 48 in pack 1.
    // Packs that get no star get no file, and stars beyond 360 are dropped.
    for (int pack = 0; pack < 5 && stars > 0; ++pack) {
        std::map<int, int> halfStars;
        for (int level = 1; level <= 24 && stars > 0; ++level) {
            int here = std::min(stars, 3);
            // Pack files count in half stars, so a full level is stored as 6.
            halfStars[level] = 2 * here;
            stars -= here;
        }
        apptest::writePack(pack, halfStars);
    }
}

// An installation of the earlier version: a progress file with a balance, and without the
// record of a conversion that this version's files carry.
void writeProgress(std::int32_t shells, std::map<std::string, Value> records = {}) {
    Value root = ProgressStore::defaultProgressFile();
    // The default file already carries the conversion entry. Left in, it would mark the file as
    // converted and nothing would be paid.
    root.erase(ProgressStore::kConversionEntry);
    root.set("shell", Value::dictionary().set("Count", shells));
    // Applied last, so a record passed in replaces the default one of the same name.
    for (auto& [name, record] : records)
        root.set(name, record);
    ProgressStore::writeProgressFile(root);
}

Value progressFile() {
    return apptest::readPlist(ProgressStore::progressFilePath());
}

// Reads the file anew on each call. The fallback of -1 keeps a missing lock apart from 0, a closed
// pack, and 1, an open one.
std::int32_t lockOf(const char* record) {
    return progressFile()[record]["Lock"].intValue(-1);
}

// A new process: nothing of the old one survives but its files.
void restart() {
    // The delegate, the user defaults and the shared records are all held in memory. If one were
    // kept, a later run could pass on remembered state instead of on what was written.
    AppDelegate::resetShared();
    UserDefaults::resetStandard();
    resetSharedRecords();
}

struct StarsCase {
    int stars;
    // The net change of the balance, after the opened packs are paid for: 99 stars earn 2970, pack
    // 2 takes 1500, and 1470 remain.
    std::int32_t credit;
    std::int32_t pack2Lock, pack3Lock;
};

class ShellConversionTotals : public ::testing::TestWithParam<StarsCase> {};

TEST_P(ShellConversionTotals, CreditsShellsAndOpensPacks) {
    const auto& c = GetParam();
    testsupport::TestHost host;
    writeStars(c.stars);
    // A balance above zero shows that the credit is added to the shells already there and does not
    // replace them.
    writeProgress(200);
    AppDelegate::shared().checkAndSetLockForShellConversion();

    Value file = progressFile();
    EXPECT_EQ(file["shell"]["Count"].intValue(), 200 + c.credit);
    // The mirror in memory must follow the file, or the running game would show the old balance.
    EXPECT_EQ(progressMirror().shellBalance, 200 + c.credit);
    // The whole record is compared, so the price has to survive the change of the lock as well.
    EXPECT_EQ(file["pack2Unlocked"],
              Value::dictionary().set("Lock", c.pack2Lock).set("Shells", 2800));
    EXPECT_EQ(file["pack3Unlocked"],
              Value::dictionary().set("Lock", c.pack3Lock).set("Shells", 7000));
    EXPECT_EQ(file["pack4Unlocked"], Value::dictionary().set("Lock", 0).set("Shells", 12000));
    EXPECT_EQ(file["allLevelUnlocked"], Value::dictionary().set("Lock", 0).set("Shells", 15000));
    // 2 marks a finished conversion; 1 is what an interrupted one leaves behind. The recorded
    // result is only needed in between, so it must be gone by now.
    EXPECT_EQ(UserDefaults::standard().integer("shellconversionkey"), 2);
    EXPECT_TRUE(UserDefaults::standard().object("shellconversionresult").isNone());
    // The progress file records the result beside the shells it paid.
    EXPECT_EQ(file[ProgressStore::kConversionEntry], Value::dictionary()
                                                         .set("done", 1)
                                                         .set("Count", 200 + c.credit)
                                                         .set("pack2Lock", c.pack2Lock)
                                                         .set("pack3Lock", c.pack3Lock)
                                                         .set("stars", c.stars));
}

// The cases sit on both sides of the two thresholds. At exactly 50 and 100 stars the packs use up
// all that was earned, 1500 and 3000, so the credit falls back to 0.
INSTANTIATE_TEST_SUITE_P(Stars, ShellConversionTotals,
                         ::testing::Values(StarsCase{0, 0, 0, 0}, StarsCase{49, 1470, 0, 0},
                                           StarsCase{50, 0, 1, 0}, StarsCase{99, 1470, 1, 0},
                                           StarsCase{100, 0, 1, 1}, StarsCase{144, 1320, 1, 1}),
                         [](const auto& info) { return std::to_string(info.param.stars); });

// An odd half star is rounded away: 11 half stars count as 5 stars. With the 6 of the first pack
// that makes 11 stars, or 330 shells, too few to open a pack.
TEST(ShellConversion, HalfStarsAreHalvedPerPack) {
    testsupport::TestHost host;
    apptest::writePack(0, {{1, 6}, {2, 6}});         // 12 half stars: 6 stars
    apptest::writePack(1, {{1, 6}, {2, 4}, {3, 1}}); // 11 half stars: 5 stars
    writeProgress(0);
    AppDelegate::shared().checkAndSetLockForShellConversion();
    EXPECT_EQ(progressFile()["shell"]["Count"].intValue(), 330);
    EXPECT_EQ(lockOf("pack2Unlocked"), 0);
    EXPECT_EQ(lockOf("pack3Unlocked"), 0);
    EXPECT_EQ(apptest::readPlist(ProgressStore::packFilePath(1))["level3"].intValue(), 1)
        << "the stars stay in the pack files";
}

// Without earlier files the conversion only sets its marker. It must not create a progress or pack
// file on the way.
TEST(ShellConversion, ANewInstallationHasNothingToConvert) {
    testsupport::TestHost host;
    AppDelegate::shared().checkAndSetLockForShellConversion();
    EXPECT_EQ(UserDefaults::standard().integer("shellconversionkey"), 2);
    EXPECT_FALSE(fs::exists(ProgressStore::progressFilePath()));
    EXPECT_FALSE(fs::exists(ProgressStore::packFilePath(0)));
    EXPECT_EQ(progressMirror().shellBalance, 0);
}

TEST(ShellConversion, RunTwicePaysOnce) {
    testsupport::TestHost host;
    writeStars(60);
    writeProgress(10);
    AppDelegate::shared().checkAndSetLockForShellConversion();
    restart();
    AppDelegate::shared().checkAndSetLockForShellConversion();
    // The balance is 310 after the first run; a second payment would make it 610.
    EXPECT_EQ(progressFile()["shell"]["Count"].intValue(), 10 + 1800 - 1500);
}

// Ten stars are far below both thresholds, so the stars alone would leave the packs closed. Locks
// that are already 1 must stay 1, and the 300 shells are still paid in full.
TEST(ShellConversion, NeverLocksAPackThatWasOpen) {
    testsupport::TestHost host;
    writeStars(10);
    auto open = [](int price) { return Value::dictionary().set("Lock", 1).set("Shells", price); };
    writeProgress(0, {{"allLevelUnlocked", open(15000)},
                      {"pack2Unlocked", open(2800)},
                      {"pack3Unlocked", open(7000)},
                      {"pack4Unlocked", open(12000)}});
    AppDelegate::shared().checkAndSetLockForShellConversion();
    for (const char* record :
         {"allLevelUnlocked", "pack2Unlocked", "pack3Unlocked", "pack4Unlocked"})
        EXPECT_EQ(lockOf(record), 1) << record;
    EXPECT_EQ(progressFile()["shell"]["Count"].intValue(), 300);
}

TEST(ShellConversion, AnOlderFileWithoutSomeRecordsIsCompletedAndConverted) {
    testsupport::TestHost host;
    writeStars(100);
    apptest::install("progress/older-progress.plist", ProgressStore::progressFilePath());
    AppDelegate::shared().checkAndSetLockForShellConversion();
    Value file = progressFile();
    EXPECT_EQ(file.count(), kProgressRecordCount + 1) << "the records and the conversion's";
    // 100 stars earn 3000 shells and the two packs cost 3000, so the conversion leaves the file's
    // own balance as it was.
    EXPECT_EQ(file["shell"]["Count"].intValue(), 340);
    EXPECT_EQ(file["movie"]["Lock"].intValue(), 1);
    EXPECT_EQ(file["movie"]["Shells"].intValue(), 500);
    EXPECT_EQ(lockOf("pack3Unlocked"), 1);
}

// A crash between any two durable writes: the hook stops the conversion right after the
// step, a new process starts, and the conversion must pay exactly once.
class ShellConversionCrash : public ::testing::TestWithParam<Step> {};

TEST_P(ShellConversionCrash, PaysOnceAndLosesNothing) {
    testsupport::TestHost host;
    writeStars(120);
    // The wallpaper has no part in the conversion. It is there to show that an unrelated purchase
    // survives a crash and the repeat.
    writeProgress(250, {{"Wallpaper3", Value::dictionary().set("Lock", 1).set("Shells", 2500)}});
    Value packBefore = apptest::readPlist(ProgressStore::packFilePath(1));
    // 250 + 3600 - 3000 = 850, with both packs opened.
    const std::int32_t expected = 250 + 30 * 120 - 3000;

    struct Crash {};
    // The hook sits on the shared delegate, which restart() resets, so the runs in the loop below
    // go through to the end.
    AppDelegate::shared().conversionStepHook = [&](Step step) {
        if (step == GetParam())
            throw Crash{};
    };
    // Also proves that the step is reached; otherwise the case would test no crash at all.
    EXPECT_THROW(AppDelegate::shared().checkAndSetLockForShellConversion(), Crash);

    // The first launch finishes what the crash cut short, and the second shows that a finished
    // conversion is left alone.
    for (int launch = 0; launch < 2; ++launch) {
        restart();
        AppDelegate::shared().checkAndSetLockForShellConversion();
        Value file = progressFile();
        EXPECT_EQ(file["shell"]["Count"].intValue(), expected) << "launch " << launch;
        EXPECT_EQ(lockOf("pack2Unlocked"), 1);
        EXPECT_EQ(lockOf("pack3Unlocked"), 1);
        EXPECT_EQ(lockOf("Wallpaper3"), 1);
        EXPECT_EQ(UserDefaults::standard().integer("shellconversionkey"), 2);
        EXPECT_TRUE(UserDefaults::standard().object("shellconversionresult").isNone());
        EXPECT_EQ(apptest::readPlist(ProgressStore::packFilePath(1)), packBefore);
    }
}

// Gives each case a readable test name. GoogleTest wants such names unique and free of spaces and
// punctuation.
std::string stepName(const ::testing::TestParamInfo<Step>& info) {
    switch (info.param) {
    case Step::MarkedUnderWay:
        return "MarkedUnderWay";
    case Step::ResultRecorded:
        return "ResultRecorded";
    case Step::ProgressWritten:
        return "ProgressWritten";
    case Step::MarkedDone:
        return "MarkedDone";
    case Step::ResultCleared:
        return "ResultCleared";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Steps, ShellConversionCrash,
                         ::testing::Values(Step::MarkedUnderWay, Step::ResultRecorded,
                                           Step::ProgressWritten, Step::MarkedDone,
                                           Step::ResultCleared),
                         stepName);

TEST(ShellConversion, AFailedWriteOfTheProgressFileIsRetriedAtTheNextLaunch) {
    testsupport::TestHost host;
    writeStars(20);
    writeProgress(5);
    // Only the progress file cannot be replaced; user defaults still write.
    platform::PropertyList::setRenameFunctionForTesting([](const char* from, const char* to) {
        // Matching the end of the target path picks out the progress file, whatever folder it lies
        // in. The failure looks like that of rename itself: -1 with errno set.
        if (std::string_view(to).ends_with("/Tottermere.plist")) {
            errno = EIO;
            return -1;
        }
        return ::rename(from, to);
    });
    AppDelegate::shared().checkAndSetLockForShellConversion();
    // The real rename must be back before the next launch, or the retry would fail too.
    platform::PropertyList::setRenameFunctionForTesting(nullptr);
    // The old balance is untouched, while the marker stays at 1 and the result stays recorded.
    // These two are what the next launch has to resume from.
    EXPECT_EQ(progressFile()["shell"]["Count"].intValue(), 5);
    EXPECT_EQ(UserDefaults::standard().integer("shellconversionkey"), 1);
    EXPECT_TRUE(UserDefaults::standard().object("shellconversionresult").isDictionary());

    restart();
    AppDelegate::shared().checkAndSetLockForShellConversion();
    // 20 stars earn 600 shells and open no pack: 5 + 600 = 605.
    EXPECT_EQ(progressFile()["shell"]["Count"].intValue(), 605);
    EXPECT_EQ(UserDefaults::standard().integer("shellconversionkey"), 2);
}

// Losing or damaging the user-defaults file after the conversion: the progress file still
// says it is done, so nothing is paid twice and no pack opens again.
class ShellConversionLostDefaults : public ::testing::TestWithParam<const char*> {};

TEST_P(ShellConversionLostDefaults, DoesNotPayAgain) {
    testsupport::TestHost host;
    writeStars(60);
    writeProgress(10);
    AppDelegate::shared().checkAndSetLockForShellConversion();
    const std::int32_t paid = 10 + 1800 - 1500;
    ASSERT_EQ(progressFile()["shell"]["Count"].intValue(), paid);
    // The player then spends shells.
    AppDelegate::shared().saveValueForKey("shell", Value::dictionary().set("Count", 40));

    // The defaults are lost anew before each launch, so the marker written by the first pass
    // cannot help the second.
    for (int launch = 0; launch < 2; ++launch) {
        restart();
        fs::path defaults = UserDefaults::standard().path();
        if (std::string_view(GetParam()) == "deleted")
            fs::remove(defaults);
        else
            apptest::writeBytes(defaults, "damaged beyond reading");
        // Asking for the path above made a new defaults object. It is dropped so that the
        // conversion meets the file in its deleted or damaged state.
        UserDefaults::resetStandard();
        AppDelegate::shared().checkAndSetLockForShellConversion();
        // Paying again would add 300 and give 340.
        EXPECT_EQ(progressFile()["shell"]["Count"].intValue(), 40) << "launch " << launch;
        EXPECT_EQ(lockOf("pack2Unlocked"), 1);
        EXPECT_EQ(UserDefaults::standard().integer("shellconversionkey"), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Defaults, ShellConversionLostDefaults,
                         ::testing::Values("deleted", "damaged"),
                         [](const auto& info) { return std::string(info.param); });

TEST(ShellConversion, AFileOfThisVersionNeverConvertsEvenWithoutUserDefaults) {
    testsupport::TestHost host;
    AppDelegate::shared().checkAndSetLockForShellConversion();
    // The conversion alone writes no progress file on a new installation. This call brings it into
    // being, with the conversion entry already marked done.
    AppDelegate::shared().checkValueOfAllKeys();
    EXPECT_EQ(progressFile()[ProgressStore::kConversionEntry]["done"].intValue(), 1);
    // Stars won in this version, paid as they were won.
    writeStars(80);
    AppDelegate::shared().saveValueForKey("shell", Value::dictionary().set("Count", 75));

    restart();
    fs::remove(UserDefaults::standard().path());
    UserDefaults::resetStandard();
    AppDelegate::shared().checkAndSetLockForShellConversion();
    // Had the 80 stars been converted, they would have earned 2400, opened pack 2 for 1500 and
    // left 75 + 900 = 975.
    EXPECT_EQ(progressFile()["shell"]["Count"].intValue(), 75);
    EXPECT_EQ(lockOf("pack2Unlocked"), 0);
    EXPECT_EQ(UserDefaults::standard().integer("shellconversionkey"), 2);
}

} // namespace
