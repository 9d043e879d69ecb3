/*
 * Runs the menus from a freshly loaded home screen to the start of a level. The interface file's
 * loader binds views and button actions through declareOutlets, then an entry point calls setUp,
 * which builds the helper objects and hands them raw view pointers and callbacks into this screen.
 * Button taps land here and are mostly forwarded to those helpers, while the shared navigation
 * state records which screen the player is on. startLevel loads the gameplay screen, tears this
 * one down and leaves the level a process-long link, through which a new home screen is made on
 * return.
 */
#include "menus/HomeViewController.h"

#include "app/AchievementManager.h"
#include "app/AppDelegate.h"
#include "app/AudioPlayerController.h"
#include "gameplay/GamePlayViewController.h"
#include "gameplay/HomeScreenLink.h"
#include "menus/GameCenterSheets.h"
#include "menus/HolidayGift.h"
#include "menus/HomePopUp.h"
#include "menus/LevelSelect.h"
#include "menus/MoviePlayerView.h"
#include "menus/PackRoom.h"
#include "menus/PullTab.h"
#include "menus/SettingsWindow.h"
#include "menus/Storyboard.h"
#include "menus/TitleScene.h"
#include "menus/TitleScenery.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"
#include "shared/AppStatus.h"
#include "shared/NavigationState.h"
#include "shared/PromoPopupState.h"
#include "shared/SharedServices.h"
#include "shop/storeViewController.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

using platform::Rect;
using platform::Timer;

namespace {

// Set on the poster view as it is made and used by removeChristmasPoster to find it again among
// the subviews.
constexpr int kPosterTag = 786;
// Counted from the moment the poster is added; the one-shot timer then removes it.
constexpr double kPosterSeconds = 8.0;
// After the level select shows, when the next level's screen is loaded.
constexpr double kSpareScreenDelay = 0.25;

// Silent when there is no audio player, so callers need no check of their own.
void playHomeClick() {
    if (auto& audio = sharedServices().audioPlayer)
        audio->playAudioWithID(SoundId::Click);
}

// The gameplay screen's way back: each hand-over makes a fresh home screen, as the menus
// are always rebuilt from their file when the player returns to them.
class HomeHandOver : public HomeScreenLink {
public:
    // The screen is built before it joins the superview. When loading fails, load has already put
    // the error panel up, so nothing more is added.
    void displayHome(platform::View& superview) override {
        if (auto home = load(superview)) {
            home->displayHome();
            superview.addSubview(home);
        }
    }
    void displayLevelSelectView(platform::View& superview) override {
        if (auto home = load(superview)) {
            home->displayLevelSelectView();
            superview.addSubview(home);
        }
    }
    // scrollToCurrentPack does not set the screen up itself, unlike the other two entry points, so
    // setUp must come first: it creates the room that the scroll is passed to.
    void scrollToCurrentPack(platform::View& superview) override {
        if (auto home = load(superview)) {
            home->setUp();
            home->scrollToCurrentPack();
            superview.addSubview(home);
        }
    }

private:
    // Returns null after showing the failure over superview, so callers only test the result and
    // need not report anything.
    static std::shared_ptr<HomeViewController> load(platform::View& superview) {
        std::string error;
        auto home = HomeViewController::loadForCurrentLayout(error);
        if (!home)
            HomeViewController::showLoadFailure(superview, error);
        return home;
    }
};

} // namespace

// The screen must be owned by a shared_ptr, because the timers and startLevel obtain theirs
// through weak_from_this and shared_from_this.
std::shared_ptr<HomeViewController> HomeViewController::make(const Rect& frame) {
    return std::make_shared<HomeViewController>(frame);
}

// The settings window is the one helper made this early, since declareOutlets forwards to it
// before setUp has run. The others wait for makeCollaborators, which needs the bound views.
HomeViewController::HomeViewController(const Rect& frame)
    : platform::View(frame), settings(std::make_unique<SettingsWindow>()) {
}

// Defined here, where the helper classes are complete types, as the unique_ptr members need for
// their deletion. The timer callbacks hold weak pointers and would do nothing after this point;
// invalidating the timers also keeps them from firing at all.
HomeViewController::~HomeViewController() {
    stopTimer(posterTimer);
    stopTimer(spareTimer);
    for (auto& timer : fadeTimers)
        timer->invalidate();
}

