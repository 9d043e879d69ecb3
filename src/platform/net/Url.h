#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// The parts of an absolute URL that the network layer decides on: where a request goes
/// (scheme, host, port) and what a cookie or a redirect compares (path). Scheme and host
/// come out in lower case; an IPv6 host keeps its brackets. Parsing is libcurl's, so the
/// network layer and the transfers agree on what a URL names.
class Url {
public:
    /// Nothing for text that is not an absolute URL with a scheme and a host.
    static std::optional<Url> parse(std::string_view text);
    /// `reference` (absolute, or relative such as "../a?b") resolved against `base`.
    static std::optional<std::string> resolve(std::string_view base, std::string_view reference);
    /// Whether a host name is a literal IPv4 or IPv6 address.
    static bool isAddress(std::string_view host);
    /// Whether a host is this machine's loopback ("localhost", 127.0.0.0/8, ::1).
    static bool isLoopback(std::string_view host);

    const std::string& scheme() const { return _scheme; }
    const std::string& host() const { return _host; }
    /// The explicit port, or the scheme's (443 for https, 80 for http).
    int port() const { return _port; }
    /// The path, "/" when empty; no query.
    const std::string& path() const { return _path; }
    bool isHttps() const { return _scheme == "https"; }

private:
    std::string _scheme;
    std::string _host;
    int _port = 0;
    std::string _path;
};

} // namespace platform
