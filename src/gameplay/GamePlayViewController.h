#pragma once

#include "gameplay/GameEvent.h"
#include "gameplay/GameplayExits.h"
#include "gameplay/JarContactKind.h"
#include "gameplay/machines/MachineContext.h"
#include "physics/AnimationSheet.h"
#include "physics/JarAnimations.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Transform3D.h"
#include "platform/ui/OutletTable.h"
#include "platform/ui/View.h"
#include "shared/AchievementData.h"
#include "shared/DeviceLayout.h"

#include <box2d/box2d.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AchievementViewer;
class Bombs;
class Clamps;
class EmbeddedStore;
class GlueBlocks;
class Guns;
class HomeScreenLink;
class LevelCompleteAchievements;
class LevelCompleteNavigation;
class LevelCompleteView;
class LevelHints;
class Levels;
class LevelScenery;
class MyContactListener;
class PauseMenu;
class PhysicsElements;
class PowerUps;
class ResultsSaving;
class RewardLevel;
class Rockets;
class ShopPromoPopUp;
class Teleports;
class TouchJoints;
class WaterFrames;
class Wrapper;
class World;
namespace platform {
class Animation;
class Button;
class GameCenterSheet;
class Image;
class ImageView;
class Label;
class Layer;
class ScrollView;
class Timer;
} // namespace platform

/// The screen on which one level is played: it builds `currentLevel` into a fresh world,
/// zooms in on the jar and out again, steps the world sixty times a second with every view
/// following its body, lets the player flick blocks and break ice and bottles, judges the
/// jar (spills, breaks, strands, lands) and, on a safe landing, plays the fish's jump and
/// hands over to the level-complete view. One class for the three layouts; loaded from
/// "GamePlayViewController_ipad", "_iPhone" or "_iPhone5".
class GamePlayViewController : public platform::View, public platform::OutletOwner {
public:
    static constexpr const char* kClassName = "GamePlayViewController";
    static const char* staticClassName() { return kClassName; }
    const char* className() const override { return kClassName; }
    /// Makes the class known to interface files.
    static void registerInterfaceClass();
    static std::string interfaceFileName(DeviceLayout layout);
    /// Loads the screen of the current layout; null with `error` set when the file fails,
    /// unlogged: the caller says once what could not be started.
    static std::shared_ptr<GamePlayViewController> loadForCurrentLayout(std::string& error);
    /// The fish's sheets a level shows from its first frame (the fish at rest, its water) or
    /// at any moment of play.
    static constexpr AnimationSheet kPlaySheets[] = {
        AnimationSheet::FishIdleLeft, AnimationSheet::StaticWater, AnimationSheet::FishHitDown,
        AnimationSheet::Happy,        AnimationSheet::WaterBounce, AnimationSheet::RoundFish,
        AnimationSheet::FishRightLeft};
    static constexpr double kPlaySheetsKeptSeconds = 60;
    static constexpr double kLevelsAheadKeptSeconds = 15;
    /// Asks for the pictures every level of `pack` starts with (its scenery, the fish's
    /// sheets, the screen's buttons and water, the star slots, the elements' pictures) to be
    /// decoded ahead and kept `kLevelsAheadKeptSeconds`: the level select asks, so that a level's
    /// first frame finds them decoded.
    static void askAheadForLevelsOf(int pack, DeviceLayout layout);
    /// Views never shown that hold the level labels the starts of `levels` (1 to 24 within
    /// `pack`) show, as those starts style them: the level select asks `DrawAhead` for them
    /// while the player chooses, so that a level's first frame finds their texts made.
    static std::shared_ptr<platform::View>
    levelLabelsAhead(int pack, const std::vector<int>& levels, DeviceLayout layout);
    /// Starts `level` (1 to 116) as the level select does: sets the pack, the level and the
    /// game state, loads the screen of the layout, adds it to `rootView` and sends `setUp`.
    /// `observer`, when given, hears the game's events from the first level start on. Null
    /// with `error` set, unlogged, when the screen's file cannot be loaded.
    static std::shared_ptr<GamePlayViewController>
    openLevel(int level, platform::View& rootView, std::string& error,
              std::function<void(const GameEvent&)> observer = {});
    /// The bodies of the level in play by element number (index 0 unused).
    std::vector<b2Body*> elementBodies() const;

