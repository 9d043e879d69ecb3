#pragma once

#include "ostrana/core/OvDataSharingStore.h"
#include "ostrana/core/OvOstranaDocument.h"

#include <filesystem>
#include <memory>
#include <optional>

/// The identity record in the document "CorvelIdentity" of the per-user cloud container,
/// so that a player's shared identifier reaches the same player's other machines.
///
/// The container is the folder of the setting `ostrana.cloudFolder` (the desktop has no
/// cloud; any folder that a file sync shares stands in). Without it the store logs one
/// error line and never becomes ready. Otherwise it opens the document and is ready once
/// that first open ends, when it posts `kStoreReadyNotification` so the resolver merges
/// again. Versions saved on two machines at once are merged with the record merge (oldest
/// identifier, newest cookies) and the result is written once.
class OvCloudDataSharingStore : public OvDataSharingStore {
public:
    static constexpr const char* kDocumentName = "CorvelIdentity";

    OvCloudDataSharingStore();
    ~OvCloudDataSharingStore() override;
    OvCloudDataSharingStore(const OvCloudDataSharingStore&) = delete;
    OvCloudDataSharingStore& operator=(const OvCloudDataSharingStore&) = delete;

    /// The container folder; none when the setting is absent or names no folder.
    static std::optional<std::filesystem::path> determineBestUbiquityContainer();

    std::optional<OvDataSharingData> dataFromStore() override;
    /// Saves the record unless the document holds an equal one; none saves an empty
    /// document. Nothing before the first open has ended.
    void putDataToStore(const std::optional<OvDataSharingData>& record) override;
    void clearDataFromStore() override;
    bool isReady() const override { return _doneInitialOpen; }
    const char* className() const override { return "OvCloudDataSharingStore"; }

    void documentChangedStateNotification();
    void attemptDocumentConflictResolve();
    OvOstranaDocument* cloudDocument() const { return _cloudDocument.get(); }
    const std::optional<std::filesystem::path>& ubiquityContainerUrl() const {
        return _ubiquityContainerUrl;
    }

private:
    void initCloudDocumentWithUrl();

    std::optional<std::filesystem::path> _ubiquityContainerUrl;
    std::unique_ptr<OvOstranaDocument> _cloudDocument;
    bool _doneInitialOpen = false;
    unsigned _currentDocumentState = OvOstranaDocument::Closed;
};
