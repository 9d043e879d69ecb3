/*
 * Checks a key-value store kept as a property list, comparing what the store answers in memory
 * with what its file holds. Changes take two routes: `set` and `remove` return with the file
 * written, while `setInBackground` changes memory and leaves the file to a writer. `resetStandard`
 * plays the end of a process, so the next `standard()` opens the file again as a new launch would.
 * Each test makes its TestHost before touching the store, because the file lives under that host's
 * home. The later tests plant damaged files and check that they are kept aside unchanged.
 */
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "support/BinaryListBuilder.h"
#include "support/IndependentPlist.h"
#include "support/TestHost.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

using platform::UserDefaults;
using platform::Value;
namespace fs = std::filesystem;

namespace {

// The writer's rename, held while a test makes its changes: a disk that does not answer.
std::atomic<bool> renameHeld{false};
// Counts the renames made through `heldRename`, one for each write of the store's file while that
// function is installed.
std::atomic<int> renamesOfStore{0};

// Stands in for the rename that puts a finished write in place. It counts before it waits, so a
// count of 1 tells the test that a writer is inside the call while the old file is still there.
int heldRename(const char* from, const char* to) {
    ++renamesOfStore;
    // Bounded, so that a store that waited for this write fails the test rather than hangs it.
    for (int wait = 0; wait < 10000 && renameHeld.load(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ::rename(from, to);
}

// A change in the background is seen at once in memory and handed at once to the writer: a
// burst of forty made while the first write is held on the disk returns without waiting for
// it, and costs one more write, which holds the last. Synchronising, and the store's end (the
// process's exit, the test host's teardown), wait for that write.
TEST(UserDefaults, ABurstOfChangesDuringAWriteCostsOneMoreWriteAndNoWait) {
    struct Case {
        const char* name;
        bool byTheStoresEnd;
    };
    for (const Case& c : {Case{"synchronise", false}, Case{"the store's end", true}}) {
        SCOPED_TRACE(c.name);
        testsupport::TestHost host;
        auto& defaults = UserDefaults::standard();
        // Written before the hook is installed, so it is not among the counted renames. It also
        // puts `retryCount` in the file, which lets the later removal be seen on disk.
        defaults.set("retryCount", 1);
        const fs::path file = defaults.path();
        // Both must be set before the hook goes in: the second case would otherwise start with the
        // first one's count of 2 and with the rename let through.
        renamesOfStore = 0;
        renameHeld = true;
        platform::PropertyList::setRenameFunctionForTesting(&heldRename);

        defaults.setInBackground("sliderCount", 1);
        // Waits for the writer to reach the rename, at most 10000 sleeps of a millisecond. Without
        // it the burst could begin before the first write and be merged into it, and the count
        // would prove nothing.
        for (int wait = 0; wait < 10000 && renamesOfStore.load() == 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(renamesOfStore.load(), 1) << "the first change is written at once";
        for (int change = 2; change <= 40; ++change)
            defaults.setInBackground("sliderCount", change);
        // A none value deletes the key, so the read below gives 0 although the file still holds 1.
        defaults.setInBackground("retryCount", Value());
        // Still held: every change above returned without waiting for the disk.
        EXPECT_TRUE(renameHeld.load());
        EXPECT_EQ(renamesOfStore.load(), 1);
        EXPECT_EQ(defaults.integer("sliderCount"), 40);
        EXPECT_EQ(defaults.integer("retryCount"), 0);
        EXPECT_TRUE(defaults.hasUnwrittenChanges());
        EXPECT_EQ(readIndependently(file).count("sliderCount"), 0u) << "still in the held write";

        // Let go before either ending, since both wait for the writer; otherwise they would sit
        // out the whole bounded wait in `heldRename`.
        renameHeld = false;
        if (c.byTheStoresEnd)
            UserDefaults::resetStandard();
        else {
            EXPECT_TRUE(defaults.synchronize());
            EXPECT_FALSE(defaults.hasUnwrittenChanges());
        }
        // One rename for the held write with `sliderCount` at 1, and one for the 39 later values
        // and the removal together, which leaves 40 in the file.
        EXPECT_EQ(renamesOfStore.load(), 2) << "the burst after the first costs one write";
        auto leaves = readIndependently(file);
        EXPECT_EQ(leaves["sliderCount"], "40");
        EXPECT_EQ(leaves.count("retryCount"), 0u);
        // The hook outlives the store and the host, so it is taken out before the next case makes
        // its own first write.
        platform::PropertyList::setRenameFunctionForTesting(nullptr);
    }
}

// `set` and `remove` return once the file holds the change, and carry what the background
// changes before them left.
TEST(UserDefaults, AChangeWrittenAtOnceIsOnDiskWhenTheCallReturns) {
    testsupport::TestHost host;
    auto& defaults = UserDefaults::standard();
    defaults.setInBackground("sliderCount", 3);
    // No synchronise comes between this call and the read of the file: the one write must hold
    // both this key and the background change above.
    defaults.set("Xmas_Img", 1);
    auto leaves = readIndependently(defaults.path());
    EXPECT_EQ(leaves["Xmas_Img"], "1");
    EXPECT_EQ(leaves["sliderCount"], "3");
    defaults.remove("Xmas_Img");
    EXPECT_EQ(readIndependently(defaults.path()).count("Xmas_Img"), 0u);
    EXPECT_FALSE(defaults.hasUnwrittenChanges());
}

TEST(UserDefaults, ValuesSurviveAReloadAndANewProcessStore) {
    testsupport::TestHost host;
    auto& defaults = UserDefaults::standard();
    defaults.set("replayCount", 4);
    defaults.set("ratio", 0.25);
    defaults.set("Xmas_Img", "poster");
    defaults.set("allachievementdata", Value::Data{1, 2, 3});
    defaults.set("RollingArr", Value::array().append(1).append(0));
    defaults.set("nested", Value::dictionary().set("a", 1));
    ASSERT_TRUE(defaults.synchronize());

    // Two ways back from disk: the same store reads its file again, then the store is dropped and
    // a new one opened. The reads below go to the new one.
    defaults.reload();
    UserDefaults::resetStandard();
    auto& again = UserDefaults::standard();
    EXPECT_EQ(again.integer("replayCount"), 4);
    EXPECT_DOUBLE_EQ(again.real("ratio"), 0.25);
    EXPECT_EQ(again.string("Xmas_Img"), "poster");
    EXPECT_EQ(again.data("allachievementdata"), (Value::Data{1, 2, 3}));
    EXPECT_EQ(again.object("RollingArr").count(), 2u);
    EXPECT_EQ(again.object("nested")["a"].intValue(), 1);
    EXPECT_EQ(again.integer("absent"), 0);
    // An integer entry asked for as data gives no value rather than a conversion.
    EXPECT_FALSE(again.data("replayCount").has_value());
}

TEST(UserDefaults, RemoveAndSettingNoneDeleteTheKey) {
    testsupport::TestHost host;
    auto& defaults = UserDefaults::standard();
    defaults.set("a", 1);
    defaults.set("b", 2);
    defaults.remove("a");
    defaults.set("b", Value());
    // Reading the file again shows that both keys are gone from disk and not just from memory.
    defaults.reload();
    EXPECT_TRUE(defaults.object("a").isNone());
    EXPECT_TRUE(defaults.object("b").isNone());
}

TEST(UserDefaults, TheStoreLivesUnderTheHomesPreferences) {
    testsupport::TestHost host;
    UserDefaults::standard().set("Notification", 1);
    EXPECT_EQ(UserDefaults::standard().path().parent_path(), platform::Paths::preferences());
    EXPECT_TRUE(fs::exists(host.home() / "Preferences" / "tottermere.plist"));
}

TEST(UserDefaults, AnUnreadableStoreIsMovedAsideNotOverwritten) {
    testsupport::TestHost host;
    fs::path file = platform::Paths::preferences() / "tottermere.plist";
    // Planted before the first `standard()` of this host, because the file is read when the store
    // is opened. The log capture likewise has to exist by then to catch the message.
    std::ofstream(file) << "this is not a property list";
    platform::Log::Capture log;
    auto& defaults = UserDefaults::standard();
    EXPECT_EQ(log.count("moved aside"), 1u);
    defaults.set("Notification", 1);

    int asideFiles = 0;
    // The `set` above has written a new store beside the old one, so the aside copy is picked out
    // by the mark in its name.
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().find(".unreadable-") != std::string::npos) {
            ++asideFiles;
            std::ifstream in(entry.path());
            std::string text((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(text, "this is not a property list");
        }
    EXPECT_EQ(asideFiles, 1);
    EXPECT_EQ(defaults.integer("Notification"), 1);
}

// Files that once crashed or hung the launch: each is moved aside whole and the store starts
// empty, at this launch and the next.
TEST(UserDefaults, DeepOrOversizedStoresAreMovedAsideWhole) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    auto binary = [](const testsupport::BinaryListBuilder::Bytes& bytes) {
        return std::string(bytes.begin(), bytes.end());
    };
    std::string padded = "<plist version=\"1.0\"><dict><key>replayCount</key><integer>4</integer>"
                         "</dict></plist>";
    // Spaces after the closing tag bring a well-formed list to exactly one byte more than
    // `kMaxFileBytes`, so its size alone is the reason to refuse it. If it were read after all,
    // `replayCount` would be 4 and the check for none would fail.
    padded += std::string(UserDefaults::kMaxFileBytes + 1 - padded.size(), ' ');
    const Case cases[] = {
        {"100,000 levels of XML", testsupport::nestedXmlArrays(100000)},
        {"100,000 levels of binary arrays",
         binary(testsupport::BinaryListBuilder::nestedArrays(100000))},
        {"65 levels", testsupport::nestedXmlArrays(65)},
        {"one byte over the cap", padded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestHost host;
        fs::path file = platform::Paths::preferences() / "tottermere.plist";
        std::ofstream(file, std::ios::binary) << c.bytes;
        platform::Log::Capture log;
        auto& defaults = UserDefaults::standard();
        EXPECT_EQ(log.count("moved aside"), 1u);
        EXPECT_TRUE(defaults.object("replayCount").isNone());
        // Nothing has been set yet, so the aside copy must be the only entry in the directory, and
        // the loop below can count without looking at names.
        EXPECT_FALSE(fs::exists(file));

        int asideFiles = 0;
        for (const auto& entry : fs::directory_iterator(file.parent_path())) {
            ++asideFiles;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), {});
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on failure,
            // and these are very large.
            EXPECT_TRUE(bytes == c.bytes) << "the aside copy differs from the file";
        }
        EXPECT_EQ(asideFiles, 1);

        defaults.set("Notification", 1);
        UserDefaults::resetStandard();
        EXPECT_EQ(UserDefaults::standard().integer("Notification"), 1) << "the next launch reads";
    }
}

TEST(UserDefaults, TwoUnreadableStoresInOneSecondAreBothKept) {
    testsupport::TestHost host;
    fs::path file = platform::Paths::preferences() / "tottermere.plist";
    for (const char* text : {"first damaged store", "second damaged store"}) {
        std::ofstream(file) << text;
        // Dropping the store makes the next `standard()` read the file just planted. The first
        // damaged file has been moved by then, so the second round creates a new one instead of
        // writing over it.
        UserDefaults::resetStandard();
        UserDefaults::standard();
    }
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        std::ifstream in(entry.path());
        kept.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Directory order is unspecified, hence the sort. Exactly two entries also means that neither
    // name replaced the other and that opening an empty store wrote no file.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first damaged store", "second damaged store"}));
}

} // namespace
