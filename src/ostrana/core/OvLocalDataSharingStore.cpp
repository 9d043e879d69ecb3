/*
 * Keeps the identity record as one entry of the shared DataStore dictionary, so it is saved
 * together with the client's other data.
 */
#include "ostrana/core/OvLocalDataSharingStore.h"

#include "ostrana/core/OvDataStore.h"

std::optional<OvDataSharingData> OvLocalDataSharingStore::dataFromStore() {
    return OvDataSharingData::fromValue(OvDataStore::sharedInstance().dictionary()[kDataStoreKey]);
}

void OvLocalDataSharingStore::putDataToStore(const std::optional<OvDataSharingData>& record) {
    auto& store = OvDataStore::sharedInstance();
    if (record)
        store.dictionary().set(kDataStoreKey, record->toValue());
    else
        store.dictionary().erase(kDataStoreKey);
    // Reached for a removal too, so putting no record is on disk at once, unlike
    // `clearDataFromStore`.
    store.writeToFile();
}

void OvLocalDataSharingStore::clearDataFromStore() {
    OvDataStore::sharedInstance().dictionary().erase(kDataStoreKey);
}
