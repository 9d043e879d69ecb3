/*
 * Checks that progress records and pack results survive the way from the game to their files and
 * back. A test makes a fresh TestHost, may plant a fixture where the store looks for its file,
 * acts through AppDelegate or ProgressStore, and then compares the tables in memory with the
 * property list on disk. Saving stars names no pack, so navigationState().currentPack has to be
 * set before saveStars is called. Damaged files follow one pattern throughout: they are set aside,
 * a full default file takes their place, and the value being saved still arrives in it.
 */
#include "app/ProgressStore.h"
#include "AppTestSupport.h"
#include "app/AppDelegate.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "shared/SharedRecords.h"
#include "support/IndependentPlist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

using platform::Value;
namespace fs = std::filesystem;

namespace {

// A missing record or field gives -999, which no test here expects, so it cannot pass for a stored
// 0.
std::int32_t field(const Value& root, const char* record, const char* name) {
    return root[record][name].intValue(-999);
}

// ---------------------------------------------------------------------------------------
// Loading the progress file

struct ProgressLoadCase {
    const char* name;
    std::optional<std::string> fixture; // none: no file at all
    // True when the file was given up as a whole. The test then expects the default file in its
    // place, including the conversion's record.
    bool movedAside;
    // What the tables must hold after the load, whether it came from the fixture or from the
    // defaults.
    std::int32_t shellCount, movieLock, movieShells, pack2Lock, shieldCount, pack4Shells;
};

class ProgressFileLoad : public ::testing::TestWithParam<ProgressLoadCase> {};

// Loads a fixture, or nothing, and checks the tables field by field, then the file against the
// tables, and last that a second load has no work left.
TEST_P(ProgressFileLoad, EveryRecordAndFieldIsThereAfterTheLoad) {
    const auto& c = GetParam();
    testsupport::TestHost host;
    fs::path file = ProgressStore::progressFilePath();
    if (c.fixture)
        apptest::install(*c.fixture, file);
    platform::Log::Capture log;

    AppDelegate::shared().checkValueOfAllKeys();

    const auto& tables = progressTables();
    for (std::size_t i = 0; i < kProgressRecordCount; ++i) {
        auto record = static_cast<ProgressRecord>(i);
        // Held in a local because the loop below walks a dictionary inside it; a temporary would
        // be gone before the first key was read.
        Value defaults = ProgressStore::defaultRecord(record);
        for (const auto& [key, value] : *defaults.dictionaryValue())
            EXPECT_TRUE(tables[record][key].isNumber()) << progressRecordName(record) << "." << key;
    }
    EXPECT_EQ(tables[ProgressRecord::Shell]["Count"].intValue(), c.shellCount);
    EXPECT_EQ(tables[ProgressRecord::Movie]["Lock"].intValue(), c.movieLock);
    EXPECT_EQ(tables[ProgressRecord::Movie]["Shells"].intValue(), c.movieShells);
    EXPECT_EQ(tables[ProgressRecord::Pack2Unlocked]["Lock"].intValue(), c.pack2Lock);
    EXPECT_EQ(tables[ProgressRecord::Shield]["Count"].intValue(), c.shieldCount);
    EXPECT_EQ(tables[ProgressRecord::Pack4Unlocked]["Shells"].intValue(), c.pack4Shells);
    // A missing file leaves nothing to set aside, and a file that is only completed stays where it
    // is.
    EXPECT_EQ(apptest::asideCopies(file), c.movedAside ? 1 : 0);

    // What is in memory is on disk, and the repair is written once. A file written from the
    // defaults also says that there is no conversion of stars to do; an existing one does
    // not gain that record by being completed.
    Value onDisk = apptest::readPlist(file);
    // The two ways to end up with a file written from scratch: there was none, or the one found
    // was moved away.
    bool fromDefaults = !c.fixture || c.movedAside;
    EXPECT_EQ(onDisk.count(), kProgressRecordCount + (fromDefaults ? 1 : 0));
    // An entry that is not there reads as an empty Value, so this also proves that the older file
    // did not gain the record.
    EXPECT_EQ(onDisk[ProgressStore::kConversionEntry],
              fromDefaults ? Value::dictionary().set("done", 1) : Value());
    for (std::size_t i = 0; i < kProgressRecordCount; ++i) {
        auto record = static_cast<ProgressRecord>(i);
        EXPECT_EQ(onDisk[progressRecordName(record)], tables[record]) << progressRecordName(record);
    }
    // Drops what the first load logged about its repair, so only the second load is judged.
    log.clear();
    AppDelegate::shared().checkValueOfAllKeys();
    EXPECT_EQ(log.lines().size(), 0u) << "a complete file needs no second repair";
}

// The first three cases expect the same six default values and differ only in movedAside. The last
// mixes stored values, such as the 340 shells, with defaults for what the file lacks.
INSTANTIATE_TEST_SUITE_P(
    Files, ProgressFileLoad,
    ::testing::Values(ProgressLoadCase{"FirstLaunch", std::nullopt, false, 0, 0, 500, 0, 0, 12000},
                      ProgressLoadCase{"NotADictionary", "progress/not-a-dictionary.plist", true, 0,
                                       0, 500, 0, 0, 12000},
                      ProgressLoadCase{"Unreadable", "plist/truncated.plist", true, 0, 0, 500, 0, 0,
                                       12000},
                      // An older version's file keeps its values and gains what it lacks; the
                      // shield record, stored as a bare number, becomes the default record.
                      ProgressLoadCase{"OlderFile", "progress/older-progress.plist", false, 340, 1,
                                       500, 1, 0, 12000}),
    [](const auto& info) { return std::string(info.param.name); });

// Comparing the file with defaultProgressFile alone would pass whatever the defaults were, so the
// fields and prices after it are written out as plain numbers.
TEST(ProgressStore, AFirstLaunchWritesTheDefaultFile) {
    testsupport::TestHost host;
    AppDelegate::shared().checkValueOfAllKeys();
    EXPECT_EQ(apptest::readPlist(ProgressStore::progressFilePath()),
              ProgressStore::defaultProgressFile());
    // Record 0 is filled like every other.
    EXPECT_EQ(progressTables()[ProgressRecord::AllLevelUnlocked],
              Value::dictionary().set("Lock", 0).set("Shells", 15000));
    const std::pair<ProgressRecord, std::int32_t> prices[] = {
        {ProgressRecord::Movie, 500},         {ProgressRecord::HolyWater, 500},
        {ProgressRecord::Wallpaper2, 1500},   {ProgressRecord::Wallpaper3, 2500},
        {ProgressRecord::Wallpaper4, 4500},   {ProgressRecord::Pack2Unlocked, 2800},
        {ProgressRecord::Pack3Unlocked, 7000}};
    for (const auto& [record, price] : prices)
        EXPECT_EQ(progressTables()[record]["Shells"].intValue(), price)
            << progressRecordName(record);
    // The five fields are Stamps, Holywater, Shield, Wings and BonusPoints.
    EXPECT_EQ(progressTables()[ProgressRecord::Achievement].count(), 5u);
}

// Nothing has asked for a load before the first call, yet the record must be there with its
// default. "level5" is a key of the pack files and not a progress record, so it gets no answer.
TEST(ProgressStore, GetValueForKeyAnswersKnownRecordsOnly) {
    testsupport::TestHost host;
    auto shell = AppDelegate::shared().getValueForKey("shell");
    ASSERT_TRUE(shell.has_value());
    // The fallback of -1 keeps a missing Count from passing for the default 0.
    EXPECT_EQ((*shell)["Count"].intValue(-1), 0);
    EXPECT_FALSE(AppDelegate::shared().getValueForKey("level5").has_value());
}

// ---------------------------------------------------------------------------------------
// Saving records

struct SaveCase {
    const char* name;
    std::optional<std::string> fixture;
    bool movedAside;
    // The lock of a record that the test does not save. It is 1 only in the older file and shows
    // whether saving one record keeps the others.
    std::int32_t movieLockAfter;
};

class ProgressFileSave : public ::testing::TestWithParam<SaveCase> {};

// Saves without loading first, so the save itself has to cope with a file that is missing, damaged
// or incomplete.
TEST_P(ProgressFileSave, TheSavedValueIsNeverDropped) {
    const auto& c = GetParam();
    testsupport::TestHost host;
    fs::path file = ProgressStore::progressFilePath();
    if (c.fixture)
        apptest::install(*c.fixture, file);
    AppDelegate::shared().saveValueForKey("shell", Value::dictionary().set("Count", 77));
    Value onDisk = apptest::readPlist(file);
    EXPECT_EQ(field(onDisk, "shell", "Count"), 77);
    EXPECT_EQ(field(onDisk, "movie", "Lock"), c.movieLockAfter);
    // The default price, which must be there in every case although only "shell" was saved.
    EXPECT_EQ(field(onDisk, "pack4Unlocked", "Shells"), 12000);
    bool fromDefaults = !c.fixture || c.movedAside;
    // The whole set of records is written and not just the saved one. The extra entry is the
    // conversion's, found only in a file made from the defaults.
    EXPECT_EQ(onDisk.count(), kProgressRecordCount + (fromDefaults ? 1 : 0));
    EXPECT_EQ(apptest::asideCopies(file), c.movedAside ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProgressFileSave,
    ::testing::Values(SaveCase{"Missing", std::nullopt, false, 0},
                      SaveCase{"NotADictionary", "progress/not-a-dictionary.plist", true, 0},
                      SaveCase{"Unreadable", "plist/truncated.plist", true, 0},
                      SaveCase{"OlderFile", "progress/older-progress.plist", false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgressStore, SavingShellWithNoValueRecreatesTheDefaults) {
    testsupport::TestHost host;
    // The progress reset deletes the files and then saves "shell" with no value.
    AppDelegate::shared().saveValueForKey("shell", Value::dictionary().set("Count", 900));
    // Only the file goes; the 900 saved before was never reset in memory. The save with no value
    // must not bring it back, so the new file has to equal the defaults, with a Count of 0.
    fs::remove(ProgressStore::progressFilePath());
    AppDelegate::shared().saveValueForKey("shell", Value());
    EXPECT_EQ(apptest::readPlist(ProgressStore::progressFilePath()),
              ProgressStore::defaultProgressFile());
}

// A bare number in place of a record is logged once and changes nothing: the earlier 900 is still
// on disk.
TEST(ProgressStore, ARecordThatIsNotADictionaryIsRefused) {
    testsupport::TestHost host;
    AppDelegate::shared().saveValueForKey("shell", Value::dictionary().set("Count", 900));
    platform::Log::Capture log;
    AppDelegate::shared().saveValueForKey("shell", Value(12));
    EXPECT_EQ(log.count("not a dictionary"), 1u);
    EXPECT_EQ(field(apptest::readPlist(ProgressStore::progressFilePath()), "shell", "Count"), 900);
}

TEST(ProgressStore, AFailedWriteIsLoggedAndLeavesTheOldFile) {
    testsupport::TestHost host;
    AppDelegate::shared().saveValueForKey("shell", Value::dictionary().set("Count", 900));
    platform::PropertyList::setRenameFunctionForTesting([](const char*, const char*) {
        errno = ENOSPC;
        return -1;
    });
    platform::Log::Capture log;
    AppDelegate::shared().saveValueForKey("shell", Value::dictionary().set("Count", 5));
    // The replacement holds for the whole process and not just for this host. Left in place, it
    // would make the writes of later tests fail.
    platform::PropertyList::setRenameFunctionForTesting(nullptr);
    EXPECT_EQ(log.count("Cannot write"), 1u);
    // The 5 never reached the disk, and the previous file is whole and still readable.
    EXPECT_EQ(field(apptest::readPlist(ProgressStore::progressFilePath()), "shell", "Count"), 900);
}

// ---------------------------------------------------------------------------------------
// Pack files

struct PackReadCase {
    const char* name;
    std::optional<std::string> fixture;
    // Counts from 0, so 4 stands for the entry "level5".
    std::int32_t levelIndex;
    // From -1, never completed, to 6, which is three full stars.
    std::int32_t halfStars;
    bool movedAside;
};

class PackFileRead : public ::testing::TestWithParam<PackReadCase> {};

TEST_P(PackFileRead, ReadsHalfStarsAsStoredWithinTheirRange) {
    const auto& c = GetParam();
    testsupport::TestHost host;
    fs::path file = ProgressStore::packFilePath(2);
    if (c.fixture)
        apptest::install(*c.fixture, file);
    // The whole pack from one read gives what the level's own read does.
    EXPECT_EQ(AppDelegate::shared().getSavedStarsOfPack(2)[static_cast<std::size_t>(c.levelIndex)],
              c.halfStars);
    // The pack read above has already made or replaced the file, so this one finds it in order. It
    // must agree with the first answer and must not set anything aside again.
    EXPECT_EQ(AppDelegate::shared().getSavedStars(c.levelIndex, 2), c.halfStars);
    EXPECT_TRUE(fs::exists(file)) << "a read makes a missing pack file";
    EXPECT_EQ(apptest::asideCopies(file), c.movedAside ? 1 : 0);
}

// Values outside the range are brought to its nearer end when read: above six gives 6, below minus
// one gives -1. A file that cannot be used gives -1 for the level, since the defaults take over.
INSTANTIATE_TEST_SUITE_P(
    Files, PackFileRead,
    ::testing::Values(
        PackReadCase{"MissingFileReadsNeverCompleted", std::nullopt, 0, -1, false},
        // An absent "level%d" reads 0, not −1, while the file itself exists.
        PackReadCase{"FileWithoutLevel5", "progress/pack-without-level5.plist", 4, 0, false},
        PackReadCase{"FileWithoutLevel5Level1", "progress/pack-without-level5.plist", 0, 5, false},
        PackReadCase{"NotADictionary", "progress/not-a-dictionary.plist", 0, -1, true},
        PackReadCase{"Unreadable", "plist/truncated.plist", 3, -1, true},
        PackReadCase{"AboveSixIsClamped", "progress/pack-half-stars-out-of-range.plist", 0, 6,
                     false},
        PackReadCase{"BelowMinusOneIsClamped", "progress/pack-half-stars-out-of-range.plist", 1, -1,
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

// Asking for a score is enough to make the file; nothing has to be saved first.
TEST(ProgressStore, AMissingPackFileIsMadeWithItsDefaults) {
    testsupport::TestHost host;
    EXPECT_EQ(AppDelegate::shared().getScoreForLevel(3, 4), 0);
    EXPECT_EQ(apptest::readPlist(ProgressStore::packFilePath(4)), ProgressStore::defaultPackFile());
    // 24 levels with two entries each, level and levelScore.
    EXPECT_EQ(ProgressStore::defaultPackFile().count(), 48u);
}

TEST(ProgressStore, BestResultsOnlyRise) {
    struct Step {
        std::int32_t saved;
        // What the level must read after this step, given all the steps before it.
        std::int32_t stored;
    };
    // A 0 is a result too: it replaces the -1 of a level never completed, but not a 3. The 9 is
    // cut to 6 before it is stored, so the 5 after it changes nothing.
    const std::vector<std::vector<Step>> sequences = {
        {{4, 4}, {2, 4}, {6, 6}},
        {{3, 3}, {3, 3}, {0, 3}},
        {{0, 0}, {5, 5}},
        // A value outside the half-star range is stored clamped.
        {{9, 6}, {5, 6}},
    };
    for (const auto& steps : sequences) {
        testsupport::TestHost host;
        // Must come before the saves, which go to whichever pack is current.
        navigationState().currentPack = 1;
        for (const auto& step : steps) {
            // The level is given by its number, counted from 1, while the read below takes an
            // index from 0: level 7 is index 6.
            AppDelegate::shared().saveStars(7, step.saved);
            EXPECT_EQ(AppDelegate::shared().getSavedStars(6, 1), step.stored)
                << "after saving " << step.saved;
        }
        EXPECT_EQ(AppDelegate::shared().getSavedStars(6, 0), -1) << "only the current pack";
    }
    testsupport::TestHost host;
    // The return value tells whether the entry changed: 4100 beats the default 0, 3900 does not
    // beat 4100, and 5200 does. Scores follow the same rule as stars.
    EXPECT_TRUE(ProgressStore::raisePackEntry(0, ProgressStore::levelScoreKey(2), 4100));
    EXPECT_FALSE(ProgressStore::raisePackEntry(0, ProgressStore::levelScoreKey(2), 3900));
    EXPECT_TRUE(ProgressStore::raisePackEntry(0, ProgressStore::levelScoreKey(2), 5200));
    EXPECT_EQ(AppDelegate::shared().getScoreForLevel(2, 0), 5200);
}

// The counterpart of the save cases for records: the pack file may be missing or unusable at the
// moment a result is saved, and the result must still be in the new file.
TEST(ProgressStore, SavingStarsNeverDropsTheValue) {
    struct Row {
        const char* name;
        std::optional<std::string> fixture;
        bool movedAside;
    };
    const Row rows[] = {{"missing", std::nullopt, false},
                        {"not a dictionary", "progress/not-a-dictionary.plist", true},
                        {"unreadable", "plist/truncated.plist", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testsupport::TestHost host;
        navigationState().currentPack = 3;
        if (row.fixture)
            apptest::install(*row.fixture, ProgressStore::packFilePath(3));
        AppDelegate::shared().saveStars(12, 5);
        Value onDisk = apptest::readPlist(ProgressStore::packFilePath(3));
        EXPECT_EQ(onDisk["level12"].intValue(), 5);
        // The neighbour has its default, so the saved 5 went into a full default file and not into
        // one with a single entry.
        EXPECT_EQ(onDisk["level11"].intValue(), -1);
        EXPECT_EQ(onDisk.count(), 48u);
        EXPECT_EQ(apptest::asideCopies(ProgressStore::packFilePath(3)), row.movedAside ? 1 : 0);
    }
}

TEST(ProgressStore, PackSums) {
    testsupport::TestHost host;
    // Takes stars first and scores second, both by level number. Levels 1 and 24 are the two ends,
    // so a sum that stopped one short would give 100.
    apptest::writePack(0, {}, {{1, 100}, {24, 100}});
    EXPECT_EQ(AppDelegate::shared().getScoreForPack(0), 200);

    std::map<int, int> full;
    for (int level = 1; level <= 24; ++level)
        full[level] = 6;
    // 24 levels at 6 half stars each make 144, the most a pack can give.
    apptest::writePack(1, full);
    EXPECT_EQ(AppDelegate::shared().getStarForPack(1), 144);

    // Never-completed levels are left out of the sum.
    apptest::writePack(2, {{1, 3}, {2, -1}, {3, 0}, {4, 6}});
    EXPECT_EQ(AppDelegate::shared().getStarForPack(2), 9);

    // A pack never played makes its file and counts nothing.
    EXPECT_EQ(AppDelegate::shared().getStarForPack(3), 0);
    EXPECT_EQ(AppDelegate::shared().getScoreForPack(3), 0);
    EXPECT_TRUE(fs::exists(ProgressStore::packFilePath(3)));
}

// ---------------------------------------------------------------------------------------
// An independent reader

std::vector<std::string> flatten(const Value& value, const std::string& path = {}) {
    // Turns nested dictionaries into lines of path and number: a record "shell" with Count 1234
    // gives "shell.Count=1234". The lines come in the order in which the dictionaries are walked,
    // and an empty dictionary gives none.
    std::vector<std::string> lines;
    if (const auto* dictionary = value.dictionaryValue()) {
        for (const auto& [key, item] : *dictionary)
            for (auto& line : flatten(item, path.empty() ? key : path + "." + key))
                lines.push_back(std::move(line));
    } else {
        // Whatever is not a dictionary is written as an integer, which suits these files because
        // they hold whole numbers.
        lines.push_back(path + "=" + std::to_string(value.integerValue()));
    }
    return lines;
}

// Splits the dump of the other reader into lines of the same form as flatten gives, leaving out
// blank ones.
std::vector<std::string> readWithPython(const fs::path& file) {
    std::vector<std::string> lines;
    std::string text = dumpIndependently(file);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// Reading back with the game's own code would miss an error that its writer and reader share, so a
// separate reader has to see the same values.
TEST(ProgressStore, AnIndependentPlistReaderSeesTheSameValues) {
    testsupport::TestHost host;
    auto& app = AppDelegate::shared();
    app.saveValueForKey("shell", Value::dictionary().set("Count", 1234));
    app.saveValueForKey("pack2Unlocked", Value::dictionary().set("Lock", 1).set("Shells", 2800));
    app.saveValueForKey("Achievement", Value::dictionary()
                                           .set("Stamps", 2)
                                           .set("Holywater", 1)
                                           .set("Shield", 0)
                                           .set("Wings", 3)
                                           .set("BonusPoints", 61000));
    navigationState().currentPack = 0;
    app.saveStars(1, 6);
    app.saveStars(24, 3);

    auto progress = readWithPython(ProgressStore::progressFilePath());
    // Compares the two lists in order, so both sides must also list the keys in the same sequence.
    EXPECT_EQ(progress, flatten(apptest::readPlist(ProgressStore::progressFilePath())));
    EXPECT_EQ(progress.size(), 32u) << "31 fields of the records and the conversion's record";
    // Literal values on top of the comparison, since two readers can agree on a wrong number. They
    // cover saved fields, a default that was never touched and the conversion's record.
    for (const char* expected :
         {"shell.Count=1234", "pack2Unlocked.Lock=1", "Achievement.BonusPoints=61000",
          "allLevelUnlocked.Shells=15000", "shellConversion.done=1"})
        EXPECT_NE(std::find(progress.begin(), progress.end(), expected), progress.end())
            << expected;

    auto pack = readWithPython(ProgressStore::packFilePath(0));
    EXPECT_EQ(pack, flatten(apptest::readPlist(ProgressStore::packFilePath(0))));
    // Two saved results, a level left at never completed, and the score of level 1, which saving
    // its stars does not change.
    for (const char* expected : {"level1=6", "level24=3", "level2=-1", "levelScore1=0"})
        EXPECT_NE(std::find(pack.begin(), pack.end(), expected), pack.end()) << expected;
}

} // namespace
