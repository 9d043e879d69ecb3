#pragma once

class GamePlayViewController;

/// Where the player goes from the level-complete view: the replay (the level again at once,
/// without the zoom), the next level (here with the zoom; to the pack room at the end of a
/// pack; to the reward pack's level select when the next reward level is still locked),
/// the home screen's title or level select. Also the view's teardown,
/// `destroyLevelCompleteView`, which the replay, the next level and the screen's teardown
/// send. Main thread only.
class LevelCompleteNavigation {
public:
    /// `screen` owns this object and outlives it.
    explicit LevelCompleteNavigation(GamePlayViewController& screen) : screen(screen) {}

    /// Whether reward level `levelInPack` (1 to 20) is still locked: levels 6 to 10 need
    /// all 72 stars of the first pack, 11 to 15 of the second, 16 to 20 of the third (a
    /// pack without a file gets its default one, counting nothing).
    static bool rewardLevelLocked(int levelInPack);

    void lcreplayBtnTapped();
    void lchomeBtnTapped();
    void lclevelselectBtnTapped();
    /// On from the view (after the reveal, when there was one).
    void showNxtLvl();
    void destroyLevelCompleteView();

private:
    /// The level torn down for a new start on this screen: the view's content, the timers,
    /// the world and the scene's animations.
    void levelTeardown();
    void removeBackdropOnTablet();

    GamePlayViewController& screen;
};
