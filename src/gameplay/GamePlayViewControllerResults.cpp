// The end of a level on the gameplay screen: the level-complete view (LevelCompleteView,
// which has ResultsSaving store what the level earned) and the reward levels' countdown
// (RewardLevel).
#include "gameplay/GamePlayViewController.h"

#include "gameplay/LevelCompleteView.h"
#include "gameplay/LevelHints.h"
#include "gameplay/RewardLevel.h"
#include "platform/services/AchievementBanner.h"
#include "shared/NavigationState.h"

void GamePlayViewController::levelComplete() {
    LevelCompleteView::Play play;
    play.spillCounter = state.spillCounter;
    play.countTime = state.countTime;
    play.bonusPoints = state.bonusPoints;
    play.waterSpillScore = state.waterSpillScore;
    play.rewardStarsCollected = rewardLevel->rewardStarsCollected;
    // The hint and the level-start achievement bar were about the play, which is over; on
    // phones, where the results do not dim the scene, they would show cut by the card and the
    // buttons, and on the tablet the bar would lie over the shop's rows.
    hints->removeHint();
    removeLevelStartBar(false);
    platform::AchievementBanner::shared().setHeld(true);
    completeView->levelComplete(play);
    // Its home and level-select buttons lead to the menus: their pictures are decoded while
    // it shows.
    if (exits.askAheadForMenus)
        exits.askAheadForMenus();
    const auto& results = completeView->results();
    state.starCount = results.starCount;
    state.highScoreFlag = results.highScoreFlag ? 1 : 0;
    state.levelCompleteReached = true;
    report("level-complete", nullptr,
           GameEventValues()
               .add("level", navigationState().currentLevel)
               .add("halfStars", results.starCount)
               .add("score", results.totalScore)
               .add("shellsPaid", results.shellsPaid));
}

void GamePlayViewController::checkRewardCompletionCondition() {
    rewardLevel->checkRewardCompletionCondition();
}
