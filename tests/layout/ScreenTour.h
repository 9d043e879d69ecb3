#pragma once

#include "platform/ui/Screen.h"
#include "support/TestHost.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class View;
class Window;
} // namespace platform

namespace layoutcheck {

struct TourLayout {
    const char* name;
    platform::Screen screen;
};

/// The tablet, the phone and the tall phone.
extern const TourLayout kTourLayouts[3];

/// A screen or pop-up of the game, reached on a fresh launch through the real screens, as a
/// player reaches it, and left standing once its animations have settled.
class Visit {
public:
    virtual ~Visit() = default;
    virtual testsupport::TestHost& host() = 0;
    platform::Window& window() { return host().window(); }
    /// Views that take touches without being buttons: the blocks of a physics scene.
    std::vector<const platform::View*> touchTargets;
    /// Screens that should cover the whole window (a storyboard over the pack room): nothing
    /// of the screen below may show through them or beside them.
    std::vector<const platform::View*> covers;
    /// Views that float over the screen and must hide nothing the player needs (the social
    /// pull tab with its banner).
    std::vector<const platform::View*> overlays;
    /// Views drawn over the screen on purpose (the pull tab's open page, the level-start
    /// achievement bar): what lies under what they draw is hidden; their texts lie on them.
    std::vector<const platform::View*> panels;
};

struct Stop {
    /// Names the pictures and the findings: "title", "shop-refusal", …
    std::string name;
    std::function<std::unique_ptr<Visit>(const platform::Screen&)> reach;
};

/// Every screen and pop-up of the game, in the order a player meets them.
const std::vector<Stop>& tourStops();

} // namespace layoutcheck