// Works without a home screen: the layout comes from the app status and the screen height, and the
// names come from the interface file. Calling it again asks for the same pictures again but does
// not read the file again.
void HomeViewController::askAheadForTitle(double keepSeconds) {
    DeviceLayout l =
        deviceLayoutFor(appStatus().deviceIsPad, platform::Screen::main().bounds().size.height);
    // The title's pictures are read from its file once a layout.
    static std::map<DeviceLayout, std::vector<std::string>> titlePictures;
    // try_emplace reports added as true only on the first call for a layout, so the list is filled
    // once. Later calls find the stored names, and a change of layout gets a list of its own.
    auto [found, added] = titlePictures.try_emplace(l);
    std::vector<std::string>& title = found->second;
    if (added) {
        for (const auto& picture : platform::InterfaceLoader::shownImages(interfaceFileName(l)))
            title.push_back(picture.file);
        // The scenery's pictures are not taken from the interface file, so their names are
        // appended to the file's list and share its single request below.
        auto scenery = TitleScenery::picturesOf(l);
        title.insert(title.end(), scenery.begin(), scenery.end());
    }
    // The poster first: it shows over the title from the home screen's first frame.
    if (!HolidayGift::given())
        platform::Image::prefetchNamed({posterPicture(l)}, keepSeconds);
    platform::Image::prefetchNamed(title, keepSeconds);
    for (const auto& picture : TitleScene::pictures())
        platform::Image::prefetch(picture, keepSeconds);
    // The scene asks for the sheets of its later frames itself, from its start.
    TitleScene::askAheadForSheets(TitleScene::kFirstSheets, keepSeconds);
}

// Static, and it captures no screen, because it is called from the gameplay screen after the home
// screen that started the level has been let go.
void HomeViewController::askAheadForReturn() {
    askAheadForTitle(kReturnPicturesKeptSeconds);
    DeviceLayout l =
        deviceLayoutFor(appStatus().deviceIsPad, platform::Screen::main().bounds().size.height);
    // currentPack is read at the time of the call, so the pictures asked for match the pack the
    // player is in then.
    platform::Image::prefetchNamed(LevelSelect::picturesOf(navigationState().currentPack, l),
                                   kReturnPicturesKeptSeconds);
}

// Phone leaves the switch and shares the final return, which also covers a value outside the
// enumeration, so a name is returned on any path.
std::string HomeViewController::interfaceFileName(DeviceLayout l) {
    switch (l) {
    case DeviceLayout::Tablet:
        return "HomeViewController_ipad";
    case DeviceLayout::TallPhone:
        return "HomeViewController_iPhone5";
    case DeviceLayout::Phone:
        break;
    }
    return "HomeViewController_iPhone";
}

// The returned screen has its outlets bound but is not set up; the caller must still send it an
// entry point. On failure the result is null and error is filled, while on success error is left
// untouched.
std::shared_ptr<HomeViewController> HomeViewController::loadForCurrentLayout(std::string& error) {
    DeviceLayout l =
        deviceLayoutFor(appStatus().deviceIsPad, platform::Screen::main().bounds().size.height);
    // A short-lived controller loads the file; the screen lives on as a view of its own. A
    // failure is said below, once.
    platform::ViewController loader(interfaceFileName(l),
                                    platform::ViewController::LoadFailure::LeftToCaller);
    // The cast gives null both when the loader has no view and when the file's top view is of
    // another class, so one test covers both cases.
    auto home = std::dynamic_pointer_cast<HomeViewController>(loader.view());
    if (!home) {
        // The loader's own message is preferred. When it is empty, the file did load but its view
        // was of the wrong kind, and the text names the file instead.
        error = "The home screen cannot be shown: " +
                (loader.loadError().empty() ? interfaceFileName(l) + " holds no home screen"
                                            : loader.loadError());
        platform::Log::write(error);
    }
    return home;
}

// The loading screen comes down first so that it does not hide the message. The panel fills the
// parent's bounds, and the text is inset by 20 on each side.
void HomeViewController::showLoadFailure(platform::View& parent, const std::string& error) {
    AppDelegate::shared().removeLoadingScreen();
    auto bounds = parent.bounds();
    auto panel = platform::View::make(bounds);
    panel->setBackgroundColor(platform::Color::black());
    auto label = platform::Label::make(bounds.insetBy(20, 20), error,
                                       platform::Font::named("The Great Escape", 24),
                                       platform::Color::white(), platform::TextAlignment::Center);
    label->numberOfLines = 0;
    panel->addSubview(label);
    parent.addSubview(panel);
    // Posted last, when the panel is already in place, so an observer that reacts at once finds
    // the message on screen.
    platform::NotificationCenter::defaultCenter().post(kCannotBeShownNotification);
}

// A function-local static is made on the first call and then shared, so the pointer a gameplay
// screen stores outlasts the home screen that set it.
HomeScreenLink& HomeViewController::link() {
    static HomeHandOver handOver;
    return handOver;
}

// Returns a reference to the stored function, so a caller can replace it or empty it for the whole
// process. The default opener turns the shop's pointer result into the yes or no that openShop
// passes on.
std::function<bool(platform::View&, GameState)>& HomeViewController::storeOpener() {
    static std::function<bool(platform::View&, GameState)> opener = [](platform::View& over,
                                                                       GameState previousState) {
        return storeViewController::openStore(over, previousState) != nullptr;
    };
    return opener;
}

