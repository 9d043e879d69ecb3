/*
 * Checks the keychain wrapper, which keeps one dictionary per item in a property-list file. Values
 * go in through a wrapper and are then checked in the file itself or through a second wrapper on
 * the same item. The failure tests put a plain file where a group's folder belongs, or a folder
 * where the item belongs, and check that the wrapper moves on to the next group, stays closed, or
 * undoes the change in memory.
 */
#include "ostrana/core/KeychainWrapper.h"

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Settings.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using platform::Settings;
using platform::Value;

namespace {

/// The item's dictionary as the property-list reader alone sees the file.
Value storedDictionary(const KeychainWrapper& keychain) {
    // The dictionary lies under the service's name within "$fields". None means that the file
    // could not be read, which differs from an empty dictionary.
    auto root = platform::PropertyList::readFile(keychain.itemPath());
    return root ? (*root)["$fields"][keychain.service()] : Value();
}

// The mask drops the file type and leaves the permission bits. The struct starts zeroed, so a
// missing file gives 0.
unsigned fileMode(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777u;
}

/// A refused group: a plain file stands where its folder would be.
void refuseGroup(const std::string& group) {
    // Opening a stream makes no folders, so the parent must exist before the blocking file can be
    // written.
    fs::create_directories(KeychainWrapper::keychainFolder());
    std::ofstream(KeychainWrapper::keychainFolder() / group) << "not a folder";
}

TEST(KeychainStore, FirstOpenMakesAnEmptyPrivateItemThatOnlyTheUserCanRead) {
    testsupport::TestHost host;
    KeychainWrapper keychain("brackwell", "gameconfig", std::nullopt);
    ASSERT_FALSE(keychain.failedAccessOnInit());
    ASSERT_TRUE(fs::is_regular_file(keychain.itemPath()));
    EXPECT_EQ(fileMode(keychain.itemPath()), 0600u);
    EXPECT_EQ(storedDictionary(keychain), Value::dictionary());

    keychain.mySetObject(Value("default"), "gameconfigname");
    keychain.mySetObject(Value(3.5), "weight");
    // The wrapper is still open at this point, so a change reaches the file when it is made and
    // not when the wrapper ends.
    EXPECT_EQ(storedDictionary(keychain)["gameconfigname"], Value("default"));

    KeychainWrapper again("brackwell", "gameconfig", std::nullopt);
    EXPECT_EQ(again.myObjectForKey("gameconfigname"), Value("default"));
    EXPECT_EQ(again.myObjectForKey("weight"), Value(3.5));
    again.myRemoveObjectForKey("weight");
    EXPECT_FALSE(storedDictionary(again).contains("weight"));
    EXPECT_FALSE(again.myObjectForKey("weight"));
}

TEST(KeychainStore, SharedFormUsesTheFirstGroupThatOpens) {
    testsupport::TestHost host;
    // The space after the comma is dropped, and the order of the teams is the order in which their
    // groups are tried.
    Settings::overrideForTesting(Settings::kOstranaKeychainTeams, "TEAMA, TEAMB");
    ASSERT_EQ(KeychainWrapper::sharedAccessGroups(),
              (std::vector<std::string>{"TEAMA.sharedstore", "TEAMB.sharedstore"}));
    refuseGroup("TEAMA.sharedstore");

    KeychainWrapper keychain("brackwell", "datasharing");
    EXPECT_FALSE(keychain.failedAccessOnInit());
    EXPECT_EQ(keychain.accessGroup(), "TEAMB.sharedstore");
    keychain.mySetObject(Value("shared"), "k");
    EXPECT_EQ(storedDictionary(keychain)["k"], Value("shared"));
    // The file's name is the second constructor argument, a dot and then the first.
    EXPECT_TRUE(fs::is_regular_file(KeychainWrapper::keychainFolder() / "TEAMB.sharedstore" /
                                    "datasharing.brackwell"));
}

TEST(KeychainStore, EveryGroupRefusedLeavesAStoreThatNeitherReadsNorWrites) {
    testsupport::TestHost host;
    Settings::overrideForTesting(Settings::kOstranaKeychainTeams, "TEAMA,TEAMB");
    refuseGroup("TEAMA.sharedstore");
    refuseGroup("TEAMB.sharedstore");

    KeychainWrapper keychain("brackwell", "datasharing");
    EXPECT_TRUE(keychain.failedAccessOnInit());
    // After the last refusal the wrapper still names the group it tried last, so the name alone
    // does not tell whether it opened.
    EXPECT_EQ(keychain.accessGroup(), "TEAMB.sharedstore");
    keychain.mySetObject(Value("lost"), "k");
    // The value is not even kept in memory, so a caller cannot mistake it for a stored one.
    EXPECT_FALSE(keychain.myObjectForKey("k"));

    // Without the setting there is no group to try, and that counts as a failed opening as well.
    Settings::overrideForTesting(Settings::kOstranaKeychainTeams, std::nullopt);
    KeychainWrapper noGroups("brackwell", "datasharing");
    EXPECT_TRUE(noGroups.failedAccessOnInit());
}

TEST(KeychainStore, RefusedWritesRollBackSoMemoryMatchesTheItem) {
    testsupport::TestHost host;
    KeychainWrapper keychain("brackwell", "gameconfig", std::nullopt);
    keychain.mySetObject(Value("first"), "name");

    // The item turns into something the store can neither replace nor delete.
    fs::remove(keychain.itemPath());
    // A folder with something in it cannot be replaced by a file, nor removed by a plain delete,
    // so both ways of changing the item fail.
    fs::create_directories(keychain.itemPath() / "held");

    // Each kind of change is undone: a replaced value returns to "first", an added key disappears,
    // and a removed key comes back.
    keychain.mySetObject(Value("second"), "name");
    EXPECT_EQ(keychain.myObjectForKey("name"), Value("first"));
    keychain.mySetObject(Value("new"), "other");
    EXPECT_FALSE(keychain.myObjectForKey("other"));
    keychain.myRemoveObjectForKey("name");
    EXPECT_EQ(keychain.myObjectForKey("name"), Value("first"));
    EXPECT_NE(keychain.writeDictionaryToKeychain(), KeychainWrapper::kSuccess);
}

TEST(KeychainStore, AnItemThatHoldsNoDictionaryOpensEmptyAndIsReplacedByTheNextWrite) {
    testsupport::TestHost host;
    const char* contents[] = {"garbage bytes", ""};
    for (const char* bytes : contents) {
        SCOPED_TRACE(bytes);
        {
            // The first wrapper makes the item and supplies its path, and is gone before the
            // second one opens the spoiled file.
            KeychainWrapper first("brackwell", "gameconfig", std::nullopt);
            first.mySetObject(Value("old"), "name");
            std::ofstream(first.itemPath(), std::ios::binary | std::ios::trunc) << bytes;
        }
        KeychainWrapper keychain("brackwell", "gameconfig", std::nullopt);
        // Unreadable contents do not count as refused access: the wrapper opens with an empty
        // dictionary, and "old" is lost.
        EXPECT_FALSE(keychain.failedAccessOnInit());
        EXPECT_EQ(keychain.keychainData(), Value::dictionary());
        keychain.mySetObject(Value("fresh"), "name");
        EXPECT_EQ(storedDictionary(keychain)["name"], Value("fresh"));
        // Both cases share one test host, so the item is removed to let the next one start from a
        // new file.
        fs::remove(keychain.itemPath());
    }
}

TEST(KeychainStore, StatusTextsNameTheCode) {
    // Only a part of each message is looked for, so the text around it may vary. The last code has
    // no text of its own and gets the general one.
    EXPECT_NE(KeychainWrapper::errorFromOSStatus(-25300).find("The item cannot be found."),
              std::string::npos);
    EXPECT_NE(KeychainWrapper::errorFromOSStatus(-50).find(
                  "One or more parameters passed to the function were not valid."),
              std::string::npos);
    EXPECT_NE(KeychainWrapper::errorFromOSStatus(12345).find("Unknown keychain error"),
              std::string::npos);
}

} // namespace
