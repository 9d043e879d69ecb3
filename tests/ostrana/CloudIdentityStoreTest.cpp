/*
 * Drives the identity store that keeps its document in a shared cloud folder, both alone and
 * behind a resolver that reconciles it with other stores. A setting names the folder, the store
 * opens its document once the host's time is advanced, and from then on the resolver can merge and
 * write through it. Identities are compared by their timestamps, and the older one wins. What was
 * written is checked through the property-list reader rather than the store, so a wrong write
 * cannot hide behind an equally wrong read.
 */
#include "ostrana/core/OvArchiveFile.h"
#include "ostrana/core/OvCloudDataSharingStore.h"
#include "ostrana/core/OvDataSharing.h"
#include "ostrana/core/OvOstranaDocument.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Settings.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using platform::Settings;
using Date = OvDataSharingData::Date;

namespace {

// Tests make an identity older by subtracting seconds from this base: `kTen - 600` was made ten
// minutes before `kTen` and therefore wins over it.
constexpr double kTen = 794134800.0;

OvDataSharingData identity(std::string uuid, double made) {
    OvDataSharingData record;
    record.uuid = std::move(uuid);
    record.uuidTimestamp = Date{made};
    return record;
}

/// The document's identifier as the property-list reader alone sees the file.
std::optional<std::string> uuidInFile(const fs::path& file) {
    auto root = platform::PropertyList::readFile(file);
    if (!root || !(*root)["$fields"].contains(OvDataSharingData::kUuidKey))
        return std::nullopt;
    return (*root)["$fields"][OvDataSharingData::kUuidKey].stringValue();
}

/// A copy of the document that another machine saved, with its own file time.
void writeVersion(const fs::path& file, const OvDataSharingData& record,
                  fs::file_time_type::duration age) {
    OvArchiveFile::writeBytes(file, OvArchiveFile::encode(record.encodeWithCoder()),
                              OvOstranaDocument::kMaxFileBytes);
    // Set after the write, because writing the bytes gives the file the current time. A larger age
    // stands for an earlier save.
    fs::last_write_time(file, fs::file_time_type::clock::now() - age);
}

// Make one before the store that is to use it. The folder is created as well as named, since a
// setting that names no folder counts as no container.
struct CloudFolder {
    explicit CloudFolder(testsupport::TestHost& host) : path(host.home() / "cloud") {
        fs::create_directories(path);
        Settings::overrideForTesting(Settings::kOstranaCloudFolder, path.string());
    }
    fs::path document() const { return path / OvCloudDataSharingStore::kDocumentName; }
    fs::path path;
};

TEST(CloudIdentityStore, WithoutAContainerTheStoreNeverBecomesReady) {
    testsupport::TestHost host;
    OvCloudDataSharingStore store;
    EXPECT_FALSE(store.ubiquityContainerUrl());
    // Ten times the advance that opens the document in the other tests, so a store that could open
    // would have done so by now.
    host.advance(1.0);
    EXPECT_FALSE(store.isReady());
    EXPECT_FALSE(store.dataFromStore());
    store.putDataToStore(identity("A", kTen));
    EXPECT_FALSE(store.cloudDocument());

    // A setting that names no folder is no container either.
    Settings::overrideForTesting(Settings::kOstranaCloudFolder, (host.home() / "none").string());
    EXPECT_FALSE(OvCloudDataSharingStore::determineBestUbiquityContainer());
}

TEST(CloudIdentityStore, ReadyAfterTheFirstOpenTheResolverWritesTheDocument) {
    testsupport::TestHost host;
    CloudFolder cloud(host);
    auto store = std::make_shared<OvCloudDataSharingStore>();
    EXPECT_FALSE(store->isReady());

    OvDataSharing resolver(
        std::vector<OvDataSharing::Entry>{std::string("OvLocalDataSharingStore"), store});
    // The local store can answer already, but the resolver does not count as updated until the
    // cloud store has been heard too.
    EXPECT_FALSE(resolver.isUpdated());
    auto firstUuid = resolver.uuid();
    EXPECT_FALSE(fs::exists(cloud.document()));

    host.advance(0.1);
    ASSERT_TRUE(store->isReady());
    EXPECT_TRUE(resolver.isUpdated());
    // The identifier handed out before the cloud was ready is the one written, so a caller that
    // took it early still holds the right one.
    EXPECT_EQ(uuidInFile(cloud.document()), firstUuid);

    // The same record again is not saved again.
    int saves = store->cloudDocument()->saveCount();
    store->putDataToStore(*resolver.resolvedData());
    store->putDataToStore(*resolver.resolvedData());
    EXPECT_EQ(store->cloudDocument()->saveCount(), saves);
}

TEST(CloudIdentityStore, AnOlderIdentityInTheCloudWinsOverTheLocalOne) {
    testsupport::TestHost host;
    CloudFolder cloud(host);
    writeVersion(cloud.document(), identity("CLOUD", kTen - 7200), std::chrono::seconds(0));
    auto store = std::make_shared<OvCloudDataSharingStore>();
    OvDataSharing resolver(
        std::vector<OvDataSharing::Entry>{std::string("OvLocalDataSharingStore"), store});
    // Until the document is open the resolver answers from the local store alone, so an identifier
    // can change once the cloud is ready.
    EXPECT_NE(resolver.uuid(), "CLOUD");
    host.advance(0.1);
    EXPECT_EQ(resolver.uuid(), "CLOUD");
}

TEST(CloudIdentityStore, ConflictingVersionsMergeTheLatestOnceAndTheOthersGo) {
    testsupport::TestHost host;
    CloudFolder cloud(host);
    writeVersion(cloud.document(), identity("CURRENT", kTen), std::chrono::seconds(0));
    OvCloudDataSharingStore store;
    host.advance(0.1);
    ASSERT_TRUE(store.isReady());
    ASSERT_EQ(store.cloudDocument()->documentState(), OvOstranaDocument::Normal);
    int saves = store.cloudDocument()->saveCount();

    // Two other machines saved at once: the latest save is the one merged; its identifier is
    // older than ours, so it wins. The earlier save, older still, is dropped unmerged.
    auto latest = cloud.path / "CorvelIdentity.conflict-laptop";
    auto earlier = cloud.path / "CorvelIdentity.conflict-phone";
    // Two measures are at work. The file time picks the version, 10 seconds ago beating 500; then
    // the identity's timestamp decides the merge, `kTen - 600` being older than `kTen`. PHONE
    // would win by the second measure but never gets that far.
    writeVersion(latest, identity("LAPTOP", kTen - 600), std::chrono::seconds(10));
    writeVersion(earlier, identity("PHONE", kTen - 9000), std::chrono::seconds(500));
    store.cloudDocument()->presentedItemDidChange();

    EXPECT_EQ(store.cloudDocument()->saveCount(), saves + 1);
    EXPECT_EQ(uuidInFile(cloud.document()), "LAPTOP");
    EXPECT_FALSE(fs::exists(latest));
    EXPECT_FALSE(fs::exists(earlier));
    EXPECT_EQ(store.cloudDocument()->documentState(), OvOstranaDocument::Normal);

    // A conflict whose version changes nothing is resolved without a save.
    writeVersion(latest, identity("NEWER", kTen), std::chrono::seconds(0));
    // `kTen` is later than LAPTOP's `kTen - 600`, so the record stays as it is and the save count
    // does not move, yet the conflict file is still removed.
    store.cloudDocument()->presentedItemDidChange();
    EXPECT_EQ(store.cloudDocument()->saveCount(), saves + 1);
    EXPECT_FALSE(fs::exists(latest));
    EXPECT_EQ(uuidInFile(cloud.document()), "LAPTOP");
}

TEST(CloudIdentityStore, AnUnreadableDocumentAnswersNothingAndIsWrittenOver) {
    testsupport::TestHost host;
    CloudFolder cloud(host);
    std::ofstream(cloud.document()) << "not an archive";
    auto store = std::make_shared<OvCloudDataSharingStore>();
    host.advance(0.1);
    ASSERT_TRUE(store->isReady());
    // Ready means that opening has finished, not that the document held an identity.
    EXPECT_FALSE(store->dataFromStore());

    // The store is ready before the resolver is made, so the merge and the write happen in the
    // constructor and no advance is needed.
    OvDataSharing resolver(std::vector<OvDataSharing::Entry>{store});
    EXPECT_EQ(uuidInFile(cloud.document()), resolver.uuid());

    store->clearDataFromStore();
    EXPECT_FALSE(store->dataFromStore());
    // Clearing leaves an empty file in place instead of deleting it.
    EXPECT_EQ(fs::file_size(cloud.document()), 0u);
}

TEST(CloudIdentityStore, EditingBackAfterASyncMakesTheResolverMergeAgain) {
    testsupport::TestHost host;
    CloudFolder cloud(host);
    auto store = std::make_shared<OvCloudDataSharingStore>();
    OvDataSharing resolver(std::vector<OvDataSharing::Entry>{store});
    host.advance(0.1);
    int updates = 0;
    // Added after the advance, so the update from the first opening is not counted. The last
    // argument limits the observer to this resolver's notifications.
    platform::NotificationCenter::defaultCenter().addObserver(
        &updates, OvDataSharing::kUpdatedNotification,
        [&](const platform::Notification&) { ++updates; }, &resolver);

    store->cloudDocument()->setEditingDisabled(true);
    EXPECT_EQ(updates, 0);
    // Meanwhile the sync brought an older identity.
    writeVersion(cloud.document(), identity("SYNCED", kTen - 86400), std::chrono::seconds(0));
    store->cloudDocument()->openNow();
    store->cloudDocument()->setEditingDisabled(false);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(resolver.uuid(), "SYNCED");
    // The block refers to the local `updates`, so it must be gone before the test returns.
    platform::NotificationCenter::defaultCenter().removeObserver(&updates);
}

} // namespace
