#pragma once

#include "shared/DeviceLayout.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ResultsSaving;
namespace platform {
class ImageView;
class Label;
class OutletTable;
class ScrollView;
class Timer;
class View;
} // namespace platform

/// The results view of a won level: it works out the half stars, the time score, the total
/// and the shells, has them saved (ResultsSaving), lays out its labels and the praise for a
/// normal or a reward level, slides or shrinks into place, fills the earned stars left to
/// right and, on the tablet, runs a count-up whose end shows the high-score badge when a
/// level completed before got more half stars. Its views come from the gameplay screen's
/// interface file. Main thread only.
class LevelCompleteView {
public:
    /// What the gameplay screen lends it.
    struct Context {
        /// The gameplay screen's own view (the backdrop and the phone's button bars go on it).
        platform::View* screen = nullptr;
        std::function<DeviceLayout()> layout;
        ResultsSaving* saving = nullptr;
        /// The embedded shop of the results view; the shop's own work fills it.
        std::function<void()> loadStoreView;
    };

    /// The play as it ended.
    struct Play {
        int spillCounter = 0;
        int countTime = 0;
        int bonusPoints = 0;
        int waterSpillScore = 0;
        /// Reward levels: shells knocked by a block.
        int rewardStarsCollected = 0;
    };

    /// What the view worked out and shows.
    struct Results {
        int starCount = 0;
        int timeScore = 0;
        int totalScore = 0;
        /// Normal level: shells earned; reward level: 50 per shell collected.
        int cellsCount = 0;
        /// Shells added to the balance.
        int shellsPaid = 0;
        bool highScoreFlag = false;
        /// The praise picture's name ("Excellent@2x.png").
        std::string praise;
        /// The praise it shows ("Excellent").
        std::string praiseName;
        /// The count-up's running value and its phase (0 once it has ended or never ran).
        int scoreCount = 0;
        int countUpPhase = 0;
        bool badgeShown = false;
        /// Star animations started (whole and half).
        int starAnimations = 0;
    };

    // The scoring rules.
    /// 8000 less 100 per second of play, not below 0.
    static int timeScoreFor(int countTime);
    /// Time score and bonus less the spill penalties, not below 0.
    static int totalScoreFor(int timeScore, int bonusPoints, int waterSpillScore);
    /// The level's shells per star times the stars, the half dropped.
    static int shellsFor(int shellsPerStar, int halfStars);
    /// The praise picture's stem for a draw of the 32-bit random source: a normal level by
    /// its half stars, a reward level by whether all six shells were knocked.
    static const char* praiseFor(bool rewardLevel, int halfStars, bool allSix, std::uint32_t draw);

    explicit LevelCompleteView(Context context);
    ~LevelCompleteView();
    LevelCompleteView(const LevelCompleteView&) = delete;
    LevelCompleteView& operator=(const LevelCompleteView&) = delete;

    void declareOutlets(platform::OutletTable& table);
    /// Hidden until a win.
    void addTo(platform::View& screen);

    /// Ahead of `levelComplete`, while the view is hidden: its labels set up as it will show
    /// them, and the pictures it is about to show (the empty stars and every praise it may
    /// choose) asked for from the decoding workers.
    void prepareAhead();
    /// Opens the view for the level `currentLevel` of `currentPack`.
    void levelComplete(const Play& play);
    void createLevelCompleteView();
    void displayData();
    /// The end of the entry animation: the stars and the count-up, except in reward levels.
    void showPromp();
    void showScoreTimer();
    /// One tick of the count-up in `phase` (1 to 7; others do nothing).
    void showScore(int phase);
    /// Stops the count-up and takes the made stars and badge away (teardown).
    void destroy();

    const Results& results() const { return result; }
    platform::View* view() const { return levelCompletedView.get(); }
    /// The panel's tall background view and, on phones, the scroll view that holds it; the
    /// embedded shop lies in the panel below its contents.
    platform::View* panel() const { return lcbgImage.get(); }
    platform::ScrollView* panelScroll() const { return lcScrollView.get(); }
    platform::Label* levelLabel() const { return lclevelLbl.get(); }
    platform::Label* shellsLabel() const { return lcCellLbl.get(); }
    platform::Label* collectedLabel() const { return collectedShellsLbl.get(); }
    platform::Label* paidLabel() const { return contributingShellsLbl.get(); }
    platform::ImageView* praiseImage() const { return lclevelCompImage.get(); }
    platform::ImageView* starView(int i) const {
        return lcstarGainImage[static_cast<std::size_t>(i)].get();
    }
    platform::ImageView* highScoreBadge() const { return lchighScoreImg.get(); }
    /// Phones: the bottom (0), left (1) and right (2) button bars.
    platform::View* buttonBar(int which) const {
        return (which == 0 ? lcBtnView : which == 1 ? lcBtnView1 : lcBtnView2).get();
    }

private:
    bool tablet() const;
    bool rewardLevel() const;
    /// The labels' fonts, colours and frames for a normal or a reward level.
    void setUpNormalLabels();
    void setUpRewardLabels();
    // The score and its caption, alike for both.
    void setUpScoreLabels();
    void layOutNormal();
    void layOutReward();
    std::array<platform::View*, 6> rewardViews() const;
    void choosePraise(bool reward, bool earned);
    void nextPhase(double interval, int phase);
    void endTimer();
    void endStarTimers();
    void countTowards(int target, const char* caption, double nextInterval, int nextPhase);
    void showHighScore();
    void removeMadeViews();

    Context context;
    Play play;
    Results result;

    // Outlets of the interface file.
    std::shared_ptr<platform::View> levelCompletedView, lcbgImage, lcBtnView, lcBtnView1,
        lcBtnView2;
    std::shared_ptr<platform::ScrollView> lcScrollView;
    std::shared_ptr<platform::ImageView> lclevelCompImage, lcCellImage, collectedShellsImg,
        contributingShellsImg;
    std::shared_ptr<platform::Label> lclevelLbl, lcCellLbl, collectedShellsLbl,
        collectedShellsLblType, contributingShellsLbl, contributingShellsLblType, lcscoreLbl,
        lcscoreTypeLbl;

    // Made by the view.
    std::array<std::shared_ptr<platform::ImageView>, 3> lcstarLoseImage{}, lcstarGainImage{};
    std::shared_ptr<platform::ImageView> lchighScoreImg;
    std::shared_ptr<platform::Timer> scoreTimer;
    /// One per earned star: keeps its last cell once its animation has ended.
    std::vector<std::shared_ptr<platform::Timer>> starTimers;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
