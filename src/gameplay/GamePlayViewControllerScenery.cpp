// The scenery behind the level and the level's hint: the screen's forwards to the two
// classes that own them.
#include "gameplay/GamePlayViewController.h"

#include "gameplay/LevelHints.h"
#include "gameplay/LevelScenery.h"
#include "shared/NavigationState.h"

void GamePlayViewController::cloudIntialization() {
    LevelScenery::Views views;
    views.cloudView = cloudView.get();
    views.bgImage = bgImage.get();
    views.bgStaticImage = bgStaticImage.get();
    views.fanImage = fanImage.get();
    scenery->cloudIntialization(navigationState().currentPack, layout(), views);
}

void GamePlayViewController::cloudMove() {
    scenery->cloudMove(waterCounter);
}

void GamePlayViewController::addInstructions() {
    // The buttons' view carries a reward level's countdown, over the play view.
    if (restView)
        hints->addInstructions(navigationState().currentLevel, *restView, layout(), offset_iphone,
                               btnView.get());
}
