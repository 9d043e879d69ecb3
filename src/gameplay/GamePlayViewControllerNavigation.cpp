// The screen's buttons beyond the play itself, each forwarded to the collaborator that
// keeps its state: the pause menu (PauseMenu), the shop promotion (ShopPromoPopUp), the
// power-ups (PowerUps), the way on from the level-complete view (LevelCompleteNavigation) and
// the achievements shown there (LevelCompleteAchievements).
#include "gameplay/GamePlayViewController.h"

#include "app/AudioPlayerController.h"
#include "gameplay/LevelCompleteAchievements.h"
#include "gameplay/LevelCompleteNavigation.h"
#include "gameplay/PauseMenu.h"
#include "gameplay/PowerUps.h"
#include "gameplay/ShopPromoPopUp.h"
#include "shared/NavigationState.h"
#include "shared/SharedServices.h"

// Like the pause forwards after it, this needs `pause` to be set already, as the pointer is not
// checked.
void GamePlayViewController::pauseBtnTapped() {
    pause->pauseBtnTapped();
}
void GamePlayViewController::continueBtnTapped() {
    pause->continueBtnTapped();
}
void GamePlayViewController::homeBtnTapped() {
    pause->homeBtnTapped();
}
void GamePlayViewController::levelselectBtnTapped() {
    pause->levelselectBtnTapped();
}
void GamePlayViewController::skipBtnTapped() {
    pause->skipBtnTapped();
}
void GamePlayViewController::storePBtnTapped() {
    pause->storePBtnTapped();
}
void GamePlayViewController::showPause() {
    pause->showPause();
}
void GamePlayViewController::storeClosed() {
    pause->storeClosed();
}
void GamePlayViewController::pauseAllAnimations() {
    pause->pauseAllAnimations();
}
void GamePlayViewController::resumeAllAnimations() {
    pause->resumeAllAnimations();
}
void GamePlayViewController::displaySpPopUp() {
    promo->displaySpPopUp();
}
void GamePlayViewController::removeSpPopUp() {
    promo->removeSpPopUp();
}

void GamePlayViewController::initializePowerUps() {
    powerUpButtons->initializePowerUps();
}
void GamePlayViewController::refreshPowerUpButtons() {
    powerUpButtons->refreshPowerUpButtons();
}
void GamePlayViewController::holywaterBtnTapped() {
    powerUpButtons->holywaterBtnTapped();
}
void GamePlayViewController::shieldBtnTapped() {
    powerUpButtons->shieldBtnTapped();
}
void GamePlayViewController::wingsBtnTapped() {
    powerUpButtons->wingsBtnTapped();
}

void GamePlayViewController::lcreplayBtnTapped() {
    completeNavigation->lcreplayBtnTapped();
}
// Opens the reveal of the level's achievements. When the level completed none, or the pack is the
// reward pack, the collaborator goes straight on to the next level instead.
void GamePlayViewController::lcachiToLCBtnTapped() {
    // The reveal check also keeps a repeated tap silent: the call below would ignore that tap by
    // itself, but the tablet's click would still sound.
    if (navigationState().gameState != GameState::LevelWon || achievementShow->isRevealShown())
        return;
    showAllAchievementsDataForEffect();
    // The click is asked for after the reveal is built, so it follows the star sound of the first
    // tile to fly; without an audio player it is skipped.
    if (deviceLayout() == DeviceLayout::Tablet)
        if (auto* player = sharedServices().audioPlayer.get())
            player->playAudioWithID(SoundId::Click);
}
void GamePlayViewController::lchomeBtnTapped() {
    completeNavigation->lchomeBtnTapped();
}
void GamePlayViewController::lclevelselectBtnTapped() {
    completeNavigation->lclevelselectBtnTapped();
}
void GamePlayViewController::showNxtLvl() {
    completeNavigation->showNxtLvl();
}
void GamePlayViewController::destroyLevelCompleteView() {
    completeNavigation->destroyLevelCompleteView();
}

void GamePlayViewController::showAllAchievementsDataForEffect() {
    achievementShow->showAllAchievementsDataForEffect();
}
// The tile should already carry the flown tag: the search for the next tile goes by the waiting
// tag and would pick the same one again.
void GamePlayViewController::showEffectForView(platform::View& tile) {
    achievementShow->showEffectForView(tile);
}
// The reveal's tiles do not report through here: their delegate calls the collaborator's method of
// the same name directly.
void GamePlayViewController::animationDidStop(const platform::Animation& animation, bool finished) {
    achievementShow->animationDidStop(animation, finished);
}
// The reveal's own scroll view likewise calls the collaborator directly, through the callback set
// on it before each scroll.
void GamePlayViewController::scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) {
    achievementShow->scrollViewDidEndScrollingAnimation(scrollView);
}
// Has an effect only while the reveal is on screen, which it closes before moving on.
void GamePlayViewController::lcnextBtnTapped() {
    achievementShow->lcnextBtnTapped();
}
void GamePlayViewController::lcachievementBtnTapped() {
    achievementShow->lcachievementBtnTapped();
}
// Fills the list without putting its container on screen; `lcachievementBtnTapped` does both.
void GamePlayViewController::showAllAchievementsData() {
    achievementShow->showAllAchievementsData();
}
void GamePlayViewController::lcachievementbackBtnTapped() {
    achievementShow->lcachievementbackBtnTapped();
}
void GamePlayViewController::lcachievementGCBtnTapped() {
    achievementShow->lcachievementGCBtnTapped();
}
// The collaborator's answer, whether the sheet came up, is dropped here; a failure is logged
// there.
void GamePlayViewController::showAchievements() {
    achievementShow->showAchievements();
}
void GamePlayViewController::achievementViewControllerDidFinish(platform::GameCenterSheet& sheet) {
    achievementShow->achievementViewControllerDidFinish(sheet);
}