// Runs while the interface file loads, before setUp. The strings are the names the file uses, so
// renaming one here without changing the file breaks that connection.
void HomeViewController::declareOutlets(platform::OutletTable& table) {
    table.bind("titleView", titleView);
    table.bind("waterAnimView", waterAnimView);
    table.bind("bgView", bgView);
    table.bind("packView", packView);
    table.bind("levelSelectView", levelSelectView);
    table.bind("packScroll", packScroll);
    table.bind("totalPackStars", totalPackStars);
    table.bind("totalPackStarsScript", totalPackStarsScript);
    table.bind("starPackImage", starPackImage);
    table.bind("levelScroll", levelScroll);
    table.bind("levelBG", levelBG);
    table.bind("totalLevelSL", totalLevelSL);
    table.bind("totalLevelSLScript", totalLevelSLScript);
    table.bind("starLevelImage", starLevelImage);
    table.bind("achievementView", achievementView);
    table.bind("playBtn", playBtn);
    table.bind("movieBtn", movieBtn);
    table.bind("storeBtn", storeBtn);
    table.bind("optionBtn", optionBtn);
    table.bind("ostranaBtn", ostranaBtn);
    table.bind("packHomeBtn", packHomeBtn);
    table.bind("levelHomeBtn", levelHomeBtn);
    table.bind("GCLeaderBoardBtn", GCLeaderBoardBtn);
    table.bind("GCAchievementBtn", GCAchievementBtn);
    table.bind("bgImage", bgImage);
    table.bind("fanImage", fanImage);
    table.bind("waterBaseAnim", waterBaseAnim);
    // The settings window adds its own outlets to the same table, with the layout passed in
    // because its context does not exist until makeCollaborators.
    settings->declareOutlets(table, layout());
    // Ties an action name to a member function taking no arguments, dropping the button the table
    // passes. The stored action copies self and step and does not keep the reference to table,
    // which is used only during this call.
    auto act = [&table](const char* name, void (HomeViewController::*step)(),
                        HomeViewController* self) {
        table.action(name, [self, step](platform::Button&) { (self->*step)(); });
    };
    act("playBtnTapped", &HomeViewController::playBtnTapped, this);
    act("movieBtnTapped", &HomeViewController::movieBtnTapped, this);
    act("packHomeBtnTapped", &HomeViewController::packHomeBtnTapped, this);
    act("storeBtnTapped", &HomeViewController::storeBtnTapped, this);
    act("optionBtnTapped", &HomeViewController::optionBtnTapped, this);
    act("ostranaBtnTapped", &HomeViewController::ostranaBtnTapped, this);
    act("levelHomeBtnTapped", &HomeViewController::levelHomeBtnTapped, this);
    act("GCLeaderBoardBtnTapped", &HomeViewController::GCLeaderBoardBtnTapped, this);
    act("GCAchievementBtnTapped", &HomeViewController::GCAchievementBtnTapped, this);
    act("lcachievementBtnTapped", &HomeViewController::lcachievementBtnTapped, this);
    act("lcachievementbackBtnTapped", &HomeViewController::lcachievementbackBtnTapped, this);
    act("achievementbackBtnTapped", &HomeViewController::achievementbackBtnTapped, this);
    act("achievementGCBtnTapped", &HomeViewController::achievementGCBtnTapped, this);
}

// Worked out anew on each call rather than stored, which is why takeLevelScreen can notice that a
// spare screen was loaded for another layout.
DeviceLayout HomeViewController::layout() const {
    return deviceLayoutFor(appStatus().deviceIsPad, platform::Screen::main().bounds().size.height);
}

// Accepts an empty pointer. Taking it by reference lets it clear the member itself, so an empty
// timer field means that nothing is pending.
void HomeViewController::stopTimer(std::shared_ptr<Timer>& timer) {
    if (timer)
        timer->invalidate();
    timer.reset();
}

