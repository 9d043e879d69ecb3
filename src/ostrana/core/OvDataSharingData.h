#pragma once

#include "platform/foundation/Archive.h"
#include "platform/foundation/Value.h"
#include "platform/net/Cookie.h"

#include <optional>
#include <string>
#include <vector>

/// A player's shared network identity as one store holds it: the shared identifier with
/// the time it was made, and the service host's login cookies with the time their session
/// token last changed.
///
/// Only the identifier and its time are ever archived: the login cookies live in the
/// cookie jar alone (a 0600 file), so a record read back from the DataStore, the keychain
/// or the cloud document carries no cookies. `forStore` gives the part of a record that a
/// store can keep, which is what the resolver compares with that store's record.
class OvDataSharingData {
public:
    using Date = platform::Value::Date;
    using Cookies = std::vector<platform::Cookie>;

    static constexpr const char* kArchiveClass = "OvDataSharingData";
    static constexpr const char* kUuidKey = "OvDataSharingStore_uuid";
    static constexpr const char* kUuidTimestampKey = "OvDataSharingStore_uuidTimestamp";
    /// The cookie that carries the session token.
    static constexpr const char* kSessionCookieName = "JSESSIONID";

    std::optional<std::string> uuid;
    std::optional<Date> uuidTimestamp;
    std::optional<Cookies> cookies;
    std::optional<Date> cookieTimestamp;

    /// The value of the first session cookie; none without one.
    std::optional<std::string> securityTokenFromCookies() const;
    /// Merges `other` into this record: the oldest identifier wins, and the newest session
    /// cookies win (this record's on a tie). True when something was decided from a value
    /// present on either side.
    bool mergeWithSharingStore(const OvDataSharingData& other);
    /// The same identifier, identifier time and session token present and equal; two
    /// records without identifier times are never equal. Cookie times are not compared.
    bool isEqual(const OvDataSharingData& other) const;
    /// This record as a store that keeps cookies (or not) holds it.
    OvDataSharingData forStore(bool keepsCookies) const;

    platform::Archive encodeWithCoder() const;
    static std::optional<OvDataSharingData> initWithCoder(const platform::Archive& archive);
    platform::Value toValue() const { return encodeWithCoder().toValue(); }
    static std::optional<OvDataSharingData> fromValue(const platform::Value& value);

    /// The identifier and both times; never a cookie's value.
    std::string description() const;
};
