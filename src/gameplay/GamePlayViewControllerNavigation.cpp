// The screen's buttons beyond the play itself, each forwarded to the collaborator that
// keeps its state: the pause menu (PauseMenu), the shop promotion (ShopPromoPopUp), the
// power-ups (PowerUps) and the way on from the level-complete view (LevelCompleteNavigation).
#include "gameplay/GamePlayViewController.h"

#include "gameplay/LevelCompleteNavigation.h"
#include "gameplay/PauseMenu.h"
#include "gameplay/PowerUps.h"
#include "gameplay/ShopPromoPopUp.h"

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
void GamePlayViewController::lcachiToLCBtnTapped() {
    showNxtLvl();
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
