// The part of the gameplay screen that later work fills: the level-complete view's embedded
// shop. It is called at its place in the results view; until it is built it leaves the
// level as it is.
#include "gameplay/GamePlayViewController.h"

void GamePlayViewController::pendingLoadStoreView() {
}
