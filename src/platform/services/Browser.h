#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// Opens web addresses in the desktop's browser. Only "https" addresses with a host are
/// opened; any other scheme, and any address with a blank or a control character, is
/// refused with a log line. An accepted address goes to the desktop's opener ("xdg-open")
/// as the one argument of a new process, started without a shell and not waited for.
///
/// Tests never launch anything: `recordOnly` makes the opener keep the addresses in
/// `opened()` instead (the test host turns it on for every test). Main thread only.
class Browser {
public:
    /// Hands an accepted address to the opener; false when refused or when the opener
    /// could not be started (logged).
    using Opener = std::function<bool(const std::string& address)>;

    static bool open(std::string_view address);
    static bool isAcceptable(std::string_view address);
    /// Links the social pages hand out: "http", "https" and the store's "itms" addresses
    /// with a host are opened as `open` opens its addresses; anything else is refused.
    static bool openPageLink(std::string_view address);
    static bool isAcceptablePageLink(std::string_view address);

    /// Replaces the opener; an empty one restores the desktop's.
    static void setOpener(Opener opener);
    /// An opener that records instead of launching, with `opened()` emptied.
    static void recordOnly();
    static const std::vector<std::string>& opened();
};

} // namespace platform
