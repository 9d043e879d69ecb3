/*
 * Exercises a store that keeps its values in a dictionary in memory and saves it as one archive
 * file. Some setters write at once, log entries may wait for a later run-loop turn, and other
 * changes stay in memory until something writes the whole store. The tests therefore look from
 * three sides: the live store, the raw fields of the file, and a second store opened on the same
 * file. Log entries go from a current log to a ready batch, which blocks further moves until it is
 * cleared. Time comes from the host's clock, so stamps and intervals can be checked exactly.
 */
#include "ostrana/core/OvDataStore.h"

#include "ostrana/core/OvArchiveFile.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
using platform::Clock;
using platform::Log;
using platform::Value;

namespace {

// Asked for on each call and not kept in a constant, since every test makes a host of its own.
fs::path storeFile() {
    return platform::Paths::documents() / "DataStore";
}

/// The file as the property-list reader alone sees it: the archive's fields.
Value fileFields() {
    // The archive keeps the store's keys under `$fields`. A missing or unreadable file gives a
    // none value instead of failing here.
    auto root = platform::PropertyList::readFile(storeFile());
    return root ? (*root)["$fields"] : Value();
}

/// The store as the next run of the game will see it.
OvDataStore restarted() {
    // Sees only what has reached the file, so it tells a written change from one that is still in
    // memory. The caller owns the store, and it is separate from the one under test.
    return OvDataStore(storeFile());
}

// Unix seconds from the same clock that the store stamps with, without the analytics offset; a
// test that sets an offset adds it itself.
double dataStoreNow() {
    return Clock::unixFromAbsolute(Clock::current().absoluteTime());
}

// Global because the rename hook is a plain function pointer and cannot carry a capture. Set it to
// zero before installing the hook.
int renames = 0;
// Passes the call on and returns its result, so the write still completes while it is being
// counted.
int countingRename(const char* from, const char* to) {
    ++renames;
    return ::rename(from, to);
}

// `expect` runs twice, on the store that was set and on one read back from the file, so it may use
// only what survives a save. `writesAtOnce` is whether the file exists as soon as the setter
// returns.
struct SetterCase {
    const char* name;
    std::function<void(OvDataStore&)> set;
    bool writesAtOnce;
    std::function<void(const OvDataStore&)> expect;
};

TEST(DataStore, EverySetterStoresWhatItsGetterReadsAndWritesWhenItShould) {
    const SetterCase cases[] = {
        {"setText", [](OvDataStore& s) { s.setText("Hi, Ana", "player_name"); }, true,
         [](const OvDataStore& s) { EXPECT_EQ(s.textForToken("player_name"), "Hi, Ana"); }},
        {"setImageActivationList",
         [](OvDataStore& s) { s.setImageActivationList(Value::Array{Value("crown")}); }, true,
         [](const OvDataStore& s) {
             // The second token shows that the list is searched, not merely found to be there.
             EXPECT_TRUE(s.isImageActivationSetForToken("crown"));
             EXPECT_FALSE(s.isImageActivationSetForToken("hat"));
         }},
        {"setSpoofUdid", [](OvDataStore& s) { s.setSpoofUdid("udid-1"); }, true,
         [](const OvDataStore& s) { EXPECT_EQ(s.spoofUdid(), "udid-1"); }},
        {"setSpoofUUID", [](OvDataStore& s) { s.setSpoofUUID("uuid-1"); }, true,
         [](const OvDataStore& s) { EXPECT_EQ(s.spoofUUID(), "uuid-1"); }},
        {"setSpoofUserId", [](OvDataStore& s) { s.setSpoofUserId("user-1"); }, true,
         [](const OvDataStore& s) { EXPECT_EQ(s.spoofUserId(), "user-1"); }},
        {"setAppSessionCount", [](OvDataStore& s) { s.setAppSessionCount(); }, true,
         [](const OvDataStore& s) { EXPECT_EQ(s.appSessionCountSinceInstall(), 1); }},
        {"setAppInstallDate", [](OvDataStore& s) { s.setAppInstallDate(); }, true,
         [](const OvDataStore& s) {
             // Compares the stored date itself, because the minutes getter answers 0 both for a
             // date set just now and for no date.
             EXPECT_EQ(s.dictionary()["appinstalldate"],
                       Value(Value::Date{Clock::current().absoluteTime()}));
         }},
        {"setUserOptOut", [](OvDataStore& s) { s.setUserOptOut(true); }, true,
         [](const OvDataStore& s) { EXPECT_TRUE(s.userOptOut()); }},
        {"setAppInstalled", [](OvDataStore& s) { s.setAppInstalled(); }, true,
         [](const OvDataStore& s) { EXPECT_TRUE(s.appInstalled()); }},
        {"setLastUserLevel", [](OvDataStore& s) { s.setLastUserLevel(Value(12)); }, true,
         [](const OvDataStore& s) { EXPECT_EQ(s.lastUserLevel(), Value(12)); }},
        {"setAnalyticTimeOffset", [](OvDataStore& s) { s.setAnalyticTimeOffset(-30.5); }, true,
         [](const OvDataStore& s) {
             EXPECT_DOUBLE_EQ(s.analyticTimeOffset(), -30.5);
             // The offset is added, so a negative one moves the time back: -30.5 gives a moment
             // 30.5 seconds before now.
             EXPECT_DOUBLE_EQ(s.intervalSince1970WithAnalyticOffset(), dataStoreNow() - 30.5);
             EXPECT_DOUBLE_EQ(s.dateWithAnalyticsOffset().absoluteTime,
                              Clock::current().absoluteTime() - 30.5);
         }},
        {"setLastBannerId", [](OvDataStore& s) { s.setLastBannerId("banner-7"); }, false,
         [](const OvDataStore& s) { EXPECT_EQ(s.lastBannerId(), "banner-7"); }},
        {"setUDIDEnabled", [](OvDataStore& s) { s.setUDIDEnabled(false); }, false,
         [](const OvDataStore& s) { EXPECT_FALSE(s.UDIDEnabled()); }},
        {"setUUIDEnabled", [](OvDataStore& s) { s.setUUIDEnabled(false); }, false,
         [](const OvDataStore& s) { EXPECT_FALSE(s.UUIDEnabled()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host and store for each case, so that a file left by the setter before cannot pass
        // for a write by this one.
        testsupport::TestHost host;
        OvDataStore store(storeFile());
        c.set(store);
        c.expect(store);
        EXPECT_EQ(fs::exists(storeFile()), c.writesAtOnce);
        // Gives a deferred write its chance. A setter that does not write at once must not have
        // queued a write either.
        platform::RunLoop::main().runOnce();
        EXPECT_EQ(fs::exists(storeFile()), c.writesAtOnce) << "no write comes later either";
        // Needed for the setters that leave the file alone; without it the restarted store would
        // have nothing to read.
        store.writeToFile();
        c.expect(restarted());
    }
}

TEST(DataStore, StartsEmptyWithTheDefaults) {
    testsupport::TestHost host;
    OvDataStore store(storeFile());
    // The defaults come from the getters and are not put into the dictionary, so an empty store
    // stays empty.
    EXPECT_EQ(store.dictionary().count(), 0u);
    EXPECT_FALSE(store.textForToken("player_name"));
    EXPECT_FALSE(store.isImageActivationSetForToken("crown"));
    EXPECT_FALSE(store.spoofUdid() || store.spoofUUID() || store.spoofUserId());
    // Both identifiers are on when nothing is stored; only the off state needs an entry.
    EXPECT_TRUE(store.UDIDEnabled());
    EXPECT_TRUE(store.UUIDEnabled());
    EXPECT_EQ(store.appSessionCountSinceInstall(), 0);
    EXPECT_EQ(store.minsSinceAppInstallDate(), 0);
    EXPECT_FALSE(store.userOptOut());
    EXPECT_FALSE(store.lastBannerId());
    EXPECT_FALSE(store.appInstalled());
    EXPECT_TRUE(store.lastUserLevel().isNone());
    EXPECT_EQ(store.analyticTimeOffset(), 0);
    EXPECT_DOUBLE_EQ(store.intervalSince1970WithAnalyticOffset(), dataStoreNow());
    EXPECT_FALSE(fs::exists(storeFile())) << "reading never writes";
}

TEST(DataStore, CountsSessionsAndKeepsTheFirstInstallDate) {
    testsupport::TestHost host;
    OvDataStore store(storeFile());
    store.setAppSessionCount();
    store.setAppSessionCount();
    EXPECT_EQ(store.appSessionCountSinceInstall(), 2);
    // The first call fixes the date. The second, 119 seconds later, must leave it alone, or the
    // count would start again from there.
    store.setAppInstallDate();
    host.clock().advance(119);
    store.setAppInstallDate();
    // Whole minutes, rounded down: 119 / 60 gives 1, and one second more makes 120 / 60 = 2. Had
    // the second call replaced the date, both answers would be 0.
    EXPECT_EQ(store.minsSinceAppInstallDate(), 1);
    host.clock().advance(1);
    EXPECT_EQ(restarted().minsSinceAppInstallDate(), 2);
}

TEST(DataStore, IdentifierSwitchesAndTheirLogLines) {
    testsupport::TestHost host;
    OvDataStore store(storeFile());
    Log::Capture log;
    store.setUUIDEnabled(false);
    EXPECT_FALSE(store.UUIDEnabled());
    store.setUUIDEnabled(true);
    EXPECT_TRUE(store.UUIDEnabled());
    // Enabling removes the key instead of storing a "yes", which brings back the default.
    EXPECT_FALSE(store.dictionary().contains("uuidenabled"));
    // Put in directly, past the setter, so it adds no log line to the four expected below.
    store.dictionary().set("uuidenabled", 0);
    EXPECT_TRUE(store.UUIDEnabled()) << "a number is not the word \"no\"";
    store.setUDIDEnabled(false);
    store.setUDIDEnabled(true);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Disabling UUID", "Enabling UUID",
                                                     "Disabling UDID", "Enabling UDID"}));
}

TEST(DataStore, RemovingValuesAndTokens) {
    testsupport::TestHost host;
    OvDataStore store(storeFile());
    store.setText("A", "a");
    store.setText("B", "b");
    store.setSpoofUUID("uuid");
    store.setLastUserLevel(Value(3));
    store.setImageActivationList(Value::Array{Value("crown")});
    store.removeTextForToken("a");
    EXPECT_FALSE(store.textForToken("a"));
    // `setText` wrote "A" to the file, and the removal has changed only the memory, so a restart
    // now would bring the token back.
    EXPECT_EQ(restarted().textForToken("a"), "A") << "removing a token does not write";
    store.resetAllTokens();
    EXPECT_FALSE(store.textForToken("b"));
    // An empty optional or a none value takes the entry away. These setters save the whole
    // dictionary, so the token removals made above reach the file with them.
    store.setSpoofUUID(std::nullopt);
    store.setLastUserLevel(Value());
    store.setImageActivationList(std::nullopt);
    auto next = restarted();
    EXPECT_FALSE(next.spoofUUID());
    EXPECT_TRUE(next.lastUserLevel().isNone());
    EXPECT_FALSE(next.isImageActivationSetForToken("crown"));
    EXPECT_FALSE(next.textForToken("b"));
}

TEST(DataStore, ValuesOfTheWrongTypeInTheFileReadAsAbsent) {
    testsupport::TestHost host;
    // The archive itself is sound and only its values have the wrong types, so the file is
    // accepted and each getter has to check its own value. The number 5 is no date, and the text
    // "YES" is no boolean.
    platform::Archive root(OvDataStore::kArchiveClass);
    root.set("sessioncountsinceappinstall", "three")
        .set("appinstalldate", 5)
        .set("useroptout", "YES")
        .set("appinstalled", "YES")
        .set("lastbannerid", 7)
        .set("uireplacement", Value::Array{Value("player_name")})
        .set("imageactivate", "crown")
        .set("spoofuuid", 3)
        .set("analytictimeoffset", "1e9")
        .set("currentusagedata", "not a log")
        .set("currentimpressiondata", Value::dictionary());
    ASSERT_TRUE(OvArchiveFile::write(storeFile(), root, OvDataStore::kMaxFileBytes));
    OvDataStore store(storeFile());
    EXPECT_EQ(store.appSessionCountSinceInstall(), 0);
    EXPECT_EQ(store.minsSinceAppInstallDate(), 0);
    EXPECT_FALSE(store.userOptOut());
    EXPECT_FALSE(store.appInstalled());
    EXPECT_FALSE(store.lastBannerId());
    EXPECT_FALSE(store.textForToken("player_name"));
    EXPECT_FALSE(store.isImageActivationSetForToken("crown"));
    EXPECT_FALSE(store.spoofUUID());
    EXPECT_EQ(store.analyticTimeOffset(), 0);
    // -1 means not found; a log that is a dictionary is searched as if it were empty.
    EXPECT_EQ(store.impressionDataIndex(Value("k")), -1);

    // Writing over a value of the wrong type starts afresh: "three" counts as 0 and becomes 1, and
    // the text in place of the usage log gives way to a list with one entry.
    store.setAppSessionCount();
    EXPECT_EQ(store.appSessionCountSinceInstall(), 1);
    store.setText("Ana", "player_name");
    EXPECT_EQ(store.textForToken("player_name"), "Ana");
    store.logUsageDataForTabActivated("news");
    EXPECT_EQ(store.currentUsageData().count(), 1u);
    store.logImpressionData(Value(Value::Array{Value(), Value("k")}), "banner", true);
    EXPECT_EQ(store.impressionDataIndex(Value("k")), 0);
}

TEST(DataStore, UsageEntriesAreStampedAndWrittenOnALaterTurn) {
    testsupport::TestHost host;
    OvDataStore store(storeFile());
    store.setAnalyticTimeOffset(100);
    // Setting the offset wrote the file at once. It has to go, or the check that logging has not
    // written yet would find it.
    ASSERT_TRUE(fs::remove(storeFile()));
    renames = 0;
    // Installed after that first write, so only the writes caused by logging are counted.
    platform::PropertyList::setRenameFunctionForTesting(&countingRename);
    store.logUsageDataForTabActivated("news");
    store.logUsageDataForUiActivatedWithType("OSTRANATRIMWELL_PULLTAB");
    Value own = Value(Value::Array{Value(), Value("purchase"), Value("hat"), Value(2)});
    // The entry is passed by reference and its slot 0 is filled in place with the time plus the
    // offset, so it must be a variable. `false` asks for the deferred write.
    store.logUsageData(own, false);
    EXPECT_FALSE(fs::exists(storeFile())) << "not written on the logging turn";
    EXPECT_DOUBLE_EQ(own[0].realValue(), dataStoreNow() + 100) << "the caller's entry is stamped";

    // Moves the clock between logging and writing, to tell the time of the entry from the time of
    // the write.
    host.clock().advance(0.25);
    platform::RunLoop::main().runOnce();
    // Taken out before the checks, so that later writes use the ordinary rename again.
    platform::PropertyList::setRenameFunctionForTesting(nullptr);
    EXPECT_EQ(renames, 1) << "one write for the three entries";

    // A copy, since the fields come from a temporary that ends with this statement; `tab` can then
    // safely refer into it.
    const Value log = fileFields()["currentusagedata"];
    ASSERT_EQ(log.count(), 3u);
    const Value& tab = log[0];
    ASSERT_EQ(tab.count(), 7u);
    // The stamp is from the logging turn: the clock has since moved 0.25 seconds, which is taken
    // off again, and the offset of 100 is added.
    EXPECT_DOUBLE_EQ(tab[0].realValue(), dataStoreNow() - 0.25 + 100);
    EXPECT_EQ(tab[1], Value("TAB_ACT"));
    // An empty slot is written to the file as a dictionary holding `$null`, and the store turns it
    // back into none when it reads.
    for (int slot = 2; slot <= 5; ++slot)
        EXPECT_EQ(tab[slot], Value::dictionary().set("$null", true)) << "null slot " << slot;
    EXPECT_EQ(tab[6], Value("news"));
    EXPECT_EQ(log[1][1], Value("UI_START"));
    EXPECT_EQ(log[1][6], Value("OSTRANATRIMWELL_PULLTAB"));
    // A caller's own entry keeps its length of 4; it is not padded to the 7 slots of the entries
    // the store builds.
    EXPECT_EQ(log[2].count(), 4u);
    EXPECT_EQ(log[2][2], Value("hat"));

    auto next = restarted();
    ASSERT_EQ(next.currentUsageData().count(), 3u);
    EXPECT_TRUE(next.currentUsageData()[0][3].isNone());
    EXPECT_EQ(next.currentUsageData()[0].count(), 7u);
}

TEST(DataStore, ImmediateEntriesAreWrittenAtOnceAndBadEntriesAreRefused) {
    testsupport::TestHost host;
    OvDataStore store(storeFile());
    Value entry = OvDataStore::nullUsageArray();
    store.logUsageData(entry, true);
    // No run-loop turn comes between the call and this check, so the write was done inside the
    // call.
    EXPECT_EQ(fileFields()["currentusagedata"].count(), 1u);
    Log::Capture log;
    // Each is copied into a variable because the call takes an entry it can modify, and the
    // elements of a braced list are constant. An empty array is refused like a value that is no
    // array, having no slot for the stamp.
    for (Value bad : {Value::array(), Value("UI_START"), Value::dictionary()}) {
        store.logUsageData(bad, true);
    }
    EXPECT_EQ(store.currentUsageData().count(), 1u);
    EXPECT_EQ(log.count("is not an array; dropped"), 3u);
}

TEST(DataStore, ImpressionsOfBannersCountOncePerRotation) {
    testsupport::TestHost host;
    OvDataStore store(storeFile());
    auto impression = [](const char* key) {
        // The key is in slot 1. The entry is as long as a stored one, so the values in slots 5 and
        // 6 would show up if they were copied.
        return Value(Value::Array{Value("page"), Value(key), Value(1), Value(2), Value(3),
                                  Value("ignored"), Value("ignored")});
    };
    for (const char* key : {"a", "b", "c"})
        store.logImpressionData(impression(key), "lite_banner", false);
    ASSERT_EQ(store.impressionDataIndex(Value("c")), 2);
    auto timesOf = [&](const char* key) {
        return store.dictionary()["currentimpressiondata"][store.impressionDataIndex(Value(key))][5]
            .count();
    };
    // The first five slots are copied, slot 5 becomes the store's list of times, and slot 6 is
    // left none. The reference points into the log, so it is used before the next entry is logged.
    const Value& made = store.dictionary()["currentimpressiondata"][0];
    EXPECT_EQ(made[0], Value("page"));
    EXPECT_EQ(made[4], Value(3));
    EXPECT_TRUE(made[6].isNone());
    EXPECT_EQ(made.count(), 7u);

    // Three entries: a banner counts again after 3 × 5 − 0.1 = 14.9 seconds.
    host.clock().advance(14.8);
    // 14.8 seconds is still under the 14.9 needed, so no time is added; the next 0.2 seconds make
    // 15.0, which is enough.
    store.logImpressionData(impression("a"), "lite_banner", false);
    EXPECT_EQ(timesOf("a"), 1u);
    host.clock().advance(0.2);
    store.logImpressionData(impression("a"), "lite_banner", false);
    EXPECT_EQ(timesOf("a"), 2u);
    // The clock stands still between these two calls, yet both count: the one time from the start
    // plus two makes 3.
    store.logImpressionData(impression("b"), "banner", false);
    store.logImpressionData(impression("b"), "banner", false);
    EXPECT_EQ(timesOf("b"), 3u) << "other types count every time";

    // An entry with none in slot 1, or too short to have that slot, has no key to be found by and
    // is dropped. The copy of the whole dictionary shows that nothing else changed either.
    Value noKey = Value(Value::Array{Value("page"), Value()});
    Value before = store.dictionary();
    store.logImpressionData(noKey, "banner", true);
    store.logImpressionData(Value(Value::Array{Value("page")}), "banner", true);
    EXPECT_EQ(store.dictionary(), before);

    // The entries above asked for the deferred write, which happens in this turn. Their order is
    // kept, so "b" is still at index 1.
    platform::RunLoop::main().runOnce();
    EXPECT_EQ(restarted().impressionDataIndex(Value("b")), 1);
}

TEST(DataStore, AnImpressionKeyIsFoundInAnySlotAndShortEntriesArePadded) {
    testsupport::TestHost host;
    OvDataStore store(storeFile());
    store.logImpressionData(Value(Value::Array{Value(7), Value("key")}), "banner", true);
    // The search compares every slot and not just the key's, so a value shared by two entries
    // finds the first one that holds it.
    EXPECT_EQ(store.impressionDataIndex(Value(7)), 0);
    EXPECT_EQ(store.impressionDataIndex(Value("key")), 0);
    EXPECT_EQ(store.impressionDataIndex(Value("other")), -1);
    const Value& made = store.dictionary()["currentimpressiondata"][0];
    EXPECT_EQ(made.count(), 7u);
    EXPECT_TRUE(made[2].isNone());
    // An entry whose time list is gone stays as it is.
    auto& slots = *(*store.dictionary().dictionaryValue())["currentimpressiondata"]
                       .arrayValue()
                       ->front()
                       .arrayValue();
    // Damages the entry through mutable access. Logging the same key again then finds it but adds
    // no time, and puts no new list in place of the text.
    slots[5] = Value("no list");
    store.logImpressionData(Value(Value::Array{Value(), Value("key")}), "banner", true);
    EXPECT_EQ(store.dictionary()["currentimpressiondata"][0][5], Value("no list"));
}

TEST(DataStore, GameUsageEntriesAreWrittenAtOnceWithTheirIdCut) {
    testsupport::TestHost host;
    OvDataStore store(storeFile());
    // An entry without an id is dropped before any write, so the file does not even come into
    // being.
    store.logGameUsageData("", Value("ignored"));
    EXPECT_FALSE(fs::exists(storeFile()));
    store.logGameUsageData("GAME_APP_INSTALL", Value());
    std::string longId;
    for (int i = 0; i < 300; ++i)
        longId += "\xC3\xA9"; // é, two bytes a character
    store.logGameUsageData(longId, Value::dictionary().set("level", 3));
    const Value log = fileFields()["gameusagedata"];
    ASSERT_EQ(log.count(), 2u);
    EXPECT_DOUBLE_EQ(log[0][0].realValue(), dataStoreNow());
    EXPECT_EQ(log[0][1], Value("GAME_APP_INSTALL"));
    EXPECT_EQ(log[0][2], Value::dictionary().set("$null", true));
    // The limit is 255 characters, not bytes: 300 characters of 2 bytes are 600 bytes, cut to 255
    // × 2 = 510, with no character split.
    EXPECT_EQ(log[1][1].stringValue().size(), 255u * 2);
    EXPECT_EQ(log[1][2]["level"], Value(3));
}

TEST(DataStore, EachLogKeepsItsNewestEntriesUpToItsCap) {
    testsupport::TestHost host;
    OvDataStore store(storeFile());
    // Fills a log directly, with each entry's number in slot 1, so the first number left tells how
    // many were dropped. It can also go beyond the cap, which logging does not allow.
    auto fill = [&](const char* key, std::size_t count) {
        Value log = Value::array();
        for (std::size_t i = 0; i < count; ++i)
            log.append(Value(Value::Array{Value(0.0), Value(std::to_string(i))}));
        store.dictionary().set(key, std::move(log));
    };
    fill("currentusagedata", OvDataStore::kMaxUsageEntries);
    // One entry too many: number 0 is dropped from the front, and the new one stands last.
    store.logUsageDataForTabActivated("newest");
    const Value& usage = store.currentUsageData();
    ASSERT_EQ(usage.count(), OvDataStore::kMaxUsageEntries);
    EXPECT_EQ(usage[0][1], Value("1")) << "the oldest went";
    EXPECT_EQ(usage[OvDataStore::kMaxUsageEntries - 1][6], Value("newest"));

    // Starts 3 over the cap, and the new entry makes it 4 over. Numbers 0 to 3 go in one call, so
    // a log that was already too long is brought down to the cap, not just kept from growing.
    fill("gameusagedata", OvDataStore::kMaxGameUsageEntries + 3);
    store.logGameUsageData("LEVEL_UP", Value());
    const Value& game = store.dictionary()["gameusagedata"];
    ASSERT_EQ(game.count(), OvDataStore::kMaxGameUsageEntries);
    EXPECT_EQ(game[0][1], Value("4"));

    fill("currentimpressiondata", OvDataStore::kMaxImpressionEntries);
    store.logImpressionData(Value(Value::Array{Value(), Value("fresh")}), "banner", false);
    const Value& impressions = store.dictionary()["currentimpressiondata"];
    ASSERT_EQ(impressions.count(), OvDataStore::kMaxImpressionEntries);
    EXPECT_EQ(impressions[0][1], Value("1"));
    // This type counts every time even while the clock stands still. The entry already has one
    // time, so these calls would make 6 more than the cap.
    for (std::size_t i = 0; i < OvDataStore::kMaxImpressionTimes + 5; ++i)
        store.logImpressionData(Value(Value::Array{Value(), Value("fresh")}), "banner", false);
    const Value& times =
        store.dictionary()["currentimpressiondata"][store.impressionDataIndex(Value("fresh"))][5];
    EXPECT_EQ(times.count(), OvDataStore::kMaxImpressionTimes);
}

TEST(DataStore, LogsMoveToReadyOnceUntilTheReadyBatchIsCleared) {
    testsupport::TestHost host;
    OvDataStore store(storeFile());
    EXPECT_FALSE(store.moveUsageDataToReadyToGo()) << "nothing logged yet";
    store.logUsageDataForTabActivated("news");
    store.logImpressionData(Value(Value::Array{Value(), Value("k")}), "banner", false);
    store.logGameUsageData("GAME_APP_INSTALL", Value());
    // One call moves all three logs, each into its own ready batch, and takes the current log away
    // instead of leaving it empty.
    EXPECT_TRUE(store.moveUsageDataToReadyToGo());
    EXPECT_EQ(store.readyToGoOstranaUsageData().count(), 1u);
    EXPECT_EQ(store.readyToGoImpressionData().count(), 1u);
    EXPECT_EQ(store.readyToGoGameUsageData().count(), 1u);
    EXPECT_TRUE(store.currentUsageData().isNone());
    EXPECT_EQ(fileFields()["readyusagedata"].count(), 1u) << "moving writes at once";

    store.logUsageDataForTabActivated("profile");
    // True tells that a batch is ready, not that anything moved. "news" stays in the ready batch
    // and "profile" in the current log; they are not joined.
    EXPECT_TRUE(store.moveUsageDataToReadyToGo()) << "the earlier batch is still waiting";
    EXPECT_EQ(store.readyToGoOstranaUsageData()[0][6], Value("news"));
    EXPECT_EQ(store.currentUsageData().count(), 1u);

    store.clearReadyToGoOstranaUsageData();
    store.clearReadyToGoImpressionData();
    store.clearReadyToGoGameUsageData();
    EXPECT_TRUE(store.readyToGoOstranaUsageData().isNone());
    // A restart before the next write would find the old batch again.
    EXPECT_EQ(fileFields()["readyusagedata"].count(), 1u) << "clearing does not write";
    // With the old batch cleared, "profile" can move. The other two logs have had no entries since
    // their move, so they have nothing ready and answer false.
    EXPECT_TRUE(store.moveOstranaUsageDataToReadyToGo());
    EXPECT_FALSE(store.moveImpressionDataToReadyToGo());
    EXPECT_FALSE(store.moveGameUsageDataToReadyToGo());
    EXPECT_EQ(store.readyToGoOstranaUsageData()[0][6], Value("profile"));
}

TEST(DataStore, AnUnreadableFileIsSetAsideAndTheStoreStartsEmpty) {
    testsupport::TestHost host;
    // The folder may not exist yet when no store has written to it.
    fs::create_directories(storeFile().parent_path());
    {
        // The inner block closes the stream, so the bytes are on disk before the store opens the
        // file.
        std::ofstream out(storeFile(), std::ios::binary);
        out << "bplist00 but not really";
    }
    Log::Capture log;
    OvDataStore store(storeFile());
    EXPECT_EQ(store.dictionary().count(), 0u);
    EXPECT_TRUE(log.contains("DataStore " + storeFile().string() +
                             " unreadable (not an archive of OvDataStore); moved aside"));
    fs::path aside = storeFile();
    // The suffix is the clock's absolute time in whole seconds. The clock has not moved since the
    // store was made, so the name can be worked out here.
    aside +=
        ".unreadable-" + std::to_string(static_cast<long long>(Clock::current().absoluteTime()));
    EXPECT_TRUE(fs::exists(aside));
    // The old name is free again, so writes go there and leave the copy set aside as it was.
    store.setAppInstalled();
    EXPECT_TRUE(restarted().appInstalled());
    std::ifstream kept(aside);
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "bplist00 but not really");
}

