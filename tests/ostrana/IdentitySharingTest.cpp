/*
 * Checks how the identity of an installation is merged and shared between several stores. The
 * merge tests work on bare records, where the oldest identifier wins and, decided separately, the
 * newest session cookies. The sharing tests hand a resolver a list of stores; it merges the
 * records of those that are ready, makes an identifier when none has one, and puts the result back
 * into the stores that differ. Each sharing test makes its TestHost first, since the settings,
 * files and clock used afterwards belong to it.
 */
#include "ostrana/core/OvCookieDataSharingStore.h"
#include "ostrana/core/OvDataSharing.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvKeychainDataSharingStore.h"
#include "ostrana/core/OvLocalDataSharingStore.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Settings.h"
#include "platform/net/CookieStore.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using platform::Cookie;
using platform::Settings;
using platform::Value;
using Date = OvDataSharingData::Date;

namespace {

constexpr double kTen = 794134800.0; // 10:00 on the test host's day
constexpr const char* kHost = "127.0.0.1";

// Either part may be missing, so a record can also have an identifier without a time, which the
// equality test needs.
OvDataSharingData identity(std::optional<std::string> uuid, std::optional<double> made) {
    OvDataSharingData record;
    record.uuid = std::move(uuid);
    if (made)
        record.uuidTimestamp = Date{*made};
    return record;
}

// The record is taken by value, so one base can serve many cases. REMEMBER_ME is added every time:
// a record without a token still has cookies, just no JSESSIONID among them.
OvDataSharingData withCookies(OvDataSharingData record, std::optional<std::string> token,
                              std::optional<double> changed) {
    // The optional list must hold a value before anything can be pushed into it.
    record.cookies = OvDataSharingData::Cookies{};
    if (token)
        record.cookies->push_back(Cookie{"JSESSIONID", *token, kHost});
    record.cookies->push_back(Cookie{"REMEMBER_ME", "remember", kHost});
    if (changed)
        record.cookieTimestamp = Date{*changed};
    return record;
}

// Gives the raw bytes, so that a search does not depend on how the file is parsed. A file that
// cannot be opened gives an empty string.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// A store kept by the test, whose readiness it decides.
struct HeldStore : OvDataSharingStore {
    // None stands for an empty store.
    std::optional<OvDataSharingData> record;
    bool ready = true;
    // Counts the writes, which lets a test tell a store that was left alone from one that was
    // given an equal record again.
    int puts = 0;
    std::optional<OvDataSharingData> dataFromStore() override { return record; }
    void putDataToStore(const std::optional<OvDataSharingData>& r) override {
        record = r;
        ++puts;
    }
    void clearDataFromStore() override { record.reset(); }
    bool isReady() const override { return ready; }
    const char* className() const override { return "HeldStore"; }
};

TEST(IdentityMerge, TheOldestIdentifierWins) {
    struct Case {
        const char* name;
        OvDataSharingData mine, other;
        std::optional<std::string> uuid;
        bool decided;
    };
    // The last column is what the merge returns: false when neither side has an identifier and
    // when the times tie, though on a tie this record's identifier stays. For example, A made at
    // kTen and B at kTen - 3600 gives B and true, because B is an hour older.
    const Case cases[] = {
        {"neither", identity({}, {}), identity({}, {}), {}, false},
        {"only the other", identity({}, {}), identity("B", kTen), "B", true},
        {"only this one", identity("A", kTen), identity({}, {}), "A", true},
        {"the other is older", identity("A", kTen), identity("B", kTen - 3600), "B", true},
        {"this one is older", identity("A", kTen - 3600), identity("B", kTen), "A", true},
        {"the same time", identity("A", kTen), identity("B", kTen), "A", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The merge changes the record it is called on, and the cases are const, so it works on a
        // copy.
        OvDataSharingData merged = c.mine;
        EXPECT_EQ(merged.mergeWithSharingStore(c.other), c.decided);
        EXPECT_EQ(merged.uuid, c.uuid);
    }
}

TEST(IdentityMerge, TheNewestSessionCookiesWinAndThisRecordOnATie) {
    // Both sides share this identifier and time, which leaves only the cookies to tell them apart.
    auto base = identity("A", kTen);
    struct Case {
        const char* name;
        OvDataSharingData mine, other;
        std::optional<std::string> token;
    };
    // A token beats a record without one whatever the times: in the first case t-other wins at
    // kTen against kTen + 50. The times decide only between two different tokens, or when there is
    // no token at all.
    const Case cases[] = {
        {"only the other has a token", withCookies(base, {}, kTen + 50),
         withCookies(base, "t-other", kTen), "t-other"},
        {"only this one has a token", withCookies(base, "t-mine", kTen),
         withCookies(base, {}, kTen + 50), "t-mine"},
        {"different tokens, the other newer", withCookies(base, "t-mine", kTen),
         withCookies(base, "t-other", kTen + 1), "t-other"},
        {"different tokens, this one newer", withCookies(base, "t-mine", kTen + 1),
         withCookies(base, "t-other", kTen), "t-mine"},
        {"different tokens, a tie", withCookies(base, "t-mine", kTen),
         withCookies(base, "t-other", kTen), "t-mine"},
        {"no tokens, only the other has a time",
         withCookies(base, {}, {}),
         withCookies(base, {}, kTen),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OvDataSharingData merged = c.mine;
        // The merge reports true in all of these cases, the tie included, where this record's
        // token is kept.
        EXPECT_TRUE(merged.mergeWithSharingStore(c.other));
        EXPECT_EQ(merged.securityTokenFromCookies(), c.token);
    }
    // Without tokens, the one with a time gives its cookies and time.
    OvDataSharingData mine = withCookies(base, {}, {});
    mine.mergeWithSharingStore(withCookies(base, {}, kTen));
    // In the last case above both sides lack a token, so comparing tokens cannot show whose
    // cookies were taken. The time can: it was missing here and must now be the other's.
    ASSERT_TRUE(mine.cookieTimestamp);
    EXPECT_EQ(mine.cookieTimestamp->absoluteTime, kTen);
}

TEST(IdentityMerge, RecordsWithoutIdentifierTimesAreNeverEqual) {
    EXPECT_TRUE(identity("A", kTen).isEqual(identity("A", kTen)));
    // The same identifier on both sides is not enough: without a time the records count as
    // different.
    EXPECT_FALSE(identity("A", {}).isEqual(identity("A", {})));
    EXPECT_FALSE(identity("A", kTen).isEqual(identity("B", kTen)));
    // The identifier and its time agree here, so it is the session token that makes the
    // difference.
    EXPECT_FALSE(withCookies(identity("A", kTen), "t1", {})
                     .isEqual(withCookies(identity("A", kTen), "t2", {})));
    // Cookie times are not compared.
    EXPECT_TRUE(withCookies(identity("A", kTen), "t1", kTen)
                    .isEqual(withCookies(identity("A", kTen), "t1", kTen + 9)));
}

TEST(IdentitySharing, TheOlderKeychainIdentityReplacesTheLocalOne) {
    testsupport::TestHost host;
    // Without a team there is no shared group to open, so this comes before the keychain store is
    // made.
    Settings::overrideForTesting(Settings::kOstranaKeychainTeams, "TEAMA");
    // A temporary object will do, because the record goes into the shared DataStore, where the
    // instance the resolver makes by name finds it.
    OvLocalDataSharingStore().putDataToStore(identity("LOCAL-A", kTen));
    auto keychain = std::make_shared<OvKeychainDataSharingStore>();
    ASSERT_TRUE(keychain->isReady());
    keychain->putDataToStore(identity("KEYCHAIN-B", kTen - 3600));

    // An entry is either the name of a store class, which the resolver makes itself, or a store
    // that already exists.
    OvDataSharing resolver(
        std::vector<OvDataSharing::Entry>{std::string("OvLocalDataSharingStore"), keychain});
    EXPECT_EQ(resolver.uuid(), "KEYCHAIN-B");
    EXPECT_TRUE(resolver.isUpdated());

    // The next run reads the local record back from the DataStore file.
    OvDataStore restarted(OvDataStore::sharedInstance().file());
    // This second object on the same file has nothing of the shared store's memory, so only what
    // the resolver got onto the disk can show.
    restarted.readFromFile();
    auto local = OvDataSharingData::fromValue(
        restarted.dictionary()[OvLocalDataSharingStore::kDataStoreKey]);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->uuid, "KEYCHAIN-B");
    // The time moves together with its identifier. With kTen kept instead, the identifier would
    // look an hour younger in later merges.
    EXPECT_EQ(local->uuidTimestamp->absoluteTime, kTen - 3600);
}

TEST(IdentitySharing, EmptyStoresAllReceiveOneNewIdentifierAndUnknownKindsAreSkipped) {
    testsupport::TestHost host;
    auto held = std::make_shared<HeldStore>();
    auto notReady = std::make_shared<HeldStore>();
    notReady->ready = false;
    OvDataSharing resolver(std::vector<OvDataSharing::Entry>{
        held, std::string("OvLocalDataSharingStore"), std::string("NoSuchStore"), notReady});
    // Four entries give three stores: the unknown name is dropped, while the store that is not
    // ready stays in the list.
    ASSERT_EQ(resolver.stores().size(), 3u);

    auto uuid = resolver.uuid();
    ASSERT_TRUE(uuid);
    EXPECT_EQ(uuid->size(), 36u);
    // The 36 characters are 32 hexadecimal digits in groups of 8, 4, 4, 4 and 12 with four hyphens
    // between them, which puts the hyphens at 8, 13, 18 and 23. Lower-case letters are not
    // accepted.
    for (std::size_t i = 0; i < uuid->size(); ++i) {
        char c = (*uuid)[i];
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(c, '-');
        else
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << c;
    }
    ASSERT_TRUE(held->record);
    EXPECT_EQ(held->record->uuid, uuid);
    EXPECT_EQ(OvLocalDataSharingStore().dataFromStore()->uuid, uuid);
    // A store that is not ready is not written to, and as long as it is waited for the resolver
    // does not count as updated.
    EXPECT_EQ(notReady->puts, 0);
    EXPECT_FALSE(resolver.isUpdated());

    // Equal records are left alone on the next resolution.
    int puts = held->puts;
    resolver.resolveDssImplementations();
    EXPECT_EQ(held->puts, puts);
    EXPECT_EQ(resolver.uuid(), uuid);
}

TEST(IdentitySharing, UpdatedOnceEveryStoreIsReadyOrAfterTheStartUpWait) {
    testsupport::TestHost host;
    auto late = std::make_shared<HeldStore>();
    late->ready = false;
    int updates = 0;
    OvDataSharing resolver(std::vector<OvDataSharing::Entry>{late});
    // Registered after the resolver is made, since the resolver's address is given as the sender
    // to listen to. The address of the counter serves as the observer's key.
    platform::NotificationCenter::defaultCenter().addObserver(
        &updates, OvDataSharing::kUpdatedNotification,
        [&](const platform::Notification&) { ++updates; }, &resolver);
    EXPECT_FALSE(resolver.isUpdated());

    late->ready = true;
    platform::NotificationCenter::defaultCenter().post(
        OvDataSharingStore::kStoreReadyNotification,
        static_cast<const OvDataSharingStore*>(late.get()));
    // Checked right after the post, so the store's news is handled and the update announced within
    // that call.
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(late->record);

    // The readiness is asked anew each time, so the resolver stops counting as updated when a
    // store drops out.
    late->ready = false;
    host.advance(3.9);
    EXPECT_FALSE(resolver.isUpdated());
    // This brings the time to 3.9 + 0.2 = 4.1 seconds, past the start-up wait. The resolver then
    // counts as updated in spite of the unready store, and announces it a second time.
    host.advance(0.2);
    EXPECT_TRUE(resolver.isUpdated());
    EXPECT_EQ(updates, 2);
    // The notification centre outlives the test, and the callback refers to a local counter, so it
    // has to go before the counter does.
    platform::NotificationCenter::defaultCenter().removeObserver(&updates);
}

TEST(IdentitySharing, LoginCookiesReachTheJarButNeverTheDataStoreOrTheKeychain) {
    testsupport::TestHost host;
    // The host of this address is kHost, which is what ties the jar's cookies to the service.
    Settings::overrideForTesting(Settings::kOstranaServiceUrl, "https://127.0.0.1:9/");
    Settings::overrideForTesting(Settings::kOstranaKeychainTeams, "TEAMA");
    auto jar = std::make_shared<platform::CookieStore>(host.home() / "Cookies");
    const std::string token = "session-token-4d1c";
    jar->setCookie(Cookie{"JSESSIONID", token, kHost, "/", kTen + 86400});
    // The same cookie name on another host must be left out, which is why the merged record has
    // one cookie and not two.
    jar->setCookie(Cookie{"JSESSIONID", "elsewhere", "other.invalid", "/", kTen + 86400});
    auto cookies = std::make_shared<OvCookieDataSharingStore>(jar);
    auto keychain = std::make_shared<OvKeychainDataSharingStore>();
    OvLocalDataSharingStore().putDataToStore(identity("LOCAL", kTen));

    OvDataSharing resolver(std::vector<OvDataSharing::Entry>{std::string("OvLocalDataSharingStore"),
                                                             keychain, cookies});
    auto merged = resolver.resolvedData();
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->securityTokenFromCookies(), token);
    ASSERT_EQ(merged->cookies->size(), 1u);
    EXPECT_EQ(merged->uuid, "LOCAL");

    EXPECT_EQ(fileText(OvDataStore::sharedInstance().file()).find(token), std::string::npos);
    EXPECT_EQ(fileText(keychain->keychain().itemPath()).find(token), std::string::npos);
    EXPECT_EQ(keychain->dataFromStore()->uuid, merged->uuid);
    // The keychain's record has no cookie list at all, not an empty one.
    EXPECT_FALSE(keychain->dataFromStore()->cookies);

    // The cookies a record brings go into the jar.
    jar->deleteCookies([](const Cookie&) { return true; });
    // A jar without cookies gives no record, which is different from a record with an empty list.
    EXPECT_FALSE(cookies->dataFromStore());
    cookies->putDataToStore(*merged);
    ASSERT_TRUE(cookies->dataFromStore());
    EXPECT_EQ(cookies->dataFromStore()->securityTokenFromCookies(), token);
    cookies->clearDataFromStore();
    EXPECT_TRUE(jar->cookies().empty());
}

TEST(IdentitySharing, TheCookieTimeIsWhenThisStoreSawTheTokenChange) {
    testsupport::TestHost host;
    Settings::overrideForTesting(Settings::kOstranaServiceUrl, "https://127.0.0.1:9/");
    auto jar = std::make_shared<platform::CookieStore>();
    OvCookieDataSharingStore store(jar);
    jar->setCookie(Cookie{"JSESSIONID", "one", kHost});
    // The first token a store sees gets unix time 1, since nothing tells when it was set. With so
    // old a time it loses to a different token whose change was seen.
    EXPECT_EQ(store.dataFromStore()->cookieTimestamp->absoluteTime,
              platform::Clock::absoluteFromUnix(1.0));
    host.clock().advance(60);
    jar->setCookie(Cookie{"JSESSIONID", "two", kHost});
    // The time is that of this read, 60 seconds on. The read above is needed as well: it is how
    // the store knows "one" and can tell that "two" is a change.
    EXPECT_EQ(store.dataFromStore()->cookieTimestamp->absoluteTime,
              platform::Clock::current().absoluteTime());
}

} // namespace