    explicit GamePlayViewController(const platform::Rect& frame = {});
    ~GamePlayViewController() override;

    void declareOutlets(platform::OutletTable& table) override;

    // Life cycle and level start.
    void setUp();
    void setGameScreenWithZoom();
    void setGameScreen();
    void zoomOut();
    void reset();
    void destroyGameScreen();
    void stopAllAnimations();
    void achViewerHide();
    /// Hides the level-start bar while a pop-up dims the level (it stands in the window,
    /// above the dimming backdrop), and shows it again if it is still there.
    void setLevelStartBarCovered(bool covered);

    // The game loop.
    void gameLoop();
    void tick();
    void updateWorldBodies();
    bool checkBottomContactsWithJar() const;
    void soundFishFromJar();
    void soundFishToWater();

    // Win and loss.
    JarContactKind contactBodyTypeWithJar();
    void checkGameResetConditions();
    /// Side 1 left, 2 right, 3 centre.
    void playWaterSpillAnim(int side, int units);

    // Touch input.
    void touchesBegan(const platform::TouchSet& touches) override;
    void touchesMoved(const platform::TouchSet& touches) override;
    void touchesEnded(const platform::TouchSet& touches) override;
    void touchesCancelled(const platform::TouchSet& touches) override;
    int getIndexTouch(const platform::Touch* touch) const;
    void iceBreak(platform::Point centre, platform::Size size);
    void WineBottleBreak(platform::Point centre, platform::Size size);

    // The fish and its water.
    void playJarAnimations();

    // The scenery behind the level and the level's hint; each lives in its own class.
    void cloudIntialization();
    void cloudMove();
    void addInstructions();

    /// A floating score over the play view: kind 2 a bonus (added to `bonusPoints`), kind 1
    /// a penalty (booked by the caller); any other kind does nothing.
    void addLabelScore(int x, int y, int points, int kind);

    // Buttons.
    void resetBtnTapped();

    // The pause menu and the shop promotion (PauseMenu, ShopPromoPopUp).
    void pauseBtnTapped();
    void continueBtnTapped();
    void homeBtnTapped();
    void levelselectBtnTapped();
    void skipBtnTapped();
    void storePBtnTapped();
    void showPause();
    void storeClosed();
    void pauseAllAnimations();
    void resumeAllAnimations();
    void displaySpPopUp();
    void removeSpPopUp();

    // The power-ups (PowerUps).
    void initializePowerUps();
    /// The shop opened from the pause menu has closed: only the buttons follow the stock.
    void refreshPowerUpButtons();
    void holywaterBtnTapped();
    void shieldBtnTapped();
    void wingsBtnTapped();

    // On from the level-complete view (LevelCompleteNavigation).
    void lcreplayBtnTapped();
    /// The view's "next": the achievement reveal when there is one, else the next level.
    void lcachiToLCBtnTapped();
    void lchomeBtnTapped();
    void lclevelselectBtnTapped();
    void showNxtLvl();
    void destroyLevelCompleteView();