// Needs the outlets bound and offset_iphone set, since both are copied into the contexts here. The
// contexts hold raw view pointers and callbacks capturing this, so the helpers must not use them
// once destroyView has released the views.
void HomeViewController::makeCollaborators() {
    DeviceLayout l = layout();
    popUpView = std::make_unique<HomePopUp>(*this, l, offset_iphone);
    // One callback is copied into both the room's and the level select's context, so their
    // messages share a single box.
    auto popUp = [this](const std::string& a, const std::string& b, const std::string& c,
                        int which) { displayPopUp(a, b, c, which); };

    PackRoom::Context roomContext;
    roomContext.layout = l;
    roomContext.packScroll = packScroll.get();
    roomContext.totalPackStars = totalPackStars.get();
    roomContext.totalPackStarsScript = totalPackStarsScript.get();
    roomContext.createLevelSelectView = [this] { createLevelSelectView(); };
    roomContext.displayPopUp = popUp;
    // The room counts packs from zero and the storyboards from one: pack 1 calls
    // StoryBoardAnim_Pack2, which plays story 2. Pack 0 and packs above 3 have no storyboard and
    // do nothing.
    roomContext.playStoryboard = [this](int pack) {
        switch (pack) {
        case 1:
            StoryBoardAnim_Pack2();
            break;
        case 2:
            StoryBoardAnim_Pack3();
            break;
        case 3:
            StoryBoardAnim_Pack4();
            break;
        default:
            break;
        }
    };
    // PackRoom is passed as the state to go back to when the shop closes, whereas the title's shop
    // button passes Title.
    roomContext.openStore = [this] { return openShop(GameState::PackRoom); };
    room = std::make_unique<PackRoom>(std::move(roomContext));

    LevelSelect::Context levelContext;
    levelContext.layout = l;
    levelContext.offset_iphone = offset_iphone;
    levelContext.levelSelectView = levelSelectView.get();
    levelContext.levelScroll = levelScroll.get();
    levelContext.levelBG = levelBG.get();
    levelContext.totalLevelSL = totalLevelSL.get();
    levelContext.totalLevelSLScript = totalLevelSLScript.get();
    levelContext.starLevelImage = starLevelImage.get();
    // The level select asks the room for star counts through this callback, so room must exist
    // whenever the level select runs.
    levelContext.roomStarsCount = [this](int pack) { return room->roomStarsCount(pack); };
    levelContext.displayPopUp = popUp;
    levelContext.startLevel = [this](int tag) { startLevel(tag); };
    // Called by the level select once its levels are showing, which starts the early loading of a
    // gameplay screen.
    levelContext.levelsShown = [this] { loadSpareLevelScreenSoon(); };
    levels = std::make_unique<LevelSelect>(std::move(levelContext));

    GameCenterSheets::Context sheetContext;
    sheetContext.layout = l;
    sheetContext.offset_iphone = offset_iphone;
    sheetContext.homeView = this;
    sheetContext.achievementView = achievementView.get();
    sheets = std::make_unique<GameCenterSheets>(sheetContext);

    Storyboard::Context storyContext;
    storyContext.layout = l;
    storyContext.homeView = this;
    // The room redraws its locks and counts when the shop closes over it.
    storyContext.openShop = [this] { return room->openStoreOverRoom(); };
    story = std::make_unique<Storyboard>(std::move(storyContext));

    SettingsWindow::Context settingsContext;
    settingsContext.layout = l;
    settingsContext.homeView = this;
    settingsContext.clearRoom = [this] { room->clearSlots(); };
    settingsContext.createRoomView = [this] { createRoomView(); };
    // The window object has existed since construction; this gives it the callbacks it could not
    // have then. They reach the room through this screen, so the room is created first.
    settings->setUp(std::move(settingsContext));
}

// The order matters: offset_iphone before makeCollaborators, which copies it, and the helpers
// before createRoomView, which calls the room. The poster is added after the main views.
void HomeViewController::setUp() {
    if (isSetUp)
        return; // a fresh view is set up once; the entry points below all start here
    isSetUp = true;
    if (auto& manager = sharedServices().achievementManager)
        manager->checkTimeIntervalAcheivement();
    DeviceLayout l = layout();
    // The 44 equals half the difference between the two phone widths used for the poster frame:
    // (568 - 480) / 2 = 44. Other layouts use no offset.
    offset_iphone = l == DeviceLayout::TallPhone ? 44 : 0;
    makeCollaborators();
    createHomeView();
    createRoomView();
    // Entries the file did not bind are skipped. The list gives plain pointers, so
    // shared_from_this recovers the owning pointer that is handed to addSubview.
    for (auto* view : {titleView.get(), waterAnimView.get(), bgView.get(), packView.get(),
                       levelSelectView.get()})
        if (view)
            addSubview(view->shared_from_this());
    levelSelectView->setHidden(true);
    packView->setAlpha(0);
    // The achievement list joins the screen only while it is open.
    if (achievementView)
        achievementView->removeFromSuperview();
    for (auto* button : {ostranaBtn.get(), playBtn.get(), optionBtn.get(), movieBtn.get(),
                         storeBtn.get(), packHomeBtn.get(), levelHomeBtn.get()})
        if (button)
            button->exclusiveTouch = true;
    AppDelegate::shared().removeLoadingScreen();
    if (!HolidayGift::given())
        addChristmasPoster();
    ostranaBtn->setHidden(true);
    // Left to the end, so the requests for what the home screen itself shows come before those for
    // a shop that may not be opened.
    askAheadForShop();
}

