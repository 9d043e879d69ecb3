/*
 * Clears the leftovers of interrupted writes in two places: in the Documents folder for the listed
 * store files only, and in each group folder directly under the keychain folder without a list of
 * names. The names come from the classes that own the files.
 */
#include "ostrana/core/OvClientFiles.h"

#include "ostrana/core/KeychainWrapper.h"
#include "ostrana/core/OvAsyncPostManager.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvGameCenterPostManager.h"
#include "ostrana/core/OvPrivateSession.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TemporaryFiles.h"

#include <system_error>

namespace fs = std::filesystem;

std::vector<std::string> OvClientFiles::storeFileNames() {
    return {OvDataStore::kFileName, OvFetchManager::kFileName, OvAsyncPostManager::kFileName,
            OvGameCenterPostManager::kFileName, OvPrivateSession::kCookiesFile};
}

void OvClientFiles::removeStaleTemporaries() {
    using platform::TemporaryFiles;
    TemporaryFiles::removeStale(platform::Paths::documents(), storeFileNames());
    // Every file of the keychain store's group folders is one of its items.
    std::error_code error;
    // The error_code forms keep a missing folder from throwing; the loop then simply does not run.
    // is_directory follows links, so linked folders are ruled out separately.
    for (fs::directory_iterator it(KeychainWrapper::keychainFolder(), error), end;
         !error && it != end; it.increment(error))
        if (it->is_directory(error) && !it->is_symlink(error))
            TemporaryFiles::removeStaleOfAnyTarget(it->path());
}
