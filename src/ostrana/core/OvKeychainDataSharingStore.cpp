/*
 * Converts the identity record to and from a single value under one keychain key, so a put
 * replaces the whole record.
 */
#include "ostrana/core/OvKeychainDataSharingStore.h"

OvKeychainDataSharingStore::OvKeychainDataSharingStore() : _keychain(kAccount, kService) {
}

std::optional<OvDataSharingData> OvKeychainDataSharingStore::dataFromStore() {
    auto value = _keychain.myObjectForKey(kKey);
    return value ? OvDataSharingData::fromValue(*value) : std::nullopt;
}

// Putting no record removes the entry, with the same effect as `clearDataFromStore`.
void OvKeychainDataSharingStore::putDataToStore(const std::optional<OvDataSharingData>& record) {
    if (record)
        _keychain.mySetObject(record->toValue(), kKey);
    else
        _keychain.myRemoveObjectForKey(kKey);
}

void OvKeychainDataSharingStore::clearDataFromStore() {
    _keychain.myRemoveObjectForKey(kKey);
}