    // The achievements from the level-complete view (LevelCompleteAchievements): the reveal
    // of those completed in the level, in its chain's order, then the list and the sheet.
    void showAllAchievementsDataForEffect();
    void showEffectForView(platform::View& tile);
    void animationDidStop(const platform::Animation& animation, bool finished);
    void scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView);
    void lcnextBtnTapped();
    void lcachievementBtnTapped();
    void showAllAchievementsData();
    void lcachievementbackBtnTapped();
    void lcachievementGCBtnTapped();
    void showAchievements();
    void achievementViewControllerDidFinish(platform::GameCenterSheet& sheet);

    // Leaving the level. The home screen and the shop are reached through `exits`.
    GameplayExits exits;
    /// Tears the screen down (`destroyGameScreen`), has `exits` put a new home screen at
    /// `entry` into this screen's superview and leaves it; on the tablet the title also
    /// brings the social pull tab up. The caller has set `gameState`. The screen object
    /// lives on until the current run-loop turn ends, whoever held it.
    void handOverToHome(HomeEntry entry);
    /// The level of `currentLevel` started on this screen with the zoom, after the old
    /// one's teardown (the pause menu's skip).
    void startNextLevelHere();
    /// The level torn down for another start on this screen: timers, world, machines, the
    /// star slots, the scene's animations.
    void tearDownLevelInPlace();
    void removeRewardTimeLabel();

    // The end of a level: the results view with its scores and saving, and the reward
    // levels' countdown. Each lives in its own class; these forward to them.
    /// Opens the level-complete view: after the fish's jump of a won level, and 0.3 s after
    /// a reward level ran out of time or had all six shells knocked.
    void levelComplete();
    /// The reward level's per-tick check: its shells, its countdown and its end.
    void checkRewardCompletionCondition();

    // The shop inside the level-complete view, a class of its own (shop/EmbeddedStore).
    /// Fills the shop below the level-complete panel; sent by the view as it opens.
    void loadStoreView();
    /// Takes the embedded shop's views down; the teardown sends it first.
    void destroy();
    /// Replay and next level call its `removeForNextLevel` before they go on.
    EmbeddedStore& embeddedStore() { return *store; }

    // The machines, in the tick's order; each lives in its own class under machines/.
    void checkRocketConditions();
    void checkGunConditions();
    void checkClampConditions();
    void checkBombConditions();
    void checkTeleportingConditions();
    void checkGlueBlockConditions();
    /// Whether teleport `index`'s exit is free (a blocked exit breaks the jar).
    bool checkTeleportingDConditions(int index);

    /// Hears every game event of the level in play (machines, spills, losses, the win).
    std::function<void(const GameEvent&)> onGameEvent;

    /// The way back to the menus: set by the home screen when it opens a level; null when a
    /// tool opened the level on its own. Not owned (it lives as long as the process).
    HomeScreenLink* homeViewController = nullptr;

    // What a test or a developer tool reads of the level in play.
    struct Progress {
        int starCount = 6;
        int countTime = 0;
        int gameLoopTimeCount = 0;
        int bonusPoints = 0;
        int waterSpillScore = 0;
        int splitWaterCount = 0;
        int spillCounter = 0;
        int wineBottleBrkCount = 0;
        bool levelCompleteReached = false;
        int levelStarts = 0;
        /// Ticks of the screen since the level started.
        int tickCount = 0;
        /// Set by the results when a level completed before got more half stars.
        int highScoreFlag = 0;
        /// How the last attempt was lost ("tipped over", "shot", "hit too hard", "touched a
        /// hazard", "blocked teleport", "left the screen", "the fish cried", "restarted with
        /// the retry button"); empty while none was. Every end of an attempt short of a win
        /// sets it.
        std::string lastLoss;
        /// The attempt before this one as it ended (a lost one's half stars, seconds, bonus
        /// and spill penalty), kept when the level starts over; zero before the first.
        struct EndedAttempt {
            int starCount = 0;
            int countTime = 0;
            int bonusPoints = 0;
            int waterSpillScore = 0;
        } previousAttempt;
    };
    const Progress& progress() const { return state; }
    /// Why the level in play could not be built (its file is missing or wrong); empty when
    /// it was.
    const std::string& buildError() const { return levelBuildError; }
    b2World* physicsWorld() const { return world; }
    World* gameWorld() const { return objWorld.get(); }
    const std::shared_ptr<platform::View>& playView() const { return restView; }
    const std::shared_ptr<platform::View>& hudView() const { return btnView; }
    const TouchJoints* touchRecords() const { return mouseJointArr.get(); }
    const std::shared_ptr<AchievementViewer>& achievementBar() const { return achViewer; }
    const LevelCompleteView& resultsView() const { return *completeView; }
    LevelCompleteView& levelCompleteView() { return *completeView; }
    PauseMenu& pauseMenu() { return *pause; }
    LevelCompleteAchievements& completeAchievements() { return *achievementShow; }
    ShopPromoPopUp& promoPopUp() { return *promo; }
    PowerUps& powerUps() { return *powerUpButtons; }
    PhysicsElements* elementFactory() const { return objPhysicsElements.get(); }
    DeviceLayout deviceLayout() const { return layout(); }
    platform::Button* retryButton() const { return resetBtn.get(); }
    platform::Button* pauseButton() const { return pauseBtn.get(); }
    /// The level-complete view's buttons.
    struct CompleteButtons {
        platform::Button *home, *levelSelect, *replay, *next;
    };
    CompleteButtons completeButtons() const {
        return {lchomeBtn.get(), lclevelselectBtn.get(), lcreplayBtn.get(), lcnextBtn.get()};
    }
    const RewardLevel& rewardCountdown() const { return *rewardLevel; }
    const LevelScenery& levelScenery() const { return *scenery; }
    const LevelHints& levelHints() const { return *hints; }
    LevelHints& levelHints() { return *hints; }
    /// The saving of results; a test hooks its durable writes.
    ResultsSaving& resultsSaving() { return *saving; }
    platform::Label* rewardTimeLabel() const { return timeRewardLabel.get(); }

