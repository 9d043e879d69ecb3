// What the service's pages put into the client's store is bounded before it goes in, so that
// no page can make the store a file that the next start cannot read, and with it lose the
// player's identity.
#include "ostrana/core/OvDataStore.h"

#include "ostrana/core/OvEntryLimits.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvSharedInstances.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyListLimits.h"
#include "support/IndependentPlist.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using platform::Log;
using platform::Value;

namespace {

fs::path limitsStoreFile() {
    return platform::Paths::documents() / OvDataStore::kFileName;
}

Value nestedArrays(int depth) {
    Value value("core");
    for (int i = 0; i < depth; ++i)
        value = Value(Value::Array{std::move(value)});
    return value;
}

Value numbers(std::size_t count) {
    Value::Array list;
    list.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(Value(static_cast<long long>(i)));
    return Value(std::move(list));
}

/// An impression entry whose key slot is `key` and whose slot 4 is `payload`.
Value impression(const std::string& key, Value payload) {
    return Value(Value::Array{Value("lite_banner"), Value(key), Value("campaign"), Value(3),
                              std::move(payload)});
}

/// A usage entry whose detail slot is `detail`.
Value usage(Value detail) {
    Value entry = OvDataStore::nullUsageArray();
    (*entry.arrayValue())[1] = Value("TAB_ACT");
    (*entry.arrayValue())[6] = std::move(detail);
    return entry;
}

/// Text of `bytes` bytes.
Value text(std::size_t bytes) {
    return Value(std::string(bytes, 't'));
}

std::uintmax_t fileSize(const fs::path& file) {
    std::error_code error;
    return fs::file_size(file, error);
}

} // namespace

TEST(DataStoreLimits, EntriesBeyondTheLimitsAreRefusedAndTheIdentitySurvivesARestart) {
    testsupport::TestHost host;
    OvPrivateSession::sharedInstance().initialiseUserIdUsingDataStore();
    auto userId = OvPrivateSession::sharedInstance().userID();
    ASSERT_TRUE(userId);
    struct Case {
        const char* name;
        Value payload;       // slot 4 of an impression, slot 6 of a usage entry
        const char* refusal; // nullptr: taken
    };
    // An entry has 7 slots of its own (5 copied for an impression); the payload adds to them.
    const Case cases[] = {
        {"62 arrays deep", nestedArrays(62), "nested more than 4 deep"},
        {"5,000 numbers", numbers(5000), "more than 32 values"},
        {"a 100 KB text", text(100 * 1024), "more than 1024 bytes of text"},
        {"4 deep in all", nestedArrays(3), nullptr},
        {"5 deep in all", nestedArrays(4), "nested more than 4 deep"},
        {"a list of 20 numbers", numbers(20), nullptr},
        {"a text of 900 bytes", text(900), nullptr},
    };
    auto& store = OvDataStore::sharedInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log::Capture log;
        store.logImpressionData(impression(c.name, c.payload), "lite_banner", true);
        Value entry = usage(c.payload);
        store.logUsageData(entry, true);
        bool impressionTaken = store.impressionDataIndex(Value(c.name)) >= 0;
        bool usageTaken =
            store.currentUsageData().count() > 0 &&
            store.currentUsageData()[store.currentUsageData().count() - 1][6] == c.payload;
        EXPECT_EQ(impressionTaken, c.refusal == nullptr);
        EXPECT_EQ(usageTaken, c.refusal == nullptr);
        if (c.refusal) {
            EXPECT_TRUE(log.contains("DataStore: refused an impression entry (" +
                                     std::string(c.refusal) + ")"));
            EXPECT_TRUE(
                log.contains("DataStore: refused a usage entry (" + std::string(c.refusal) + ")"));
        }
    }
    Log::Capture log;
    store.setLastBannerId(std::string(2000, 'b'));
    EXPECT_FALSE(store.lastBannerId());
    EXPECT_TRUE(log.contains("DataStore: refused a banner id"));
    store.setLastBannerId("banner-7");
    EXPECT_EQ(store.lastBannerId(), "banner-7");

    // The next start reads the store whole: the same player, the entries that were taken.
    ASSERT_TRUE(store.writeToFile());
    EXPECT_TRUE(dumpIndependently(limitsStoreFile()).find("currentimpressiondata") !=
                std::string::npos);
    OvSharedInstances::releaseAll(); // the next start
    OvPrivateSession::sharedInstance().initialiseUserIdUsingDataStore();
    EXPECT_EQ(OvPrivateSession::sharedInstance().userID(), userId);
    EXPECT_GE(OvDataStore::sharedInstance().impressionDataIndex(Value("4 deep in all")), 0);
    EXPECT_LT(OvDataStore::sharedInstance().impressionDataIndex(Value("62 arrays deep")), 0);
}

