// Spending shells against the progress file in a temporary home, read back by an independent
// reader.
#include "ShopStage.h"

#include "app/AppTestSupport.h"
#include "platform/foundation/PropertyList.h"
#include "shared/NavigationState.h"
#include "shared/ProgressMirror.h"
#include "support/KillAtWrite.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using shoptest::packFile;
using shoptest::progressFile;
using shoptest::seedProgress;
using Result = StorePurchases::Result;

// Gives the top-level key of an item's record in the progress file. Fields are addressed as record
// and field joined by a dot, so the second stamp's lock is "Wallpaper2.Lock" and the holy water's
// price is "holywater.Shells".
std::string recordName(StoreItem item) {
    return std::string(progressRecordName(StorePurchases::recordOf(item)));
}

// The field that records a purchase: "Count" of a power-up, "Lock" of anything else.
std::string stateField(StoreItem item) {
    return recordName(item) + (StorePurchases::isPowerUp(item) ? ".Count" : ".Lock");
}

// One shop item with the price its record holds by default. The same number is used to seed the
// balance and to check the outcome, so each row tests both sides of its own price.
struct PriceCase {
    const char* name;
    StoreItem item;
    int defaultPrice;
};

// The prices are written out here instead of being asked from StorePurchases::priceOf, so a
// changed default makes these tests fail. The list holds the three power-ups, the four stamps, the
// movie, all the packs together and the three single packs.
const PriceCase kPrices[] = {
    {"HolyWater", StoreItem::HolyWater, 500}, {"Parachute", StoreItem::Parachute, 500},
    {"Shield", StoreItem::Shield, 500},       {"Stamp1", StoreItem::Stamp1, 500},
    {"Stamp2", StoreItem::Stamp2, 1500},      {"Stamp3", StoreItem::Stamp3, 2500},
    {"Stamp4", StoreItem::Stamp4, 4500},      {"Movie", StoreItem::Movie, 500},
    {"AllPacks", StoreItem::AllPacks, 15000}, {"Pack2", StoreItem::Pack2, 2800},
    {"Pack3", StoreItem::Pack3, 7000},        {"Pack4", StoreItem::Pack4, 12000},
};

class EachItem : public ::testing::TestWithParam<PriceCase> {};

// The lower side of the price boundary: holy water costs 500, so the balance is seeded with 499.
// The outcome must still carry the price and the untouched balance.
TEST_P(EachItem, OneShellShortIsRefusedAndChangesNothing) {
    testsupport::TestHost host;
    const auto& c = GetParam();
    seedProgress({{"shell.Count", c.defaultPrice - 1}});
    // The bytes are taken before the shop object exists, so a change made by its constructor would
    // show as well as one made by the purchase.
    std::string before = apptest::bytesOf(ProgressStore::progressFilePath());
    StorePurchases shop;
    auto outcome = shop.buy(c.item);
    EXPECT_EQ(outcome.result, Result::Refused);
    EXPECT_EQ(outcome.price, c.defaultPrice);
    EXPECT_EQ(outcome.balance, c.defaultPrice - 1);
    // Comparing the raw bytes covers every field at once: a count, a lock or an achievement
    // counter changed by the refused purchase would show here.
    EXPECT_EQ(apptest::bytesOf(ProgressStore::progressFilePath()), before);
    EXPECT_EQ(progressMirror().shellBalance, c.defaultPrice - 1);
}

// The upper side of the boundary: a balance equal to the price is enough and ends at 0. The
// balance is checked in the file, in the mirror and through StorePurchases, because all three must
// agree after a purchase.
TEST_P(EachItem, TheExactPriceBuysAndLeavesNothing) {
    testsupport::TestHost host;
    const auto& c = GetParam();
    seedProgress({{"shell.Count", c.defaultPrice}});
    StorePurchases shop;
    auto outcome = shop.buy(c.item);
    EXPECT_EQ(outcome.result, Result::Bought);
    auto file = progressFile();
    EXPECT_EQ(leaf(file, "shell.Count"), 0);
    // One purchase gives 1 for both kinds of item: a power-up's Count goes from 0 to 1, and the
    // Lock of anything else becomes 1, which means bought.
    EXPECT_EQ(leaf(file, stateField(c.item)), 1);
    EXPECT_EQ(leaf(file, recordName(c.item) + ".Shells"), c.defaultPrice) << "price untouched";
    EXPECT_EQ(progressMirror().shellBalance, 0);
    EXPECT_EQ(StorePurchases::balance(), 0) << "the tables follow the file";
}

