#pragma once

#include "ostrana/core/OvDataSharingStore.h"

/// The identity record in the client's own DataStore, under "OvDataSharingStore_local".
class OvLocalDataSharingStore : public OvDataSharingStore {
public:
    static constexpr const char* kDataStoreKey = "OvDataSharingStore_local";

    std::optional<OvDataSharingData> dataFromStore() override;
    /// Sets the key and writes the DataStore at once.
    void putDataToStore(const std::optional<OvDataSharingData>& record) override;
    /// Removes the key; the DataStore's next write carries that.
    void clearDataFromStore() override;
    bool isReady() const override { return true; }
    const char* className() const override { return "OvLocalDataSharingStore"; }
};
