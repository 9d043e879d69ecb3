/*
 * Presents the service host's login cookies in the jar as an identity record, and writes a
 * record's cookies back into the jar. Since the jar does not tell when a session token changed,
 * each read compares the token with the one remembered from the last read and notes the time of a
 * difference. That time decides in the record merge whose cookies win, so reading is not free of
 * side effects.
 */
#include "ostrana/core/OvCookieDataSharingStore.h"

#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvServiceSettings.h"
#include "platform/foundation/Clock.h"
#include "platform/net/CookieStore.h"

#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 3> kLoginCookieNames = {
    "JSESSIONID", "REMEMBER_ME", "SPRING_SECURITY_REMEMBER_ME_COOKIE"};

bool isLoginCookie(const platform::Cookie& cookie, const std::string& host) {
    // The domain must equal the host exactly; a cookie of a parent domain does not count. An unset
    // host matches nothing.
    if (host.empty() || cookie.domain != host)
        return false;
    for (auto name : kLoginCookieNames)
        if (cookie.name == name)
            return true;
    return false;
}

} // namespace

// The session may have no jar either; isReady is then false and each jar access below is skipped.
OvCookieDataSharingStore::OvCookieDataSharingStore(std::shared_ptr<platform::CookieStore> jar)
    : _jar(jar ? std::move(jar) : OvPrivateSession::sharedInstance().cookieStore()) {
}

std::optional<OvDataSharingData::Cookies> OvCookieDataSharingStore::cookiesFromCookieStore() const {
    if (!_jar)
        return std::nullopt;
    std::string host = OvServiceSettings::serviceHost();
    OvDataSharingData::Cookies found;
    for (auto& cookie : _jar->cookies())
        if (isLoginCookie(cookie, host))
            found.push_back(cookie);
    if (found.empty())
        return std::nullopt;
    return found;
}

void OvCookieDataSharingStore::storeCookiesInCookieStore(
    const OvDataSharingData::Cookies& cookies) {
    if (!_jar)
        return;
    for (const auto& cookie : cookies)
        _jar->setCookie(cookie);
}

std::optional<OvDataSharingData> OvCookieDataSharingStore::dataFromStore() {
    auto cookies = cookiesFromCookieStore();
    if (!cookies)
        return std::nullopt;
    OvDataSharingData record;
    record.cookies = cookies;
    for (const auto& cookie : *cookies) {
        if (cookie.name != OvDataSharingData::kSessionCookieName)
            continue;
        // The first token seen is only remembered, as its age is unknown. Reading "A", then "B",
        // then "B" again gives the 1970 time, the time of the second read, and that same time
        // again.
        if (!_lastSecurityToken) {
            _lastSecurityToken = cookie.value;
        } else if (*_lastSecurityToken != cookie.value) {
            _lastSecurityTokenChangeDate =
                platform::Value::Date{platform::Clock::current().absoluteTime()};
            _lastSecurityToken = cookie.value;
        }
    }
    record.cookieTimestamp = _lastSecurityTokenChangeDate.value_or(
        platform::Value::Date{platform::Clock::absoluteFromUnix(1.0)});
    return record;
}

void OvCookieDataSharingStore::putDataToStore(const std::optional<OvDataSharingData>& record) {
    if (record && record->cookies && !record->cookies->empty())
        storeCookiesInCookieStore(*record->cookies);
}

void OvCookieDataSharingStore::clearDataFromStore() {
    if (!_jar)
        return;
    // The same test as for reading, so other cookies in the jar survive.
    std::string host = OvServiceSettings::serviceHost();
    _jar->deleteCookies(
        [&](const platform::Cookie& cookie) { return isLoginCookie(cookie, host); });
}
