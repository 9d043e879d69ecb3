#pragma once

#include "platform/net/Cookie.h"

#include <cstddef>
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
/// The jar is bounded as browsers bound theirs: a cookie's name and value together take at
/// most `kMaxCookieBytes` (its path `kMaxPathBytes`, its domain `kMaxDomainBytes`), and a
/// longer one is refused, as is one holding a control character; a domain keeps at most
/// `kMaxCookiesPerDomain` cookies and the jar `kMaxCookies`, the oldest going first. The jar's own
/// host (`keptHost`, the service the client talks to) keeps its cookies first: while the jar is
/// full, other hosts' cookies go before any of it, so no other host can push out its login.
///
/// A jar with a file keeps its lasting cookies there (a property list, readable and
/// writable by this user only, mode 0600), read when the jar is made and rewritten whole
/// and atomically whenever a lasting cookie changes; cookies without an expiry live only in
/// memory. A full jar's file stays well under `kMaxFileBytes`, the most that is read; a file
/// that is larger, is not a property list of cookies or is no file at all is moved aside
/// (`<name>.unreadable-<time>`, see `FileAside`) with a log line, and the jar starts empty.
/// A file of an older jar that holds more cookies than the caps is trimmed as it is read,
/// the kept host's cookies first. Expiry is judged on `Clock::current()`. Safe from any
/// thread.
class CookieStore {
public:
    static constexpr std::size_t kMaxCookieBytes = 4096;
    static constexpr std::size_t kMaxPathBytes = 1024;
    static constexpr std::size_t kMaxDomainBytes = 255;
    static constexpr std::size_t kMaxCookiesPerDomain = 50;
    static constexpr std::size_t kMaxCookies = 150;
    static constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;

    explicit CookieStore(std::optional<std::filesystem::path> file = std::nullopt,
                         std::string keptHost = {});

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
    /// Drops the oldest cookies past the caps, the kept host's last; called with the lock
    /// held. True when a lasting cookie went.
    bool trimLocked();
    bool isKept(const Cookie& cookie) const;

    std::optional<std::filesystem::path> _file;
    std::string _keptHost;
    mutable std::mutex _mutex;
    std::vector<Entry> _entries;
    std::uint64_t _nextOrder = 1;
};

} // namespace platform
