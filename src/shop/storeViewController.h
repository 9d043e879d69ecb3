#pragma once

#include "platform/ui/OutletTable.h"
#include "platform/ui/View.h"
#include "shared/DeviceLayout.h"
#include "shared/GameState.h"
#include "shop/StoreBuying.h"
#include "shop/StorePopUps.h"
#include "shop/StoreRows.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class Button;
class ImageView;
class ProgressHud;
} // namespace platform

/// The shell shop screen: power-ups, stamps, the movie and pack unlocks bought with the
/// shells of the progress file, over the screen that opened it. One class for the three
/// layouts, loaded from "storeViewController_ipad", "storeViewController" (phone) or
/// "storeViewController5" (tall phone). The rows, the buying and the pop-ups are
/// collaborators shared with the shop inside the level-complete view. Main thread only.
///
/// Closing (`backStoreBtnTapped`) restores the game state it was opened from and, when that
/// is the pause menu (`GameState::Paused`) or the pack room (`GameState::PackRoom`), posts
/// "StoreClose" so that the screen behind redraws its counts and locks.
class storeViewController : public platform::View, public platform::OutletOwner {
public:
    static constexpr const char* kClassName = "storeViewController";
    /// The notification posted on closing to the pause menu or the pack room.
    static constexpr const char* kStoreCloseNotification = "StoreClose";

    /// How every screen opens the shop: the shop of the layout loaded, `gameState` :=
    /// `GameState::ShopOpen`, `loadStoreView`, `setPreviousState(previousState)`, the view added
    /// over `over`, then the click. `interfaceFile` names the file to load (wherever the shop
    /// opens, the layout's own, `interfaceFileName`); empty takes the current layout's. An
    /// opener that wants "StoreClose" observes it itself, once the shop is open. Returns the
    /// shop, or null when its file cannot be loaded (logged once): then nothing has changed,
    /// `gameState` included, and no click was played, so the opener leaves its screen as it
    /// was; an opener therefore changes nothing of its own before the call.
    static std::shared_ptr<storeViewController>
    openStore(platform::View& over, GameState previousState, const std::string& interfaceFile = {});

    static void registerInterfaceClass();
    static std::string interfaceFileName(DeviceLayout layout);
    static std::shared_ptr<storeViewController> load(const std::string& interfaceFile,
                                                     std::string& error);

    explicit storeViewController(const platform::Rect& frame = {});
    ~storeViewController() override;

    void declareOutlets(platform::OutletTable& table) override;

    /// Fills the screen from the progress file: fonts, the scroll view's place, the balance,
    /// every row's state, count and price, and the pack records made consistent.
    void loadStoreView();
    void setPreviousState(GameState state) { previous = state; }
    GameState previousState() const { return previous; }
    const std::shared_ptr<platform::ProgressHud>& hud() const { return buying.hud; }
    void setHud(std::shared_ptr<platform::ProgressHud> value) { buying.hud = std::move(value); }

    // The rows' buying operations.
    void holyWaterBtnTapped() { buying.buy(StoreItem::HolyWater); }
    void parachuteBtnTapped() { buying.buy(StoreItem::Parachute); }
    void shieldBtnTapped() { buying.buy(StoreItem::Shield); }
    /// `number` 1 to 4.
    void wallPaperBtnTapped(int number);
    void movieDBtnTapped() { buying.buy(StoreItem::Movie); }
    void levelUnlockedBtnTapped() { buying.buy(StoreItem::AllPacks); }
    /// `pack` 2 to 4.
    void levelUnlockedBtnTapped(int pack);
    void checkPacksLockedWithReverse(bool reverse);

    // Pop-ups.
    void displayPopUp(const std::string& text) { popUps.displayPopUp(text); }
    void displayAlertPopUp(const std::string& title, const std::string& message,
                           const std::string& footnote, int layout) {
        popUps.displayAlertPopUp(title, message, footnote, layout);
    }
    void NOBtnTapped() { buying.NOBtnTapped(); }
    void OKBtnAlertTapped() { buying.OKBtnAlertTapped(); }

    /// Closes the shop (see the class comment).
    void backStoreBtnTapped();
    /// Told once the back button has closed the shop, after "StoreClose" when that is
    /// posted, whatever state the shop went back to. Unset: nobody is told.
    std::function<void()> onClose;
    /// Takes the shop's views down and lets the overlay go.
    void destroy();

    DeviceLayout layout() const;
    int offsetIphone() const { return offset_iphone; }
    StoreRows& storeRows() { return rows; }
    StorePopUps& storePopUps() { return popUps; }
    StoreBuying& storeBuying() { return buying; }

    const char* className() const override { return kClassName; }
    static const char* staticClassName() { return kClassName; }

private:
    StoreRows rows;
    StoreBuying* buyingLink = nullptr;
    StorePopUps popUps;
    StoreBuying buying;
    std::shared_ptr<platform::Button> backStoreBtn;
    std::shared_ptr<platform::ImageView> storeImageView;
    GameState previous = GameState::None;
    int offset_iphone = 0;
};
