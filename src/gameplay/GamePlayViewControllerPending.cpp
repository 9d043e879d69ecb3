// The parts of the gameplay screen that later work fills: power-ups, the machines (rockets,
// clamps, guns, bombs, teleports, glue blocks), reward levels, scenery, hints, the pause menu
// and pop-ups, and the level-complete view. Each is called at its place in the level start
// and the tick; until it is built it leaves the level as it is.
#include "gameplay/GamePlayViewController.h"

void GamePlayViewController::pendingInitializePowerUps() {
}
void GamePlayViewController::pendingCheckRocketConditions() {
}
void GamePlayViewController::pendingCheckClampConditions() {
}
void GamePlayViewController::pendingCheckGunConditions() {
}
void GamePlayViewController::pendingCheckBombConditions() {
}
void GamePlayViewController::pendingCheckTeleportingConditions() {
}
void GamePlayViewController::pendingCheckGlueBlockConditions() {
}

// Until teleports work, an entry box counts as leading to a free exit: touching it is not a
// hazard.
bool GamePlayViewController::pendingCheckTeleportingDConditions(int) {
    return true;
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
