// Damaged, tampered and hostile progress and pack files: nothing crashes or hangs, and no
// value of the player's is lost without a copy on disk.

#include "AppTestSupport.h"
#include "app/AppDelegate.h"
#include "app/ProgressStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/services/GameCenter.h"
#include "shared/SharedRecords.h"
#include "support/BinaryListBuilder.h"

#include <gtest/gtest.h>

#include <limits>
#include <sys/stat.h>

using platform::Value;
namespace fs = std::filesystem;

namespace {

// Stored numbers outside the 32-bit range are expected to come back as the nearer of these two
// bounds, not cut down to their low bits.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// ---------------------------------------------------------------------------------------
// Records and fields the game cannot use as stored

struct RepairCase {
    // Becomes part of the gtest case name through the name generator, so it must be unique within
    // the suite and hold only letters, digits and underscores.
    const char* name;
    // The record's key in the file. The test finds the enum value by this name and starts from
    // record 0, so a name that matches no record would check the wrong one.
    const char* record;
    Value stored;      // the record's value in the file
    const char* field; // the field read back
    std::int32_t expected;
    bool copyKept; // a value of the player's was replaced
};

class ProgressRepair : public ::testing::TestWithParam<RepairCase> {};

// Plants a default file with one record replaced, loads it, and wants the same number from the
// tables in memory and from the file on disk, so a repair that reaches only one of the two fails.
TEST_P(ProgressRepair, ReadsWhatItCanAndKeepsACopyOfWhatItReplaces) {
    const auto& c = GetParam();
    testsupport::TestHost host;
    fs::path file = ProgressStore::progressFilePath();
    Value root = ProgressStore::defaultProgressFile();
    // The default Lock of this record is 0. With 1 stored here, the check further down can tell
    // the repair of a single record from a reset of the whole file.
    root.set("movie", Value::dictionary().set("Lock", 1).set("Shells", 500));
    root.set(c.record, c.stored);
    ASSERT_TRUE(platform::PropertyList::writeFile(file, root));
    // Taken before the load, because a repair rewrites the file under the same path.
    std::string before = apptest::bytesOf(file);

    AppDelegate::shared().checkValueOfAllKeys();

    auto record = static_cast<ProgressRecord>(0);
    for (std::size_t i = 0; i < kProgressRecordCount; ++i)
        if (progressRecordName(static_cast<ProgressRecord>(i)) == c.record)
            record = static_cast<ProgressRecord>(i);
    const Value& read = progressTables()[record][c.field];
    // The fallback of -999 is no case's expected value, so a field that is missing or still not a
    // number fails here instead of passing for 0.
    EXPECT_EQ(read.intValue(-999), c.expected);
    EXPECT_EQ(apptest::readPlist(file)[c.record][c.field].intValue(-999), c.expected);
    EXPECT_EQ(progressTables()[ProgressRecord::Movie]["Lock"].intValue(), 1) << "the rest stays";

    auto copies = apptest::asideFiles(file, "repaired");
    // Fatal, unlike the checks around it: with a wrong count, copies[0] below could index an empty
    // list.
    ASSERT_EQ(copies.size(), c.copyKept ? 1u : 0u);
    if (c.copyKept) {
        EXPECT_TRUE(apptest::bytesOf(copies[0]) == before) << "the copy is the file as it was";
    }
    // This count leaves out repaired copies, since it must be 0 even where one was found just
    // above. The file was mended in place and not moved away.
    EXPECT_EQ(apptest::asideCopies(file), 0);

    // Mended once: the next load finds nothing to do.
    platform::Log::Capture log;
    AppDelegate::shared().checkValueOfAllKeys();
    // The capture began after the first load, so what that load logged is not in it. A single line
    // here means that the second load found something to do.
    EXPECT_TRUE(log.lines().empty());
    // A second repair would leave a second copy beside the first.
    EXPECT_EQ(apptest::asideFiles(file, "repaired").size(), c.copyKept ? 1u : 0u);
}

// Builds a record with the field under test next to a usable Shells, so that Shells gives no cause
// for a repair of its own.
Value record(const char* field, Value value) {
    return Value::dictionary().set(field, std::move(value)).set("Shells", 500);
}

// A plain decimal string becomes its number (" 12\n" gives 12), other strings and containers give
// the default 0, and numbers past 32 bits give the nearer bound (1 << 32 gives kMax). The copy
// depends on whether a stored value had to be replaced, not on whether the number changed: the
// real 1.0 reads as 1 and still leaves a copy, while a missing field that is filled in, or a bool
// used as a count, leaves none.
INSTANTIATE_TEST_SUITE_P(
    Files, ProgressRepair,
    ::testing::Values(
        RepairCase{"ArrayForARecord", "shell", Value::array().append(5), "Count", 0, true},
        RepairCase{"NumericString", "shell", Value::dictionary().set("Count", "777"), "Count", 777,
                   true},
        RepairCase{"NumericStringWithSpace", "holywater", record("Count", " 12\n"), "Count", 12,
                   true},
        RepairCase{"NegativeString", "shield", record("Count", "-3"), "Count", -3, true},
        RepairCase{"StringWithAPoint", "parachute", record("Count", "7.5"), "Count", 0, true},
        RepairCase{"StringWithWords", "shell", Value::dictionary().set("Count", "12 shells"),
                   "Count", 0, true},
        RepairCase{"StringWithPlus", "shell", Value::dictionary().set("Count", "+5"), "Count", 0,
                   true},
        RepairCase{"HugeString", "shell", Value::dictionary().set("Count", "99999999999999999999"),
                   "Count", kMax, true},
        RepairCase{"ArrayForAField", "Wallpaper2",
                   Value::dictionary().set("Lock", Value::array()).set("Shells", 1500), "Lock", 0,
                   true},
        RepairCase{"AboveThe32BitRange", "shell",
                   Value::dictionary().set("Count", static_cast<long long>(1) << 32), "Count", kMax,
                   true},
        RepairCase{"BelowThe32BitRange", "holywater",
                   record("Count", static_cast<long long>(-3000000000LL)), "Count", kMin, true},
        RepairCase{"WholeReal", "pack2Unlocked",
                   Value::dictionary().set("Lock", 1.0).set("Shells", 2800), "Lock", 1, true},
        // Nothing of the player's is replaced: no copy.
        RepairCase{"BoolIsACount", "rewardPack", Value::dictionary().set("LockFlag", true),
                   "LockFlag", 1, false},
        RepairCase{"MissingField", "Wallpaper3", Value::dictionary().set("Lock", 1), "Shells", 2500,
                   false},
        RepairCase{"LargestCount", "shell", Value::dictionary().set("Count", kMax), "Count", kMax,
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// The balance is 2^32 + 5, so keeping only its low 32 bits would turn it into 5. A whole launch is
// run because the value is read from the mirror here and not from the record tables.
TEST(ProgressRepairMirror, AHugeBalanceReadsAsTheLargestCountNotANegativeOne) {
    testsupport::TestHost host;
    Value root = ProgressStore::defaultProgressFile();
    root.set("shell", Value::dictionary().set("Count", static_cast<long long>(4294967301LL)));
    ASSERT_TRUE(ProgressStore::writeProgressFile(root));
    host.launch();
    EXPECT_EQ(progressMirror().shellBalance, kMax);
}

// ---------------------------------------------------------------------------------------
// Pack and Game Center files with entries of the wrong type: each is repaired after a copy
// of it as it stood is kept beside it, with one log line, and is mended once.

struct WrongTypes {
    const char* name;
    // A function and not a path, because the parameters are built before any test runs, when there
    // is no TestHost yet. The test calls it once its host exists.
    fs::path (*file)();
    Value stored;
    // Run twice by the test, so it must be able to make the game read the file again.
    void (*read)(); // what makes the game read the file
    // The start of the expected log line. The test adds the file's path and " held " to it.
    const char* logged;
    void (*check)(const Value& onDisk);
};

// gtest names a case by its name rather than by its bytes.
void PrintTo(const WrongTypes& c, std::ostream* out) {
    *out << c.name;
}

// Adding up the stars reads the pack's file. The sum itself is dropped, since only the repair done
// on the way matters.
void readPackZero() {
    AppDelegate::shared().getStarForPack(0);
}

// Signing in is what gets the store read. The test calls resetShared before the second call, so
// that the sign-in starts over from the file.
void signInToGameCenter() {
    platform::GameCenter::shared().authenticateLocalPlayer(nullptr);
}

class ProgressRepairWrongTypes : public ::testing::TestWithParam<WrongTypes> {};

// Runs the same steps for both kinds of file: plant it, read it once, look at the log, the file
// and the copy, then read it again and expect silence and no further copy.
TEST_P(ProgressRepairWrongTypes, AreRepairedAfterACopyOfTheFileIsKeptAndSaidOnce) {
    const auto& c = GetParam();
    testsupport::TestHost host;
    // Switches Game Center on; otherwise the sign-in would leave the planted store unread.
    apptest::useGameCenterPrefix();
    fs::path file = c.file();
    // The host has not been launched, so the folder may not be there yet. An existing folder is no
    // error.
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(platform::PropertyList::writeFile(file, c.stored));
    std::string before = apptest::bytesOf(file);

    {
        // Lives in its own block so that it ends before the second capture starts, which keeps the
        // lines of the two reads apart.
        platform::Log::Capture log;
        c.read();
        // Counts only the lines that name this file, as a read may log other things too.
        int lines = 0;
        for (const auto& line : log.lines())
            if (line.find(file.string()) != std::string::npos)
                ++lines;
        EXPECT_EQ(lines, 1) << "one line for the file";
        EXPECT_TRUE(log.contains(std::string(c.logged) + " " + file.string() + " held "));
    }
    c.check(apptest::readPlist(file));
    auto copies = apptest::asideFiles(file, "repaired");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(apptest::bytesOf(copies[0]) == before) << "the copy is the file as it was";

    // Mended once: reading it again finds nothing to do.
    platform::GameCenter::resetShared();
    platform::Log::Capture again;
    c.read();
    for (const auto& line : again.lines())
        EXPECT_EQ(line.find(file.string()), std::string::npos) << line;
    // Still the one copy from the first read; another repair would have added to it.
    EXPECT_EQ(apptest::asideFiles(file, "repaired").size(), 1u);
}

// The pack case has four entries of the wrong type and the Game Center case three, yet each file
// must give one log line and one copy. The repair is therefore reported per file and not per
// entry.
INSTANTIATE_TEST_SUITE_P(
    Files, ProgressRepairWrongTypes,
    ::testing::Values(
        WrongTypes{"PackFile", [] { return ProgressStore::packFilePath(0); },
                   ProgressStore::defaultPackFile()
                       .set("level1", "six")
                       .set("levelScore1", Value::array().append(1))
                       .set("level6", Value::array().append("x"))
                       .set("level2", 4)
                       .set("levelScore2", "1500"),
                   readPackZero, "Pack file",
                   [](const Value& onDisk) {
                       // An entry that cannot be used becomes 0, which means completed without
                       // stars, and not -1, which means never completed.
                       EXPECT_EQ(onDisk["level1"], Value(0)) << "completed, as it was read";
                       EXPECT_EQ(onDisk["levelScore1"], Value(0));
                       EXPECT_EQ(onDisk["level6"], Value(0));
                       EXPECT_EQ(onDisk["level2"], Value(4)) << "the rest stays";
                       // The string's number is kept and written back as a number.
                       EXPECT_EQ(onDisk["levelScore2"], Value(1500));
                       // An untouched default. It shows that the zeros above come from repairing
                       // single entries and not from writing the default file again.
                       EXPECT_EQ(onDisk["level3"], Value(-1));
                   }},
        WrongTypes{
            "GameCenterStore", [] { return platform::Paths::preferences() / "GameCenter.plist"; },
            Value::dictionary()
                .set("localPlayer", Value::array().append(1))
                .set("scores", "x")
                .set("achievements", Value::dictionary()
                                         .set(apptest::identifier("a1"), 100.0)
                                         .set(apptest::identifier("a2"), "half")),
            signInToGameCenter, "Game Center store",
            [](const Value& onDisk) {
                // The array that stood here gives way to the player that the sign-in stores.
                EXPECT_TRUE(onDisk["localPlayer"]["playerID"].isString());
                // The key goes altogether; no empty container is left in its place.
                EXPECT_FALSE(onDisk.contains("scores"));
                EXPECT_EQ(onDisk["achievements"][apptest::identifier("a1")].realValue(), 100.0)
                    << "what the service can use stays";
                // Only the entry with the unusable value is removed, not the dictionary around it.
                EXPECT_FALSE(onDisk["achievements"].contains(apptest::identifier("a2")));
            }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Files that once crashed or hung the launch

struct HostileFile {
    const char* name;
    std::string bytes;
};

// The nested lists come in pairs because the two formats nest differently: XML by tags within
// tags, binary lists by references from object to object. Only the latter can refer back to
// itself.
std::vector<HostileFile> hostileFiles() {
    auto binary = [](const testsupport::BinaryListBuilder::Bytes& bytes) {
        return std::string(bytes.begin(), bytes.end());
    };
    // Object 0 is an array whose single item is object 0, and it is also the root, so a reader
    // that follows references without a check never reaches an end.
    testsupport::BinaryListBuilder cycle;
    cycle.array({0});
    std::string padded = apptest::bytesOf(testsupport::TestHost::fixture("plist/progress.plist"));
    // Trailing newlines leave the XML valid, so the size alone is the reason to refuse this file.
    // The fixture must be no longer than the cap plus one byte, or the unsigned subtraction would
    // wrap.
    padded += std::string(ProgressStore::kMaxFileBytes + 1 - padded.size(), '\n');
    return {
        {"100,000 levels of XML", testsupport::nestedXmlArrays(100000)},
        {"100,000 levels of binary arrays",
         binary(testsupport::BinaryListBuilder::nestedArrays(100000))},
        {"65 levels of XML", testsupport::nestedXmlArrays(65)},
        {"65 levels of binary arrays", binary(testsupport::BinaryListBuilder::nestedArrays(65))},
        {"a binary list that contains itself", binary(cycle.build(0))},
        {"a readable file one byte over the cap", padded},
    };
}

// Each file gets a fresh host, so no copy or table from the one before can be counted for the
// next.
TEST(ProgressRepairHostile, TheProgressFileIsMovedAsideWholeAndTheDefaultsTakeItsPlace) {
    for (const auto& hostile : hostileFiles()) {
        SCOPED_TRACE(hostile.name);
        testsupport::TestHost host;
        fs::path file = ProgressStore::progressFilePath();
        apptest::writeBytes(file, hostile.bytes);

        host.launch();
        Value onDisk = apptest::readPlist(file);
        for (std::size_t i = 0; i < kProgressRecordCount; ++i) {
            auto record = static_cast<ProgressRecord>(i);
            EXPECT_EQ(onDisk[progressRecordName(record)], ProgressStore::defaultRecord(record));
            EXPECT_EQ(progressTables()[record], ProgressStore::defaultRecord(record));
        }
        // The suffix differs from that of a repair: nothing in the file was used, so the original
        // itself is moved and not copied.
        auto aside = apptest::asideFiles(file, "unreadable");
        // A failure here returns from the whole test, so the files after this one in the list are
        // not tried.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(apptest::bytesOf(aside[0]) == hostile.bytes) << "moved aside byte for byte";
    }
}

TEST(ProgressRepairHostile, APackFileIsMovedAsideWholeAndReadsNeverCompleted) {
    for (const auto& hostile : hostileFiles()) {
        SCOPED_TRACE(hostile.name);
        testsupport::TestHost host;
        fs::path file = ProgressStore::packFilePath(1);
        apptest::writeBytes(file, hostile.bytes);

        // The level index counts from 0, so this asks for level1 of pack 1. The answer is the
        // default -1 and not the 0 of an entry that cannot be used.
        EXPECT_EQ(AppDelegate::shared().getSavedStars(0, 1), -1);
        EXPECT_EQ(apptest::readPlist(file), ProgressStore::defaultPackFile());
        auto aside = apptest::asideFiles(file, "unreadable");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(apptest::bytesOf(aside[0]) == hostile.bytes) << "moved aside byte for byte";
    }
}

// A FIFO, a link to /dev/zero or a link in a loop in a saved file's place: the launch opens
// none of them (the FIFO would hold it for ever, /dev/zero would be read without end, and the
// loop, which counts as no file at all to a plain look, would refuse every save), sets each
// aside as it is and goes on with the defaults.
TEST(ProgressRepairHostile, AFifoADeviceOrALoopInASavesPlaceIsSetAsideAndTheLaunchGoesOn) {
    struct Save {
        const char* what;
        // Called anew for each kind, because every kind runs in a host of its own.
        fs::path (*file)();
    };
    const Save saves[] = {
        {"progress", [] { return ProgressStore::progressFilePath(); }},
        {"pack 1", [] { return ProgressStore::packFilePath(0); }},
        {"user defaults", [] { return platform::Paths::preferences() / "tottermere.plist"; }},
        {"Game Center", [] { return platform::Paths::preferences() / "GameCenter.plist"; }},
        {"notifications",
         [] { return platform::Paths::preferences() / "LocalNotifications.plist"; }},
    };
    struct Kind {
        const char* what;
        void (*plant)(const fs::path& file);
        // The type of the entry itself, without following it: a link must still be a link after it
        // was set aside.
        fs::file_type kept;
        const char* why;
    };
    // The first two reasons are the game's own words, while the third is the system's text for
    // ELOOP. An ASSERT inside a plant function leaves only that function, so the test goes on to
    // its later checks.
    const Kind kinds[] = {
        {"FIFOs", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         fs::file_type::fifo, "a FIFO, not a regular file"},
        {"links to /dev/zero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
         fs::file_type::symlink, "a device, not a regular file"},
        {"links in a loop", [](const fs::path& file) { fs::create_symlink(file, file); },
         fs::file_type::symlink, "Too many levels of symbolic links"},
    };
    // All five saves are replaced before the one launch, so it has to get past every one of them
    // in the same run.
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        testsupport::TestHost host;
        apptest::useGameCenterPrefix(); // Game Center reads its store only when it is on
        for (const auto& save : saves) {
            fs::path file = save.file();
            fs::create_directories(file.parent_path());
            kind.plant(file);
        }
        platform::Log::Capture log;
        host.launch();
        host.advance(5);
        for (const auto& save : saves) {
            SCOPED_TRACE(save.what);
            auto aside = apptest::asideFiles(save.file(), "unreadable");
            ASSERT_EQ(aside.size(), 1u);
            // Asks about the link and not its target. Following it would report a character device
            // for /dev/zero and an error for the loop.
            EXPECT_EQ(fs::symlink_status(aside[0]).type(), kind.kept);
            EXPECT_TRUE(log.contains(save.file().string() + ": " + kind.why));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Pack files

TEST(ProgressRepairPacks, NumericStringsReadAsNumbersAndHugeScoresClamp) {
    testsupport::TestHost host;
    Value root = ProgressStore::defaultPackFile();
    // The keys count levels from 1. getSavedStars takes an index from 0, so level5 is read with 4
    // below, while getScoreForLevel takes the number in the key.
    root.set("level5", "4");
    root.set("level6", "four");
    root.set("levelScore5", "1500");
    root.set("levelScore6", static_cast<long long>(3000000000LL));
    root.set("levelScore7", static_cast<long long>(1) << 33);
    ASSERT_TRUE(ProgressStore::writePackFile(0, root));
    auto& app = AppDelegate::shared();

    EXPECT_EQ(app.getSavedStars(4, 0), 4);
    EXPECT_EQ(app.getSavedStars(5, 0), 0) << "not a number: read as absent";
    EXPECT_EQ(app.getScoreForLevel(5, 0), 1500);
    EXPECT_EQ(app.getScoreForLevel(6, 0), kMax);
    // Scores 6 and 7 are both clamped, so the sum is 1500 + 2 * 2147483647 = 4294968794, which
    // only fits in 64 bits.
    EXPECT_EQ(app.getScoreForPack(0), 1500 + 2 * std::int64_t{kMax});
    // 4 from level5 and 0 from level6; the other levels are at -1 and are not added.
    EXPECT_EQ(app.getStarForPack(0), 4);

    // Best values only rise, measured against the string's number.
    EXPECT_FALSE(ProgressStore::raisePackEntry(0, "level5", 3));
    // 6 beats the 4 that was stored as a string, where the 3 above did not. The result says
    // whether the entry was raised.
    EXPECT_TRUE(ProgressStore::raisePackEntry(0, "level5", 6));
    Value onDisk = apptest::readPlist(ProgressStore::packFilePath(0));
    EXPECT_EQ(onDisk["level5"], Value(6));
    EXPECT_EQ(onDisk["level6"], Value(0)) << "repaired as it was read";
    auto copies = apptest::asideFiles(ProgressStore::packFilePath(0), "repaired");
    // One copy in spite of the many reads and the write above: the first repair left nothing for
    // later ones.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(apptest::readPlist(copies[0])["level6"], Value("four")) << "kept in the copy";
}

TEST(ProgressRepairPacks, CountReadsOnlyPlainDecimalStrings) {
    struct Case {
        Value value;
        // Empty means that the value is no count at all, which callers must be able to tell from a
        // stored 0.
        std::optional<std::int32_t> expected;
    };
    // Blanks are dropped at the ends but not inside, leading zeros are allowed, and at most one
    // minus sign may stand in front. 2147483648 is one past the upper bound and is clamped, and
    // the real 3.9 loses its fraction. NaN has no integer value and so gives nothing.
    const Case cases[] = {
        {Value("0"), 0},
        {Value("007"), 7},
        {Value("-1"), -1},
        {Value("\t42 "), 42},
        {Value("2147483648"), kMax},
        {Value("-2147483649"), kMin},
        {Value(""), std::nullopt},
        {Value("-"), std::nullopt},
        {Value("1e3"), std::nullopt},
        {Value("0x10"), std::nullopt},
        {Value("1 000"), std::nullopt},
        {Value("--1"), std::nullopt},
        {Value(3.9), 3},
        {Value(false), 0},
        {Value(std::nan("")), std::nullopt},
        {Value(), std::nullopt},
        {Value::dictionary(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressStore::count(c.value), c.expected) << c.value.describe();
}

} // namespace
