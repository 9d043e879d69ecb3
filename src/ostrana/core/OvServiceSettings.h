#pragma once

#include <filesystem>
#include <optional>
#include <string>

/// Where the social service is and what the client shares with it, read from the game's
/// settings (`platform::Settings`) each time they are asked for:
///
/// - `ostrana.serviceUrl`: the service's https address ("https://host[:port]/"); the lite
///   pages live under "lite/", the push links under "ostrana/". Its host is the service
///   host, the domain of its login cookies; its origin (https, that host and its port) is
///   the only place that ever receives the client's identity headers.
/// - `ostrana.salt1`, `ostrana.salt2`: the two salts of the request signature. Secrets.
/// - `ostrana.caFile`: a PEM file of the authorities to trust instead of the system's (the
///   local service's test authority).
/// - `ostrana.requestTimeout`: seconds of silence before a transfer fails (60 by default).
class OvServiceSettings {
public:
    /// The service address with a trailing "/"; none when unset.
    static std::optional<std::string> serviceUrl();
    /// The host of the service address in lower case; empty when there is none.
    static std::string serviceHost();
    /// The port of the service address (explicit, else 443 for https); 0 when there is none.
    static int servicePort();
    static std::optional<std::string> liteBaseUrl();
    static std::optional<std::string> pushBaseUrl();
    static std::string salt1();
    static std::string salt2();
    static std::optional<std::filesystem::path> caFile();
    static double requestTimeout();
};
