#pragma once

#include "shared/DeviceLayout.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {
class AchievementSheet;
class Animation;
class Button;
class GameCenterSheet;
class OutletTable;
class ScrollView;
class View;
} // namespace platform

/// The achievements as the level-complete view shows them. Going on from the view first
/// plays the reveal when achievements were completed in the level: a list of tiles in
/// which each completed achievement flies off in turn (1 s pause, 1 s flight, then the list
/// scrolls one row), leaving the achievements offered for the next level on show until the
/// reveal's own Next goes on. Also the list of all achievements and the Game Center
/// achievement sheet, which leave the game state at "level won". Main thread only.
class LevelCompleteAchievements {
public:
    struct Context {
        std::function<DeviceLayout()> layout;
        /// The gameplay screen the containers are shown on.
        platform::View* screen = nullptr;
        /// On to the next level (the reveal's end, or no reveal at all).
        std::function<void()> showNxtLvl;
    };

    explicit LevelCompleteAchievements(Context context);
    ~LevelCompleteAchievements();
    LevelCompleteAchievements(const LevelCompleteAchievements&) = delete;
    LevelCompleteAchievements& operator=(const LevelCompleteAchievements&) = delete;

    /// Binds the two containers, the view's button that opens the list and the containers'
    /// buttons.
    void declareOutlets(platform::OutletTable& table);
    /// The screen's set-up: the interface file put both containers on the screen; they
    /// wait off it until they are opened.
    void takeOffScreen();

    // The reveal.
    /// Starts the reveal, or goes straight on when nothing was completed in the level or
    /// the level is a reward level.
    void showAllAchievementsDataForEffect();
    /// The tile's pause, then its flight: up and to the right, to a tenth, fading out.
    void showEffectForView(platform::View& tile);
    /// One of the tile's three animations has ended; after the third the list scrolls.
    void animationDidStop(const platform::Animation& animation, bool finished);
    /// One row scrolled: the next completed tile flies, or the reveal rests.
    void scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView);
    /// The reveal's Next: closes it and goes on.
    void lcnextBtnTapped();

    // The list of all achievements and the Game Center sheet.
    void lcachievementBtnTapped();
    void showAllAchievementsData();
    void lcachievementbackBtnTapped();
    void lcachievementGCBtnTapped();
    /// Presents the achievement sheet from the root view controller; false when none can be
    /// made or shown.
    bool showAchievements();
    void achievementViewControllerDidFinish(platform::GameCenterSheet& sheet);

    /// Closes the reveal, the list and the sheet without going anywhere (the screen's
    /// teardown).
    void destroy();

    /// Makes the sheet; a maker that gives nothing stands for a platform that cannot.
    std::function<std::shared_ptr<platform::AchievementSheet>()> makeAchievementSheet;

    // What a test reads.
    bool isRevealShown() const;
    bool isListShown() const;
    /// The reveal's scroll view (tag 100) while it shows.
    platform::ScrollView* revealList() const { return revealScroll.get(); }
    /// The list's scroll view (tag 100) while it shows.
    platform::ScrollView* achievementList() const { return listScroll.get(); }
    int scrolledRows() const { return scrollIndex; }
    platform::View* effectsView() const { return achievementEffectsView.get(); }
    platform::View* listView() const { return achievementView.get(); }
    platform::GameCenterSheet* sheetShown() const;
    struct Buttons {
        platform::Button *list, *revealNext, *listBack, *listGameCenter;
    };
    Buttons buttons() const {
        return {lcachievementBtn.get(), achievementNextBtn.get(), achievementBackBtn.get(),
                achievementGCBtn.get()};
    }

private:
    class TileDelegate;
    struct Geometry {
        double pitch, contentWidth;
        double tileX, tileWidth, tileHeight;
    };
    Geometry geometry() const;
    bool pad() const { return context.layout() == DeviceLayout::Tablet; }
    std::shared_ptr<platform::ScrollView> makeList(bool reveal, double rows);
    void closeReveal();
    void closeList();

    Context context;
    std::shared_ptr<platform::View> achievementEffectsView, achievementView;
    std::shared_ptr<platform::Button> lcachievementBtn, achievementNextBtn, achievementBackBtn,
        achievementGCBtn;
    std::shared_ptr<platform::ScrollView> revealScroll, listScroll;
    std::shared_ptr<TileDelegate> delegate;
    std::shared_ptr<platform::GameCenterSheet> sheet;
    int scrollIndex = 0;
    std::uint8_t firstAnimFinished = 0, secondAnimFinished = 0, thirdAnimFinished = 0;
};