void HomeViewController::askAheadForShop() {
    // The shop is made when its button is tapped, and shows a dozen pictures at once: the
    // workers decode them meanwhile, read from its file once a layout.
    static std::map<DeviceLayout, std::vector<std::string>> shopPictures;
    DeviceLayout l = layout();
    auto [found, added] = shopPictures.try_emplace(l);
    if (added)
        for (const auto& picture :
             platform::InterfaceLoader::shownImages(storeViewController::interfaceFileName(l)))
            found->second.push_back(picture.file);
    // The names are kept for the process, but the request is repeated with each home screen,
    // because decoded pictures are held only for a limited time.
    platform::Image::prefetchNamed(found->second, kShopPicturesKeptSeconds);
}

// setUp does nothing on a second call, so the two alpha values are set here as well: the
// background visible and the room invisible, without a fade.
void HomeViewController::displayHome() {
    setUp();
    packView->setAlpha(0);
    bgView->setAlpha(1);
}

// setUp has just built the title along with everything else, so its scene is dropped at once. The
// pack room is made visible too, without a fade, and the level select is then created.
void HomeViewController::displayLevelSelectView() {
    setUp();
    dropTitleScene();
    bgView->setAlpha(0);
    packView->setAlpha(1);
    createLevelSelectView();
    if (!pad())
        PullTab::show("level select");
}

// Expects setUp to have run, as it uses the views and the room directly. It jumps to the room with
// no fade, so it sets the game state itself instead of leaving that to fadingEnd.
void HomeViewController::scrollToCurrentPack() {
    navigationState().gameState = GameState::PackRoom;
    dropTitleScene();
    bgView->setAlpha(0);
    packView->setAlpha(1);
    room->scrollToCurrentPack();
    if (!pad())
        PullTab::show("pack room at the current pack");
}

void HomeViewController::dropTitleScene() {
    if (title)
        title->dropScene();
}

bool HomeViewController::titleSceneRunning() const {
    return title && title->physicsTimerRunning();
}

// The room is refreshed before displayRoomView starts the fade, so its contents are up to date by
// the time it becomes visible.
void HomeViewController::playBtnTapped() {
    if (pad())
        PullTab::hide("pack room opened");
    updateRoomView();
    displayRoomView();
    if (auto& audio = sharedServices().audioPlayer)
        audio->stopAllFishSounds();
    playHomeClick();
}

// The state changes to MoviePlaying before the file is loaded, so the failure path must set Title
// again before it returns. On success the movie is set up first and then added to this screen's
// superview, beside this screen and not inside it.
void HomeViewController::movieBtnTapped() {
    if (auto& audio = sharedServices().audioPlayer)
        audio->stopAllFishSounds();
    if (pad())
        PullTab::hide("movie");
    playHomeClick();
    navigationState().gameState = GameState::MoviePlaying;
    // A file that cannot be loaded is said here, once.
    platform::ViewController loader(pad() ? "MoviePlayerView_ipad" : "MoviePlayerView",
                                    platform::ViewController::LoadFailure::LeftToCaller);
    auto movie = std::dynamic_pointer_cast<MoviePlayerView>(loader.view());
    if (!movie) {
        platform::Log::write("The movie cannot be shown: " +
                             (loader.loadError().empty()
                                  ? loader.interfaceName() + " holds no movie screen"
                                  : loader.loadError()));
        navigationState().gameState = GameState::Title;
        return;
    }
    movie->setUp();
    movie->setCreateHomeViewFlag(false);
    if (auto* parent = superview())
        parent->addSubview(movie);
    AppDelegate::shared().addLoadingScreen();
}

// The reverse of displayRoomView: the room fades out first, and fadingEnd brings the title in from
// state 3.
void HomeViewController::packHomeBtnTapped() {
    // The scene's rebuild starts its own pair, so only one tick timer ever runs.
    if (title)
        title->stopTickTimer();
    createTitleView();
    navigationState().gameState = GameState::Title;
    // Made transparent at once, so that the later fade to 1 starts from nothing.
    titleView->setAlpha(0);
    fadeState = 3;
    fadeInfadeOut(*packView, 0);
    playHomeClick();
    if (pad())
        PullTab::show("back to the title");
    else
        PullTab::hide("back to the title");
}

void HomeViewController::storeBtnTapped() {
    // The shop clicks as it opens; a tap that opens none still clicks once.
    if (!openShop(GameState::Title))
        playHomeClick();
}

// An empty opener or a shop that fails to open both give false, and storeBtnTapped then plays the
// click itself.
bool HomeViewController::openShop(GameState previousState) {
    // The shop sets `ShopOpen` itself, and only once it is open: a shop that cannot open
    // leaves the screen in the state it was, not waiting on a close that never comes.
    auto& opener = storeOpener();
    if (!opener) {
        platform::Log::write("The shop is not connected yet; it stays closed");
        return false;
    }
    return opener(*this, previousState);
}

void HomeViewController::optionBtnTapped() {
    settings->optionBtnTapped();
}

void HomeViewController::initializeSettingView() {
    settings->initializeSettingView();
}

