#pragma once

#include "ostrana/core/OvDataSharingStore.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class CookieStore;
}

/// The service host's login cookies ("JSESSIONID", "REMEMBER_ME",
/// "SPRING_SECURITY_REMEMBER_ME_COOKIE" whose domain is the service host) in the cookie
/// jar, as an identity record without identifier. The record's cookie time is when this
/// store last saw the session token change (1 s after 1970 until it has seen a change).
class OvCookieDataSharingStore : public OvDataSharingStore {
public:
    /// The session's jar unless another is given.
    explicit OvCookieDataSharingStore(std::shared_ptr<platform::CookieStore> jar = nullptr);

    std::optional<OvDataSharingData> dataFromStore() override;
    /// Sets each cookie of the record into the jar (replacing those of the same name, domain
    /// and path); a record without cookies changes nothing.
    void putDataToStore(const std::optional<OvDataSharingData>& record) override;
    void clearDataFromStore() override;
    bool isReady() const override { return _jar != nullptr; }
    bool keepsCookies() const override { return true; }
    const char* className() const override { return "OvCookieDataSharingStore"; }

    /// The login cookies in the jar's order; none when there are none.
    std::optional<OvDataSharingData::Cookies> cookiesFromCookieStore() const;
    void storeCookiesInCookieStore(const OvDataSharingData::Cookies& cookies);

private:
    std::shared_ptr<platform::CookieStore> _jar;
    std::optional<std::string> _lastSecurityToken;
    std::optional<platform::Value::Date> _lastSecurityTokenChangeDate;
};