TEST(DataStore, AFileThatCannotBeSetAsideIsNeverWrittenOver) {
    testsupport::TestHost host;
    // A file name may commonly have at most 255 bytes. This one is full, so the longer name with
    // the suffix is impossible and the file cannot be moved aside.
    fs::path file = platform::Paths::documents() / std::string(255, 's');
    {
        std::ofstream out(file, std::ios::binary);
        out << "garbage";
    }
    Log::Capture log;
    OvDataStore store(file);
    // A setter that normally writes at once; here its write must be held back as well as the
    // explicit one below.
    store.setAppInstalled();
    EXPECT_FALSE(store.writeToFile());
    EXPECT_TRUE(store.appInstalled()) << "the store still works in memory";
    std::ifstream kept(file);
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "garbage");
    EXPECT_TRUE(log.contains("not writing over it"));
}

TEST(DataStore, TheSharedStoreReadsAndWritesTheDocumentsFile) {
    testsupport::TestHost host;
    OvDataStore::sharedInstance().setText("Ana", "player_name");
    // This setter does not write by itself, so finding "b1" after the release proves that the
    // release did.
    OvDataStore::sharedInstance().setLastBannerId("b1");
    OvDataStore::releaseSharedInstance();
    EXPECT_EQ(OvDataStore::sharedInstance().textForToken("player_name"), "Ana");
    EXPECT_EQ(OvDataStore::sharedInstance().lastBannerId(), "b1") << "release writes the file";
    EXPECT_EQ(&OvDataStore::sharedInstance(), &OvDataStore::sharedInstance());
}

