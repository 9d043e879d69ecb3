/*
 * Runs a cookie jar through its life: taking cookies from response fields, choosing which to send
 * for a URL, letting them lapse, replacing and deleting them, and keeping them in a file. Tests
 * that need no file build the jar without a path; the others pass one under the documents folder
 * and open a second jar on it to see what was really written. Each test makes its `TestHost`
 * before any jar, so the host outlives the jar. Time moves through `host.clock()`, which lets
 * expiry be checked without waiting.
 */
#include "platform/net/CookieStore.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using platform::Cookie;
using platform::CookieStore;

namespace {

// Keeps the jar's order, so comparing the result checks the order of the cookies as well as which
// ones are there.
std::vector<std::string> names(const std::vector<Cookie>& cookies) {
    std::vector<std::string> list;
    for (const auto& cookie : cookies)
        list.push_back(cookie.name);
    return list;
}

// Reads the platform clock rather than the system's, so it agrees with the time the jar works
// from.
double unixNow() {
    return platform::Clock::unixFromAbsolute(platform::Clock::current().absoluteTime());
}

} // namespace

TEST(CookieStore, TakesWhatAResponseMaySetAndRefusesTheRest) {
    struct Case {
        const char* url;
        const char* field;
        bool kept;
        // Compared only when `kept` is true; refused cases leave both empty.
        const char* domain;
        const char* path;
    };
    // Without a Path the cookie gets the directory of the URL's path: /lite/a gives /lite. A
    // leading dot in Domain is dropped. Domain must match whole labels, so ay.example.com is
    // refused although play.example.com ends with those letters, and an IP address takes no
    // shorter tail of itself.
    const Case cases[] = {
        {"https://play.example.com/lite/a", "a=1", true, "play.example.com", "/lite"},
        {"https://play.example.com/lite/a", "a=1; Path=/x/y", true, "play.example.com", "/x/y"},
        {"https://play.example.com/", "a=1; Domain=.example.com", true, "example.com", "/"},
        {"https://play.example.com/", "a=1; Domain=play.example.com", true, "play.example.com",
         "/"},
        {"https://play.example.com/", "a=1; Domain=other.com", false, "", ""},
        {"https://play.example.com/", "a=1; Domain=ay.example.com", false, "", ""},
        {"https://example.com/", "a=1; Domain=play.example.com", false, "", ""},
        {"https://127.0.0.1/", "a=1; Domain=0.0.1", false, "", ""},
        {"http://play.example.com/", "a=1; Secure", false, "", ""},
        {"https://play.example.com/", "no-equals-sign", false, "", ""},
        {"https://play.example.com/", "=nameless", false, "", ""},
        {"https://play.example.com/", "a=1; Max-Age=0", false, "", ""},
        {"https://play.example.com/", "a=1; Expires=Thu, 01 Jan 2015 00:00:00 GMT", false, "", ""},
    };
    for (const auto& c : cases) {
        // A fresh jar for each case: every kept cookie is named `a`, and one left from an earlier
        // case would upset the count.
        testsupport::TestHost host;
        CookieStore jar;
        jar.setCookiesFromHeaders(c.url, {c.field});
        auto all = jar.cookies();
        // Must be an ASSERT, since `all[0]` is read below and an empty list has no such element.
        ASSERT_EQ(all.size(), c.kept ? 1u : 0u) << c.url << " " << c.field;
        if (c.kept) {
            EXPECT_EQ(all[0].domain, c.domain) << c.field;
            EXPECT_EQ(all[0].path, c.path) << c.field;
            EXPECT_EQ(all[0].value, "1");
        }
    }
}

