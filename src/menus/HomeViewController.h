#pragma once

#include "platform/ui/OutletTable.h"
#include "platform/ui/View.h"
#include "shared/DeviceLayout.h"
#include "shared/GameState.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class GameCenterSheets;
class GamePlayViewController;
class HomePopUp;
class HomeScreenLink;
class LevelSelect;
class PackRoom;
class SettingsWindow;
class Storyboard;
class TitleScene;
class TitleScenery;
namespace platform {
class Button;
class GestureRecognizer;
class ImageView;
class Label;
class ScrollView;
class Timer;
} // namespace platform

/// The home screen: one view, loaded afresh from "HomeViewController_ipad", "_iPhone5" or
/// "_iPhone" whenever the game comes back to the menus. It holds the title, the pack room,
/// level select and the achievement list, switches between the title and the pack room
/// with a cross-fade, shows the one-time holiday poster and the menus' pop-up, and hands
/// over to the gameplay screen when a level starts.
///
/// Each family lives in a class of its own (`PackRoom`, `LevelSelect`, `HomePopUp`,
/// `GameCenterSheets`, `TitleScene`, `TitleScenery`, `Storyboard`, `SettingsWindow`); the
/// screen keeps their operations' names as one-line forwards.
class HomeViewController : public platform::View, public platform::OutletOwner {
public:
    static std::shared_ptr<HomeViewController> make(const platform::Rect& frame = {});
    explicit HomeViewController(const platform::Rect& frame = {});
    ~HomeViewController() override;

    static std::string interfaceFileName(DeviceLayout layout);
    /// Loads a fresh home screen of the current layout through a short-lived controller;
    /// null, with `error` set and logged, when the file does not give one.
    static std::shared_ptr<HomeViewController> loadForCurrentLayout(std::string& error);
    /// When the home screen cannot be loaded: takes the loading screen down, shows the error
    /// over `parent`, so the player is not left before "Loading..." for good, and posts
    /// `kCannotBeShownNotification` (a run waiting for the home screen ends on it).
    static void showLoadFailure(platform::View& parent, const std::string& error);
    static constexpr const char* kCannotBeShownNotification = "HomeScreenCannotBeShown";
    /// The way back from the gameplay screen; lives as long as the process.
    static HomeScreenLink& link();
    /// Opens the shop over `over`, which restores `previousState` when it closes; false when
    /// no shop opened, with nothing changed. Empty until the shop is connected: then the
    /// request is logged and the state left alone.
    static std::function<bool(platform::View& over, GameState previousState)>& storeOpener();
    /// Asks the decoding workers ahead for the pictures of the title in the current layout
    /// (its file's, its scenery's, its scene's and the sheets of its first frames, and the
    /// holiday poster while it is still to show), kept `keepSeconds` once decoded: the intro movie
    /// asks while it plays, so that the home screen after it finds them decoded.
    static void askAheadForTitle(double keepSeconds);
    /// How long the pictures asked for by `askAheadForReturn` are kept once decoded.
    static constexpr double kReturnPicturesKeptSeconds = 15;
    /// How long the shop's pictures, asked for as the home screen is set up, are kept once
    /// decoded: a player who opens the shop soon finds them decoded.
    static constexpr double kShopPicturesKeptSeconds = 20;
    /// `askAheadForTitle`, and the level select of `currentPack`, so that a hand-over back
    /// from a level finds them decoded: the gameplay screen's pause menu and level-complete
    /// view, whose buttons lead here, ask as they open (GameplayExits::askAheadForMenus).
    static void askAheadForReturn();

    void declareOutlets(platform::OutletTable& table) override;

    // Entry points, sent to a fresh home view by the screen that hands over to it.
    /// Builds everything and shows the title.
    void setUp();
    /// `setUp`, then the title with the pack room invisible.
    void displayHome();
    /// `setUp`, the title scene dropped, level select of `currentPack`.
    void displayLevelSelectView();
    /// The pack room scrolled to `currentPack` (after `setUp`).
    void scrollToCurrentPack();

    // The title's buttons.
    void playBtnTapped();
    void movieBtnTapped();
    void packHomeBtnTapped();
    void storeBtnTapped();
    void optionBtnTapped();
    void ostranaBtnTapped();
    void OKBtnTapped();

    // Switching between the title and the pack room.
    void displayRoomView();
    /// Fades `view` to `alpha` over 0.5 s; 0.3 s in, `fadingEnd` takes the next step.
    void fadeInfadeOut(platform::View& view, double alpha);
    void fadingEnd();
    void endFading() {}
    /// Stops the title scene's physics timer and forgets its world; the tick timer goes on
    /// (the pack room's clouds and water move by it).
    void dropTitleScene();

    // The holiday poster, shown once per installation.
    void addChristmasPoster();
    void removeChristmasPoster();

    // The pop-up.
    void displayPopUp(const std::string& text1, const std::string& text2, const std::string& text3,
                      int layout);
    void hidePopUp();

    /// Teardown before the screen hands over to a level.
    void destroyView();

    // The pack room.
    void createRoomView();
    void updateRoomView();
    void packBtnTapped(int pack);
    void storeClosed();
    void unlockBtnTapped();

    // Level select.
    void createLevelSelectView();
    int getSavedStars(int levelIndex, int pack);
    void levelBtnTapped(int tag);
    void levelHomeBtnTapped();

    // Game Center sheets and the achievement list.
    void GCLeaderBoardBtnTapped();
    void GCAchievementBtnTapped();
    void lcachievementBtnTapped();
    void lcachievementbackBtnTapped();
    void achievementbackBtnTapped();
    void achievementGCBtnTapped();

