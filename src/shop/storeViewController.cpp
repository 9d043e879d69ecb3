/*
 * Opens the shop over another view, fills it from an interface file and takes it down again. The
 * rows, pop-ups and purchases belong to three collaborators that are wired together here: a tap on
 * a row goes to the buying object, and the answer to a pop-up comes back to it through a pointer.
 * The layout is worked out from the device at each call, while the phone offset is computed once
 * by loadStoreView. Closing runs in a fixed order: game state, views, notification, callback,
 * click.
 */
#include "shop/storeViewController.h"

#include "app/AudioPlayerController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/ProgressHud.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "shared/AppStatus.h"
#include "shared/NavigationState.h"
#include "shared/SharedServices.h"

#include <cmath>
#include <limits>

using platform::Rect;

namespace {

// Takes the address of the pointer rather than the pointer, because it runs while that pointer is
// still null; the two button handlers follow it only when tapped. The lambdas keep a bare shop
// pointer, so the context must not outlive the shop.
StorePopUps::Context popUpContext(storeViewController* shop, StoreBuying** buying) {
    StorePopUps::Context context;
    context.host = shop;
    context.layout = [shop] { return shop->layout(); };
    // Evaluated at each call, so it sees the offset that loadStoreView sets later. With an offset
    // of 44 the phone centre is 240 + 44 = 284, half of 568; with 0 it is 240.
    auto centre = [shop] {
        if (shop->layout() == DeviceLayout::Tablet)
            return platform::Point{512, 384};
        return platform::Point{240.0 + shop->offsetIphone(), 160};
    };
    context.refusalCentre = centre;
    context.noticeCentre = centre;
    context.noTapped = [buying] { (*buying)->NOBtnTapped(); };
    context.okTapped = [buying] { (*buying)->OKBtnAlertTapped(); };
    return context;
}

} // namespace

std::shared_ptr<storeViewController>
storeViewController::openStore(platform::View& over, GameState previousState,
                               const std::string& interfaceFile) {
    std::string error;
    DeviceLayout current =
        deviceLayoutFor(appStatus().deviceIsPad, platform::Screen::main().bounds().size.height);
    // The file is loaded before anything changes: a shop that cannot be loaded leaves the
    // screen below it as it was, in its own state, rather than waiting on a close that never
    // comes.
    auto shop = load(interfaceFile.empty() ? interfaceFileName(current) : interfaceFile, error);
    if (!shop)
        return nullptr;
    navigationState().gameState = GameState::ShopOpen;
    shop->loadStoreView();
    // Until this call the remembered state is None, which is what closing would restore.
    shop->setPreviousState(previousState);
    over.addSubview(shop);
    if (auto& audio = sharedServices().audioPlayer)
        audio->playAudioWithID(SoundId::Click);
    return shop;
}

// Can be called before every load, since a class that is registered already is left alone.
void storeViewController::registerInterfaceClass() {
    if (!platform::InterfaceLoader::isRegistered(kClassName))
        platform::InterfaceLoader::registerClass(
            kClassName, [] { return std::make_shared<storeViewController>(); });
}

std::string storeViewController::interfaceFileName(DeviceLayout layout) {
    switch (layout) {
    case DeviceLayout::Tablet:
        return "storeViewController_ipad";
    case DeviceLayout::TallPhone:
        return "storeViewController5";
    case DeviceLayout::Phone:
        break;
    }
    return "storeViewController";
}

// Registration comes first so that the loader can build this class by name. The result is null
// both when the file gives no view and when its view is of another class.
std::shared_ptr<storeViewController> storeViewController::load(const std::string& interfaceFile,
                                                               std::string& error) {
    registerInterfaceClass();
    // A short-lived controller loads the file; the shop lives on as a view of its own.
    platform::ViewController loader(interfaceFile);
    auto shop = std::dynamic_pointer_cast<storeViewController>(loader.view());
    if (!shop) {
        // A file that cannot be loaded the loader has logged already: one line is enough.
        error = loader.loadError();
        // An empty error with no shop means that the file did load but its view is something else,
        // which nobody has logged yet.
        if (error.empty()) {
            error = "The file " + interfaceFile + " holds no shop";
            platform::Log::write(error);
        }
    }
    return shop;
}

