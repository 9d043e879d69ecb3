#pragma once

namespace platform {
class View;
}

/// What the gameplay screen asks of the menus when it hands the player back to them (the
/// shop it opens itself, through its exits). The menus implement it (the home screen's
/// hand-over); the gameplay screen holds it as a non-owning link that lives as long as the
/// process, so it never dangles.
///
/// Each hand-over loads a fresh home screen from the layout's interface file, sends it the
/// message of the same name and adds it on top of `superview`. The caller has torn itself
/// down first (`destroyGameScreen`) and removes itself from `superview` afterwards, and it
/// sets `gameState` as its button requires before the call.
class HomeScreenLink {
public:
    virtual ~HomeScreenLink() = default;

    /// The title, with the pack room invisible (`displayHome`).
    virtual void displayHome(platform::View& superview) = 0;
    /// Level select of `currentPack`, without the title scene (`displayLevelSelectView`).
    virtual void displayLevelSelectView(platform::View& superview) = 0;
    /// The pack room scrolled to `currentPack`: `setUp`, then `scrollToCurrentPack`.
    virtual void scrollToCurrentPack(platform::View& superview) = 0;
};
