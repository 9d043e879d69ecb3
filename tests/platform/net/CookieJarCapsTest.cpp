// The jar is bounded as browsers bound theirs, and other hosts can never push out the
// service's own cookies: a full jar stays below what its file may be, so it is never set
// aside for its size and the player's login survives.
#include "platform/net/CookieStore.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <map>

namespace fs = std::filesystem;
using platform::Cookie;
using platform::CookieStore;

namespace {

constexpr const char* kService = "play.example.com";

fs::path jarFile() {
    return platform::Paths::documents() / "Cookies";
}

/// A lasting cookie of `bytes` bytes of name and value together.
std::string field(const std::string& name, std::size_t bytes) {
    return name + "=" + std::string(bytes - name.size(), 'v') + "; Max-Age=86400";
}

std::map<std::string, std::size_t> perDomain(const std::vector<Cookie>& cookies) {
    std::map<std::string, std::size_t> counts;
    for (const auto& cookie : cookies)
        ++counts[cookie.domain];
    return counts;
}

bool hasLogin(const CookieStore& jar) {
    for (const auto& cookie : jar.cookiesForUrl(std::string("https://") + kService + "/"))
        if (cookie.name == "JSESSIONID")
            return true;
    return false;
}

} // namespace

TEST(CookieJarCaps, AFloodFromOtherHostsKeepsTheServicesLoginAndAReadableFile) {
    testsupport::TestHost host;
    CookieStore jar(jarFile(), kService);
    jar.setCookiesFromHeaders(std::string("https://") + kService + "/lite/",
                              {"JSESSIONID=abc; Path=/; Max-Age=86400", field("REMEMBER_ME", 200)});
    // Six hosts, each setting 55 cookies as large as a cookie may be: twice what the jar
    // holds.
    for (int h = 0; h < 6; ++h) {
        std::vector<std::string> fields;
        for (int i = 0; i < 55; ++i)
            fields.push_back(field("c" + std::to_string(i), CookieStore::kMaxCookieBytes));
        jar.setCookiesFromHeaders("https://h" + std::to_string(h) + ".other.test/", fields);
    }
    auto all = jar.cookies();
    EXPECT_EQ(all.size(), CookieStore::kMaxCookies);
    for (const auto& [domain, count] : perDomain(all))
        EXPECT_LE(count, CookieStore::kMaxCookiesPerDomain) << domain;
    EXPECT_TRUE(hasLogin(jar));
    EXPECT_EQ(perDomain(all)[kService], 2u);
    // The newest of the other hosts stay.
    EXPECT_EQ(perDomain(all)["h5.other.test"], CookieStore::kMaxCookiesPerDomain);
    EXPECT_EQ(perDomain(all).count("h0.other.test"), 0u);

    EXPECT_LE(fs::file_size(jarFile()), CookieStore::kMaxFileBytes);
    CookieStore next(jarFile(), kService);
    EXPECT_TRUE(hasLogin(next)) << "the next start reads the jar and its login";
    EXPECT_EQ(next.cookies().size(), CookieStore::kMaxCookies);
    EXPECT_TRUE(platform::PropertyList::readFile(jarFile(), CookieStore::kMaxFileBytes));
}

TEST(CookieJarCaps, ACookieTooLargeOrHoldingControlCharactersIsRefused) {
    struct Case {
        const char* what;
        std::string field;
        bool kept;
    };
    const Case cases[] = {
        {"name and value of 4096 bytes", field("big", CookieStore::kMaxCookieBytes), true},
        {"name and value of 4097 bytes", field("big", CookieStore::kMaxCookieBytes + 1), false},
        {"a path of 1024 bytes", "p=1; Max-Age=60; Path=/" + std::string(1023, 'p'), true},
        {"a path of 1025 bytes", "p=1; Max-Age=60; Path=/" + std::string(1024, 'p'), false},
        // A NUL kept in the jar's file made the whole file unreadable at the next start.
        {"a NUL in the name", std::string("a\0b=1; Max-Age=60", 17), false},
        {"a control character in the value", "a=\x01; Max-Age=60", false},
        {"bytes above ASCII in the value", "a=\xc3\xa9; Max-Age=60", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TestHost host;
        CookieStore jar(jarFile());
        jar.setCookiesFromHeaders("https://a.test/", {c.field});
        EXPECT_EQ(jar.cookies().size(), c.kept ? 1u : 0u);
        EXPECT_EQ(CookieStore(jarFile()).cookies().size(), jar.cookies().size())
            << "the next start reads what was kept";
    }
}

TEST(CookieJarCaps, ADomainKeepsItsNewestFiftyEvenTheService) {
    testsupport::TestHost host;
    CookieStore jar(std::nullopt, kService);
    for (int i = 0; i < 60; ++i)
        jar.setCookiesFromHeaders(std::string("https://") + kService + "/",
                                  {"n" + std::to_string(i) + "=1"});
    auto all = jar.cookies();
    ASSERT_EQ(all.size(), CookieStore::kMaxCookiesPerDomain);
    EXPECT_EQ(all.front().name, "n10");
    EXPECT_EQ(all.back().name, "n59");
}

// A jar written before the caps, or by hand, with more than a jar keeps: trimmed as it is
// read, the service's cookies first, and written back trimmed.
TEST(CookieJarCaps, AnOverfullJarFromBeforeIsTrimmedAsItIsRead) {
    testsupport::TestHost host;
    platform::Value list = platform::Value::array();
    auto add = [&](const std::string& name, const std::string& domain) {
        list.append(platform::Value::dictionary()
                        .set("name", name)
                        .set("value", "1")
                        .set("domain", domain)
                        .set("path", "/")
                        .set("expires", 4e9)
                        .set("hostOnly", true));
    };
    add("JSESSIONID", kService);
    for (int i = 0; i < 400; ++i)
        add("c" + std::to_string(i), "h" + std::to_string(i % 8) + ".other.test");
    fs::create_directories(jarFile().parent_path());
    ASSERT_TRUE(platform::PropertyList::writeFileAtomically(
        jarFile(), platform::PropertyList::serialize(list, platform::PropertyListFormat::Binary),
        0600));
    CookieStore jar(jarFile(), kService);
    EXPECT_TRUE(hasLogin(jar));
    EXPECT_EQ(jar.cookies().size(), CookieStore::kMaxCookies);
    for (const auto& [domain, count] : perDomain(jar.cookies()))
        EXPECT_LE(count, CookieStore::kMaxCookiesPerDomain) << domain;
    auto back = platform::PropertyList::readFile(jarFile(), CookieStore::kMaxFileBytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->count(), CookieStore::kMaxCookies);
}
