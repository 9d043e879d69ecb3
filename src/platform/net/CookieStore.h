#pragma once

#include "platform/net/Cookie.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The cookie jar of the network layer. `HttpClient` hands it every Set-Cookie it receives
/// and asks it for the Cookie header of every hop; the social client reads and deletes its
/// login cookies through it.
///
/// Cookies follow the usual rules: a cookie is sent only to hosts its domain covers (only
/// to its own host when it named no domain), only under its path, only over https when it
/// is secure, and only until it expires. A response may set cookies for its own host and
/// the domains above it, never for another host: such a cookie is refused.
///
/// A jar with a file keeps its lasting cookies there (a property list, readable and
/// writable by this user only, mode 0600), read when the jar is made and rewritten whole
/// and atomically whenever a lasting cookie changes; cookies without an expiry live only in
/// memory. Expiry is judged on `Clock::current()`. Safe from any thread.
class CookieStore {
public:
    explicit CookieStore(std::optional<std::filesystem::path> file = std::nullopt);

    /// Takes the Set-Cookie field values of a response from `url`.
    void setCookiesFromHeaders(std::string_view url, const std::vector<std::string>& values);
    /// Stores a cookie, replacing the one of the same name, domain and path; a cookie that
    /// has already expired only removes that one.
    void setCookie(Cookie cookie);

    /// The live cookies a request to `url` carries, longest path first.
    std::vector<Cookie> cookiesForUrl(std::string_view url) const;
    /// "name=value; …" for a request to `url`; empty when it carries none.
    std::string cookieHeaderForUrl(std::string_view url) const;
    /// Every live cookie, in the order they were first set.
    std::vector<Cookie> cookies() const;

    /// Removes every cookie `match` picks; returns how many went.
    std::size_t deleteCookies(const std::function<bool(const Cookie&)>& match);

    const std::optional<std::filesystem::path>& file() const { return _file; }

private:
    struct Entry {
        Cookie cookie;
        std::uint64_t order = 0;
    };
    void load();
    /// Writes the lasting cookies; called with the lock held.
    void save();
    void storeLocked(Cookie cookie, bool& lastingChanged);

    std::optional<std::filesystem::path> _file;
    mutable std::mutex _mutex;
    std::vector<Entry> _entries;
    std::uint64_t _nextOrder = 1;
};

} // namespace platform