private:
    std::unique_ptr<EmbeddedStore> makeEmbeddedStore();
    /// The shop opener the pause menu and the promotion use unless the opener of the screen
    /// sets another: the shell shop over the screen.
    static decltype(GameplayExits::loadStoreView) openShellShop();

    // The machines' part of the level start and teardown, and the events.
    void startMachines();
    void endMachines();
    void report(std::string_view name, b2Body* body, GameEventValues values = {});
    /// "shell-paid": the shell, the shells paid so far and the block touching it.
    void reportShellPaid(b2Body* shell, int paid);
    void loseJarFor(const std::string& reason, GameEventValues values = {});
    void cancelZoom();

    void removeStarSlots();
    /// Takes the level-start bar away. `bandFree`: achievement banners may use the band it
    /// stood over from now on (not when a level start or the results follow at once).
    void removeLevelStartBar(bool bandFree = true);
    void showLevelStartBar();
    /// While a level is played, achievement banners rise into the band below its floor,
    /// clear of the buttons along the top edge and of every piece; elsewhere they come
    /// down from the top edge as on every other screen. They wait while the level-start
    /// bar stands over that band and while the results show (whose reveal lists the
    /// level's achievements).
    void placeBanners(bool inPlay);
    /// Hides the level's own things along the top edge (its label, retry and pause, the star
    /// slots, a reward level's countdown) while anything the results' panel draws (its card,
    /// its shop board) inside `over`, as far as `over` shows it, lies over any part of them;
    /// shows them again once nothing does. `over` is the phones' scroll view of the panel.
    void hideLevelTopUnder(const platform::View& over);
    void tearDownLevel();
    /// The level start found no level to build (`why`, logged): on the next turn of the run
    /// loop the screen hands over to the level select of `currentPack`.
    void leaveUnbuiltLevel(const std::string& why);
    void winSequence();
    void loseJar();
    b2Vec2 worldPoint(const platform::Touch& touch) const;
    void removeHint();
    void grab(Wrapper& record, b2Body* body, const b2Vec2& point, bool touchDown);
    int flipTeethIndex(const b2Body* body) const;
    void bookSpill();
    void updateStarSlot(int spill);
    void fastSlideStep();
    void waterFrameStep();
    void ambienceStep();
    DeviceLayout layout() const;

    // Outlets of the interface file.
    std::shared_ptr<platform::View> restView, btnView, cloudView, animationView;
    std::shared_ptr<platform::Button> resetBtn, pauseBtn, lchomeBtn, lclevelselectBtn, lcreplayBtn,
        lcnextBtn;
    std::shared_ptr<platform::Label> levelLbl, levelSlbl;
    std::shared_ptr<platform::ImageView> waterBase, waterBaseAnim;
    std::shared_ptr<platform::ImageView> bgImage, bgStaticImage, fanImage;

    // Made by the screen.
    std::array<std::shared_ptr<platform::ImageView>, 3> starImage{}, starBlankImage{};
    std::shared_ptr<platform::Label> timeRewardLabel;
    std::shared_ptr<AchievementViewer> achViewer;
    std::vector<AchievementData> selectedAchArr;
    platform::NotificationCenter::Token levelStartBarToken = 0;
    std::shared_ptr<platform::Layer> animLayer;

    // The level's physics.
    std::unique_ptr<World> objWorld;
    b2World* world = nullptr;
    b2Body* groundBody = nullptr;
    std::unique_ptr<MyContactListener> _contactListener;
    std::unique_ptr<PhysicsElements> objPhysicsElements;
    std::unique_ptr<Levels> objLevels;
    std::unique_ptr<TouchJoints> mouseJointArr;
    std::shared_ptr<platform::Timer> gameLoopTimer, tickTimer, zoomTimer;

    // The machines, which reach the level through the context.
    MachineContext machineContext;
    std::unique_ptr<Rockets> rockets;
    std::unique_ptr<Clamps> clamps;
    std::unique_ptr<Bombs> bombs;
    std::unique_ptr<Guns> guns;
    std::unique_ptr<Teleports> teleports;
    std::unique_ptr<GlueBlocks> glueBlocks;

    // The end of a level.
    std::unique_ptr<ResultsSaving> saving;
    std::unique_ptr<LevelCompleteView> completeView;
    std::unique_ptr<RewardLevel> rewardLevel;
    std::unique_ptr<LevelCompleteNavigation> completeNavigation;
    std::unique_ptr<LevelCompleteAchievements> achievementShow;

    // The pause menu, the promotion and the power-ups, each with its own outlets.
    std::unique_ptr<PauseMenu> pause;
    std::unique_ptr<ShopPromoPopUp> promo;
    std::unique_ptr<PowerUps> powerUpButtons;

    // Behind and over the level.
    std::unique_ptr<LevelScenery> scenery;
    std::unique_ptr<LevelHints> hints;

    // The shop below the level-complete panel.
    std::unique_ptr<EmbeddedStore> store;

    // Per level.
    Progress state;
    JarAnimations::Counters fish;
    int offset_iphone = 0;
    std::uint8_t instructionDelayFlag = 0;
    /// The win zoom is applied (the teardown undoes it).
    std::uint8_t levelCompleteFlag = 0;
    std::uint8_t angleTpDropFlag = 0;
    std::uint8_t waterSplitFlag = 0;
    int numParicleSpill = 0;
    int ambienceSoundCounter = 0;
    std::uint8_t iceBrkFlag = 0;
    int iceBrktype = 0;
    int iceBrkTimerCount = 0;
    std::uint8_t firstTimeSlideFlag = 0;
    b2Body* slideBody = nullptr;
    float beganMouseJointY = 0;
    // The turn last worked out for each body's angle, in the order of the world's bodies: a
    // body that has not turned keeps its view's transform without a new sine and cosine.
    struct BodyTurn {
        std::uint32_t angleBits = 0;
        bool made = false;
        platform::AffineTransform turn;
        platform::Transform3D shown;
    };
    std::vector<BodyTurn> bodyTurns;
    // Across levels.
    int waterTickCount = 0;
    int waterCounter = 0;
    // The water's frames 1–15 as named for the layout.
    std::unique_ptr<WaterFrames> waterFrames;
    /// Guards the rest of a tick after the level was rebuilt inside it.
    int levelGeneration = 0;
    std::string levelBuildError;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
