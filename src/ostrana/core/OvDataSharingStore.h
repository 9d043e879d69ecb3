#pragma once

#include "ostrana/core/OvDataSharingData.h"

#include <optional>

/// A place that keeps a copy of the shared identity record (the DataStore, the keychain,
/// the cookie jar, the cloud document). A store that becomes ready later posts
/// `kStoreReadyNotification` with itself (as `OvDataSharingStore*`) as object.
class OvDataSharingStore {
public:
    static constexpr const char* kStoreReadyNotification = "KOvDataSharingStoreReady";

    virtual ~OvDataSharingStore() = default;

    /// The record this store holds, or none.
    virtual std::optional<OvDataSharingData> dataFromStore() = 0;
    virtual void putDataToStore(const std::optional<OvDataSharingData>& record) = 0;
    virtual void clearDataFromStore() = 0;
    /// Whether the store can be read and written now.
    virtual bool isReady() const = 0;
    /// Only the cookie jar keeps login cookies; the other stores keep the identifier alone.
    virtual bool keepsCookies() const { return false; }
    /// The store's kind: records of stores of one kind are noted together.
    virtual const char* className() const = 0;
};
