#include "gameplay/ShopPromoPopUp.h"

#include "app/AppDelegate.h"
#include "app/AudioPlayerController.h"
#include "gameplay/GamePlayViewController.h"
#include "gameplay/LevelHints.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/OutletTable.h"
#include "shared/NavigationState.h"
#include "shared/SessionClock.h"
#include "shared/SharedServices.h"
#include "shop/storeViewController.h"

namespace {

void playPromoClick() {
    if (auto* player = sharedServices().audioPlayer.get())
        player->playAudioWithID(SoundId::Click);
}

const platform::Color kTitleBrown{0.513726, 0.0784314, 0, 1};

} // namespace

void ShopPromoPopUp::declareOutlets(platform::OutletTable& table) {
    table.bind("storePopUpView", storePopUpView);
    table.bind("spLbl1", spLbl1);
    table.bind("spLbl2", spLbl2);
    table.bind("dntShowLbl", dntShowLbl);
    table.bind("storeSpBtn", storeSpBtn);
    table.bind("continueSpBtn", continueSpBtn);
    table.bind("dontShowSpBtn", dontShowSpBtn);
    table.action("storeSpBtnTapped", [this](platform::Button&) { storeSpBtnTapped(); });
    table.action("continueSpBtnTapped", [this](platform::Button&) { continueSpBtnTapped(); });
    table.action("dontShowSpBtnTapped", [this](platform::Button&) { dontShowSpBtnTapped(); });
}

void ShopPromoPopUp::addTo(platform::View& screenView) {
    if (!storePopUpView)
        return;
    screenView.addSubview(storePopUpView);
    storePopUpView->setHidden(true);
}

void ShopPromoPopUp::displaySpPopUp() {
    auto& nav = navigationState();
    if (open || !storePopUpView || nav.gameState != GameState::Playing)
        return;
    if (auto& backdrop = sharedServices().popupBackdrop) {
        backdrop->removeFromSuperview();
        screen.addSubview(backdrop);
    }
    storePopUpView->removeFromSuperview();
    screen.addSubview(storePopUpView);
    storePopUpView->setHidden(false);
    open = true;
    nav.gameState = GameState::PromoPopupOpen;
    bool pad = screen.deviceLayout() == DeviceLayout::Tablet;
    const double labelSizes[3] = {pad ? 40.0 : 20.0, pad ? 28.0 : 14.0, pad ? 22.0 : 11.0};
    auto shown = labels();
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i])
            shown[i]->font = platform::Font::named("The Great Escape", labelSizes[i]);
    // "Continue" a size smaller than Shop: the pop-up's offer is the shop.
    const double titleSizes[2] = {pad ? 24.0 : 12.0, pad ? 19.0 : 10.0};
    auto buttons = titledButtons();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]) {
            buttons[i]->titleLabel().font = platform::Font::named("Cheri Liney", titleSizes[i]);
            buttons[i]->setTitleColor(kTitleBrown);
        }
    // The level's hint would show half above the pop-up's top edge; it waits below it.
    screen.levelHints().setCovered(true);
    // The level-start bar stands above the dimming backdrop, bright over the dimmed level:
    // it waits too.
    screen.setLevelStartBarCovered(true);
    for (auto* button : {storeSpBtn.get(), continueSpBtn.get(), dontShowSpBtn.get()})
        if (button)
            button->exclusiveTouch = true;
    AppDelegate::shared().initialDelayEnded(storePopUpView);
}

void ShopPromoPopUp::removeSpPopUp() {
    if (auto& backdrop = sharedServices().popupBackdrop)
        backdrop->removeFromSuperview();
    if (storePopUpView) {
        storePopUpView->removeFromSuperview();
        storePopUpView->setHidden(true);
    }
    open = false;
    screen.levelHints().setCovered(false);
    screen.setLevelStartBarCovered(false);
    navigationState().gameState = GameState::Playing;
}

void ShopPromoPopUp::continueSpBtnTapped() {
    if (!open)
        return;
    removeSpPopUp();
    playPromoClick();
}

void ShopPromoPopUp::storeSpBtnTapped() {
    if (!open)
        return;
    const auto& openShop = screen.exits.loadStoreView;
    if (!openShop) {
        removeSpPopUp();
        platform::Log::write("No shop to open from the promotion; the level goes on");
        playPromoClick();
        return;
    }
    // The shop opens over the pop-up, which then goes; a shop that cannot be loaded (logged)
    // leaves the pop-up open as it was, and the tap still clicks once. This shop closes to
    // play, which posts nothing.
    std::weak_ptr<bool> watching = alive;
    // The layout's own shop file, as everywhere else: the short phone's board on the tall
    // phone stood left of centre, its dimming short of the right edge and its rows past the
    // board's frame.
    bool opened = openShop(screen, storeViewController::interfaceFileName(screen.deviceLayout()),
                           GameState::Playing, [this, watching] {
                               if (!watching.expired())
                                   screen.setLevelStartBarCovered(false);
                           });
    if (!opened) {
        playPromoClick();
        return;
    }
    // The shop has clicked as it opened.
    removeSpPopUp();
    // The level-start bar stands in the window, over the shop: it stays out of sight while
    // the shop is open, and shows for the rest of its time when the shop closes, as after
    // the pause menu's shop.
    screen.setLevelStartBarCovered(true);
    navigationState().gameState = GameState::ShopOpen;
}

void ShopPromoPopUp::dontShowSpBtnTapped() {
    if (!open)
        return;
    bool& optOut = promoPopupOptOut();
    optOut = !optOut;
    bool pad = screen.deviceLayout() == DeviceLayout::Tablet;
    const char* image = optOut ? (pad ? "Check Box 2@2x.png" : "Check Box 2.png")
                               : (pad ? "Check Box 1@2x.png" : "Check Box 1.png");
    if (dontShowSpBtn)
        dontShowSpBtn->setImage(platform::Image::named(image));
    playPromoClick();
}