INSTANTIATE_TEST_SUITE_P(Items, EachItem, ::testing::ValuesIn(kPrices),
                         [](const auto& info) { return std::string(info.param.name); });

// A power-up with the places where its purchases are counted: counter is the field in the file's
// Achievement record, code is the last part of the identifier reported to Game Center, and
// achievement is the number its progress is looked up by.
struct PowerUpCase {
    const char* name;
    StoreItem item;
    const char* counter;
    const char* code;
    int achievement;
};

class PowerUpPurchases : public ::testing::TestWithParam<PowerUpCase> {};

// Only the third purchase reaches Game Center (the first two report 0 percent, which it
// ignores); every purchase passes its count to the achievement's check.
TEST_P(PowerUpPurchases, CountAndReportTheFirstFour) {
    testsupport::TestHost host;
    shoptest::Reporting reporting(host);
    const auto& c = GetParam();
    // Four purchases at 500 take 2000 of the 2100 shells. The 100 left over are too few for a
    // fifth, which the last line of the test relies on.
    seedProgress({{"shell.Count", 2100}});
    StorePurchases shop;
    struct Step {
        int reports;
        std::int32_t progress;
    };
    // What is expected after purchase 1, 2, 3 and 4: the reports so far, then the achievement's
    // progress. Progress counts 1, 2 and then becomes -1, which marks it complete. The reports are
    // a running total, so the 1 in the last step means that the fourth purchase sends no second
    // report.
    const Step steps[] = {{0, 1}, {0, 2}, {1, -1}, {1, -1}};
    for (int n = 1; n <= 4; ++n) {
        auto outcome = shop.buy(c.item);
        // Gives the host a turn without moving its clock, before the reports are read.
        host.advance(0);
        ASSERT_EQ(outcome.result, Result::Bought) << n;
        EXPECT_EQ(outcome.count, n);
        EXPECT_EQ(outcome.purchases, n);
        auto file = progressFile();
        EXPECT_EQ(leaf(file, recordName(c.item) + ".Count"), n);
        // The achievement counter is a separate field from the power-up's own Count. They agree
        // here because nothing is used up between the purchases.
        EXPECT_EQ(leaf(file, std::string("Achievement.") + c.counter), n);
        EXPECT_EQ(leaf(file, "shell.Count"), 2100 - 500 * n);
        auto reports = shoptest::Reporting::reports();
        EXPECT_EQ(static_cast<int>(reports.size()), steps[n - 1].reports) << "purchase " << n;
        if (!reports.empty()) {
            EXPECT_EQ(reports.back(), std::string(c.code) + "@100");
        }
        EXPECT_EQ(shoptest::Reporting::progressOf(c.achievement), steps[n - 1].progress)
            << "purchase " << n;
    }
    EXPECT_EQ(shop.buy(c.item).result, Result::Refused) << "100 shells left";
}

INSTANTIATE_TEST_SUITE_P(
    PowerUps, PowerUpPurchases,
    ::testing::Values(PowerUpCase{"HolyWater", StoreItem::HolyWater, "Holywater", "pp", 7},
                      PowerUpCase{"Parachute", StoreItem::Parachute, "Wings", "sd", 16},
                      PowerUpCase{"Shield", StoreItem::Shield, "Shield", "us", 10}),
    [](const auto& info) { return std::string(info.param.name); });

// The 3000 shells would pay for this 1500-shell stamp twice. The second tap could therefore afford
// it, and the 1500 left show that the lock, not a lack of shells, kept it from being charged
// again.
TEST(StampPurchase, CountsOnceAndATapOnABoughtStampOnlySavesItAgain) {
    testsupport::TestHost host;
    shoptest::Reporting reporting(host);
    seedProgress({{"shell.Count", 3000}});
    StorePurchases shop;
    auto first = shop.buy(StoreItem::Stamp2);
    ASSERT_EQ(first.result, Result::Bought);
    EXPECT_EQ(first.purchases, 1);
    auto again = shop.buy(StoreItem::Stamp2);
    EXPECT_EQ(again.result, Result::SaveAgain);
    auto file = progressFile();
    EXPECT_EQ(leaf(file, "Wallpaper2.Lock"), 1);
    // The achievement's counter stays at 1 too, so saving a bought stamp again does not count as
    // another stamp.
    EXPECT_EQ(leaf(file, "Achievement.Stamps"), 1);
    EXPECT_EQ(leaf(file, "shell.Count"), 1500) << "paid once";
    EXPECT_EQ(shoptest::Reporting::progressOf(26), 1);
}

