#pragma once

#include "ostrana/core/KeychainWrapper.h"
#include "ostrana/core/OvDataSharingStore.h"

/// The identity record under key "datasharing" of the keychain item (account "brackwell",
/// service "datasharing") in the first shared access group that opens, so that the
/// maker's applications on this machine share it. Ready when the item could be opened.
class OvKeychainDataSharingStore : public OvDataSharingStore {
public:
    static constexpr const char* kAccount = "brackwell";
    static constexpr const char* kService = "datasharing";
    static constexpr const char* kKey = "datasharing";

    OvKeychainDataSharingStore();

    std::optional<OvDataSharingData> dataFromStore() override;
    void putDataToStore(const std::optional<OvDataSharingData>& record) override;
    void clearDataFromStore() override;
    bool isReady() const override { return !_keychain.failedAccessOnInit(); }
    const char* className() const override { return "OvKeychainDataSharingStore"; }
    const KeychainWrapper& keychain() const { return _keychain; }

private:
    KeychainWrapper _keychain;
};
