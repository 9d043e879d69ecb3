#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Point.h"
#include "shared/DeviceLayout.h"

#include <array>
#include <memory>

class GamePlayViewController;
namespace platform {
class Button;
class OutletTable;
class View;
} // namespace platform

/// The pause menu: the pause button slides it down over the dark backdrop in 0.15 s and
/// freezes the scene's layer animations; from it the player continues (the layers run on at
/// once, the world when the menu has slid out), goes to the home screen's title or level
/// select, skips the level (counted as completed with no stars; the next level here, or
/// the pack room or the reward pack's level select) or opens the shop over it. Main thread
/// only.
///
/// A pause is taken only from play (a level, a reward level, a lost jar's blast) and only
/// while the menu is shut: a second pause while the menu slides out would leave the menu
/// hidden under a backdrop that takes every touch.
class PauseMenu {
public:
    static constexpr double kSlideSeconds = 0.15;

    /// `screen` owns this object and outlives it.
    explicit PauseMenu(GamePlayViewController& screen);
    ~PauseMenu();
    PauseMenu(const PauseMenu&) = delete;
    PauseMenu& operator=(const PauseMenu&) = delete;

    void declareOutlets(platform::OutletTable& table);
    /// Adds the menu to the screen, hidden.
    void addTo(platform::View& screen);

    void pauseBtnTapped();
    void continueBtnTapped();
    void homeBtnTapped();
    void levelselectBtnTapped();
    void skipBtnTapped();
    void storePBtnTapped();
    /// The end of the slide-out: the menu hides and the state from before the pause returns.
    /// One that comes after the menu was left another way does nothing.
    void showPause();
    /// The end of the slide-in; nothing follows it.
    void showPause1() {}
    /// "StoreClose" from the shop opened here: the power-up buttons follow the new stock.
    void storeClosed();
    void pauseAllAnimations();
    void resumeAllAnimations();
    /// The screen's teardown: no slide or shop close reaches it any more.
    void destroy();

    /// Shown, from the pause until the slide-out has ended or the screen is left.
    bool isOpen() const { return open; }
    /// Sliding out after continue.
    bool isClosing() const { return closing; }
    platform::View* view() const { return pauseView.get(); }
    /// The menu's buttons, in the order the screen makes them exclusive-touch.
    std::array<platform::Button*, 5> buttons() const;
    platform::Button* continueButton() const { return continueBtn.get(); }
    platform::Button* homeButton() const { return homeBtn.get(); }
    platform::Button* levelSelectButton() const { return levelSelectBtn.get(); }
    platform::Button* skipButton() const { return skipBtn.get(); }
    platform::Button* shopButton() const { return storePBtn.get(); }

    static platform::Point offScreenCentre(DeviceLayout layout);
    static platform::Point shownCentre(DeviceLayout layout);

private:
    void removeBackdrop();
    void stopObservingStoreClose();

    GamePlayViewController& screen;
    std::shared_ptr<platform::View> pauseView;
    std::shared_ptr<platform::Button> homeBtn, levelSelectBtn, continueBtn, skipBtn, storePBtn;
    bool open = false;
    bool closing = false;
    bool observingStoreClose = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
