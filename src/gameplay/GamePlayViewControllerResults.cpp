// The end of a level on the gameplay screen: the level-complete view (LevelCompleteView,
// which has ResultsSaving store what the level earned) and the reward levels' countdown
// (RewardLevel).
#include "gameplay/GamePlayViewController.h"

#include "gameplay/LevelCompleteView.h"
#include "gameplay/LevelHints.h"
#include "gameplay/RewardLevel.h"
#include "platform/services/AchievementBanner.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "shared/NavigationState.h"

#include <algorithm>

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
    // Banners wait while the results show, whose reveal lists the level's achievements; one
    // raised by the play's last move would stand over the results' buttons along the bottom
    // on phones: it goes, and shows again whole once banners are let go.
    auto& banner = platform::AchievementBanner::shared();
    banner.setHeld(true);
    banner.withdraw();
    completeView->levelComplete(play);
    // Its home and level-select buttons lead to the menus: their pictures are decoded while
    // it shows.
    if (exits.askAheadForMenus)
        exits.askAheadForMenus();
    const auto& results = completeView->results();
    state.starCount = results.starCount;
    state.highScoreFlag = results.highScoreFlag ? 1 : 0;
    state.levelCompleteReached = true;
    // On phones the results' card and the shop below it scroll up over the level's own
    // things along the top edge, which the results do not dim: each goes while the panel's
    // pictures would cut it. The tablet's results dim the level as a pop-up does, and retry
    // and pause stay under the card, their dimmed tops above its edge.
    if (auto* scroll = completeView->panelScroll(); scroll && layout() != DeviceLayout::Tablet) {
        std::weak_ptr<bool> watching = alive;
        scroll->didScroll = [this, watching](platform::ScrollView& moved) {
            if (!watching.expired())
                hideLevelTopUnder(moved);
        };
        hideLevelTopUnder(*scroll);
    }
    report("level-complete", nullptr,
           GameEventValues()
               .add("level", navigationState().currentLevel)
               .add("halfStars", results.starCount)
               .add("score", results.totalScore)
               .add("shellsPaid", results.shellsPaid));
}

namespace {

// Whether something drawn inside `view` (the view itself included: a picture, or a view
// painted in a colour that hides what lies below), as far as `clip` shows it, meets `area`
// (window points).
bool drawnOver(const platform::View& view, const platform::Rect& clip, const platform::Rect& area) {
    if (view.isHidden() || view.alpha() <= 0.01)
        return false;
    if (dynamic_cast<const platform::ImageView*>(&view) ||
        view.backgroundColor().alpha * view.alpha() >= 0.5) {
        platform::Rect shown = view.convertRectTo(view.bounds(), nullptr);
        double x0 = std::max(shown.minX(), clip.minX()), x1 = std::min(shown.maxX(), clip.maxX());
        double y0 = std::max(shown.minY(), clip.minY()), y1 = std::min(shown.maxY(), clip.maxY());
        if (x0 < x1 && y0 < y1 && area.intersects(platform::Rect::make(x0, y0, x1 - x0, y1 - y0)))
            return true;
    }
    for (const auto& child : view.subviews())
        if (drawnOver(*child, clip, area))
            return true;
    return false;
}

} // namespace

void GamePlayViewController::hideLevelTopUnder(const platform::View& over) {
    platform::Rect clip = over.convertRectTo(over.bounds(), nullptr);
    bool judged = state.levelCompleteReached && !over.isHidden();
    // The things that read as one go together: the word and the number, the two buttons,
    // the three star slots.
    auto hideTogether = [&](std::initializer_list<platform::View*> group) {
        bool covered = false;
        for (platform::View* view : group)
            if (view && judged && !covered)
                covered = drawnOver(over, clip, view->convertRectTo(view->bounds(), nullptr));
        for (platform::View* view : group)
            if (view)
                view->setHidden(covered);
    };
    hideTogether({levelLbl.get(), levelSlbl.get()});
    hideTogether({resetBtn.get(), pauseBtn.get()});
    hideTogether({starBlankImage[0].get(), starImage[0].get(), starBlankImage[1].get(),
                  starImage[1].get(), starBlankImage[2].get(), starImage[2].get()});
    hideTogether({timeRewardLabel.get()});
}

void GamePlayViewController::checkRewardCompletionCondition() {
    rewardLevel->checkRewardCompletionCondition();
}
