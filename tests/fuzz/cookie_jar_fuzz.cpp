// The cookie jar: the first byte chooses what the rest is. Even: the jar's file as a start
// meets it. Odd: the Set-Cookie fields of an answer (one a line) from the service's host or
// another. Whatever the bytes: the jar keeps to its caps, every cookie it holds is within a
// cookie's sizes and belongs to the host that set it or a domain above it, a file it cannot
// read is set aside byte for byte, and what it writes reads back, with the same cookies.

#include "FuzzSupport.h"
#include "platform/foundation/PropertyList.h"
#include "platform/net/CookieStore.h"

#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fuzzsupport::require;
using platform::CookieStore;

constexpr const char* kServiceHost = "play.example.com";

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void requireWithinCaps(const CookieStore& jar) {
    auto cookies = jar.cookies();
    require(cookies.size() <= CookieStore::kMaxCookies, "the jar holds more than its cap");
    std::map<std::string, std::size_t> perDomain;
    for (const auto& cookie : cookies) {
        require(cookie.name.size() + cookie.value.size() <= CookieStore::kMaxCookieBytes,
                "a cookie larger than a cookie may be");
        require(cookie.path.size() <= CookieStore::kMaxPathBytes, "a path longer than allowed");
        require(!cookie.path.empty() && cookie.path[0] == '/', "a path that is no path");
        require(++perDomain[cookie.domain] <= CookieStore::kMaxCookiesPerDomain,
                "a domain holds more than its cap");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    fuzzsupport::TemporaryHome home;
    fs::path file = home.path() / "Cookies";
    std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

    if (data[0] % 2 == 0) {
        fuzzsupport::writeBytes(file, bytes);
        CookieStore jar(file, kServiceHost);
        requireWithinCaps(jar);
        if (!fs::exists(file)) {
            bool kept = false;
            for (const auto& entry : fs::directory_iterator(home.path()))
                kept |= entry.path().filename().string().rfind("Cookies.unreadable-", 0) == 0 &&
                        fuzzsupport::bytesOf(entry.path()) == bytes;
            require(kept, "an unreadable jar was not kept aside as it was");
        }
        jar.setCookiesFromHeaders("https://play.example.com/lite/", {"JSESSIONID=x; Max-Age=60"});
        requireWithinCaps(jar);
        CookieStore again(file, kServiceHost);
        require(again.cookieHeaderForUrl("https://play.example.com/lite/").find("JSESSIONID=x") !=
                    std::string::npos,
                "the login did not survive a restart");
        return 0;
    }

    static const char* const hosts[] = {"https://play.example.com/lite/page",
                                        "https://other.example.com/a/b", "http://127.0.0.1/x"};
    std::string url = hosts[data[1] % 3];
    std::string host = url.substr(url.find("//") + 2);
    host = host.substr(0, host.find('/'));
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start <= bytes.size() && fields.size() < 400) {
        std::size_t end = bytes.find('\n', start);
        fields.push_back(bytes.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    CookieStore jar(file, kServiceHost);
    jar.setCookiesFromHeaders(url, fields);
    requireWithinCaps(jar);
    for (const auto& cookie : jar.cookies())
        require(cookie.domain == host || endsWith(host, "." + cookie.domain),
                "a cookie for a domain its host may not set: " + cookie.domain);
    std::size_t lasting = 0;
    for (const auto& cookie : jar.cookies())
        lasting += cookie.expires ? 1 : 0;
    CookieStore again(file, kServiceHost);
    require(again.cookies().size() == lasting, "the lasting cookies did not come back");
    return 0;
}
