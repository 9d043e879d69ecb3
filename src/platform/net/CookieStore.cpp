/*
 * Keeps the cookies in one vector behind a mutex and copies those with an expiry to a property
 * list on disk. Set-Cookie fields are parsed and checked before the lock is taken, then go through
 * storeLocked, which replaces or appends, and trimLocked, which applies the caps; both tell
 * whether a cookie with an expiry was touched, and that decides if the file is rewritten. Reads
 * filter the vector and hand out copies. Its order carries meaning: it is the order of first
 * setting, which trimming takes as age. The constructor loads the file before other threads can
 * reach the jar.
 */
#include "platform/net/CookieStore.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileAside.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/PropertyListLimits.h"
#include "platform/foundation/RegularFile.h"
#include "platform/net/Url.h"

#include <algorithm>
#include <cctype>
#include <curl/curl.h>
#include <limits>
#include <map>

namespace platform {

namespace fs = std::filesystem;

namespace {

// The casts are needed because std::isspace is undefined for negative values, which a plain char
// above 0x7F can be. Text made of nothing but spaces ends with begin == end and gives an empty
// string.
std::string trim(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string lower(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

double now() {
    return Clock::current().absoluteTime();
}

// A cookie without an expiry does not lapse. The stated moment already counts as lapsed: with
// expires at 100 a cookie is live at 99.9 and gone at 100.
bool expired(const Cookie& cookie, double at) {
    return cookie.expires && *cookie.expires <= at;
}

bool domainCovers(const Cookie& cookie, const std::string& host) {
    if (cookie.hostOnly || Url::isAddress(host))
        return host == cookie.domain;
    return host == cookie.domain || (host.size() > cookie.domain.size() &&
                                     host.compare(host.size() - cookie.domain.size(),
                                                  cookie.domain.size(), cookie.domain) == 0 &&
                                     host[host.size() - cookie.domain.size() - 1] == '.');
}

// "/docs" covers "/docs" and "/docs/a" but not "/docsearch". At the last line the request path is
// known to be the longer one, so the index is in range. back() needs a cookie path that is not
// empty, which fromValue, setCookie and setCookiesFromHeaders see to.
bool pathCovers(const std::string& cookiePath, const std::string& requestPath) {
    if (requestPath == cookiePath)
        return true;
    if (requestPath.compare(0, cookiePath.size(), cookiePath) != 0)
        return false;
    return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

// The folder of the request's path: what a cookie without a Path covers.
std::string defaultPath(const std::string& requestPath) {
    if (requestPath.empty() || requestPath[0] != '/')
        return "/";
    // "/a/b" gives "/a" and "/a/" gives "/a". In "/a" the last slash is at 0, where the substring
    // would be empty, so the root is returned instead.
    std::size_t slash = requestPath.rfind('/');
    return slash == 0 ? "/" : requestPath.substr(0, slash);
}

// Takes an optional minus and digits. Other text, such as "+5", "1.5" or a lone "-", gives
// nothing, and the caller then ignores that Max-Age.
std::optional<long long> wholeNumber(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    std::size_t start = text[0] == '-' ? 1 : 0;
    if (start == text.size())
        return std::nullopt;
    long long value = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return std::nullopt;
        // Stopping this far below the maximum keeps the multiplication on the next line from
        // overflowing. The digits read so far still count, so a huge number becomes a huge
        // lifetime, not a refusal.
        if (value > std::numeric_limits<long long>::max() / 10 - 10)
            break; // far beyond any lifetime that matters
        value = value * 10 + (text[i] - '0');
    }
    return start ? -value : value;
}

bool holdsControlCharacters(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Without the cast, bytes from 0x80 up could compare as negative and be taken for control
        // characters, which would refuse UTF-8 text.
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// Empty when the jar may keep the cookie; else why not. A control character (a NUL above
// all) has no place in a cookie, and would make the jar's file one that is not read back.
std::string unacceptable(const Cookie& cookie) {
    // Name and value share one limit: 96 bytes of name with 4000 of value just fit into 4096, and
    // one byte more is refused.
    if (cookie.name.size() + cookie.value.size() > CookieStore::kMaxCookieBytes ||
        cookie.path.size() > CookieStore::kMaxPathBytes ||
        cookie.domain.size() > CookieStore::kMaxDomainBytes)
        return "larger than a cookie may be (" + std::to_string(CookieStore::kMaxCookieBytes) +
               " bytes)";
    for (std::string_view part : {std::string_view(cookie.name), std::string_view(cookie.value),
                                  std::string_view(cookie.domain), std::string_view(cookie.path)})
        if (holdsControlCharacters(part))
            return "holding control characters";
    return {};
}

// The keys must stay those fromValue reads. save passes in cookies with an expiry only, so the 0
// is not written for a cookie that has none.
Value toValue(const Cookie& cookie) {
    return Value::dictionary()
        .set("name", cookie.name)
        .set("value", cookie.value)
        .set("domain", cookie.domain)
        .set("path", cookie.path)
        .set("expires", cookie.expires.value_or(0))
        .set("secure", cookie.secure)
        .set("httpOnly", cookie.httpOnly)
        .set("hostOnly", cookie.hostOnly);
}

// An entry without a name, a domain or a numeric expiry gives nothing, so load skips it and keeps
// the rest. A missing hostOnly is read as true, the narrower choice, and a path that does not
// begin with a slash becomes "/", as pathCovers needs.
std::optional<Cookie> fromValue(const Value& value) {
    if (!value["name"].isString() || !value["domain"].isString() || !value["expires"].isNumber())
        return std::nullopt;
    Cookie cookie;
    cookie.name = value["name"].stringValue();
    cookie.value = value["value"].stringValue();
    cookie.domain = value["domain"].stringValue();
    cookie.path = value["path"].stringValue("/");
    if (cookie.path.empty() || cookie.path[0] != '/')
        cookie.path = "/";
    cookie.expires = value["expires"].realValue();
    cookie.secure = value["secure"].boolValue();
    cookie.httpOnly = value["httpOnly"].boolValue();
    cookie.hostOnly = value["hostOnly"].boolValue(true);
    if (cookie.name.empty() || cookie.domain.empty())
        return std::nullopt;
    return cookie;
}

} // namespace

// The kept host is put in lower case because isKept compares it exactly with domains that
// setCookie lowers too. load may run without the lock since no other thread has the object yet.
CookieStore::CookieStore(std::optional<fs::path> file, std::string keptHost)
    : _file(std::move(file)), _keptHost(lower(std::move(keptHost))) {
    load();
}

void CookieStore::load() {
    if (!_file)
        return;
    auto found = RegularFile::read(*_file, kMaxFileBytes);
    // No file is the normal first start: the jar begins empty, with nothing logged or moved.
    if (found.outcome == RegularFile::Outcome::Missing)
        return;
    std::optional<Value> root;
    std::string why = found.why;
    if (found) {
        // The reason starts as the reader's and is replaced by the parser's or by the one below,
        // so the log line names the step that failed.
        root = PropertyList::parse(found.bytes.data(), found.bytes.size(), &why);
        if (root && !root->isArray()) {
            why = "holds no list of cookies";
            root.reset();
        }
    }
    std::error_code error;
    if (!root) {
        // Never write over what cannot be read: keep it beside the new jar.
        fs::path aside = FileAside::move(*_file, "unreadable", error);
        Log::write("Cookie jar " + _file->string() + " unreadable (" + why + "); moved aside to " +
                   aside.string() + (error ? " (failed: " + error.message() + ")" : ""));
        return;
    }
    double at = now();
    // Entries that are malformed, lapsed or over the limits are passed over one by one. They stay
    // in the file until the next save, which writes it anew from the entries kept here.
    for (const Value& value : *root->arrayValue())
        if (auto cookie = fromValue(value);
            cookie && !expired(*cookie, at) && unacceptable(*cookie).empty())
            _entries.push_back({std::move(*cookie), _nextOrder++});
    if (trimLocked()) {
        Log::write("Cookie jar " + _file->string() +
                   " held more cookies than a jar keeps; the "
                   "oldest of other hosts were dropped");
        save();
    }
    // A jar left readable by others by an older copy is closed down at once.
    auto permissions = fs::status(*_file, error).permissions();
    if (!error && (permissions & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none)
        fs::permissions(*_file, fs::perms::owner_read | fs::perms::owner_write, error);
}

// Takes no lock itself: callers hold it, apart from load during construction. Cookies without an
// expiry and lapsed ones are left out, so the file can be shorter than the jar.
void CookieStore::save() {
    if (!_file)
        return;
    double at = now();
    Value list = Value::array();
    for (const auto& entry : _entries)
        if (entry.cookie.expires && !expired(entry.cookie, at))
            list.append(toValue(entry.cookie));
    std::error_code error;
    fs::create_directories(_file->parent_path(), error);
    auto bytes = PropertyList::serialize(list, PropertyListFormat::Binary);
    // The caps keep a full jar far below its size; never write what would not be read.
    std::string problem = bytes.size() > kMaxFileBytes
                              ? std::to_string(bytes.size()) + " bytes are more than it reads"
                              : PropertyListLimits::problem(bytes.data(), bytes.size());
    if (!problem.empty()) {
        Log::write("Cookie jar " + _file->string() + " not written: " + problem);
        return;
    }
    PropertyList::writeFileAtomically(*_file, bytes, 0600);
}

// The match is exact, so cookies of a domain above or below the kept host are not protected.
bool CookieStore::isKept(const Cookie& cookie) const {
    return !_keptHost.empty() && cookie.domain == _keptHost;
}

// Works in two passes: each domain is first cut to its own cap, the kept host's included, and then
// the whole jar to its cap.
bool CookieStore::trimLocked() {
    bool lastingGone = false;
    // The flag is taken before the erase, which ends the iterator. Erasing keeps the order of the
    // remaining entries, so the next search again finds the oldest first.
    auto drop = [&](std::vector<Entry>::iterator it) {
        lastingGone |= it->cookie.expires.has_value();
        _entries.erase(it);
    };
    // Entries stay in the order they were first set: the first found is the oldest.
    std::map<std::string, std::size_t> perDomain;
    for (const auto& entry : _entries)
        ++perDomain[entry.cookie.domain];
    for (const auto& [domain, count] : perDomain) {
        const std::string& full = domain;
        // With a cap of 50 and 52 cookies the loop runs for 52 and 51 and drops the two oldest.
        for (std::size_t left = count; left > kMaxCookiesPerDomain; --left)
            drop(std::find_if(_entries.begin(), _entries.end(),
                              [&full](const Entry& e) { return e.cookie.domain == full; }));
    }
    // The first pass leaves the kept host at most 50 entries, so a jar of more than 150 holds
    // others, and the oldest of those goes.
    while (_entries.size() > kMaxCookies) {
        auto victim = std::find_if(_entries.begin(), _entries.end(),
                                   [&](const Entry& e) { return !isKept(e.cookie); });
        drop(victim != _entries.end() ? victim : _entries.begin());
    }
    return lastingGone;
}

// Name, domain and path identify a cookie. The flag is set to true but not cleared here, so a
// caller can gather the outcome of several calls in one variable and save once.
void CookieStore::storeLocked(Cookie cookie, bool& lastingChanged) {
    auto same = [&](const Entry& entry) {
        return entry.cookie.name == cookie.name && entry.cookie.domain == cookie.domain &&
               entry.cookie.path == cookie.path;
    };
    auto found = std::find_if(_entries.begin(), _entries.end(), same);
    if (found != _entries.end()) {
        // The old cookie may be in the file, so the file has to change even when the new one has
        // no expiry or only deletes it.
        if (found->cookie.expires)
            lastingChanged = true;
        if (expired(cookie, now())) {
            _entries.erase(found);
            return;
        }
        // Replacing in place keeps the cookie's position, and with it its age when trimLocked
        // looks for the oldest.
        found->cookie = std::move(cookie);
        if (found->cookie.expires)
            lastingChanged = true;
        return;
    }
    if (expired(cookie, now()))
        return;
    if (cookie.expires)
        lastingChanged = true;
    _entries.push_back({std::move(cookie), _nextOrder++});
    if (trimLocked())
        lastingChanged = true;
}

void CookieStore::setCookie(Cookie cookie) {
    cookie.domain = lower(cookie.domain);
    if (cookie.path.empty() || cookie.path[0] != '/')
        cookie.path = "/";
    if (!unacceptable(cookie).empty())
        return;
    std::lock_guard lock(_mutex);
    bool lastingChanged = false;
    storeLocked(std::move(cookie), lastingChanged);
    if (lastingChanged)
        save();
}

// Each field stands alone: a refused one does not stop those after it. Accepted cookies are
// gathered first, so the lock is taken once and the file written at most once for a response.
void CookieStore::setCookiesFromHeaders(std::string_view urlText,
                                        const std::vector<std::string>& values) {
    auto url = Url::parse(urlText);
    if (!url || values.empty())
        return;
    const std::string& host = url->host();
    std::vector<Cookie> accepted;
    for (const std::string& field : values) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        // The "<=" lets even an empty field yield one part, so parts[0] exists. "a=b;" yields
        // "a=b" and an empty part, which matches no attribute.
        while (start <= field.size()) {
            std::size_t semicolon = field.find(';', start);
            if (semicolon == std::string::npos)
                semicolon = field.size();
            parts.push_back(trim(std::string_view(field).substr(start, semicolon - start)));
            start = semicolon + 1;
        }
        // Only the first equals sign splits, so "id=a=b" is the name "id" with the value "a=b".
        std::size_t equals = parts[0].find('=');
        if (equals == std::string::npos)
            continue;
        Cookie cookie;
        cookie.name = trim(std::string_view(parts[0]).substr(0, equals));
        cookie.value = trim(std::string_view(parts[0]).substr(equals + 1));
        if (cookie.name.empty())
            continue;
        std::optional<double> expires, maxAgeExpires;
        std::string domain;
        std::string path;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            std::size_t eq = parts[i].find('=');
            std::string name = lower(trim(std::string_view(parts[i]).substr(0, eq)));
            std::string value =
                eq == std::string::npos ? "" : trim(std::string_view(parts[i]).substr(eq + 1));
            if (name == "expires") {
                time_t when = curl_getdate(value.c_str(), nullptr);
                if (when != -1)
                    expires = Clock::absoluteFromUnix(static_cast<double>(when));
            } else if (name == "max-age") {
                // Zero or less becomes minus infinity, which is past on any clock, so storeLocked
                // removes the stored cookie. A number that cannot be read leaves Expires to
                // decide.
                if (auto seconds = wholeNumber(value))
                    maxAgeExpires = *seconds <= 0 ? -std::numeric_limits<double>::infinity()
                                                  : now() + static_cast<double>(*seconds);
            } else if (name == "domain") {
                domain = lower(value);
                while (!domain.empty() && domain[0] == '.')
                    domain.erase(0, 1);
            } else if (name == "path") {
                path = value;
            } else if (name == "secure") {
                cookie.secure = true;
            } else if (name == "httponly") {
                cookie.httpOnly = true;
            }
        }
        // Max-Age wins over Expires in whichever order they came; with neither, the cookie lives
        // in memory only.
        cookie.expires = maxAgeExpires ? maxAgeExpires : expires;
        if (domain.empty() || domain == host) {
            cookie.domain = host;
            // A Domain that names the host itself still opens the cookie to its subdomains;
            // without one it stays with this host.
            cookie.hostOnly = domain.empty();
        } else {
            cookie.domain = domain;
            cookie.hostOnly = false;
            // hostOnly has to be false by now, or domainCovers would ask for equality. The host
            // "a.example.com" may set "example.com", but not "b.example.com".
            if (Url::isAddress(host) || !domainCovers(cookie, host)) {
                Log::write("Refused a cookie from " + host + " for the domain " + domain);
                continue;
            }
        }
        if (cookie.secure && !url->isHttps())
            continue;
        cookie.path = !path.empty() && path[0] == '/' ? path : defaultPath(url->path());
        if (auto why = unacceptable(cookie); !why.empty()) {
            Log::once("cookie-refused:" + host + why, "Refused a cookie from " + host + " " + why);
            continue;
        }
        accepted.push_back(std::move(cookie));
    }
    std::lock_guard lock(_mutex);
    bool lastingChanged = false;
    for (auto& cookie : accepted)
        storeLocked(std::move(cookie), lastingChanged);
    if (lastingChanged)
        save();
}

std::vector<Cookie> CookieStore::cookiesForUrl(std::string_view urlText) const {
    auto url = Url::parse(urlText);
    if (!url)
        return {};
    double at = now();
    std::vector<const Entry*> matching;
    {
        // The pointers lead into the vector and hold only while the lock does, so matching,
        // sorting and copying share one locked scope.
        std::lock_guard lock(_mutex);
        for (const auto& entry : _entries) {
            const Cookie& cookie = entry.cookie;
            if (!expired(cookie, at) && domainCovers(cookie, url->host()) &&
                pathCovers(cookie.path, url->path()) && (!cookie.secure || url->isHttps()))
                matching.push_back(&entry);
        }
        // A stable sort leaves cookies with paths of equal length in the order they were first
        // set: "/a/b" goes before "/a", and that before "/".
        std::stable_sort(matching.begin(), matching.end(), [](const Entry* a, const Entry* b) {
            return a->cookie.path.size() > b->cookie.path.size();
        });
        std::vector<Cookie> result;
        for (const Entry* entry : matching)
            result.push_back(entry->cookie);
        return result;
    }
}

std::string CookieStore::cookieHeaderForUrl(std::string_view url) const {
    std::string header;
    for (const auto& cookie : cookiesForUrl(url)) {
        if (!header.empty())
            header += "; ";
        header += cookie.name + "=" + cookie.value;
    }
    return header;
}

std::vector<Cookie> CookieStore::cookies() const {
    double at = now();
    std::lock_guard lock(_mutex);
    std::vector<Cookie> result;
    for (const auto& entry : _entries)
        if (!expired(entry.cookie, at))
            result.push_back(entry.cookie);
    return result;
}

// The callback runs with the mutex held, so it must not call back into this store: a std::mutex
// cannot be locked twice by one thread. Lapsed cookies still in the vector are offered and counted
// too.
std::size_t CookieStore::deleteCookies(const std::function<bool(const Cookie&)>& match) {
    std::lock_guard lock(_mutex);
    bool lastingChanged = false;
    std::size_t before = _entries.size();
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                  [&](const Entry& entry) {
                                      if (!match(entry.cookie))
                                          return false;
                                      lastingChanged |= entry.cookie.expires.has_value();
                                      return true;
                                  }),
                   _entries.end());
    if (lastingChanged)
        save();
    return before - _entries.size();
}

} // namespace platform
