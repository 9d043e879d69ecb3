// The parts of the gameplay screen that later work fills: scenery, hints and the
// level-complete view's embedded shop. Each is called at its place in the level start, the
// tick or the results view; until it is built it leaves the level as it is.
#include "gameplay/GamePlayViewController.h"

void GamePlayViewController::pendingCloudIntialization() {
}
void GamePlayViewController::pendingCloudMove() {
}
void GamePlayViewController::pendingAddInstructions() {
}
void GamePlayViewController::pendingLoadStoreView() {
}
