/*
 * Settles which user id the requests carry and writes the header fields that name and sign it. One
 * of the initialise methods loads the id from the DataStore or the keychain, or makes and stores a
 * new one, and has to run before the first request if that id is to be sent. Adding the headers
 * then signs the best identifier at hand and keeps the signature for later requests. The hashing,
 * encoding and query helpers below hold no state.
 */
#include "ostrana/core/OvRequestIdentity.h"

#include "ostrana/core/KeychainWrapper.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvServiceSettings.h"
#include "platform/foundation/FileAside.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RegularFile.h"
#include "platform/net/HttpRequest.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstdio>
#include <sys/utsname.h>

using platform::Value;

namespace {

// Writes the high half of each byte first, so 0xAF becomes "AF", or "af" without `upper`.
std::string hex(const unsigned char* bytes, unsigned int length, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char above 127 can have.
std::string lower(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string machine() {
    utsname names{};
    return ::uname(&names) == 0 ? std::string(names.machine) : std::string("unknown");
}

// The format must hold exactly one conversion for a double. Text beyond 63 characters is cut off,
// not overrun; the largest float under "%f" needs only 46 characters and a sign.
std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

// Has three outcomes: a readable record is taken over and nothing is written; an absent one is
// replaced by a new id; something else under the key is also replaced, after the file has been
// copied and the loss logged.
void OvRequestIdentity::initialiseUserIdUsingDataStore() {
    auto& store = OvDataStore::sharedInstance();
    auto archive =
        platform::Archive::fromValue(store.dictionary()[kUserIdKey], OvUniqueId::kArchiveClass);
    if (archive) {
        _userUID = OvUniqueId::initWithCoder(*archive);
        return;
    }
    if (!store.dictionary()[kUserIdKey].isNone()) {
        // Something else under the key: the player's identity is replaced, so the file as
        // it stood is kept beside it first.
        std::error_code error;
        std::string kept;
        // Without a file on disk there is nothing to copy. A failed copy does not stop the
        // replacement; it only changes the log line.
        if (platform::RegularFile::entryExists(store.file())) {
            auto copy = platform::FileAside::copy(store.file(), "repaired", error);
            kept = error ? "; it could not be copied aside (" + error.message() + ")"
                         : "; the file as it stood is kept as " + copy.string();
        }
        platform::Log::write("DataStore: \"" + std::string(kUserIdKey) +
                             "\" is not a user id record; a new user id replaces it" + kept);
    }
    _userUID = OvUniqueId();
    // The new id goes into the dictionary first, because writeToFile is what carries it to disk
    // for the next run.
    store.dictionary().set(kUserIdKey, _userUID->encodeWithCoder().toValue());
    store.writeToFile();
}

void OvRequestIdentity::initialiseUserIdUsingKeychain(
    const std::optional<std::string>& accessGroup) {
    KeychainWrapper store(kKeychainAccount, kKeychainService, accessGroup);
    // An absent item and one that is not a user id record end alike, in a new id written under the
    // same key.
    if (auto kept = store.myObjectForKey(kUserIdKey)) {
        if (auto archive = platform::Archive::fromValue(*kept, OvUniqueId::kArchiveClass)) {
            _userUID = OvUniqueId::initWithCoder(*archive);
            return;
        }
    }
    createNewUserIdUsingKeychainWrapper(store);
}

void OvRequestIdentity::createNewUserIdUsingKeychain(
    const std::optional<std::string>& accessGroup) {
    KeychainWrapper store(kKeychainAccount, kKeychainService, accessGroup);
    createNewUserIdUsingKeychainWrapper(store);
}

void OvRequestIdentity::createNewUserIdUsingKeychainWrapper(KeychainWrapper& store) {
    _userUID = OvUniqueId();
    platform::Value record = _userUID->encodeWithCoder().toValue();
    store.mySetObject(record, kUserIdKey);
    // The write is judged by reading the item back and comparing it with what was sent. On a
    // mismatch `_userUID` keeps the new id, so requests of this run still carry it.
    if (store.myObjectForKey(kUserIdKey) != record)
        platform::Log::write("Ostrana: the keychain refused the new user id; it lasts for this "
                             "run only");
}

// Without a spoofed id this gives none until an initialise or create method has set `_userUID`.
std::optional<std::string> OvRequestIdentity::userID() const {
    if (auto spoof = OvDataStore::sharedInstance().spoofUserId())
        return spoof;
    return _userUID ? _userUID->uid() : std::nullopt;
}

std::optional<std::string> OvRequestIdentity::UUID() const {
    const auto& store = OvDataStore::sharedInstance();
    if (!store.UUIDEnabled())
        return std::nullopt;
    return store.spoofUUID();
}

// The joined text is lowered before hashing, so values that differ only in letter case, such as
// "AbC" and "abc", sign alike. The outer lower is needed as well, because hexHashForString gives
// upper-case digits. A missing application id or secret counts as empty text.
std::string OvRequestIdentity::signature(std::string_view value, const Application& application) {
    std::string joined(value);
    joined += application.appId.value_or("");
    joined += application.secretKey.value_or("");
    joined += OvServiceSettings::salt1();
    joined += OvServiceSettings::salt2();
    return lower(hexHashForString(lower(joined)));
}

void OvRequestIdentity::addHeadersToURLRequest(platform::HttpRequest& request,
                                               const Application& application) {
    auto& headers = request.headers;
    if (application.appId)
        headers.set("x-ostrana-appid", *application.appId);
    auto uuid = UUID();
    if (uuid)
        headers.set("x-ostrana-uuid", *uuid);
    auto udid = UDID();
    if (udid)
        headers.set("x-ostrana-udid", *udid);
    auto user = userID();
    if (user)
        headers.set("x-ostrana-userid", *user);
    headers.set("x-ostrana-uname", machine());
    // Signs the first identifier present, in the order user, shared, device, or empty text if
    // there is none. The result is reused as it stands: a later change of user id or application
    // does not show in the header until clearSecret has been called.
    if (!_secret)
        _secret = signature(user ? *user : uuid ? *uuid : udid.value_or(""), application);
    headers.set("x-ostrana-secret", *_secret);
    // Four decimals are always written, so version 1.5 goes out as "1.5000".
    headers.set("x-ostrana-appversion", formatted("%4.4f", application.version));
    headers.set("x-ostrana-sdkname", kSdkName);
    headers.set("x-ostrana-ostranaversion", kLibraryVersion);
    // The player id decides for all three fields; with an id but no alias or signature, those two
    // are sent empty. Only the alias is percent-encoded, which keeps a name with spaces or
    // non-ASCII letters to plain characters in the header.
    if (application.gcPlayerId) {
        headers.set("x-ostrana-gcid", *application.gcPlayerId);
        headers.set("x-ostrana-gcalias", percentEncode(application.gcPlayerAlias.value_or("")));
        headers.set("x-ostrana-gcsecret", application.gcSecret.value_or(""));
    }
    if (!application.themeCapabilities.empty())
        headers.set("x-ostrana-themecaps", application.themeCapabilities);
    // Any reachability other than 1 or 2 is reported as "none".
    headers.set("x-ostrana-connection", application.reachability == 1   ? "cell"
                                        : application.reachability == 2 ? "wifi"
                                                                        : "none");
}

// Gives an empty string if the digest cannot be computed, and signature then returns empty text
// too.
std::string OvRequestIdentity::hexHashForString(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
        return {};
    return hex(digest, length, true);
}

// Works byte by byte, so a character of several UTF-8 bytes gives several escapes: a space becomes
// "%20" and "é" becomes "%C3%A9". The bytes are read as unsigned so that those above 127 are valid
// for isalnum and print as two digits.
std::string OvRequestIdentity::percentEncode(std::string_view text) {
    std::string encoded;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            // Room for the percent sign, two digits and the terminating zero.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            encoded += escape;
        }
    }
    return encoded;
}

// Gives empty text for a value that is not a dictionary. Entries that are neither string nor
// number are skipped before the separator is written, so they leave no stray "&".
std::string OvRequestIdentity::urlEncodedDictionary(const Value& dictionary) {
    std::string text;
    text.reserve(1024);
    const auto* entries = dictionary.dictionaryValue();
    if (!entries)
        return text;
    for (const auto& [key, value] : *entries) {
        std::string valueText;
        if (value.isString())
            valueText = value.stringValue();
        else if (value.isNumber())
            valueText = formatted("%f", static_cast<float>(value.realValue()));
        else
            continue;
        if (!text.empty())
            text += '&';
        text += percentEncode(key) + "=" + percentEncode(valueText);
    }
    return text;
}

// From "p?a=1&b&c=2=3&a=4" only a=4 remains: "b" has no "=", "c=2=3" has two, and the later "a"
// replaces the first. A "?" with nothing after it gives an empty map, not none.
std::optional<std::map<std::string, std::string>>
OvRequestIdentity::paramDictionaryFromUrlString(std::optional<std::string_view> text) {
    if (!text)
        return std::nullopt;
    auto question = text->find('?');
    if (question == std::string_view::npos)
        return std::nullopt;
    std::map<std::string, std::string> params;
    std::string_view query = text->substr(question + 1);
    std::size_t start = 0;
    // The last piece ends at the query's size, which sets `start` one past it and ends the loop. A
    // start equal to the size is still allowed and yields an empty piece, which is dropped for
    // want of an "=".
    while (start <= query.size()) {
        std::size_t amp = query.find('&', start);
        if (amp == std::string_view::npos)
            amp = query.size();
        std::string_view piece = query.substr(start, amp - start);
        auto equals = piece.find('=');
        if (equals != std::string_view::npos &&
            piece.find('=', equals + 1) == std::string_view::npos)
            params[std::string(piece.substr(0, equals))] = std::string(piece.substr(equals + 1));
        start = amp + 1;
    }
    return params;
}