// As with the stamp, the balance covers the price of 500 twice, so the 500 left prove a single
// payment. The progress of -1 is the mark of a completed achievement, reached here with one
// purchase.
TEST(MoviePurchase, CompletesTheMovieAchievementAndIsPaidOnce) {
    testsupport::TestHost host;
    shoptest::Reporting reporting(host);
    seedProgress({{"shell.Count", 1000}});
    StorePurchases shop;
    EXPECT_EQ(shop.buy(StoreItem::Movie).result, Result::Bought);
    EXPECT_EQ(shop.buy(StoreItem::Movie).result, Result::SaveAgain);
    EXPECT_EQ(leaf(progressFile(), "shell.Count"), 500);
    EXPECT_EQ(shoptest::Reporting::progressOf(27), -1);
}

// ---------------------------------------------------------------------------------------
// Packs.

TEST(PackPurchase, OpensItsLevelsAndKeepsEarlierHalfStars) {
    testsupport::TestHost host;
    // Pack files are numbered from 0, so Pack2 is file 1. Its level 3 starts with 5 half stars and
    // a score of 4321, which opening the pack must not overwrite.
    apptest::writePack(1, {{3, 5}}, {{3, 4321}});
    seedProgress({{"shell.Count", 2800}});
    StorePurchases shop;
    ASSERT_EQ(shop.buy(StoreItem::Pack2).result, Result::Bought);
    auto pack = packFile(1);
    // A value of 0 means open with no half stars yet. The other 23 levels must get it, while level
    // 3 keeps its 5.
    for (int level = 1; level <= 24; ++level)
        EXPECT_EQ(leaf(pack, "level" + std::to_string(level)), level == 3 ? 5 : 0) << level;
    EXPECT_EQ(leaf(pack, "levelScore3"), 4321);
    EXPECT_EQ(leaf(progressFile(), "pack2Unlocked.Lock"), 1);
    EXPECT_FALSE(std::filesystem::exists(ProgressStore::packFilePath(2))) << "its pack only";
}

// No pack file is written beforehand, so the purchase has to create file 2 itself, with a result
// and a score of 0 for each of the 24 levels.
TEST(PackPurchase, MakesAMissingPackFileWithEveryLevelOpen) {
    testsupport::TestHost host;
    seedProgress({{"shell.Count", 7000}});
    StorePurchases shop;
    ASSERT_EQ(shop.buy(StoreItem::Pack3).result, Result::Bought);
    auto pack = packFile(2);
    for (int level = 1; level <= 24; ++level) {
        EXPECT_EQ(leaf(pack, "level" + std::to_string(level)), 0) << level;
        EXPECT_EQ(leaf(pack, "levelScore" + std::to_string(level)), 0) << level;
    }
}

