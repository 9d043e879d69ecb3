#pragma once

#include <optional>
#include <string>

namespace platform {

/// One cookie of the jar. `domain` is the host it was set by (`hostOnly`) or the domain it
/// names, in lower case without a leading dot.
struct Cookie {
    std::string name{};
    std::string value{};
    std::string domain{};
    std::string path = "/";
    /// Absolute time (seconds since 2001) at which it lapses; none for a cookie that lasts
    /// as long as the process and is never written to the jar's file.
    std::optional<double> expires{};
    bool secure = false;
    bool httpOnly = false;
    bool hostOnly = true;

    bool operator==(const Cookie&) const = default;
};

} // namespace platform
