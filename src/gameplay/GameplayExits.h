#pragma once

#include "shared/GameState.h"

#include <functional>
#include <string>

namespace platform {
class View;
}

/// The places the gameplay screen hands over to that live above it: the home screen's
/// entries and the shop. The home screen and the shop are built on the gameplay library,
/// not under it, so whoever opens the gameplay screen fills these in (the home screen's
/// level select, a tool, a test). An empty one is logged and skipped: the screen still
/// tears itself down and leaves.
struct GameplayExits {
    /// A new home screen loaded from the layout's interface file, sent `displayHome` (the
    /// title) and added to `superview`, the gameplay screen's superview.
    std::function<void(platform::View& superview)> displayHome;
    /// The same, sent `displayLevelSelectView` (the level select of `currentPack`).
    std::function<void(platform::View& superview)> displayLevelSelectView;
    /// The same, sent `setUp` and then `scrollToCurrentPack` (the pack room on the page of
    /// `currentPack`).
    std::function<void(platform::View& superview)> scrollToCurrentPack;
    /// The shop loaded from `interfaceFile`, sent `loadStoreView` and `setPreviousState:`
    /// with `previous`, and added over `screen`. When its back button closes it, it restores
    /// `previous`, for `GameState::Paused` posts "StoreClose", and then calls `closed` (when
    /// set), whatever the state. Returns whether the shop opened: one whose file cannot be
    /// loaded is logged and changes nothing, and `closed` is never called.
    std::function<bool(platform::View& screen, const std::string& interfaceFile, GameState previous,
                       std::function<void()> closed)>
        loadStoreView;
    /// Asks ahead for the pictures the home screen's entries above show, so that a
    /// hand-over finds them decoded: called as the pause menu and the level-complete view
    /// open, since their buttons lead there.
    std::function<void()> askAheadForMenus;
};

/// Where a hand-over to the home screen lands.
enum class HomeEntry {
    Title,
    LevelSelect,
    /// The pack room at `currentPack`.
    PackRoom,
};
