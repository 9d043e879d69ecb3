/*
 * Carries a tap on a shop row through to its effects: `StorePurchases` decides the outcome, then
 * the rows are redrawn, a notice opens, or a stamp or movie is saved to the photo album. A save
 * runs behind an overlay held in `hud` and ends in `didFinishSaving`, which swaps the overlay for
 * a notice that `OKBtnAlertTapped` closes. Rows, pop-ups and host view are borrowed, and each is
 * tested for null before use.
 */
#include "shop/StoreBuying.h"

#include "app/AudioPlayerController.h"
#include "platform/foundation/Paths.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/services/ProgressHud.h"
#include "platform/ui/ScrollView.h"
#include "shared/SharedServices.h"
#include "shop/StorePopUps.h"
#include "shop/StoreRows.h"

namespace fs = std::filesystem;

StoreBuying::StoreBuying(Context context) : context(std::move(context)) {
}

// Callbacks of running saves hold their own copy of this shared flag, so they can still read it
// after the object is gone and then do nothing.
StoreBuying::~StoreBuying() {
    *alive = false;
}

DeviceLayout StoreBuying::layout() const {
    return context.layout ? context.layout() : DeviceLayout::Tablet;
}

void StoreBuying::click() {
    if (auto& audio = sharedServices().audioPlayer)
        audio->playAudioWithID(SoundId::Click);
}

void StoreBuying::loadRows() {
    StorePurchases::reload();
    if (!context.rows)
        return;
    context.rows->fill(layout());
    // Both checks come before the pack rows are shown, so those rows reflect what the checks leave
    // behind.
    purchases.checkPacksLockedWithReverse(true);
    purchases.checkPacksLockedWithReverse(false);
    showPackStates();
}

void StoreBuying::showPackStates() {
    if (!context.rows)
        return;
    for (StoreItem item :
         {StoreItem::AllPacks, StoreItem::Pack2, StoreItem::Pack3, StoreItem::Pack4})
        context.rows->showState(item, layout());
}

// A tap ends in the click sound whatever the result. A purchase that was not saved still redraws
// the balance, taken from the outcome and not worked out here.
void StoreBuying::buy(StoreItem item) {
    lastOutcome = purchases.buy(item);
    StoreRows* rows = context.rows;
    switch (lastOutcome.result) {
    case StorePurchases::Result::Refused:
        if (context.popUps)
            context.popUps->displayPopUp(kRefusalText);
        break;
    case StorePurchases::Result::NotSaved:
        if (context.popUps)
            context.popUps->displayPopUp(kNotSavedText);
        if (rows)
            rows->showBalance(lastOutcome.balance);
        break;
    case StorePurchases::Result::AlreadyOpen:
        break;
    case StorePurchases::Result::SaveAgain:
        saveToAlbum(StorePurchases::stampNumber(item));
        break;
    case StorePurchases::Result::Bought:
        if (rows) {
            rows->showBalance(lastOutcome.balance);
            if (StorePurchases::isPowerUp(item))
                rows->showCount(item, lastOutcome.count);
            else if (StorePurchases::isPack(item))
                showPackStates();
            else
                rows->showState(item, layout());
        }
        // Stamp number 0 stands for the movie: `albumSource` and the overlay's text both test for
        // it.
        if (StorePurchases::isStamp(item) || item == StoreItem::Movie)
            saveToAlbum(StorePurchases::stampNumber(item));
        break;
    }
    click();
}

fs::path StoreBuying::albumSource(int stamp, DeviceLayout layout) {
    fs::path bundle = platform::Paths::bundle();
    if (stamp == 0)
        return bundle / "Video.mp4";
    std::string name = StoreRows::stampImageName(stamp, layout);
    std::error_code error;
    // With the error code, `exists` reports a failed check as false instead of throwing. The path
    // then falls back to the bundle's root and is returned unchecked.
    if (fs::exists(bundle / "images" / name, error))
        return bundle / "images" / name;
    return bundle / name;
}

void StoreBuying::saveToAlbum(int stamp) {
    if (!context.host)
        return;
    // One overlay at a time: a save started while another runs replaces its overlay.
    if (hud)
        platform::ProgressHud::hideHUDForView(*context.host, false);
    hud = platform::ProgressHud::showHUDAddedTo(
        *context.host, stamp == 0 ? "Downloading movie..." : "Downloading stamp...", true);
    platform::PhotoAlbum::saveFile(
        albumSource(stamp, layout()),
        [this, alive = alive, stamp](const fs::path&, const std::string& error) {
            if (*alive)
                didFinishSaving(stamp, error);
        });
}

// `hud` may already be empty, and the overlay may have left its view, so both are tested before
// hiding. An empty `error` means the save succeeded.
void StoreBuying::didFinishSaving(int stamp, const std::string& error) {
    if (hud) {
        if (platform::View* holder = hud->superview())
            platform::ProgressHud::hideHUDForView(*holder, true);
        hud.reset();
    }
    if (!context.popUps)
        return;
    const std::string what = stamp == 0 ? "\"Tottermere\" movie" : "Stamp";
    if (error.empty())
        context.popUps->displayAlertPopUp("Downloaded!",
                                          what + " has now been saved to your photos.", "", 2);
    else
        // The purchase stays: a bought stamp or movie saves again on its next tap.
        context.popUps->displayAlertPopUp("Not saved", what + " could not be saved to your photos.",
                                          "It is still yours: tap it to try again.", 2);
}

void StoreBuying::NOBtnTapped() {
    if (context.popUps)
        context.popUps->hidePopUp();
    click();
}

void StoreBuying::OKBtnAlertTapped() {
    if (context.popUps)
        context.popUps->hideAlertPopUp();
    if (context.rows && context.rows->storeScrollView)
        context.rows->storeScrollView->setHidden(false);
    if (context.afterNotice)
        context.afterNotice();
    // The overlay of a save still running is taken down too; that save's end then finds `hud`
    // empty and just opens its notice.
    if (hud) {
        if (platform::View* holder = hud->superview())
            platform::ProgressHud::hideHUDForView(*holder, true);
        hud.reset();
    }
    click();
}