TEST(DataStore, OtherThreadsHandTheirChangesToTheMainThread) {
    testsupport::TestHost host;
    // Called before the worker starts, so that this thread and not the worker is taken for the
    // main one.
    platform::RunLoop::main(); // this thread is the main thread
    OvDataStore::sharedInstance();
    std::atomic<bool> ranOnMain{false};
    // Starts as true, the opposite of what is expected, so the check cannot pass without the
    // worker having set it.
    std::atomic<bool> wroteFromWorker{true};
    std::thread worker([&] {
        // The block is only queued here and runs in a later turn. It refers to `ranOnMain`, which
        // therefore has to outlive that turn.
        OvDataStore::performChange([&](OvDataStore& store) {
            ranOnMain = platform::RunLoop::isMainThread();
            store.dictionary().set("PostManager_haveSeenGlobalNews", true);
        });
        wroteFromWorker = OvDataStore::sharedInstance().writeToFile();
    });
    worker.join();
    EXPECT_FALSE(wroteFromWorker) << "a worker's write is handed over, not done there";
    EXPECT_FALSE(fs::exists(storeFile()));
    // The worker has finished, yet the dictionary is untouched: the change waits for the main
    // thread, which is the only one to alter it.
    EXPECT_FALSE(
        OvDataStore::sharedInstance().dictionary().contains("PostManager_haveSeenGlobalNews"));
    // A single turn carries out both the change and a write that includes it.
    platform::RunLoop::main().runOnce();
    EXPECT_TRUE(ranOnMain);
    EXPECT_EQ(fileFields()["PostManager_haveSeenGlobalNews"], Value(true));
}

TEST(DataStore, ADeferredWriteOfADroppedStoreDoesNothing) {
    testsupport::TestHost host;
    {
        // The store goes away with its write still queued, and the turn below must not reach into
        // it. Unlike releasing the shared store, destroying this one does not save it.
        OvDataStore store(storeFile());
        store.logUsageDataForTabActivated("news");
    }
    platform::RunLoop::main().runOnce();
    EXPECT_FALSE(fs::exists(storeFile()));
}

} // namespace