void HomeViewController::optionWindowCloseTapped() {
    settings->optionWindowCloseTapped();
}

void HomeViewController::longPressOnResetYes(platform::GestureRecognizer& recognizer) {
    settings->longPressOnResetYes(recognizer);
}

void HomeViewController::StoryBoardAnim_Pack2() {
    story->play(2);
}

void HomeViewController::StoryBoardAnim_Pack3() {
    story->play(3);
}

void HomeViewController::StoryBoardAnim_Pack4() {
    story->play(4);
}

// The storyboard methods need setUp to have run, since story is created there.
void HomeViewController::SB_backBtnTapped(int tag) {
    story->SB_backBtnTapped(tag);
}

void HomeViewController::SB_unlockBtnTapped(int tag) {
    story->SB_unlockBtnTapped(tag);
}

void HomeViewController::ostranaBtnTapped() {
    PullTab::show("network button");
}

// Takes the box down before the click sound, and leaves the game state alone.
void HomeViewController::OKBtnTapped() {
    hidePopUp();
    playHomeClick();
}

// Starts the fade from title to room. At 0 s the background begins to fade out; at 0.3 s fadingEnd
// moves to state 2 and starts the room's fade-in, and at 0.6 s it confirms PackRoom. The
// background is gone at about 0.5 s and the room is full at about 0.8 s, so the two overlap for
// roughly 0.2 s.
void HomeViewController::displayRoomView() {
    navigationState().gameState = GameState::PackRoom;
    fadeState = 1;
    packScroll->setContentOffset({0, 0}, false);
    packView->setAlpha(0);
    fadeInfadeOut(*bgView, 0);
    if (!pad())
        PullTab::show("pack room opened");
}

// Callers set fadeState before the timer fires, because fadingEnd picks the next step from it.
// Both callbacks hold a weak pointer, so a pending fade neither keeps the screen alive nor touches
// it after it is gone.
void HomeViewController::fadeInfadeOut(platform::View& view, double alpha) {
    // Drops timers that are no longer valid, so the list does not grow with each switch. Those
    // still pending stay listed so that destroyView can cancel them.
    std::erase_if(fadeTimers, [](const auto& timer) { return !timer->isValid(); });
    std::weak_ptr<View> weak = weak_from_this();
    fadeTimers.push_back(Timer::schedule(0.3, false, [weak](Timer&) {
        if (auto self = std::static_pointer_cast<HomeViewController>(weak.lock()))
            self->fadingEnd();
    }));
    // The animation's completion calls endFading, which is empty; the chain of steps is driven by
    // the 0.3 s timer alone.
    platform::ViewAnimation::animate(
        0.5, [&view, alpha] { view.setAlpha(alpha); },
        [weak](bool) {
            if (auto self = std::static_pointer_cast<HomeViewController>(weak.lock()))
                self->endFading();
        });
}

// States 1 and 2 lead to the pack room, 3 and 4 to the title. The odd state starts the second half
// of the cross-fade and the even one ends the chain by setting the game state. A value outside 1
// to 4 does nothing.
void HomeViewController::fadingEnd() {
    switch (fadeState) {
    case 1:
        fadeState = 2;
        // The title's physics is stopped only here, 0.3 s into the fade, so the scene keeps moving
        // while it disappears.
        dropTitleScene();
        fadeInfadeOut(*packView, 1);
        break;
    case 2:
        navigationState().gameState = GameState::PackRoom;
        break;
    case 3:
        fadeState = 4;
        // Two fades mean two timers, so state 4 is reached twice. That is harmless, since each
        // pass just sets Title again.
        fadeInfadeOut(*titleView, 1);
        fadeInfadeOut(*bgView, 1);
        break;
    case 4:
        navigationState().gameState = GameState::Title;
        break;
    default:
        break;
    }
}

// Used both to ask for the picture ahead and to show it, which keeps the two names the same; a
// mismatch would waste the early decoding.
const char* HomeViewController::posterPicture(DeviceLayout l) {
    return l == DeviceLayout::Tablet      ? "poster_christmas~ipad.png"
           : l == DeviceLayout::TallPhone ? "poster_christmas_i5.png"
                                          : "poster_christmas.png";
}

// Takes over the game state as PosterShown, which removeChristmasPoster later checks before giving
// it back.
void HomeViewController::addChristmasPoster() {
    navigationState().gameState = GameState::PosterShown;
    if (pad())
        PullTab::hide("holiday poster");
    DeviceLayout l = layout();
    Rect frame = l == DeviceLayout::Tablet      ? Rect::make(0, 0, 1024, 768)
                 : l == DeviceLayout::TallPhone ? Rect::make(0, 0, 568, 320)
                                                : Rect::make(0, 0, 480, 320);
    const char* image = posterPicture(l);
    poster = platform::View::make(frame);
    poster->tag = kPosterTag;
    poster->addSubview(platform::ImageView::make(frame, platform::Image::named(image)));
    addSubview(poster);

    // Recorded as soon as the poster is on screen, not when it comes off, so leaving the screen
    // early does not bring it back.
    HolidayGift::give();

    std::weak_ptr<View> weak = weak_from_this();
    stopTimer(posterTimer);
    posterTimer = Timer::schedule(kPosterSeconds, false, [weak](Timer&) {
        if (auto self = std::static_pointer_cast<HomeViewController>(weak.lock()))
            self->removeChristmasPoster();
    });
}

