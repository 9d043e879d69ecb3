/*
 * Checks how Url splits an address into scheme, host, port and path, how it resolves a reference
 * against a base, and how it classifies host strings. The tests call static functions on literal
 * strings without a TestHost, so no case depends on another.
 */
#include "platform/net/Url.h"

#include <gtest/gtest.h>

using platform::Url;

TEST(Url, NamesSchemeHostPortAndPath) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        int port;
        const char* path;
    };
    // The first address names no port, so 443 follows from https, and its path stops before
    // "?x=1". The second has no path and yields "/".
    const Case cases[] = {
        {"https://Social.Example.COM/lite/a.ouid?x=1", "https", "social.example.com", 443,
         "/lite/a.ouid"},
        {"http://127.0.0.1:8080", "http", "127.0.0.1", 8080, "/"},
        {"HTTPS://[::1]:9443/a", "https", "[::1]", 9443, "/a"},
    };
    for (const auto& c : cases) {
        auto url = Url::parse(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->path(), c.path);
    }
    for (const char* bad : {"", "lite/a.ouid", "https://", "://x"})
        EXPECT_FALSE(Url::parse(bad)) << bad;
}

TEST(Url, ResolvesReferencesAgainstABase) {
    EXPECT_EQ(Url::resolve("https://a.test/lite/x.ouid", "y.ouid?b=1"),
              "https://a.test/lite/y.ouid?b=1");
    EXPECT_EQ(Url::resolve("https://a.test/lite/x.ouid", "/top"), "https://a.test/top");
    EXPECT_EQ(Url::resolve("https://a.test/lite/x", "https://b.test/z"), "https://b.test/z");
    EXPECT_EQ(Url::resolve("https://a.test/lite/x", "../up"), "https://a.test/up");
}

TEST(Url, TellsAddressesAndLoopbackApart) {
    EXPECT_TRUE(Url::isAddress("10.1.2.3"));
    EXPECT_TRUE(Url::isAddress("[2001:db8::1]"));
    EXPECT_FALSE(Url::isAddress("example.com"));
    EXPECT_TRUE(Url::isLoopback("127.0.0.1"));
    EXPECT_TRUE(Url::isLoopback("LOCALHOST"));
    EXPECT_FALSE(Url::isLoopback("128.0.0.1"));
    EXPECT_FALSE(Url::isLoopback("localhost.example.com"));
}