    // The title: its scenery and its physics scene, each a class of its own (the title
    // file of this screen forwards to them).
    /// Builds the scenery, then the title scene.
    void createHomeView();
    /// Starts the title scene with whichever of its two timers is not running, so one tick
    /// timer runs at a time.
    void createTitleView();
    void touchesBegan(const platform::TouchSet& touches) override;
    void touchesMoved(const platform::TouchSet& touches) override;
    void touchesEnded(const platform::TouchSet& touches) override;
    void touchesCancelled(const platform::TouchSet& touches) override;
    TitleScene* titleScene() const { return title.get(); }
    TitleScenery* titleScenery() const { return scenery.get(); }

    // A locked pack's storyboard (pack 2, 3 or 4), played from the pack room.
    void StoryBoardAnim_Pack2();
    void StoryBoardAnim_Pack3();
    void StoryBoardAnim_Pack4();
    void SB_backBtnTapped(int tag);
    void SB_unlockBtnTapped(int tag);

    // The settings window (opened by `optionBtnTapped`).
    void initializeSettingView();
    void optionWindowCloseTapped();
    /// The long press on the info page's Yes button: the progress reset.
    void longPressOnResetYes(platform::GestureRecognizer& recognizer);

    // What tests and tools read.
    PackRoom& packRoom() { return *room; }
    LevelSelect& levelSelect() { return *levels; }
    GameCenterSheets& gameCenter() { return *sheets; }
    HomePopUp& popUpBox() { return *popUpView; }
    Storyboard& storyboard() { return *story; }
    SettingsWindow& settingsWindow() { return *settings; }
    int fadeStateNow() const { return fadeState; }
    bool titleSceneRunning() const;
    /// The level this screen started last, while it lives.
    std::weak_ptr<GamePlayViewController> startedLevel;
    /// The gameplay screen loaded while the level select shows, for the next level started.
    const std::shared_ptr<GamePlayViewController>& spareLevelScreen() const { return spareScreen; }

    std::shared_ptr<platform::ImageView> bgImage;
    std::shared_ptr<platform::ImageView> fanImage;
    std::shared_ptr<platform::ImageView> waterBaseAnim;
    std::shared_ptr<platform::View> titleView;
    std::shared_ptr<platform::View> waterAnimView;
    std::shared_ptr<platform::View> bgView;
    std::shared_ptr<platform::View> packView;
    std::shared_ptr<platform::View> levelSelectView;
    std::shared_ptr<platform::ScrollView> packScroll;
    std::shared_ptr<platform::Label> totalPackStars;
    std::shared_ptr<platform::Label> totalPackStarsScript;
    std::shared_ptr<platform::ImageView> starPackImage;
    std::shared_ptr<platform::ScrollView> levelScroll;
    std::shared_ptr<platform::ImageView> levelBG;
    std::shared_ptr<platform::Label> totalLevelSL;
    std::shared_ptr<platform::Label> totalLevelSLScript;
    std::shared_ptr<platform::ImageView> starLevelImage;
    std::shared_ptr<platform::View> achievementView;
    std::shared_ptr<platform::Button> playBtn;
    std::shared_ptr<platform::Button> movieBtn;
    std::shared_ptr<platform::Button> storeBtn;
    std::shared_ptr<platform::Button> optionBtn;
    std::shared_ptr<platform::Button> ostranaBtn;
    std::shared_ptr<platform::Button> packHomeBtn;
    std::shared_ptr<platform::Button> levelHomeBtn;
    std::shared_ptr<platform::Button> GCLeaderBoardBtn;
    std::shared_ptr<platform::Button> GCAchievementBtn;

    const char* className() const override { return "HomeViewController"; }
    static const char* staticClassName() { return "HomeViewController"; }

private:
    /// The holiday poster's picture in layout `l`.
    static const char* posterPicture(DeviceLayout l);
    DeviceLayout layout() const;
    bool pad() const { return layout() == DeviceLayout::Tablet; }
    void makeCollaborators();
    /// Whether the shop opened.
    bool openShop(GameState previousState);
    /// Asks the decoding workers for the pictures the shop opens with (see
    /// `kShopPicturesKeptSeconds`).
    void askAheadForShop();
    void startLevel(int tag);
    void loadSpareLevelScreenSoon();
    std::shared_ptr<GamePlayViewController> takeLevelScreen(std::string& error);
    void stopTimer(std::shared_ptr<platform::Timer>& timer);

    int offset_iphone = 0;
    int fadeState = 0;
    bool isSetUp = false;
    std::unique_ptr<PackRoom> room;
    std::unique_ptr<LevelSelect> levels;
    std::unique_ptr<HomePopUp> popUpView;
    std::unique_ptr<GameCenterSheets> sheets;
    std::unique_ptr<TitleScenery> scenery;
    std::unique_ptr<TitleScene> title;
    std::unique_ptr<Storyboard> story;
    /// Made with the screen: its outlets are bound when the file loads.
    std::unique_ptr<SettingsWindow> settings;
    std::shared_ptr<platform::Timer> posterTimer;
    std::shared_ptr<platform::Timer> spareTimer;
    std::shared_ptr<GamePlayViewController> spareScreen;
    DeviceLayout spareLayout = DeviceLayout::Tablet;
    std::vector<std::shared_ptr<platform::Timer>> fadeTimers;
    std::shared_ptr<platform::View> poster;
};
