// The client's own files as anyone may leave them: a folder, a pipe or a gigabyte in place of
// a store, two damaged copies in one second, the temporary files of writes cut short. The
// client starts whatever it finds, sets aside what it cannot read without reading it, and
// loses nothing it could.
#include "SocialTestSupport.h"

#include "ostrana/core/KeychainWrapper.h"
#include "ostrana/core/OvAsyncPostManager.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvGameCenterPostManager.h"
#include "ostrana/core/OvPrivateSession.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/net/CookieStore.h"
#include "support/IndependentPlist.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::Log;
using platform::Value;

namespace {

/// What a test leaves at a file's place.
enum class Stand { Folder, Pipe, Gigabyte, Garbage, LinkToNowhere };

const char* describe(Stand stand) {
    switch (stand) {
    case Stand::Folder:
        return "a folder, not a regular file";
    case Stand::Pipe:
        return "a FIFO, not a regular file";
    case Stand::Gigabyte:
        return "larger than ";
    case Stand::LinkToNowhere:
        return "a symbolic link that leads nowhere";
    case Stand::Garbage:
        break;
    }
    return "not an archive";
}

void standIn(const fs::path& file, Stand stand) {
    fs::create_directories(file.parent_path());
    switch (stand) {
    case Stand::Folder:
        fs::create_directories(file / "inside");
        std::ofstream(file / "inside" / "note") << "kept";
        break;
    case Stand::Pipe:
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        break;
    case Stand::Gigabyte:
        // Sparse: a gigabyte by its size, nothing on the disk.
        std::ofstream(file).close();
        fs::resize_file(file, 1ull << 30);
        break;
    case Stand::Garbage:
        std::ofstream(file, std::ios::binary) << "bplist00 and then nothing";
        break;
    case Stand::LinkToNowhere:
        fs::create_symlink(file.parent_path() / "gone" / file.filename(), file);
        break;
    }
}

/// The copies set aside beside `file`.
std::vector<fs::path> asideOf(const fs::path& file) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().rfind(file.filename().string() + ".unreadable-", 0) ==
            0)
            found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

/// "<name>.unreadable-<seconds since 2001>", the time base every copy aside uses.
std::string asideName(const fs::path& file) {
    return file.filename().string() + ".unreadable-" +
           std::to_string(static_cast<long long>(platform::Clock::current().absoluteTime()));
}

bool sameKind(const fs::path& aside, Stand stand) {
    std::error_code error;
    switch (stand) {
    case Stand::Folder:
        return fs::is_regular_file(aside / "inside" / "note", error);
    case Stand::Pipe:
        return fs::is_fifo(aside, error);
    case Stand::Gigabyte:
        return fs::file_size(aside, error) == (1ull << 30);
    case Stand::Garbage:
        return fs::file_size(aside, error) == 25;
    case Stand::LinkToNowhere:
        return fs::is_symlink(aside, error);
    }
    return false;
}

fs::path documents(const std::string& name) {
    return platform::Paths::documents() / name;
}

} // namespace

// Each kind of thing in place of each store: the client starts, the thing is set aside as it
// was (under the one naming rule), and each store writes a good file again. A link that leads
// nowhere is no missing file: it is set aside as the game's own saves set it aside.
TEST(StoreFiles, WhateverStandsInPlaceOfAStoreIsSetAsideAndTheClientStarts) {
    for (Stand stand :
         {Stand::Folder, Stand::Pipe, Stand::Gigabyte, Stand::Garbage, Stand::LinkToNowhere}) {
        SCOPED_TRACE(describe(stand));
        testsupport::TestHost test;
        testsupport::LocalService local(test);
        const char* files[] = {OvDataStore::kFileName, OvFetchManager::kFileName,
                               OvAsyncPostManager::kFileName, OvPrivateSession::kCookiesFile};
        for (const char* name : files)
            standIn(documents(name), stand);
        standIn(documents(OvGameCenterPostManager::kFileName), stand);

        Log::Capture log;
        socialtest::Host host;
        socialtest::startSession(host, local);
        OvFetchManager::sharedInstance();
        OvPrivateSession::sharedInstance().cookieStore();
        OvGameCenterPostManager gameCenterQueue;
        for (const char* name : files) {
            fs::path file = documents(name);
            auto aside = asideOf(file);
            ASSERT_EQ(aside.size(), 1u) << name;
            EXPECT_EQ(aside[0].filename().string(), asideName(file)) << name;
            EXPECT_TRUE(sameKind(aside[0], stand)) << name;
            // A jar that is no property list says what its reader found wrong.
            std::string why =
                stand == Stand::Garbage && name == std::string("Cookies") ? "" : describe(stand);
            EXPECT_TRUE(log.contains(file.string() + " unreadable (" + why)) << name;
        }
        EXPECT_EQ(asideOf(documents(OvGameCenterPostManager::kFileName)).size(), 1u);

        // The stores carry on with files of their own.
        auto& store = OvDataStore::sharedInstance();
        store.setAppInstalled();
        if (stand == Stand::Folder)
            EXPECT_EQ(readIndependently(documents(OvDataStore::kFileName))["$fields.appinstalled"],
                      "true");
        else
            EXPECT_TRUE(OvDataStore(documents(OvDataStore::kFileName)).appInstalled());
        OvAsyncPostManager::sharedInstance().writeQueueNow();
        EXPECT_TRUE(fs::is_regular_file(documents(OvAsyncPostManager::kFileName)));
    }
}

