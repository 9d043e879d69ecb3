/*
 * Holds the rules for comparing, merging and saving identity records. A merge decides the
 * identifier and the cookies separately, each together with its time, so a result can take its
 * identifier from one record and its login from the other. The archive carries only the identifier
 * and its time; cookies travel between records in memory.
 */
#include "ostrana/core/OvDataSharingData.h"

#include <string>

using platform::Value;

std::optional<std::string> OvDataSharingData::securityTokenFromCookies() const {
    if (!cookies)
        return std::nullopt;
    // The first cookie of that name counts if there are several.
    for (const auto& cookie : *cookies)
        if (cookie.name == kSessionCookieName)
            return cookie.value;
    return std::nullopt;
}

// Changes this record and leaves the other alone. The result says whether a rule settled the
// identifier or the cookies, not whether anything changed: it is also true when this record's own
// values win.
bool OvDataSharingData::mergeWithSharingStore(const OvDataSharingData& other) {
    bool decided = false;

    // The identifier: the one made first wins, this one on a tie.
    if (other.uuid && !uuid) {
        uuid = other.uuid;
        uuidTimestamp = other.uuidTimestamp;
        decided = true;
    } else if (uuid && !other.uuid) {
        decided = true;
    } else if (uuid && other.uuid) {
        // Two missing times count as the same time, and then this record's identifier stays even
        // if the other's differs.
        bool sameTime = uuidTimestamp.has_value() == other.uuidTimestamp.has_value() &&
                        (!uuidTimestamp || *uuidTimestamp == *other.uuidTimestamp);
        if (!sameTime) {
            decided = true;
            // A known time is older than none.
            bool otherIsOlder =
                other.uuidTimestamp &&
                (!uuidTimestamp || other.uuidTimestamp->absoluteTime < uuidTimestamp->absoluteTime);
            // With times 200 here and 100 there, the other identifier is taken; with 100 here and
            // none there, this one stays. The time moves along with the identifier, so later
            // merges compare the right age.
            if (otherIsOlder) {
                uuid = other.uuid;
                uuidTimestamp = other.uuidTimestamp;
            }
        }
    }

    // The cookies: a session token beats none; between two tokens the newer wins.
    auto take = [&] {
        // The cookies are replaced as a whole, never mixed, so the token and its companions stay
        // from one login.
        cookies = other.cookies;
        cookieTimestamp = other.cookieTimestamp;
    };
    // Both tokens are read before any take, so the choice below rests on the records as they came
    // in.
    auto mineToken = securityTokenFromCookies();
    auto theirToken = other.securityTokenFromCookies();
    auto laterOrTie = [&] {
        // Both have a time: the later wins, this one on a tie.
        if (other.cookieTimestamp->absoluteTime > cookieTimestamp->absoluteTime)
            take();
    };
    if (theirToken && !mineToken) {
        take();
        decided = true;
    } else if (mineToken && !theirToken) {
        decided = true;
    } else if (mineToken && theirToken && *mineToken != *theirToken) {
        decided = true;
        // Different tokens: with both times the later wins, and a token with a known time beats
        // one without. With no time on the other side, this record's cookies stay.
        if (cookieTimestamp && other.cookieTimestamp)
            laterOrTie();
        else if (other.cookieTimestamp)
            take();
    } else if (cookieTimestamp || other.cookieTimestamp) {
        // Reached when the tokens are equal or both missing. The time still decides, so the later
        // set of cookies is taken even for the same token.
        decided = true;
        if (cookieTimestamp && other.cookieTimestamp)
            laterOrTie();
        else if (other.cookieTimestamp)
            take();
    }
    return decided;
}

bool OvDataSharingData::isEqual(const OvDataSharingData& other) const {
    if (this == &other)
        return true;
    // Cookies are compared by presence and session token only; their other cookies and the cookie
    // time do not make records differ.
    auto token = securityTokenFromCookies();
    auto otherToken = other.securityTokenFromCookies();
    if (uuid.has_value() != other.uuid.has_value() ||
        uuidTimestamp.has_value() != other.uuidTimestamp.has_value() ||
        cookies.has_value() != other.cookies.has_value() ||
        token.has_value() != otherToken.has_value())
        return false;
    if (uuid && *uuid != *other.uuid)
        return false;
    if (!uuidTimestamp || !(*uuidTimestamp == *other.uuidTimestamp))
        return false;
    return token == otherToken;
}

// The cookie time goes with the cookies: left alone it would still count in a merge, which also
// compares times when neither side has a token.
OvDataSharingData OvDataSharingData::forStore(bool keepsCookies) const {
    OvDataSharingData copy = *this;
    if (!keepsCookies) {
        copy.cookies.reset();
        copy.cookieTimestamp.reset();
    }
    return copy;
}

platform::Archive OvDataSharingData::encodeWithCoder() const {
    platform::Archive archive(kArchiveClass);
    if (uuid)
        archive.set(kUuidKey, *uuid);
    if (uuidTimestamp)
        archive.set(kUuidTimestampKey, *uuidTimestamp);
    return archive;
}

std::optional<OvDataSharingData>
OvDataSharingData::initWithCoder(const platform::Archive& archive) {
    // A foreign class gives no record, whereas a missing or mistyped field only leaves that member
    // empty.
    if (archive.className() != kArchiveClass)
        return std::nullopt;
    OvDataSharingData record;
    const Value& uuid = archive.get(kUuidKey);
    if (uuid.isString())
        record.uuid = uuid.stringValue();
    if (auto date = archive.get(kUuidTimestampKey).dateValue())
        record.uuidTimestamp = *date;
    return record;
}

std::optional<OvDataSharingData> OvDataSharingData::fromValue(const Value& value) {
    auto archive = platform::Archive::fromValue(value, kArchiveClass);
    return archive ? initWithCoder(*archive) : std::nullopt;
}

// Gives the number of cookies, not their values, so the session token does not appear in the text.
std::string OvDataSharingData::description() const {
    auto time = [](const std::optional<Date>& date) {
        return date ? std::to_string(date->absoluteTime) : std::string("none");
    };
    return "<OvDataSharingData uuid: " + uuid.value_or("none") +
           " uuidTimestamp: " + time(uuidTimestamp) + " cookieTimestamp: " + time(cookieTimestamp) +
           " cookies: " + std::to_string(cookies ? cookies->size() : 0) + ">";
}
