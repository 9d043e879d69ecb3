#include "gameplay/PauseMenu.h"

#include "app/AchievementManager.h"
#include "app/AppDelegate.h"
#include "app/AudioPlayerController.h"
#include "gameplay/GamePlayViewController.h"
#include "gameplay/LevelCompleteNavigation.h"
#include "gameplay/LevelHints.h"
#include "gameplay/ResultsSaving.h"
#include "physics/Animation.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/OutletTable.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimation.h"
#include "shared/NavigationState.h"
#include "shared/SharedServices.h"
#include "shop/storeViewController.h"

namespace {

constexpr int kPauseRewardPack = 4;
constexpr const char* kStoreClose = "StoreClose";

void playPauseClick() {
    if (auto* player = sharedServices().audioPlayer.get())
        player->playAudioWithID(SoundId::Click);
}

} // namespace

PauseMenu::PauseMenu(GamePlayViewController& screen) : screen(screen) {
}

PauseMenu::~PauseMenu() {
    *alive = false;
    stopObservingStoreClose();
}

void PauseMenu::declareOutlets(platform::OutletTable& table) {
    table.bind("pauseView", pauseView);
    table.bind("homeBtn", homeBtn);
    table.bind("levelSelectBtn", levelSelectBtn);
    table.bind("continueBtn", continueBtn);
    table.bind("skipBtn", skipBtn);
    table.bind("storePBtn", storePBtn);
    table.action("pauseBtnTapped", [this](platform::Button&) { pauseBtnTapped(); });
    table.action("continueBtnTapped", [this](platform::Button&) { continueBtnTapped(); });
    table.action("homeBtnTapped", [this](platform::Button&) { homeBtnTapped(); });
    table.action("levelselectBtnTapped", [this](platform::Button&) { levelselectBtnTapped(); });
    table.action("skipBtnTapped", [this](platform::Button&) { skipBtnTapped(); });
    table.action("storePBtnTapped", [this](platform::Button&) { storePBtnTapped(); });
}

void PauseMenu::addTo(platform::View& screenView) {
    if (!pauseView)
        return;
    screenView.addSubview(pauseView);
    pauseView->setHidden(true);
}

std::array<platform::Button*, 5> PauseMenu::buttons() const {
    return {homeBtn.get(), skipBtn.get(), levelSelectBtn.get(), continueBtn.get(), storePBtn.get()};
}

platform::Point PauseMenu::offScreenCentre(DeviceLayout layout) {
    switch (layout) {
    case DeviceLayout::Tablet:
        return {512, -384};
    case DeviceLayout::Phone:
        return {240, -160};
    case DeviceLayout::TallPhone:
        return {284, -160};
    }
    return {};
}

platform::Point PauseMenu::shownCentre(DeviceLayout layout) {
    platform::Point off = offScreenCentre(layout);
    return {off.x, -off.y};
}

void PauseMenu::removeBackdrop() {
    if (auto& backdrop = sharedServices().popupBackdrop)
        backdrop->removeFromSuperview();
}

void PauseMenu::pauseBtnTapped() {
    auto& nav = navigationState();
    // Only from play, and only while the menu is shut (see the class comment).
    bool fromPlay = nav.gameState == GameState::Playing ||
                    nav.gameState == GameState::PlayingRewardLevel ||
                    nav.gameState == GameState::JarLost;
    if (open || closing || !fromPlay || !pauseView)
        return;
    DeviceLayout layout = screen.deviceLayout();
    nav.stateBeforePause = nav.gameState;
    if (auto& backdrop = sharedServices().popupBackdrop) {
        backdrop->removeFromSuperview();
        screen.addSubview(backdrop);
    }
    screen.bringSubviewToFront(pauseView.get());
    nav.gameState = GameState::Paused;
    open = true;
    pauseView->setHidden(false);
    pauseView->setCenter(offScreenCentre(layout));
    auto view = pauseView;
    platform::Point shown = shownCentre(layout);
    std::weak_ptr<bool> watching = alive;
    platform::ViewAnimation::animate(
        kSlideSeconds, [view, shown] { view->setCenter(shown); },
        [this, watching](bool) {
            if (!watching.expired())
                showPause1();
        });
    pauseAllAnimations();
    screen.levelHints().setCovered(true);
    // Its home and level-select buttons lead to the menus: their pictures are decoded while
    // it shows.
    if (screen.exits.askAheadForMenus)
        screen.exits.askAheadForMenus();
    playPauseClick();
}

void PauseMenu::continueBtnTapped() {
    if (!open || closing)
        return;
    closing = true;
    removeBackdrop();
    auto view = pauseView;
    platform::Point off = offScreenCentre(screen.deviceLayout());
    std::weak_ptr<bool> watching = alive;
    platform::ViewAnimation::animate(
        kSlideSeconds, [view, off] { view->setCenter(off); },
        [this, watching](bool) {
            if (!watching.expired())
                showPause();
        });
    resumeAllAnimations();
    screen.levelHints().setCovered(false);
    playPauseClick();
}