// Runs from posterTimer's own callback, so the one-shot timer is only forgotten here, not
// invalidated. Both the superview's hold and the poster member must be released for the view to
// go.
void HomeViewController::removeChristmasPoster() {
    posterTimer.reset();
    if (auto* view = viewWithTag(kPosterTag))
        view->removeFromSuperview();
    poster.reset();
    // The poster gives back only the state it took: a level opened over the home screen
    // meanwhile (the level tools do) keeps its own.
    if (navigationState().gameState != GameState::PosterShown)
        return;
    navigationState().gameState = GameState::Title;
    if (pad())
        PullTab::show("holiday poster removed");
}

// Needs setUp first, which makes the box. The room and the level select come through here as well,
// by way of the callback in their contexts.
void HomeViewController::displayPopUp(const std::string& text1, const std::string& text2,
                                      const std::string& text3, int which) {
    popUpView->displayPopUp(text1, text2, text3, which);
}

void HomeViewController::hidePopUp() {
    popUpView->hidePopUp();
}

void HomeViewController::createRoomView() {
    room->createRoomView();
}

void HomeViewController::updateRoomView() {
    room->updateRoomView();
}

void HomeViewController::packBtnTapped(int pack) {
    room->packBtnTapped(pack);
}

void HomeViewController::storeClosed() {
    room->storeClosed();
}

void HomeViewController::unlockBtnTapped() {
    room->unlockBtnTapped();
}

void HomeViewController::createLevelSelectView() {
    levels->createLevelSelectView();
}

// Goes to a static function of the level select, so unlike its neighbours it works before setUp.
int HomeViewController::getSavedStars(int levelIndex, int pack) {
    return LevelSelect::getSavedStars(levelIndex, pack);
}

void HomeViewController::levelBtnTapped(int tag) {
    levels->levelBtnTapped(tag);
}

void HomeViewController::levelHomeBtnTapped() {
    levels->levelHomeBtnTapped();
}

void HomeViewController::GCLeaderBoardBtnTapped() {
    sheets->GCLeaderBoardBtnTapped();
}

void HomeViewController::GCAchievementBtnTapped() {
    sheets->GCAchievementBtnTapped();
}

void HomeViewController::lcachievementBtnTapped() {
    sheets->lcachievementBtnTapped();
}

void HomeViewController::lcachievementbackBtnTapped() {
    sheets->lcachievementbackBtnTapped();
}

void HomeViewController::achievementbackBtnTapped() {
    sheets->achievementbackBtnTapped();
}

void HomeViewController::achievementGCBtnTapped() {
    sheets->achievementGCBtnTapped();
}

// Keeps at most one spare screen and one pending load. A spare for the current layout is kept,
// while one for another layout is replaced when the timer fires.
void HomeViewController::loadSpareLevelScreenSoon() {
    if (spareScreen && spareLayout == layout())
        return;
    // Loading the gameplay screen's file takes a few milliseconds: done in a frame of its own
    // while the player chooses, the level's first frame does not carry it.
    stopTimer(spareTimer);
    std::weak_ptr<View> weak = weak_from_this();
    spareTimer = Timer::schedule(kSpareScreenDelay, false, [weak](Timer&) {
        auto self = std::static_pointer_cast<HomeViewController>(weak.lock());
        if (!self)
            return;
        self->spareTimer.reset();
        // A file that cannot be loaded is told when a level is started: it is tried again
        // then, and said once.
        std::string error;
        // Stored beside the screen so that takeLevelScreen can tell whether it still fits. A
        // failed load leaves spareScreen empty, and the local error text is dropped.
        self->spareLayout = self->layout();
        self->spareScreen = GamePlayViewController::loadForCurrentLayout(error);
    });
}

// The pending load is stopped first, so no spare is made after the level has its screen. The
// result is null, with error filled in by the loader, only if the fresh load fails too.
std::shared_ptr<GamePlayViewController> HomeViewController::takeLevelScreen(std::string& error) {
    stopTimer(spareTimer);
    // The exchange empties the slot whether or not the layout matches, so a screen is handed out
    // once, and an unsuitable one is released when this statement ends.
    if (auto spare = std::exchange(spareScreen, nullptr); spare && spareLayout == layout())
        return spare;
    return GamePlayViewController::loadForCurrentLayout(error);
}