TEST(PackPurchase, AllPacksOpensEveryLevelUnlocksEveryPackAndReportsIt) {
    testsupport::TestHost host;
    shoptest::Reporting reporting(host);
    // The first pack gets results of 6 and 3 half stars on levels 1 and 2. Buying all the packs
    // opens the rest of that pack as well, so these two values show that opening does not lower a
    // result.
    apptest::writePack(0, {{1, 6}, {2, 3}});
    seedProgress({{"shell.Count", 15000}});
    StorePurchases shop;
    ASSERT_EQ(shop.buy(StoreItem::AllPacks).result, Result::Bought);
    host.advance(0);
    auto file = progressFile();
    for (const char* record :
         {"allLevelUnlocked", "pack2Unlocked", "pack3Unlocked", "pack4Unlocked"})
        EXPECT_EQ(leaf(file, std::string(record) + ".Lock"), 1) << record;
    for (int p = 0; p <= 3; ++p) {
        auto pack = packFile(p);
        for (int level = 1; level <= 24; ++level) {
            // Only the two seeded results in file 0 differ from 0; every other level of the four
            // packs must be open and without half stars.
            long long expected = p == 0 && level == 1 ? 6 : p == 0 && level == 2 ? 3 : 0;
            EXPECT_EQ(leaf(pack, "level" + std::to_string(level)), expected)
                << "pack " << p << " level " << level;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(ProgressStore::packFilePath(4))) << "no reward pack";
    EXPECT_EQ(shoptest::Reporting::reports(), std::vector<std::string>{"mk@100"});
}

// With packs 2 and 3 already open, the 12000 shells pay exactly for the missing one. The purchase
// must then set the all-packs lock too, yet send nothing to Game Center, unlike buying all the
// packs at once, which reports "mk".
TEST(PackPurchase, TheLastSinglePackMarksAllPacksWithoutAReport) {
    testsupport::TestHost host;
    shoptest::Reporting reporting(host);
    seedProgress({{"shell.Count", 12000}, {"pack2Unlocked.Lock", 1}, {"pack3Unlocked.Lock", 1}});
    StorePurchases shop;
    ASSERT_EQ(shop.buy(StoreItem::Pack4).result, Result::Bought);
    host.advance(0);
    EXPECT_EQ(leaf(progressFile(), "allLevelUnlocked.Lock"), 1);
    EXPECT_TRUE(shoptest::Reporting::reports().empty());
}

// The 20000 shells are well above the pack's 7000, so the outcome comes from the lock and not from
// the balance. The pack's file does not exist either, and the tap must not create it.
TEST(PackPurchase, AnOpenPackOnlyClicks) {
    testsupport::TestHost host;
    seedProgress({{"shell.Count", 20000}, {"pack3Unlocked.Lock", 1}});
    std::string before = apptest::bytesOf(ProgressStore::progressFilePath());
    StorePurchases shop;
    EXPECT_EQ(shop.buy(StoreItem::Pack3).result, Result::AlreadyOpen);
    EXPECT_EQ(apptest::bytesOf(ProgressStore::progressFilePath()), before);
    EXPECT_FALSE(std::filesystem::exists(ProgressStore::packFilePath(2)));
}

// A purchase made while a given pack is current. currentPack counts from 0 like the pack files, so
// 3 is Pack4, and 4 is the reward pack, which the shop's purchases leave alone.
struct CurrentPackCase {
    const char* name;
    StoreItem item;
    int currentPack;
};

class CurrentPack : public ::testing::TestWithParam<CurrentPackCase> {};

// The shop can open while a level is in play; the level's pack must stay the one saved to.
TEST_P(CurrentPack, StaysAsItWasWhateverIsBought) {
    testsupport::TestHost host;
    const auto& c = GetParam();
    navigationState().currentPack = c.currentPack;
    // The level number runs on through the packs, 24 to each: with currentPack 3 it is 24 * 3 + 5
    // = 77. Both numbers must survive the purchase, or they would no longer describe the same
    // level.
    navigationState().currentLevel = 24 * c.currentPack + 5;
    // Enough for the dearest item, so each case gets as far as writing its files.
    seedProgress({{"shell.Count", 40000}});
    StorePurchases shop;
    ASSERT_EQ(shop.buy(c.item).result, Result::Bought);
    EXPECT_EQ(navigationState().currentPack, c.currentPack);
    EXPECT_EQ(navigationState().currentLevel, 24 * c.currentPack + 5);
}

INSTANTIATE_TEST_SUITE_P(
    Packs, CurrentPack,
    ::testing::Values(CurrentPackCase{"AllPacksFromPack1", StoreItem::AllPacks, 0},
                      CurrentPackCase{"AllPacksFromTheRewardPack", StoreItem::AllPacks, 4},
                      CurrentPackCase{"Pack2FromPack4", StoreItem::Pack2, 3},
                      CurrentPackCase{"Pack4FromPack1", StoreItem::Pack4, 0},
                      CurrentPackCase{"StampFromPack3", StoreItem::Stamp1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Fields to set before the check, the direction to run it in, and the fields to compare
// afterwards. Fields missing from expected are not looked at.
struct ConsistencyCase {
    const char* name;
    std::map<std::string, long long> seeded;
    bool reverse;
    std::map<std::string, long long> expected;
};

class PackConsistency : public ::testing::TestWithParam<ConsistencyCase> {};

// With reverse true, a bought all-packs record opens the three single packs. With false, three
// open single packs mark the all-packs record. Neither direction acts when its condition is not
// met.
TEST_P(PackConsistency, BringsTheFourPackRecordsInLine) {
    testsupport::TestHost host;
    const auto& c = GetParam();
    seedProgress(c.seeded);
    // The reload comes between the seeding and the check, so that the check works on the seeded
    // records.
    StorePurchases::reload();
    StorePurchases().checkPacksLockedWithReverse(c.reverse);
    auto file = progressFile();
    for (const auto& [path, value] : c.expected)
        EXPECT_EQ(leaf(file, path), value) << path;
}

// Two cases also compare Shells, because setting a lock must leave the price in the same record as
// it was: 2800 for the second pack, 15000 for all of them.
INSTANTIATE_TEST_SUITE_P(
    Rules, PackConsistency,
    ::testing::Values(
        ConsistencyCase{"AllPacksBoughtOpensTheThree",
                        {{"allLevelUnlocked.Lock", 1}},
                        true,
                        {{"pack2Unlocked.Lock", 1},
                         {"pack3Unlocked.Lock", 1},
                         {"pack4Unlocked.Lock", 1},
                         {"pack2Unlocked.Shells", 2800}}},
        ConsistencyCase{
            "TheThreeOpenMarkAllPacks",
            {{"pack2Unlocked.Lock", 1}, {"pack3Unlocked.Lock", 1}, {"pack4Unlocked.Lock", 1}},
            false,
            {{"allLevelUnlocked.Lock", 1}, {"allLevelUnlocked.Shells", 15000}}},
        ConsistencyCase{"TwoOpenAreNotAll",
                        {{"pack2Unlocked.Lock", 1}, {"pack4Unlocked.Lock", 1}},
                        false,
                        {{"allLevelUnlocked.Lock", 0}, {"pack3Unlocked.Lock", 0}}},
        ConsistencyCase{"ReverseWithoutAllPacksDoesNothing",
                        {{"pack2Unlocked.Lock", 1}},
                        true,
                        {{"pack3Unlocked.Lock", 0}, {"allLevelUnlocked.Lock", 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Damaged records and failed writes.

TEST(Prices, AMissingPriceIsTheDefaultNeverFree) {
    // The file is edited by hand because seedProgress can set fields but not remove them. A
    // missing price read as 0 would let 499 shells buy the holy water; with the default of 500 it
    // is refused at 499 and bought at 500.
    testsupport::TestHost host;
    platform::Value root = ProgressStore::loadProgressFile();
    platform::Value holyWater = root["holywater"];
    holyWater.erase("Shells");
    root.set("holywater", holyWater);
    platform::Value shell = root["shell"];
    shell.set("Count", 499);
    root.set("shell", shell);
    ProgressStore::writeProgressFile(root);
    StorePurchases shop;
    EXPECT_EQ(shop.buy(StoreItem::HolyWater).result, Result::Refused);
    seedProgress({{"shell.Count", 500}});
    EXPECT_EQ(shop.buy(StoreItem::HolyWater).result, Result::Bought);
    EXPECT_EQ(leaf(progressFile(), "shell.Count"), 0);
}

// Every record in memory is replaced by an empty dictionary, so a price can no longer come from
// the tables and must come from the defaults.
TEST(Prices, ComeFromTheDefaultsWhenTheTablesAreEmpty) {
    testsupport::TestHost host;
    for (auto& table : progressTables().tables)
        table = platform::Value::dictionary();
    EXPECT_EQ(StorePurchases::priceOf(StoreItem::Stamp4), 4500);
    EXPECT_EQ(StorePurchases::priceOf(StoreItem::AllPacks), 15000);
}

// Takes the place of the rename that puts a newly written file over the old one. It fails as the
// real call does, with -1 and errno set, so the old file stays.
int failingRename(const char*, const char*) {
    errno = EACCES;
    return -1;
}

// The 800 shells cover the shield's 500, so only the failed write can stop the purchase. The
// mirror and the tables must stay at the old values along with the file; otherwise the game would
// show a shield that is gone at the next launch.
TEST(FailedWrite, BuysNothingAndSaysSo) {
    testsupport::TestHost host;
    seedProgress({{"shell.Count", 800}});
    std::string before = apptest::bytesOf(ProgressStore::progressFilePath());
    platform::PropertyList::setRenameFunctionForTesting(failingRename);
    StorePurchases shop;
    auto outcome = shop.buy(StoreItem::Shield);
    // The hook is shared by the whole process, so it is cleared before the first check and cannot
    // reach the writes of later tests.
    platform::PropertyList::setRenameFunctionForTesting(nullptr);
    EXPECT_EQ(outcome.result, Result::NotSaved);
    EXPECT_EQ(outcome.balance, 800);
    EXPECT_EQ(apptest::bytesOf(ProgressStore::progressFilePath()), before);
    EXPECT_EQ(progressMirror().shellBalance, 800);
    EXPECT_EQ(progressTables()[ProgressRecord::Shield]["Count"].intValue(), 0);
}

// ---------------------------------------------------------------------------------------
// A process killed in the middle of a purchase: the child buys and is killed right after
// one durable write; the parent reads what it left and buys again.

bool killedAfter(StorePurchases::Write write, StoreItem item) {
    // The child works on a copy of this process's memory but on the same files. The parent's
    // tables therefore know nothing of the purchase, and what happened can be seen only by reading
    // the files.
    pid_t child = ::fork();
    if (child == 0) {
        StorePurchases shop;
        // Runs after each durable write. SIGKILL cannot be caught, so the child stops there with
        // no destructor or later write, as in a real crash.
        shop.afterWrite = [write](StorePurchases::Write done) {
            if (done == write)
                ::kill(::getpid(), SIGKILL);
        };
        shop.buy(item);
        // _Exit leaves without running destructors or exit handlers, so the child does not go on
        // as a second copy of the test program.
        std::_Exit(3); // the write never came
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // True only for a child ended by SIGKILL. If the awaited write never came, the child left with
    // code 3, this is false and the calling test stops.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A purchase, the write after which it is cut off, and what the file should then hold. In the
// cases listed paid is true, because the payment and the item go into the progress file in the
// same write.
struct CrashCase {
    const char* name;
    StoreItem item;
    StorePurchases::Write killedAfter;
    int price;
    bool paid; // both the payment and the item are in the file, or neither
};

class CrashInAPurchase : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashInAPurchase, LeavesBothOrNeitherAndTheNextTapPaysOnce) {
    testsupport::TestHost host;
    const auto& c = GetParam();
    seedProgress({{"shell.Count", 20000}});
    ASSERT_TRUE(killedAfter(c.killedAfter, c.item));
    // Read before the next launch, since that launch may finish what the killed purchase left
    // undone. For the parachute the file must hold 20000 - 500 = 19500 shells and a Count of 1.
    auto file = progressFile();
    EXPECT_EQ(leaf(file, "shell.Count"), c.paid ? 20000 - c.price : 20000);
    EXPECT_EQ(leaf(file, stateField(c.item)), c.paid ? 1 : 0);

    // The next launch opens the levels of a pack that was paid for, and only then.
    host.launch();
    if (StorePurchases::isPack(c.item)) {
        // The number of the pack file to look at. Pack2 gives 1, and so does AllPacks, for which
        // the second pack stands as a sample.
        int pack = c.item == StoreItem::Pack3 ? 2 : c.item == StoreItem::Pack4 ? 3 : 1;
        auto packs = readAllIndependently(
            {ProgressStore::packFilePath(pack), ProgressStore::packFilePath(0)});
        // The prefix is the file's place in the list just read: "0/" is the bought pack, "1/" the
        // first pack. A level holds -1 while closed and 0 once open, and level 24 is the last one.
        EXPECT_EQ(leaf(packs, "0/level24"), c.paid ? 0 : -1);
        EXPECT_EQ(leaf(packs, "1/level2"), c.paid && c.item == StoreItem::AllPacks ? 0 : -1)
            << "the first pack's levels open only with all the packs paid for";
    }

    StorePurchases shop;
    auto again = shop.buy(c.item);
    // Power-ups can be bought again and again, so the next tap is a second purchase: the parachute
    // reaches a Count of 2 and 20000 - 2 * 500 = 19000 shells.
    if (StorePurchases::isPowerUp(c.item)) {
        EXPECT_EQ(again.result, Result::Bought);
        EXPECT_EQ(leaf(progressFile(), stateField(c.item)), c.paid ? 2 : 1);
        EXPECT_EQ(leaf(progressFile(), "shell.Count"), 20000 - (c.paid ? 2 : 1) * c.price);
    } else {
        // Anything else is bought once. After a paid crash the tap finds the item owned and
        // charges nothing, so the balance is 20000 less one price however the crash went.
        EXPECT_EQ(again.result, c.paid ? (StorePurchases::isPack(c.item) ? Result::AlreadyOpen
                                                                         : Result::SaveAgain)
                                       : Result::Bought);
        EXPECT_EQ(leaf(progressFile(), stateField(c.item)), 1);
        EXPECT_EQ(leaf(progressFile(), "shell.Count"), 20000 - c.price) << "paid once";
    }
}

// AllPacks is cut at two places: after the payment, when the launch still has to open the levels,
// and after the pack files, when they are already written. Both must look the same to the player.
INSTANTIATE_TEST_SUITE_P(
    Writes, CrashInAPurchase,
    ::testing::Values(CrashCase{"PowerUpAfterItsWrite", StoreItem::Parachute,
                                StorePurchases::Write::ProgressFile, 500, true},
                      CrashCase{"StampBeforeItsSave", StoreItem::Stamp3,
                                StorePurchases::Write::ProgressFile, 2500, true},
                      CrashCase{"PackBetweenThePaymentAndItsLevels", StoreItem::Pack2,
                                StorePurchases::Write::ProgressFile, 2800, true},
                      CrashCase{"AllPacksBetweenThePaymentAndTheLevels", StoreItem::AllPacks,
                                StorePurchases::Write::ProgressFile, 15000, true},
                      CrashCase{"AllPacksAfterTheLevels", StoreItem::AllPacks,
                                StorePurchases::Write::PackFiles, 15000, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A kill at any durable write of the all-packs purchase, before or after its rename: after
// the next launch it is paid and applied (every pack open, the first pack's levels too), or
// neither, and no temporary file of the cut write is left.
TEST(KillAtAnyWrite, LeavesTheAllPacksPurchasePaidAndAppliedOrNeither) {
    // The sweep takes four parts: which files' writes count, the state to start from, the purchase
    // to cut, and the checks on what is left.
    testsupport::KillSweep sweep;
    // The payment's write, and the first and the last pack file after it.
    sweep.counts = [](const std::filesystem::path& file) {
        return file == ProgressStore::progressFilePath() ||
               file == ProgressStore::packFilePath(0) || file == ProgressStore::packFilePath(3);
    };
    sweep.setUp = [](testsupport::TestHost&) {
        seedProgress({{"shell.Count", 20000}});
        apptest::writePack(0, {{1, 6}}); // level 1 won; the others never played
    };
    sweep.scenario = [](testsupport::TestHost&, const std::function<void()>& arm) {
        // Armed after the setup, which itself writes the progress file and the first pack's file,
        // so the kills fall within the purchase.
        arm();
        StorePurchases().buy(StoreItem::AllPacks);
    };
    sweep.check = [](testsupport::TestHost& host, const std::string&) {
        // The checks come after a new launch, because a purchase cut between the payment and the
        // pack files is completed there.
        host.launch();
        auto files =
            readAllIndependently({ProgressStore::progressFilePath(), ProgressStore::packFilePath(0),
                                  ProgressStore::packFilePath(3)});
        // The balance decides which of the two outcomes to expect: 5000 shells means paid, 20000
        // means not. Every lock and level below must then agree with it, so a half-applied
        // purchase fails.
        bool paid = leaf(files, "0/shell.Count") == 20000 - 15000;
        EXPECT_TRUE(paid || leaf(files, "0/shell.Count") == 20000);
        EXPECT_EQ(leaf(files, "0/allLevelUnlocked.Lock"), paid ? 1 : 0);
        EXPECT_EQ(leaf(files, "0/pack4Unlocked.Lock"), paid ? 1 : 0);
        EXPECT_EQ(leaf(files, "1/level1"), 6) << "a better result stays";
        EXPECT_EQ(leaf(files, "1/level2"), paid ? 0 : -1);
        EXPECT_EQ(leaf(files, "1/level24"), paid ? 0 : -1);
        // The setup makes no file for the last pack, so after an unpaid purchase this level may be
        // absent and the fallback of -1 stands for closed. The first pack's file does exist, and
        // holds -1 for its unplayed levels.
        EXPECT_EQ(leaf(files, "2/level24", -1), paid ? 0 : -1);
        EXPECT_EQ(testsupport::temporaryFilesLeft(), 0);
    };
    EXPECT_GE(sweep.run(), 4);
}

} // namespace
