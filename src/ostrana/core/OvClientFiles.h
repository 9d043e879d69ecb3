#pragma once

#include <string>
#include <vector>

/// The client's own files in the Documents folder, seen together: what a start does with
/// them before any is read.
class OvClientFiles {
public:
    /// "DataStore", "FetchManager", "PostManager", "GCPostManager" and "Cookies".
    static std::vector<std::string> storeFileNames();

    /// Removes what interrupted writes of these files and of the keychain store's items
    /// left behind (see `platform::TemporaryFiles`); the files themselves are untouched.
    static void removeStaleTemporaries();
};