// Nothing is changed until a gameplay screen is in hand; after that the old views are torn down,
// the level takes its place in the superview and this screen leaves.
void HomeViewController::startLevel(int tag) {
    // The gameplay screen is loaded first (or was, while the level select showed): when it
    // cannot be, the player stays here.
    std::string error;
    auto screen = takeLevelScreen(error);
    if (!screen) {
        platform::Log::write("The level cannot be started: " + error);
        return;
    }
    // The superview lets this screen go below, while a level button's action still runs in
    // it: it is released on the next turn of the run loop.
    platform::RunLoop::main().perform([keep = shared_from_this()] {});
    auto& nav = navigationState();
    // The chosen screen is already held by the local pointer, so clearing spareScreen in here does
    // not release it.
    destroyView();
    // Levels are numbered across packs, 24 to a pack: tag 5 in pack 2 gives 5 + 24 * 2 = 53, and
    // in pack 0 it stays 5.
    nav.currentLevel = tag + 24 * nav.currentPack;
    nav.gameState = nav.currentPack == PackRoom::kRewardPack ? GameState::PlayingRewardLevel
                                                             : GameState::Playing;
    if (nav.currentPack != PackRoom::kRewardPack)
        promoPopupState().consecutiveReplays = 0;
    // Points at the process-long link and not at this screen, which is about to be released.
    screen->homeViewController = &link();
    // The screen's ways back to the menus go through the same link; its shop opener is its own.
    screen->exits.displayHome = [](platform::View& superview) { link().displayHome(superview); };
    screen->exits.displayLevelSelectView = [](platform::View& superview) {
        link().displayLevelSelectView(superview);
    };
    screen->exits.scrollToCurrentPack = [](platform::View& superview) {
        link().scrollToCurrentPack(superview);
    };
    screen->exits.askAheadForMenus = [] { askAheadForReturn(); };
    // Must come before removeFromSuperview below, after which this screen has no superview to hand
    // the level to. The gameplay screen is added first and set up second, the opposite order to
    // the home screen's.
    if (auto* parent = superview()) {
        parent->addSubview(screen);
        screen->setUp();
    }
    // A weak pointer, so the level's lifetime is left to the view that holds it.
    startedLevel = screen;
    removeFromSuperview();
    if (!pad())
        PullTab::hide("level started");
    playHomeClick();
}

// Releases the views from the inside out after stopping whatever could still use them. isSetUp
// stays true, so a torn-down screen cannot be set up again and a new one must be loaded.
void HomeViewController::destroyView() {
    if (title)
        title->stopTickTimer();
    stopTimer(posterTimer);
    stopTimer(spareTimer);
    spareScreen.reset();
    // Has to happen before the view slots are cleared: a pending fade would reach fadingEnd, which
    // dereferences packView, titleView and bgView.
    for (auto& timer : fadeTimers)
        timer->invalidate();
    fadeTimers.clear();
    dropTitleScene();
    if (popUpView)
        popUpView->hidePopUp();
    if (sheets)
        sheets->destroy();
    if (story)
        story->tearDown();
    settings->destroy();
    if (room)
        room->destroy();
    if (levelScroll) {
        // The list is copied into a local, so removing the children cannot disturb the loop that
        // walks over them.
        auto children = levelScroll->subviews();
        for (auto& view : children)
            view->removeFromSuperview();
    }
    if (poster) {
        poster->removeFromSuperview();
        poster.reset();
    }
    // Pointers to the members let the loop empty the members themselves. The slots are split into
    // several loops by type, because a braced list needs one element type.
    for (auto* slot : {&playBtn, &movieBtn, &packHomeBtn, &storeBtn, &optionBtn, &ostranaBtn,
                       &levelHomeBtn, &GCLeaderBoardBtn, &GCAchievementBtn})
        if (*slot) {
            (*slot)->removeFromSuperview();
            slot->reset();
        }
    for (auto* slot : {&totalPackStars, &totalPackStarsScript, &totalLevelSL, &totalLevelSLScript})
        if (*slot) {
            (*slot)->removeFromSuperview();
            slot->reset();
        }
    for (auto* slot : {&starPackImage, &starLevelImage, &levelBG})
        if (*slot) {
            (*slot)->removeFromSuperview();
            slot->reset();
        }
    for (auto* slot : {&packScroll, &levelScroll})
        if (*slot) {
            (*slot)->removeFromSuperview();
            slot->reset();
        }
    // The containers go last, after the buttons, labels, images and scroll views have been
    // released.
    for (auto* slot :
         {&waterAnimView, &titleView, &bgView, &packView, &levelSelectView, &achievementView})
        if (*slot) {
            (*slot)->removeFromSuperview();
            slot->reset();
        }
    // The collaborators stay until the screen goes: a level button's action is still
    // running inside one of them; each has let go of its views above.
}
