/*
 * Checks which addresses Browser passes on and which it refuses. Browser::open takes https alone,
 * while openPageLink also takes http and itms; a refusal returns false and logs a line containing
 * "refused". Each table runs on one TestHost, so opened() gathers the accepted addresses in order
 * and is compared once at the end.
 */
#include "platform/services/Browser.h"

#include "platform/foundation/Log.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

using platform::Browser;

TEST(Browser, OpensOnlyHttpsAddressesWithAHost) {
    struct Case {
        const char* address;
        bool opened;
    };
    const Case cases[] = {
        {"https://store.example.com/app/id1?mt=8", true},
        {"HTTPS://example.com", true},
        {"https://example.com:8443/x#y", true},
        {"http://example.com/", false},
        {"ftp://example.com/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path", false},
        {"https://:443/", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--help", false},
        {"", false},
        {"example.com", false},
    };
    testsupport::TestHost host;
    for (const auto& c : cases) {
        // A new capture for each address, so a "refused" line from an earlier case cannot count
        // for this one.
        platform::Log::Capture log;
        EXPECT_EQ(Browser::open(c.address), c.opened) << c.address;
        EXPECT_EQ(log.contains("refused"), !c.opened) << c.address;
    }
    EXPECT_EQ(Browser::opened(),
              (std::vector<std::string>{"https://store.example.com/app/id1?mt=8",
                                        "HTTPS://example.com", "https://example.com:8443/x#y"}));
}

TEST(Browser, PageLinksMayAlsoBePlainWebOrStoreAddresses) {
    struct Case {
        const char* address;
        bool opened;
    };
    // The scheme is compared whole and without regard to case: ITMS passes, while itms-apps, which
    // merely begins with itms, does not.
    const Case cases[] = {
        {"https://example.com/a", true},
        {"http://example.com/a", true},
        {"itms://store.example.com/app/id1", true},
        {"ITMS://store.example.com/app/id1", true},
        {"itms-apps://store.example.com/app", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"mailto:someone@example.com", false},
        {"http://", false},
        {"http://example.com/a b", false},
        {"-http://example.com", false},
    };
    testsupport::TestHost host;
    for (const auto& c : cases) {
        platform::Log::Capture log;
        EXPECT_EQ(Browser::openPageLink(c.address), c.opened) << c.address;
        EXPECT_EQ(log.contains("refused"), !c.opened) << c.address;
    }
    EXPECT_EQ(Browser::opened(),
              (std::vector<std::string>{"https://example.com/a", "http://example.com/a",
                                        "itms://store.example.com/app/id1",
                                        "ITMS://store.example.com/app/id1"}));
}

TEST(Browser, HandsTheAddressToTheOpenerAsOneArgumentAndReportsItsFailure) {
    testsupport::TestHost host;
    std::vector<std::string> seen;
    // This opener reports failure, so open has to return false even for an address it accepts, and
    // opened() has to stay empty.
    Browser::setOpener([&](const std::string& address) {
        seen.push_back(address);
        return false;
    });
    EXPECT_FALSE(Browser::open("https://example.com/?q=a;rm -rf"))
        << "blanks are refused before any opener";
    // Without a blank the address is accepted, and its $, &, parentheses and backquotes reach the
    // opener unchanged in one string.
    EXPECT_FALSE(Browser::open("https://example.com/?q=$(id)&x=`id`"));
    EXPECT_EQ(seen, (std::vector<std::string>{"https://example.com/?q=$(id)&x=`id`"}));
    EXPECT_TRUE(Browser::opened().empty());
}