// Every log full of the largest entries the limits let in, twice over (the current logs and
// the batches moved to ready): the file stays within the store's cap and the property-list
// limits, and the next start reads every entry back. The logs are filled directly, each
// entry checked against the limits as the store checks it.
TEST(DataStoreLimits, AStoreFullOfTheLargestEntriesStaysReadable) {
    testsupport::TestHost host;
    OvDataStore store(limitsStoreFile());
    // The most a payload may hold beside `slots` other values: 32 values and 1024 bytes of
    // text in all.
    auto largest = [](std::size_t slots, std::size_t textBeside) {
        Value::Array list;
        std::size_t values = OvEntryLimits::kMaxValues - slots - 1;
        std::size_t each = (OvEntryLimits::kMaxBytes - textBeside) / values;
        for (std::size_t i = 0; i < values; ++i)
            list.push_back(Value(std::string(each, static_cast<char>('a' + i % 26))));
        return Value(std::move(list));
    };
    auto admitted = [](Value entry) {
        EXPECT_EQ(OvEntryLimits::problem(entry), "");
        return entry;
    };
    double now = store.intervalSince1970WithAnalyticOffset();
    auto log = [&](int batch, bool ready) {
        Value usageLog = Value::array(), impressions = Value::array(), gameUsage = Value::array();
        for (std::size_t i = 0; i < OvDataStore::kMaxUsageEntries; ++i) {
            Value entry = admitted(usage(largest(7, 7)));
            (*entry.arrayValue())[0] = Value(now);
            usageLog.append(std::move(entry));
        }
        for (std::size_t i = 0; i < OvDataStore::kMaxImpressionEntries; ++i) {
            std::string key = std::string(12, 'k') + std::to_string(batch * 1000 + i);
            Value copied = admitted(impression(key, largest(5, 11 + 8 + key.size())));
            Value::Array entry = std::move(*copied.arrayValue());
            entry.resize(OvDataStore::kUsageEntrySlots);
            entry[5] = Value(Value::Array(OvDataStore::kMaxImpressionTimes, Value(now)));
            impressions.append(Value(std::move(entry)));
        }
        for (std::size_t i = 0; i < OvDataStore::kMaxGameUsageEntries; ++i)
            gameUsage.append(Value(Value::Array{
                Value(now), Value(std::string(OvDataStore::kMaxGameUsageIdLength, 'g')),
                admitted(largest(0, 0))}));
        store.dictionary().set(ready ? "readyusagedata" : "currentusagedata", std::move(usageLog));
        store.dictionary().set(ready ? "readyimpressiondata" : "currentimpressiondata",
                               std::move(impressions));
        store.dictionary().set(ready ? "readygameusagedata" : "gameusagedata",
                               std::move(gameUsage));
    };
    log(0, true);
    log(1, false);
    ASSERT_TRUE(store.writeToFile());

    std::uintmax_t size = fileSize(limitsStoreFile());
    EXPECT_LE(size, OvDataStore::kMaxFileBytes);
    std::ifstream in(limitsStoreFile(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(platform::PropertyListLimits::problem(bytes.data(), bytes.size()), "");

    OvDataStore next(limitsStoreFile());
    EXPECT_EQ(next.currentUsageData().count(), OvDataStore::kMaxUsageEntries);
    EXPECT_EQ(next.readyToGoOstranaUsageData().count(), OvDataStore::kMaxUsageEntries);
    EXPECT_EQ(next.readyToGoImpressionData().count(), OvDataStore::kMaxImpressionEntries);
    EXPECT_EQ(next.dictionary()["currentimpressiondata"].count(),
              OvDataStore::kMaxImpressionEntries);
    EXPECT_EQ(next.dictionary()["currentimpressiondata"][0][5].count(),
              OvDataStore::kMaxImpressionTimes);
    EXPECT_EQ(next.readyToGoGameUsageData().count(), OvDataStore::kMaxGameUsageEntries);
    EXPECT_EQ(next.dictionary()["gameusagedata"].count(), OvDataStore::kMaxGameUsageEntries);
}
