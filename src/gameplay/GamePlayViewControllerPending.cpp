// The parts of the gameplay screen that later work fills: power-ups, the pause menu and
// pop-ups, the level-complete view's buttons and its embedded shop. Each is
// called at its place in the level start, the tick or the results view; until it is built
// it leaves the level as it is.
#include "gameplay/GamePlayViewController.h"

void GamePlayViewController::pendingInitializePowerUps() {
}
void GamePlayViewController::pendingDisplaySpPopUp() {
}
void GamePlayViewController::pendingPauseBtnTapped() {
}
void GamePlayViewController::pendingLoadStoreView() {
}
void GamePlayViewController::pendingLcReplayBtnTapped() {
}
void GamePlayViewController::pendingLcNextBtnTapped() {
}
void GamePlayViewController::pendingLcHomeBtnTapped() {
}
void GamePlayViewController::pendingLcLevelSelectBtnTapped() {
}
