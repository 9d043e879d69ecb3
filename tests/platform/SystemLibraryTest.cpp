// The system's libraries that the programs open on first use: a function is found in the
// library opened then, and a library or function that is not there ends the program with a
// message that names it, as the loader does at start for a library linked the usual way.
#include "platform/systemlibraries/SystemLibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <string>

namespace {

TEST(SystemLibrary, OpensOnTheFirstCallAndFindsTheLibrarysOwnFunction) {
    // zlib: a library every test program has loaded already (libpng's), so that the address
    // can be checked against the loader's own answer.
    platform::SystemLibrary zlib("libz.so.1");
    EXPECT_FALSE(zlib.isOpen());
    void* found = zlib.function("zlibVersion", nullptr);
    EXPECT_TRUE(zlib.isOpen());
    EXPECT_EQ(found, ::dlsym(RTLD_DEFAULT, "zlibVersion"));
    auto version = reinterpret_cast<const char* (*)()>(found);
    EXPECT_STREQ(version(), ZLIB_VERSION);
    EXPECT_EQ(zlib.function("zlibVersion", nullptr), found) << "asked again";
}

// The test programs also link libcrypto the usual way (the local social service's TLS), and
// libssl calls it: the program's entry point stands for libcrypto's own there, and the entry
// point must still reach the library's function, not itself.
TEST(SystemLibrary, AnEntryPointAlsoLinkedTheUsualWayReachesTheLibrary) {
    const std::string text = "abc";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    ASSERT_EQ(EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr), 1);
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    EXPECT_EQ(hex, "900150983cd24fb0d6963f7d28e17f72");
}

TEST(SystemLibraryDeathTest, AMissingLibraryEndsTheProgramNamingIt) {
    platform::SystemLibrary missing("libtottermere-nowhere.so.7");
    EXPECT_DEATH(missing.function("anything", nullptr),
                 "libtottermere-nowhere\\.so\\.7: .*scripts/setup-deps installs");
}

TEST(SystemLibraryDeathTest, AMissingFunctionEndsTheProgramNamingIt) {
    platform::SystemLibrary zlib("libz.so.1");
    EXPECT_DEATH(zlib.function("zlibNoSuchFunction", nullptr),
                 "libz\\.so\\.1: no function zlibNoSuchFunction");
}

} // namespace
