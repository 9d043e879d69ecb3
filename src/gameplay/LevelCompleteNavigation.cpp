/*
 * Carries out the four ways off the level-complete view. Each handler first checks that the game
 * state is still "level won" and otherwise returns, so once the state has moved on a second tap
 * has no effect. The replay and a next level on this screen tear the old level down before they
 * set the new state and start the scene; the other ways hand over to the home screen. The handlers
 * share the navigation state, whose level number runs on across packs of 24.
 */
#include "gameplay/LevelCompleteNavigation.h"

#include "app/AchievementManager.h"
#include "app/AppDelegate.h"
#include "app/AudioPlayerController.h"
#include "gameplay/GamePlayViewController.h"
#include "gameplay/LevelCompleteView.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/ui/View.h"
#include "shared/NavigationState.h"
#include "shared/PromoPopupState.h"
#include "shared/SharedServices.h"
#include "shop/EmbeddedStore.h"

namespace {

constexpr int kNavigationRewardPack = 4;
// 24 levels with three stars each.
constexpr int kFullPack = 72;

void playNavigationClick() {
    if (auto* player = sharedServices().audioPlayer.get())
        player->playAudioWithID(SoundId::Click);
}

} // namespace

bool LevelCompleteNavigation::rewardLevelLocked(int levelInPack) {
    int gate = levelInPack >= 6 && levelInPack <= 10    ? 0
               : levelInPack >= 11 && levelInPack <= 15 ? 1
               : levelInPack >= 16 && levelInPack <= 20 ? 2
                                                        : -1;
    if (gate < 0)
        return false;
    // The pack's count is in half stars, hence the division, which drops an odd half: 143 halves
    // give 71 and the gate stays shut, 144 give 72 and it opens.
    return AppDelegate::shared().getStarForPack(gate) / 2 < kFullPack;
}

void LevelCompleteNavigation::removeBackdropOnTablet() {
    if (screen.deviceLayout() != DeviceLayout::Tablet)
        return;
    if (auto& backdrop = sharedServices().popupBackdrop)
        backdrop->removeFromSuperview();
}

void LevelCompleteNavigation::destroyLevelCompleteView() {
    if (auto* player = sharedServices().audioPlayer.get())
        player->stopAudioWithID(SoundId::Star);
    LevelCompleteView& view = screen.levelCompleteView();
    view.destroy();
    screen.removeRewardTimeLabel();
    // On phones the view puts its button bars on the screen itself, so hiding or emptying the view
    // would leave them standing there.
    if (screen.deviceLayout() != DeviceLayout::Tablet)
        for (int bar = 0; bar < 3; ++bar)
            if (platform::View* buttons = view.buttonBar(bar))
                buttons->removeFromSuperview();
}

void LevelCompleteNavigation::levelTeardown() {
    screen.embeddedStore().removeForNextLevel();
    destroyLevelCompleteView();
    if (platform::View* view = screen.levelCompleteView().view())
        view->setHidden(true);
    screen.tearDownLevelInPlace();
}

void LevelCompleteNavigation::lcreplayBtnTapped() {
    auto& nav = navigationState();
    if (nav.gameState != GameState::LevelWon)
        return;
    screen.achViewerHide();
    removeBackdropOnTablet();
    promoPopupState().consecutiveReplays += 1;
    levelTeardown();
    // The level starts at once, from the unzoomed scene (the level start undoes the win zoom).
    nav.gameState = nav.currentPack == kNavigationRewardPack ? GameState::PlayingRewardLevel
                                                             : GameState::Playing;
    screen.setGameScreen();
    playNavigationClick();
}

void LevelCompleteNavigation::showNxtLvl() {
    auto& nav = navigationState();
    if (nav.gameState != GameState::LevelWon)
        return;
    if (auto* manager = sharedServices().achievementManager.get())
        manager->removeAllForRetryAchievement();
    removeBackdropOnTablet();
    if (platform::View* view = screen.levelCompleteView().view())
        view->setHidden(true);
    // Counted up first, so that all that follows speaks of the level to come: after level 24 of
    // pack 0 this gives 25 - 0 = 25, past the pack's end; after level 101 of pack 4 it gives 102 -
    // 96 = 6, the first gated reward level.
    nav.currentLevel += 1;
    int next = nav.currentLevel - 24 * nav.currentPack;
    if (nav.currentPack == kNavigationRewardPack) {
        bool locked = rewardLevelLocked(next);
        // A number past 20 has no gate and is never locked, so the two cases stay apart: a locked
        // level leads to level select, the end of the pack to the pack room.
        if (next > 20 || locked) {
            if (locked) {
                nav.gameState = GameState::LevelSelect;
                screen.handOverToHome(HomeEntry::LevelSelect);
            } else {
                nav.currentPack = kNavigationRewardPack + 1;
                screen.handOverToHome(HomeEntry::PackRoom);
            }
        } else {
            screen.achViewerHide();
            levelTeardown();
            nav.gameState = GameState::PlayingRewardLevel;
            screen.setGameScreenWithZoom();
        }
    } else if (next <= 24) {
        // The teardown reads the old level's view and scene, so it comes before the new state and
        // the new scene.
        levelTeardown();
        nav.gameState = GameState::Playing;
        screen.setGameScreenWithZoom();
    } else {
        nav.currentPack += 1;
        screen.handOverToHome(HomeEntry::PackRoom);
    }
    playNavigationClick();
}

void LevelCompleteNavigation::lchomeBtnTapped() {
    auto& nav = navigationState();
    if (nav.gameState != GameState::LevelWon)
        return;
    removeBackdropOnTablet();
    nav.gameState = GameState::Title;
    screen.handOverToHome(HomeEntry::Title);
    playNavigationClick();
}

void LevelCompleteNavigation::lclevelselectBtnTapped() {
    auto& nav = navigationState();
    if (nav.gameState != GameState::LevelWon)
        return;
    removeBackdropOnTablet();
    nav.gameState = GameState::LevelSelect;
    screen.handOverToHome(HomeEntry::LevelSelect);
    playNavigationClick();
}
