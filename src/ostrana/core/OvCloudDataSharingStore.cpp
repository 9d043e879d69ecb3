/*
 * Keeps the identity record in a document inside a configured folder and merges versions that were
 * saved in parallel. The constructor picks the folder, watches the document's state and starts the
 * open; until that open ends, reads give none and writes do nothing. State changes lead either to
 * a conflict merge or, once editing is possible again, to another ready notification, which makes
 * the resolver read and write this store anew.
 */
#include "ostrana/core/OvCloudDataSharingStore.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"

#include <system_error>

namespace fs = std::filesystem;
using platform::NotificationCenter;
using platform::Settings;

OvCloudDataSharingStore::OvCloudDataSharingStore() {
    initCloudDocumentWithUrl();
}

OvCloudDataSharingStore::~OvCloudDataSharingStore() {
    // The observer's closure holds this, so it must not outlive the store.
    NotificationCenter::defaultCenter().removeObserver(this);
}

std::optional<fs::path> OvCloudDataSharingStore::determineBestUbiquityContainer() {
    // Only the maker's own container: the platform's sample containers are never used.
    auto folder = Settings::get(Settings::kOstranaCloudFolder);
    if (!folder || folder->empty())
        return std::nullopt;
    std::error_code error;
    // With the error_code form a missing or unreadable path counts as no folder instead of
    // throwing.
    if (!fs::is_directory(*folder, error))
        return std::nullopt;
    return fs::path(*folder);
}

void OvCloudDataSharingStore::initCloudDocumentWithUrl() {
    if (_cloudDocument)
        return;
    _ubiquityContainerUrl = determineBestUbiquityContainer();
    if (!_ubiquityContainerUrl) {
        platform::Log::format(
            "%sNo ubiquity containers configured for iCloud - please see %s",
            "Ostrana Error: ", Settings::value(Settings::kOstranaSupportAddress).c_str());
        return;
    }
    _cloudDocument = std::make_unique<OvOstranaDocument>(*_ubiquityContainerUrl / kDocumentName);
    // Observed before the open starts, so that state changes during the open are seen too.
    NotificationCenter::defaultCenter().addObserver(
        this, OvOstranaDocument::kStateChangedNotification,
        [this](const platform::Notification&) { documentChangedStateNotification(); },
        _cloudDocument.get());
    // The handler ignores its flag: the store becomes ready when the open ends, whatever the
    // outcome. The flag is set before the post because the resolver reads and writes this store in
    // answer, and both need it.
    _cloudDocument->openWithCompletionHandler([this](bool) {
        _doneInitialOpen = true;
        // The cast sends the base class pointer, the same one OvDataSharing registers as sender
        // and compares with its stores.
        NotificationCenter::defaultCenter().post(kStoreReadyNotification,
                                                 static_cast<const OvDataSharingStore*>(this));
    });
}

void OvCloudDataSharingStore::documentChangedStateNotification() {
    unsigned state = _cloudDocument->documentState();
    if (state == OvOstranaDocument::InConflict)
        attemptDocumentConflictResolve();
    if (_currentDocumentState == OvOstranaDocument::EditingDisabled &&
        state == OvOstranaDocument::Normal) {
        // Editing is back after a sync: the resolver merges again.
        _currentDocumentState = state;
        // The remembered state is updated before this post: a further state notification raised by
        // the resolver's write would otherwise still find EditingDisabled and post again.
        NotificationCenter::defaultCenter().post(kStoreReadyNotification,
                                                 static_cast<const OvDataSharingStore*>(this));
    }
    // Read afresh, since resolving a conflict or answering the post may have changed the state
    // meanwhile.
    _currentDocumentState = _cloudDocument->documentState();
}

void OvCloudDataSharingStore::attemptDocumentConflictResolve() {
    auto versions = _cloudDocument->unresolvedConflictVersions();
    if (versions.empty())
        return;
    // Points into the local list, which must stay alive and unchanged until the URL is used. On
    // equal dates the earlier entry stays.
    const OvOstranaDocument::Version* latest = &versions.front();
    for (const auto& version : versions)
        if (version.modificationDate > latest->modificationDate)
            latest = &version;
    OvOstranaDocument other(latest->url);
    // If the other version cannot be opened, nothing has been removed yet and the conflict stays
    // for a later attempt.
    if (!other.openNow())
        return;
    // A copy, so that the merged result can still be compared with what the document holds; the
    // write is skipped when the merge changed nothing.
    OvDataSharingData merged = _cloudDocument->dataSharingData.value_or(OvDataSharingData{});
    if (other.dataSharingData)
        merged.mergeWithSharingStore(*other.dataSharingData);
    _cloudDocument->removeOtherVersions();
    if (!_cloudDocument->dataSharingData || !merged.isEqual(*_cloudDocument->dataSharingData))
        putDataToStore(merged);
    _cloudDocument->presentedItemDidChange();
}

std::optional<OvDataSharingData> OvCloudDataSharingStore::dataFromStore() {
    if (!_doneInitialOpen || !_cloudDocument)
        return std::nullopt;
    return _cloudDocument->dataSharingData;
}

void OvCloudDataSharingStore::putDataToStore(const std::optional<OvDataSharingData>& record) {
    if (!_doneInitialOpen || !_cloudDocument)
        return;
    // A reference into the document: assigning to it below changes what the save writes.
    auto& held = _cloudDocument->dataSharingData;
    if (record && held && record->isEqual(*held))
        return;
    // The document keeps no cookies: the login tokens stay in the cookie jar.
    held = record ? std::optional(record->forStore(false)) : std::nullopt;
    _cloudDocument->saveForOverwriting();
}

void OvCloudDataSharingStore::clearDataFromStore() {
    if (!_doneInitialOpen || !_cloudDocument)
        return;
    _cloudDocument->dataSharingData.reset();
    _cloudDocument->saveForOverwriting();
}
