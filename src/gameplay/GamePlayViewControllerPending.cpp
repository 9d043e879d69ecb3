// The parts of the gameplay screen that later work fills: power-ups, reward levels, scenery,
// hints, the pause menu and pop-ups, and the level-complete view. Each is called at its
// place in the level start and the tick; until it is built it leaves the level as it is.
#include "gameplay/GamePlayViewController.h"

void GamePlayViewController::pendingInitializePowerUps() {
}
void GamePlayViewController::pendingCheckRewardCompletionCondition() {
}
void GamePlayViewController::pendingCloudIntialization() {
}
void GamePlayViewController::pendingCloudMove() {
}
void GamePlayViewController::pendingAddInstructions() {
}
void GamePlayViewController::pendingDisplaySpPopUp() {
}
void GamePlayViewController::pendingPauseBtnTapped() {
}

void GamePlayViewController::pendingLevelComplete() {
    state.levelCompleteReached = true;
}