// The buying collaborator is made after the pop-ups, which reach it through a pointer
// filled in the body.
storeViewController::storeViewController(const Rect& frame)
    : View(frame), popUps(popUpContext(this, &buyingLink)),
      buying(StoreBuying::Context{this, [this] { return layout(); }, &rows, &popUps, {}}) {
    // Members are built in declaration order, so the pop-ups were given the address of a null
    // link. The link and the contexts point into this object, which therefore has to stay at one
    // address.
    buyingLink = &buying;
}

storeViewController::~storeViewController() = default;

void storeViewController::declareOutlets(platform::OutletTable& table) {
    rows.declareOutlets(table, StoreRows::Naming{}, [this](StoreItem item) { buying.buy(item); });
    table.bind("backStoreBtn", backStoreBtn);
    table.bind("storeImageView", storeImageView);
    table.action("backStoreBtnTapped", [this](platform::Button&) { backStoreBtnTapped(); });
}

DeviceLayout storeViewController::layout() const {
    return deviceLayoutFor(appStatus().deviceIsPad, platform::Screen::main().bounds().size.height);
}

// The offset is set before the scroll view is placed, because the phone frame uses it. Outlets
// that the file did not bind are skipped.
void storeViewController::loadStoreView() {
    DeviceLayout l = layout();
    bool tablet = l == DeviceLayout::Tablet;
    // Only a screen 568 high gets the offset; on tablets it keeps its initial 0.
    if (!tablet)
        offset_iphone = std::fabs(platform::Screen::main().bounds().size.height - 568) <
                                std::numeric_limits<double>::epsilon()
                            ? 44
                            : 0;
    rows.setFonts(l);
    if (rows.actView)
        rows.actView->setHidden(true);
    if (backStoreBtn)
        backStoreBtn->exclusiveTouch = true;
    if (auto& scroll = rows.storeScrollView) {
        addSubview(scroll);
        scroll->setFrame(tablet ? Rect::make(320, 250, 380, 290)
                                : Rect::make(110 + offset_iphone, 100, 260, 165));
        // The content is far taller than the frame (1032 against 290, 830 against 165), which is
        // what makes the rows scroll.
        scroll->setContentSize(tablet ? platform::Size{360, 1032} : platform::Size{260, 830});
    }
    buying.loadRows();
}

// Relies on the four stamps being consecutive in StoreItem: number 3 becomes Stamp1 + 2. Other
// numbers are ignored.
void storeViewController::wallPaperBtnTapped(int number) {
    if (number >= 1 && number <= 4)
        buying.buy(static_cast<StoreItem>(static_cast<int>(StoreItem::Stamp1) + number - 1));
}

// Pack 4 becomes Pack2 + 2, so Pack2 to Pack4 must stay consecutive. Pack 1 has no item and is
// ignored.
void storeViewController::levelUnlockedBtnTapped(int pack) {
    if (pack >= 2 && pack <= 4)
        buying.buy(static_cast<StoreItem>(static_cast<int>(StoreItem::Pack2) + pack - 2));
}

// The records change first, then the four pack rows are redrawn from them.
void storeViewController::checkPacksLockedWithReverse(bool reverse) {
    buying.purchases.checkPacksLockedWithReverse(reverse);
    for (StoreItem item :
         {StoreItem::AllPacks, StoreItem::Pack2, StoreItem::Pack3, StoreItem::Pack4})
        rows.showState(item, layout());
}

void storeViewController::backStoreBtnTapped() {
    // The shop may be the last owner of itself once it leaves its superview.
    auto self = shared_from_this();
    // Restored before the notification and the callback, so that both find the game in the state
    // it returned to.
    navigationState().gameState = previous;
    destroy();
    removeFromSuperview();
    if (previous == GameState::Paused || previous == GameState::PackRoom)
        platform::NotificationCenter::defaultCenter().post(kStoreCloseNotification);
    // Moved to a local so that the callback may assign onClose without destroying the function
    // that is running.
    if (auto closed = std::move(onClose))
        closed();
    if (auto& audio = sharedServices().audioPlayer)
        audio->playAudioWithID(SoundId::Click);
}

void storeViewController::destroy() {
    rows.destroy();
    if (storeImageView)
        storeImageView->removeFromSuperview();
    storeImageView.reset();
    if (backStoreBtn)
        backStoreBtn->removeFromSuperview();
    backStoreBtn.reset();
    buying.hud.reset();
}