TEST(CookieStore, SendsACookieOnlyWhereItsDomainPathAndSecurityAllow) {
    testsupport::TestHost host;
    CookieStore jar;
    // `host` names neither Domain nor Path, so it belongs to play.example.com alone, under /lite.
    // `deep` is taken although its path does not cover the page that sets it.
    jar.setCookiesFromHeaders("https://play.example.com/lite/page",
                              {"host=1", "wide=2; Domain=example.com; Path=/",
                               "safe=3; Secure; Path=/", "deep=4; Path=/lite/page/inner"});
    struct Case {
        const char* url;
        std::vector<std::string> sent;
    };
    // Longer paths go first: `deep`, then `host` under /lite, then `wide` and `safe`, which share
    // / and stay in the order they were set. A path matches only at a slash, so /lite covers
    // /lite/page but not /literal.
    const Case cases[] = {
        {"https://play.example.com/lite/page", {"host", "wide", "safe"}},
        {"https://play.example.com/lite/page/inner/x", {"deep", "host", "wide", "safe"}},
        {"https://play.example.com/lite", {"host", "wide", "safe"}},
        {"https://play.example.com/literal", {"wide", "safe"}},
        {"http://play.example.com/lite/x", {"host", "wide"}},
        {"https://news.example.com/lite/x", {"wide"}},
        {"https://example.com/", {"wide"}},
        {"https://notexample.com/", {}},
        {"https://other.test/lite/page", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(jar.cookiesForUrl(c.url)), c.sent) << c.url;
    EXPECT_EQ(jar.cookieHeaderForUrl("https://news.example.com/"), "wide=2");
    EXPECT_EQ(jar.cookieHeaderForUrl("https://nobody.test/"), "");
}

TEST(CookieStore, ACookieLapsesAtItsExpiryOnTheClock) {
    testsupport::TestHost host;
    CookieStore jar;
    jar.setCookiesFromHeaders(
        "https://a.test/",
        {"short=1; Max-Age=60", "dated=2; Expires=Wed, 04 Mar 2026 09:00:00 GMT", "session=3"});
    EXPECT_EQ(names(jar.cookies()), (std::vector<std::string>{"short", "dated", "session"}));
    ASSERT_TRUE(jar.cookies()[1].expires);
    EXPECT_DOUBLE_EQ(platform::Clock::unixFromAbsolute(*jar.cookies()[1].expires), 1772614800.0);
    // One second past the Max-Age of 60, so only `short` lapses.
    host.clock().advance(61);
    EXPECT_EQ(names(jar.cookiesForUrl("https://a.test/")),
              (std::vector<std::string>{"dated", "session"}));
    // The two days must carry the clock past the date in `dated`, so this relies on the test host
    // starting less than about two days before it. `session` has no expiry and stays.
    host.clock().advance(2 * 24 * 3600);
    EXPECT_EQ(names(jar.cookies()), (std::vector<std::string>{"session"}));
}

TEST(CookieStore, ALaterCookieReplacesOrDeletesTheSameOne) {
    testsupport::TestHost host;
    CookieStore jar;
    jar.setCookiesFromHeaders("https://a.test/", {"id=old; Max-Age=100", "other=x"});
    jar.setCookiesFromHeaders("https://a.test/", {"id=new; Max-Age=100"});
    // The replacement keeps the old cookie's place ahead of `other`.
    EXPECT_EQ(jar.cookieHeaderForUrl("https://a.test/"), "id=new; other=x");
    // A negative Max-Age deletes the stored cookie of the same name, domain and path.
    jar.setCookiesFromHeaders("https://a.test/", {"id=gone; Max-Age=-1"});
    EXPECT_EQ(jar.cookieHeaderForUrl("https://a.test/"), "other=x");
    jar.setCookiesFromHeaders("https://a.test/", {"id=elsewhere; Path=/x"});
    EXPECT_EQ(jar.cookies().size(), 2u) << "another path is another cookie";
}

TEST(CookieStore, KeepsLastingCookiesInAFileOnlyItsUserMayRead) {
    testsupport::TestHost host;
    fs::path file = platform::Paths::documents() / "Cookies";
    {
        CookieStore jar(file);
        jar.setCookiesFromHeaders(
            "https://a.test/",
            {"JSESSIONID=s; Max-Age=3600", "REMEMBER_ME=r; Max-Age=86400; Secure", "tab=news"});
    }
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits, leaving only the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    auto list = platform::PropertyList::readFile(file);
    ASSERT_TRUE(list && list->isArray());
    ASSERT_EQ(list->count(), 2u) << "the session cookie stays in memory";
    EXPECT_EQ((*list)[0]["name"].stringValue(), "JSESSIONID");
    EXPECT_EQ((*list)[0]["domain"].stringValue(), "a.test");
    // The file holds absolute time, not Unix time, hence the conversion. The tolerance is far
    // below a second, so the clock must stand still between setting the cookie and this check.
    EXPECT_NEAR((*list)[0]["expires"].realValue(),
                platform::Clock::absoluteFromUnix(unixNow() + 3600), 1e-6);
    EXPECT_TRUE((*list)[1]["secure"].boolValue());

    // Two hours pass the 3600 seconds of JSESSIONID but not the 86400 of REMEMBER_ME.
    host.clock().advance(7200);
    CookieStore reopened(file);
    auto cookies = reopened.cookies();
    ASSERT_EQ(cookies.size(), 1u) << "the lapsed one is not read back";
    EXPECT_EQ(cookies[0].name, "REMEMBER_ME");
    EXPECT_TRUE(cookies[0].secure);
    EXPECT_EQ(cookies[0].value, "r");
}

TEST(CookieStore, DeletesTheCookiesAskedForFromMemoryAndFile) {
    testsupport::TestHost host;
    fs::path file = platform::Paths::documents() / "Cookies";
    CookieStore jar(file);
    jar.setCookiesFromHeaders("https://a.test/",
                              {"JSESSIONID=s; Max-Age=60", "keep=k; Max-Age=60"});
    jar.setCookiesFromHeaders("https://b.test/", {"JSESSIONID=other; Max-Age=60"});
    // The predicate checks the domain too, so the cookie of the same name at b.test survives.
    std::size_t gone = jar.deleteCookies([](const Cookie& cookie) {
        return cookie.name == "JSESSIONID" && cookie.domain == "a.test";
    });
    EXPECT_EQ(gone, 1u);
    // Each temporary jar reads the file afresh while `jar` is still open, so the deletion must
    // reach the disk during the call and not wait for the destructor.
    EXPECT_EQ(CookieStore(file).cookies().size(), 2u);
    EXPECT_EQ(CookieStore(file).cookieHeaderForUrl("https://a.test/"), "keep=k");
    EXPECT_EQ(CookieStore(file).cookieHeaderForUrl("https://b.test/"), "JSESSIONID=other");
}

TEST(CookieStore, AnUnreadableJarIsSetAsideAndAWiderOneClosedDown) {
    testsupport::TestHost host;
    fs::path file = platform::Paths::documents() / "Cookies";
    {
        // The inner scope closes the stream, so the text is on disk before the jar opens the file.
        std::ofstream out(file);
        out << "not a property list";
    }
    CookieStore jar(file);
    EXPECT_TRUE(jar.cookies().empty());
    bool setAside = false;
    // Looks for the name by its start, since what follows the prefix varies; `rfind` with position
    // 0 matches only there.
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        setAside |= entry.path().filename().string().rfind("Cookies.unreadable-", 0) == 0;
    EXPECT_TRUE(setAside);

    jar.setCookiesFromHeaders("https://a.test/", {"a=1; Max-Age=60"});
    // Widens the new file to 0644; opening it again must keep its cookie and bring the mode back
    // to 0600.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    CookieStore reopened(file);
    EXPECT_EQ(reopened.cookies().size(), 1u);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}