TEST(StoreFiles, TwoCopiesSetAsideInOneSecondAreBothKept) {
    testsupport::TestHost test;
    fs::path file = documents(OvDataStore::kFileName);
    for (const char* bytes : {"first damaged copy", "second damaged copy"}) {
        std::ofstream(file, std::ios::binary) << bytes;
        OvDataStore store(file);
        EXPECT_EQ(store.dictionary().count(), 0u);
    }
    // The cookie jar sets aside under the same rule and time base.
    fs::path jar = documents(OvPrivateSession::kCookiesFile);
    for (int i = 0; i < 2; ++i) {
        std::ofstream(jar, std::ios::binary) << "not a jar " << i;
        platform::CookieStore cookies(jar);
        EXPECT_TRUE(cookies.cookies().empty());
    }
    auto stores = asideOf(file), jars = asideOf(jar);
    ASSERT_EQ(stores.size(), 2u);
    ASSERT_EQ(jars.size(), 2u);
    EXPECT_EQ(stores[0].filename().string(), asideName(file));
    EXPECT_EQ(stores[1].filename().string(), asideName(file) + "-2");
    EXPECT_EQ(jars[0].filename().string(), asideName(jar));
    EXPECT_EQ(jars[1].filename().string(), asideName(jar) + "-2");
    std::ifstream first(stores[0]), second(stores[1]);
    std::string a((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
    std::string b((std::istreambuf_iterator<char>(second)), std::istreambuf_iterator<char>());
    EXPECT_EQ(a, "first damaged copy");
    EXPECT_EQ(b, "second damaged copy");
}

TEST(StoreFiles, AKeychainItemThatCannotBeReadIsSetAsideAndMadeAnew) {
    for (Stand stand : {Stand::Folder, Stand::Pipe, Stand::Gigabyte}) {
        SCOPED_TRACE(describe(stand));
        testsupport::TestHost test;
        fs::path item;
        {
            KeychainWrapper first("brackwell", "datasharing", std::nullopt);
            item = first.itemPath();
        }
        fs::remove(item);
        standIn(item, stand);
        Log::Capture log;
        KeychainWrapper keychain("brackwell", "datasharing", std::nullopt);
        ASSERT_FALSE(keychain.failedAccessOnInit());
        auto aside = asideOf(item);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(sameKind(aside[0], stand));
        EXPECT_TRUE(
            log.contains("Keychain item " + item.string() + " unreadable (" + describe(stand)));
        keychain.mySetObject(Value("kept"), "identity");
        KeychainWrapper again("brackwell", "datasharing", std::nullopt);
        EXPECT_EQ(again.myObjectForKey("identity"), Value("kept"));
    }
}

// A kill between writing a temporary file and renaming it leaves
// ".<name>.tottermere-partial-XXXXXX" behind. The next start removes the client's own, unless a
// writer still holds it (another process using the same home holds its lock until the
// rename), and nothing else.
TEST(StoreFiles, TheTemporaryFilesOfInterruptedWritesAreRemovedAtStart) {
    testsupport::TestHost test;
    testsupport::LocalService local(test);
    fs::path keychainGroup = KeychainWrapper::keychainFolder() / "private";
    fs::create_directories(keychainGroup);
    struct Left {
        fs::path file;
        bool held; // locked as a writer of another process holds it
        bool removed;
    };
    auto cut = [](const std::string& name, const char* suffix) {
        return "." + name + ".tottermere-partial-" + suffix;
    };
    const Left left[] = {
        {documents(cut("DataStore", "a1B2c3")), false, true},
        {documents(cut("FetchManager", "Zz9Yy8")), false, true},
        {documents(cut("PostManager", "000000")), false, true},
        {documents(cut("GCPostManager", "qwerty")), false, true},
        {documents(cut("Cookies", "AbCdEf")), false, true},
        {keychainGroup / cut("datasharing.brackwell", "x1y2z3"), false, true},
        {keychainGroup / cut("other.item", "Q1w2E3"), false, true},
        {documents(cut("DataStore", "b2C3d4")), true, false}, // a write in progress
        {keychainGroup / cut("datasharing.brackwell", "h0ld3r"), true, false},
        {documents(cut("DataStore", "toolong1")), false, false},      // not a temporary name
        {documents(cut("Tottermere.plist", "a1B2c3")), false, false}, // the game's
        {documents("DataStore.a1B2c3"), false, false},
        {documents(".DataStore.a1B2c3"), false, false}, // the earlier form: maybe not ours
        {keychainGroup / ".other.item.a1B2c3", false, false},
        {keychainGroup / "other.item", false, false}, // an item itself
    };
    std::vector<int> locks;
    for (const auto& l : left) {
        std::ofstream(l.file) << "partial";
        if (l.held) {
            int fd = ::open(l.file.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
            locks.push_back(fd);
        }
    }
    socialtest::Host host;
    socialtest::startSession(host, local);
    for (int fd : locks)
        ::close(fd);
    for (const auto& l : left)
        EXPECT_EQ(fs::exists(l.file), !l.removed) << l.file;
}
