#pragma once

#include <array>
#include <memory>

class GamePlayViewController;
namespace platform {
class Button;
class Label;
class OutletTable;
class View;
} // namespace platform

/// The shop promotion: a pop-up that the level start opens after the fifth restart of a
/// level in a row (never in the reward pack, never after the player ticked "don't show
/// again" in this run). It offers the shop, continuing, or the tick box. While it is open
/// the world stands still. It opens only while the level is being played: a level start
/// whose fade ends under the pause menu does not put it over the menu. Main thread only.
class ShopPromoPopUp {
public:
    /// `screen` owns this object and outlives it.
    explicit ShopPromoPopUp(GamePlayViewController& screen) : screen(screen) {}

    void declareOutlets(platform::OutletTable& table);
    /// Adds the pop-up to the screen, hidden.
    void addTo(platform::View& screen);

    void displaySpPopUp();
    void removeSpPopUp();
    void continueSpBtnTapped();
    void storeSpBtnTapped();
    void dontShowSpBtnTapped();

    bool isOpen() const { return open; }
    platform::View* view() const { return storePopUpView.get(); }
    platform::Button* dontShowButton() const { return dontShowSpBtn.get(); }
    platform::Button* shopButton() const { return storeSpBtn.get(); }
    platform::Button* continueButton() const { return continueSpBtn.get(); }
    std::array<platform::Label*, 3> labels() const {
        return {spLbl1.get(), spLbl2.get(), dntShowLbl.get()};
    }
    std::array<platform::Button*, 2> titledButtons() const {
        return {storeSpBtn.get(), continueSpBtn.get()};
    }

private:
    GamePlayViewController& screen;
    std::shared_ptr<platform::View> storePopUpView;
    std::shared_ptr<platform::Label> spLbl1, spLbl2, dntShowLbl;
    std::shared_ptr<platform::Button> storeSpBtn, continueSpBtn, dontShowSpBtn;
    bool open = false;
    // Gone with this object: a shop closing later finds no pop-up to tell.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