void PauseMenu::showPause() {
    if (!closing)
        return;
    closing = false;
    open = false;
    if (pauseView)
        pauseView->setHidden(true);
    navigationState().gameState = navigationState().stateBeforePause;
}

void PauseMenu::pauseAllAnimations() {
    if (auto& restView = screen.playView())
        Animation::pauseAnimation(*restView->layer());
}

void PauseMenu::resumeAllAnimations() {
    if (auto& restView = screen.playView())
        Animation::resumeAnimation(*restView->layer());
}

void PauseMenu::homeBtnTapped() {
    if (!open || closing)
        return;
    open = false;
    removeBackdrop();
    navigationState().gameState = GameState::Title;
    screen.handOverToHome(HomeEntry::Title);
    playPauseClick();
}

void PauseMenu::levelselectBtnTapped() {
    if (!open || closing)
        return;
    open = false;
    removeBackdrop();
    navigationState().gameState = GameState::LevelSelect;
    screen.handOverToHome(HomeEntry::LevelSelect);
    playPauseClick();
}

void PauseMenu::skipBtnTapped() {
    if (!open || closing)
        return;
    auto& nav = navigationState();
    screen.achViewerHide();
    if (auto* manager = sharedServices().achievementManager.get()) {
        manager->removeAllForRetryAchievement();
        manager->removeAllForReplayAchievement();
    }
    removeBackdrop();
    int levelInPack = nav.currentLevel - 24 * nav.currentPack;
    // A level never completed now counts as completed with no stars, so the next one opens;
    // a better stored result stays.
    screen.resultsSaving().saveStars(levelInPack, 0);
    open = false;
    if (pauseView)
        pauseView->setHidden(true);
    int next = levelInPack + 1;
    nav.currentLevel += 1;
    if (nav.currentPack < kPauseRewardPack) {
        if (next < 25) {
            screen.startNextLevelHere();
        } else {
            nav.currentPack += 1;
            screen.handOverToHome(HomeEntry::PackRoom);
        }
    } else if (bool locked = LevelCompleteNavigation::rewardLevelLocked(next);
               next <= 20 && !locked) {
        screen.startNextLevelHere();
    } else if (locked) {
        nav.gameState = GameState::LevelSelect;
        screen.handOverToHome(HomeEntry::LevelSelect);
    } else {
        nav.currentPack = kPauseRewardPack + 1;
        screen.handOverToHome(HomeEntry::PackRoom);
    }
    playPauseClick();
}

void PauseMenu::storePBtnTapped() {
    if (!open || closing)
        return;
    const auto& openShop = screen.exits.loadStoreView;
    if (!openShop) {
        // Without a shop the menu stays as it is, rather than wait for a close that never
        // comes.
        platform::Log::write("No shop to open from the pause menu");
        return;
    }
    if (!openShop(screen, storeViewController::interfaceFileName(screen.deviceLayout()),
                  GameState::Paused, nullptr)) {
        // The shop could not be loaded (logged): the menu stays open as it was, and the tap
        // still clicks once.
        playPauseClick();
        return;
    }
    // The shop has clicked as it opened.
    navigationState().gameState = GameState::ShopOpen;
    stopObservingStoreClose();
    std::weak_ptr<bool> watching = alive;
    // Its close is heard through "StoreClose" (storeClosed).
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kStoreClose, [this, watching](const platform::Notification&) {
            if (!watching.expired())
                storeClosed();
        });
    observingStoreClose = true;
    // The shop's board is narrower than the menu's on the phones: the menu's frame showed on
    // both sides of it. The menu steps aside while the shop is open, and so does the
    // level-start bar, which stands in the window over the shop's lower rows and its Back.
    if (pauseView)
        pauseView->setHidden(true);
    screen.setLevelStartBarCovered(true);
}

void PauseMenu::storeClosed() {
    stopObservingStoreClose();
    if (pauseView && open)
        pauseView->setHidden(false);
    screen.setLevelStartBarCovered(false);
    // The stock may have changed; what was used in this level goes on acting.
    screen.refreshPowerUpButtons();
}

void PauseMenu::stopObservingStoreClose() {
    if (!observingStoreClose)
        return;
    observingStoreClose = false;
    platform::NotificationCenter::defaultCenter().removeObserver(this, kStoreClose);
}

void PauseMenu::destroy() {
    stopObservingStoreClose();
    open = false;
    closing = false;
    if (pauseView) {
        pauseView->layer()->removeAllAnimations();
        pauseView->setHidden(true);
    }
}
