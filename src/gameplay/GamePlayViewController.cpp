/*
 * Runs a level on screen: builds its physics world, elements, labels and timers, and takes them
 * down again for a restart, the next level or the way home. openLevel loads the screen and calls
 * setUp, which goes through setGameScreenWithZoom to setGameScreen; a restart calls setGameScreen
 * directly, without the zoom. Each path to a new level must tear the old one down first, since the
 * bodies, joints and timers of a level refer to its world. The level's number, pack and game state
 * live in the shared navigationState(), which has to be set before a start reads it. Work put off
 * to a later turn checks the alive flag, and where a newer level could have started,
 * levelGeneration too.
 */
#include "gameplay/GamePlayViewController.h"

#include "app/AchievementManager.h"
#include "app/AchievementViewer.h"
#include "app/AudioPlayerController.h"
#include "app/WaterFrames.h"
#include "gameplay/LevelCompleteAchievements.h"
#include "gameplay/LevelCompleteNavigation.h"
#include "gameplay/LevelCompleteView.h"
#include "gameplay/LevelHints.h"
#include "gameplay/LevelScenery.h"
#include "gameplay/PauseMenu.h"
#include "gameplay/PowerUps.h"
#include "gameplay/ResultsSaving.h"
#include "gameplay/RewardLevel.h"
#include "gameplay/ShopPromoPopUp.h"
#include "gameplay/machines/Bombs.h"
#include "gameplay/machines/Clamps.h"
#include "gameplay/machines/GlueBlocks.h"
#include "gameplay/machines/Guns.h"
#include "gameplay/machines/Rockets.h"
#include "gameplay/machines/Teleports.h"
#include "levels/Levels.h"
#include "ostrana/core/OstranaTrimwellSession.h"
#include "physics/Animation.h"
#include "physics/Box2DAdapter.h"
#include "physics/MyContactListener.h"
#include "physics/PhysicsElements.h"
#include "physics/TouchJoints.h"
#include "physics/World.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Transform3D.h"
#include "platform/services/AchievementBanner.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"
#include "shared/AnimationSignals.h"
#include "shared/AppStatus.h"
#include "shared/CollectedShells.h"
#include "shared/ContactSignals.h"
#include "shared/JarScene.h"
#include "shared/LevelState.h"
#include "shared/MachinePhases.h"
#include "shared/NavigationState.h"
#include "shared/PromoPopupState.h"
#include "shared/SessionClock.h"
#include "shared/SharedServices.h"
#include "shop/EmbeddedStore.h"

#include <cfloat>
#include <cmath>
#include <map>
#include <numbers>

namespace {

// Packs count from 0 and hold 24 levels each, so levels 1 to 96 fill packs 0 to 3 and level 97 is
// the first of this one: (97 - 1) / 24 = 4. It is also the upper bound of the clamp in openLevel.
constexpr int kRewardPack = 4;

// The level labels' text colour.
const platform::Color kLabelBrown{0.196078, 0.160784, 0.0117647, 1};

// Measures of the three star slots in the top bar for one layout. The x values run from left to
// right and place the moving star; the grey picture under it is moved in by greyInset. On a tablet
// the first star spans 828 to 888, and its grey picture starts at 830 and is 54 wide.
struct StarSlots {
    std::array<double, 3> x;
    const char* greyImage;
    double greyInset, greyY, greySize;
    double starY, starSize;
    // The size of one picture in the star's sheet and the middle of it, as playAnimation is given
    // them; in each layout the centre is half the cell.
    double cell, cellCentre;
};

// Both phone layouts share the same sizes, half those of the tablet, and differ in x alone.
StarSlots starSlots(DeviceLayout layout) {
    switch (layout) {
    case DeviceLayout::Tablet:
        return {{828, 858, 888}, "star gray@2x.png", 2, 12, 54, 10, 60, 60, 30};
    case DeviceLayout::Phone:
        return {{374, 389, 404}, "star gray.png", 1, 6, 27, 5, 30, 30, 15};
    case DeviceLayout::TallPhone:
        return {{462, 477, 492}, "star gray.png", 1, 6, 27, 5, 30, 30, 15};
    }
    return {};
}

// The word the screen's files put before the level's number.
constexpr const char* kLevelWord = "Level";

// The level's number and the word before it, as every level start of `pack` shows them.
void styleLevelLabel(platform::Label& label, DeviceLayout layout, int pack) {
    label.font =
        platform::Font::named("The Great Escape", layout == DeviceLayout::Tablet ? 30 : 18);
    // Pack 2, levels 49 to 72, is the one with white text; the others use brown.
    label.textColor = pack == 2 ? platform::Color{1, 1, 1, 1} : kLabelBrown;
}

// Reads the shared state at the moment of the call, so currentPack has to be right before a level
// start asks.
bool inRewardPack() {
    return navigationState().currentPack == kRewardPack;
}

// The state a running level is in. Reward levels have one of their own, which the reward context's
// `playing` test compares against.
GameState playingState() {
    return inRewardPack() ? GameState::PlayingRewardLevel : GameState::Playing;
}

// Does nothing when there is no audio player, so callers need not check.
void playSound(SoundId sound) {
    if (auto* player = sharedServices().audioPlayer.get())
        player->playAudioWithID(sound);
}

void removeAnimationsAndSublayers(platform::View& view) {
    view.layer()->removeAllAnimations();
    // A copy of the list: removing a layer from its parent changes the parent's own list, which
    // must not happen while it is being walked.
    auto sublayers = view.layer()->sublayers();
    for (auto& layer : sublayers)
        layer->removeFromSuperlayer();
}

// The centre that restView takes while it is drawn at double size, chosen so that the jar stays
// about where it stands unzoomed. On a tablet, a jar at (300, 500) gives the centre (724, 300);
// doubling a 1024 by 768 view about its middle then puts that point at x = 724 + 2 * (300 - 512) =
// 300 and y = 300 + 2 * (500 - 384) = 532. Reward levels use a fixed centre and ignore the jar.
platform::Point scaledZoomCentre(DeviceLayout layout, platform::Point jar, bool reward) {
    switch (layout) {
    case DeviceLayout::Tablet:
        return reward ? platform::Point{512, 416} : platform::Point{1024 - jar.x, 800 - jar.y};
    case DeviceLayout::Phone:
        return reward ? platform::Point{240, 180} : platform::Point{480 - jar.x, 340 - jar.y};
    case DeviceLayout::TallPhone:
        return reward ? platform::Point{284, 180} : platform::Point{568 - jar.x, 340 - jar.y};
    }
    return {};
}

// The centre of the unzoomed restView, half the width and height of the layout's screen.
// cancelZoom, the end of zoomOut and destroyGameScreen all return to it, so a change here moves
// the level in all three.
platform::Point restingCentre(DeviceLayout layout) {
    switch (layout) {
    case DeviceLayout::Tablet:
        return {512, 384};
    case DeviceLayout::Phone:
        return {240, 160};
    case DeviceLayout::TallPhone:
        return {284, 160};
    }
    return {};
}

} // namespace

// Lets the interface loader make this class when a file names it. The check makes repeated calls
// harmless, as each load of the screen comes through here.
void GamePlayViewController::registerInterfaceClass() {
    if (!platform::InterfaceLoader::isRegistered(kClassName))
        platform::InterfaceLoader::registerClass(
            kClassName, [] { return std::make_shared<GamePlayViewController>(); });
}

// The class name doubles as the stem of the interface file's name; the suffix picks the layout.
// askAheadForLevelsOf uses the same name to learn which pictures the file shows.
std::string GamePlayViewController::interfaceFileName(DeviceLayout layout) {
    return std::string(kClassName) + std::string(interfaceSuffix(layout));
}

std::shared_ptr<GamePlayViewController>
GamePlayViewController::loadForCurrentLayout(std::string& error) {
    registerInterfaceClass();
    DeviceLayout layout =
        deviceLayoutFor(appStatus().deviceIsPad, platform::Screen::main().bounds().size.height);
    // A short-lived controller loads the file; the screen lives on as a view of its own. A
    // failure is the caller's to tell: it knows what it meant to start.
    platform::ViewController loader(interfaceFileName(layout),
                                    platform::ViewController::LoadFailure::LeftToCaller);
    // The cast gives null both when the file did not load and when its top view is of another
    // class. The two are told apart below by whether the loader has an error text of its own.
    auto screen = std::dynamic_pointer_cast<GamePlayViewController>(loader.view());
    if (!screen)
        error = loader.loadError().empty() ? "The gameplay interface holds no gameplay screen"
                                           : loader.loadError();
    return screen;
}

// Opens a level in `rootView` without going through the menus. Returns null with `error` filled in
// when the interface cannot be loaded; a level that cannot be built still returns its screen,
// which then carries the build error. The navigation state is changed in either case.
std::shared_ptr<GamePlayViewController>
GamePlayViewController::openLevel(int level, platform::View& rootView, std::string& error,
                                  std::function<void(const GameEvent&)> observer) {
    auto& nav = navigationState();
    nav.currentLevel = level;
    // Levels count from 1: level 24 gives pack 0, level 25 gives pack 1, and level 130, which
    // would give 5, is held at the reward pack. A level of 0 or less ends in pack 0.
    nav.currentPack = std::clamp((level - 1) / 24, 0, kRewardPack);
    nav.gameState = playingState();
    auto screen = loadForCurrentLayout(error);
    if (!screen)
        return nullptr;
    // Set before setUp, which already reports the level's start; an observer added later would
    // miss it.
    screen->onGameEvent = std::move(observer);
    rootView.addSubview(screen);
    screen->setUp();
    return screen;
}

// Empty while no level stands, as before the first start and after a teardown.
std::vector<b2Body*> GamePlayViewController::elementBodies() const {
    return objLevels ? objLevels->elementBodies() : std::vector<b2Body*>{};
}

GamePlayViewController::GamePlayViewController(const platform::Rect& frame)
    : View(frame), rockets(std::make_unique<Rockets>(machineContext)),
      clamps(std::make_unique<Clamps>(machineContext)),
      bombs(std::make_unique<Bombs>(machineContext)), guns(std::make_unique<Guns>(machineContext)),
      teleports(std::make_unique<Teleports>(machineContext)),
      glueBlocks(std::make_unique<GlueBlocks>(machineContext)),
      saving(std::make_unique<ResultsSaving>()),
      completeNavigation(std::make_unique<LevelCompleteNavigation>(*this)),
      pause(std::make_unique<PauseMenu>(*this)), promo(std::make_unique<ShopPromoPopUp>(*this)),
      powerUpButtons(std::make_unique<PowerUps>(*this)), scenery(std::make_unique<LevelScenery>()),
      hints(std::make_unique<LevelHints>()) {
    // The helpers get functions that look things up when called, not the values themselves: the
    // outlets are still unbound here, and the countdown label is made and dropped with each reward
    // level. The functions hold a plain `this`, so the helpers must not outlive the screen.
    LevelCompleteView::Context results;
    results.screen = this;
    results.layout = [this] { return layout(); };
    // A plain pointer to an object the screen owns; replacing `saving` later would leave the
    // results view with the old one.
    results.saving = saving.get();
    results.loadStoreView = [this] { loadStoreView(); };
    completeView = std::make_unique<LevelCompleteView>(std::move(results));

    LevelCompleteAchievements::Context shown;
    shown.layout = [this] { return layout(); };
    shown.screen = this;
    shown.showNxtLvl = [this] { showNxtLvl(); };
    achievementShow = std::make_unique<LevelCompleteAchievements>(std::move(shown));

    RewardLevel::Context reward;
    reward.layout = [this] { return layout(); };
    reward.animationView = [this] { return animationView.get(); };
    reward.timeLabel = [this] { return timeRewardLabel.get(); };
    reward.addLabelScore = [this](int x, int y, int points, int kind) {
        addLabelScore(x, y, points, kind);
    };
    reward.zoomInProgress = [] { return navigationState().zoomInProgress != 0; };
    reward.currentLevel = [] { return navigationState().currentLevel; };
    reward.levelComplete = [this] { levelComplete(); };
    // The results view opens a few frames after the end is known: as at the end of a fish's
    // jump, its texts are made and its pictures decoded meanwhile.
    reward.endComing = [this] {
        store->prepareAhead();
        completeView->prepareAhead();
    };
    reward.playing = [] { return navigationState().gameState == GameState::PlayingRewardLevel; };
    reward.shellPaid = [this](b2Body* shell, int paid) { reportShellPaid(shell, paid); };
    rewardLevel = std::make_unique<RewardLevel>(std::move(reward));

    store = makeEmbeddedStore();
    exits.loadStoreView = openShellShop();
}

// Deferred callbacks hold a plain `this` and ask whether the alive flag still exists. A level left
// by destroyGameScreen has no world any more and is not torn down twice; one that is still
// standing has its timers, joints and world ended here in the right order.
GamePlayViewController::~GamePlayViewController() {
    *alive = false;
    if (objWorld)
        tearDownLevel();
}

// Ties the names used in the interface file to members and actions, so a name changed here must
// change in the file as well. The helpers add their own outlets to the same table, which lets one
// file describe the whole screen.
void GamePlayViewController::declareOutlets(platform::OutletTable& table) {
    table.bind("restView", restView);
    table.bind("btnView", btnView);
    table.bind("cloudView", cloudView);
    table.bind("animationView", animationView);
    table.bind("bgImage", bgImage);
    table.bind("bgStaticImage", bgStaticImage);
    table.bind("fanImage", fanImage);
    table.bind("resetBtn", resetBtn);
    table.bind("pauseBtn", pauseBtn);
    table.bind("lchomeBtn", lchomeBtn);
    table.bind("lclevelselectBtn", lclevelselectBtn);
    table.bind("lcreplayBtn", lcreplayBtn);
    table.bind("lcnextBtn", lcnextBtn);
    table.bind("levelLbl", levelLbl);
    table.bind("levelSlbl", levelSlbl);
    table.bind("waterBase", waterBase);
    table.bind("waterBaseAnim", waterBaseAnim);
    table.action("resetBtnTapped", [this](platform::Button&) { resetBtnTapped(); });
    pause->declareOutlets(table);
    promo->declareOutlets(table);
    powerUpButtons->declareOutlets(table);
    completeView->declareOutlets(table);
    achievementShow->declareOutlets(table);
    store->declareOutlets(table);
    table.action("lcreplayBtnTapped", [this](platform::Button&) { lcreplayBtnTapped(); });
    table.action("lcachiToLCBtnTapped", [this](platform::Button&) { lcachiToLCBtnTapped(); });
    table.action("lchomeBtnTapped", [this](platform::Button&) { lchomeBtnTapped(); });
    table.action("lclevelselectBtnTapped", [this](platform::Button&) { lclevelselectBtnTapped(); });
    table.action("lcnextBtnTapped", [this](platform::Button&) { lcnextBtnTapped(); });
    table.action("lcachievementBtnTapped", [this](platform::Button&) { lcachievementBtnTapped(); });
    table.action("lcachievementbackBtnTapped",
                 [this](platform::Button&) { lcachievementbackBtnTapped(); });
    table.action("lcachievementGCBtnTapped",
                 [this](platform::Button&) { lcachievementGCBtnTapped(); });
}

// Worked out anew on each call from the device kind and the screen's height; nothing is cached.
DeviceLayout GamePlayViewController::layout() const {
    return deviceLayoutFor(appStatus().deviceIsPad, platform::Screen::main().bounds().size.height);
}

// Puts the loaded views together once and starts the first level. It comes after the screen is in
// its parent and the navigation state is set. btnView is added after restView so that the buttons
// lie above the level, and the level start comes last because it uses the views arranged here.
void GamePlayViewController::setUp() {
    addSubview(restView);
    addSubview(btnView);
    restView->addSubview(cloudView);
    restView->addSubview(animationView);
    // The fish's animations play over the level, which holds still through the end of a win
    // (and the backdrop of every level, whose clouds drift over it): drawn once into one
    // picture while it does.
    if (animationView)
        animationView->layer()->setKeepsWhatLiesBelow(true);
    pause->addTo(*this);
    completeView->addTo(*this);
    achievementShow->takeOffScreen();
    promo->addTo(*this);
    setGameScreenWithZoom();
}

// Builds the level that navigationState() names into the views that are already there. The caller
// must have removed the old level and its star slots. With instructionDelayFlag at 0 the
// instructions and the start bar appear at once; at 1 they are left to the end of the zoom. When
// the level cannot be built it returns early with levelBuildError set, before any counter is
// cleared or timer started.
void GamePlayViewController::setGameScreen() {
    auto& nav = navigationState();
    DeviceLayout current = layout();
    bool pad = current == DeviceLayout::Tablet;
    // A new level: whatever the old one left in the shared jar scene is gone.
    jarScene().jarBody = nullptr;
    // Makes the pending work of the level before stale: the end of zoomOut and the delayed exit in
    // leaveUnbuiltLevel compare the number they kept with this one. It has to rise before
    // cancelZoom stops a running zoom, whose completion would otherwise still match and enable the
    // buttons and show the bar.
    levelGeneration += 1;
    waterFrames.reset();
    // Counted before the build, so a start that fails counts too. The number is carried over when
    // `state` is replaced below.
    state.levelStarts += 1;
    // Every level starts from the unzoomed scene, whatever zoom the last one was in.
    cancelZoom();
    // Banners wait for the level-start bar, which stands over their band, or for the sign that
    // the level has none.
    placeBanners(true);
    platform::AchievementBanner::shared().setHeld(true);

    if (!pad) {
        // Half of what a tall phone has over a phone in width: (568 - 480) / 2 = 44. With 240
        // added it gives 284, the same x as restingCentre.
        offset_iphone = current == DeviceLayout::TallPhone ? 44 : 0;
        if (offset_iphone)
            restView->setCenter({offset_iphone + 240.0, restView->center().y});
    }

    restView->addSubview(cloudView);
    restView->addSubview(animationView);
    cloudIntialization();

    objWorld = std::make_unique<World>();
    world = objWorld->createWorld();
    groundBody = objWorld->getGroundBody();
    // tearDownLevel drops the listener, so a start after a teardown makes a new one. Box2D keeps
    // just the plain pointer, so the listener has to stay alive as long as the world can step.
    if (!_contactListener)
        _contactListener = std::make_unique<MyContactListener>();
    world->SetContactListener(_contactListener.get());

    objPhysicsElements = std::make_unique<PhysicsElements>();
    jarScene().fishAnimState = phaseValue(FishAnim::Ready);
    jarScene().fishMood = phaseValue(FishMood::Calm);

    objLevels = std::make_unique<Levels>();
    objLevels->loadResources();
    // Broken ice and bottles leave the element list, which the touches and tools read.
    objWorld->onBodyGone.push_back([this](b2Body* body) {
        // A body may still go while the world is being destroyed, and by then tearDownLevel has
        // already dropped objLevels.
        if (objLevels)
            objLevels->forgetBody(body);
    });
    auto built = pad ? objLevels->createLevel(nav.currentLevel, world, restView.get())
                     : objLevels->createLevelForIphone(nav.currentLevel, world, restView.get());
    // Assigned on each start, success included, so the text of an earlier failure does not linger;
    // setGameScreenWithZoom reads it to learn whether there is a level to zoom on.
    levelBuildError = built.error;
    if (!built) {
        // Its file is missing or damaged: the rest of the start would open a scene with
        // nothing to play in it.
        leaveUnbuiltLevel(built.error);
        return;
    }

    // The number within the pack, counted from 1: level 30 is in pack 1 and shows as 30 - 24 = 6.
    int levelInPack = nav.currentLevel - 24 * nav.currentPack;
    for (auto* label : {levelLbl.get(), levelSlbl.get()})
        if (label) {
            styleLevelLabel(*label, current, nav.currentPack);
            // The results' panel may have hidden them (hideLevelTopUnder).
            label->setHidden(false);
        }
    if (levelLbl)
        levelLbl->text = std::to_string(levelInPack);

    auto* service = sharedServices().animationPlayer.get();
    // One reading of the clock for all the animations started below, so the stars or the two
    // stopwatches run in step.
    float now = static_cast<float>(platform::Clock::current().mediaTime());
    if (inRewardPack()) {
        // A reward level has a countdown between two stopwatches where the other levels have star
        // slots. The stopwatches are drawn inside the label, so removing the label takes them
        // along.
        collectedShells().collectedShellCount = 0;
        rewardLevel->start();
        timeRewardLabel = platform::Label::make(RewardLevel::countdownFrame(current), "20");
        timeRewardLabel->textColor = kLabelBrown;
        timeRewardLabel->setBackgroundColor(platform::Color::clear());
        timeRewardLabel->setClipsToBounds(false);
        timeRewardLabel->font = platform::Font::named("The Great Escape", pad ? 30 : 17);
        timeRewardLabel->textAlignment = platform::TextAlignment::Center;
        btnView->addSubview(timeRewardLabel);
        double cell = pad ? 100 : 50;
        auto clocks = RewardLevel::stopwatchFrames(current);
        for (std::size_t i = 0; i < clocks.size() && service; ++i) {
            auto clock = service->playAnimation(
                "Clock.png", *timeRewardLabel, {cell, cell}, clocks[i].center(), now, 1, 5, 0.4f,
                Animation::kForever, "Clock", static_cast<std::int32_t>(AnimationSheet::Clock));
            if (!clock)
                continue;
            // The sheet's cells are 100 or 50 points wide; the bounds fit the picture to the frame
            // the layout wants.
            clock->setBounds(platform::Rect::make(0, 0, clocks[i].width(), clocks[i].height()));
            // Half a turn about the vertical axis mirrors the second stopwatch, so one sheet
            // serves both sides.
            if (i == 1)
                clock->setTransform(platform::Transform3D::makeRotation(std::numbers::pi, 0, 1, 0));
        }
    } else {
        StarSlots slots = starSlots(current);
        for (int k = 0; k < 3; ++k) {
            // The x values run from left to right but the slots are numbered from the right: k =
            // 0, at x = 828 on a tablet, fills slot 2, and starImage[0] is the rightmost star.
            int slot = 2 - k;
            double x = slots.x[static_cast<std::size_t>(k)];
            auto grey =
                platform::ImageView::make(platform::Rect::make(x + slots.greyInset, slots.greyY,
                                                               slots.greySize, slots.greySize),
                                          platform::Image::named(slots.greyImage));
            btnView->addSubview(grey);
            // Added after the grey picture so that it covers it.
            auto star = platform::ImageView::make(
                platform::Rect::make(x, slots.starY, slots.starSize, slots.starSize),
                platform::Image::named(""));
            btnView->addSubview(star);
            if (service)
                service->playAnimation("StarStaticAnim.png", *star, {slots.cell, slots.cell},
                                       {slots.cellCentre, slots.cellCentre}, now, 1, 10, 0.5f,
                                       Animation::kForever, "StarStaticAnim",
                                       static_cast<std::int32_t>(AnimationSheet::StarStatic));
            starBlankImage[static_cast<std::size_t>(slot)] = grey;
            starImage[static_cast<std::size_t>(slot)] = star;
        }
    }

    // The achievements picked here decide whether showLevelStartBar has anything to show, so they
    // must be known before it runs. Without a manager the list is emptied, or the bar would show
    // those of the level before.
    if (auto* manager = sharedServices().achievementManager.get()) {
        manager->checkAchievementToUnlockForLevel(nav.currentLevel);
        selectedAchArr = manager->selectAchievementsForLevelID(nav.currentLevel);
    } else {
        selectedAchArr.clear();
    }
    sharedServices().completedAchievements.clear();

    // setGameScreenWithZoom sets the flag, and zoomOut then does these two steps at its end. It is
    // cleared further down, after this test, so that a plain restart shows them straight away.
    if (!instructionDelayFlag) {
        addInstructions();
        showLevelStartBar();
    }
    if (waterBase)
        restView->bringSubviewToFront(waterBase.get());
    if (waterBaseAnim)
        restView->bringSubviewToFront(waterBaseAnim.get());

    // The level's counters start over.
    // The count of starts, the last loss and the ended attempt's counters outlive the level
    // they describe.
    Progress previous = std::move(state);
    // Replacing the whole object puts each counter back to its default, including any added to
    // Progress later. What must survive a restart has to be copied over by name below.
    state = Progress{};
    state.levelStarts = previous.levelStarts;
    state.lastLoss = std::move(previous.lastLoss);
    state.previousAttempt = {previous.starCount, previous.countTime, previous.bonusPoints,
                             previous.waterSpillScore};
    fish.spillCounter = 0;
    fish.spillAnimFlag = 0;
    ambienceSoundCounter = 0;
    instructionDelayFlag = 0;
    iceBrkFlag = 0;
    iceBrktype = 0;
    iceBrkTimerCount = 0;
    firstTimeSlideFlag = 0;
    slideBody = nullptr;
    angleTpDropFlag = 0;
    waterSplitFlag = 0;
    // These signals live outside the screen and would carry over from the last level: a jar
    // reported broken then would still read as broken at the start of this one.
    auto& signals = contactSignals();
    signals.jarJolted = 0;
    signals.jarBroken = 0;
    animationSignals().cryingAnimDone = 0;
    animationSignals().spillAllowed = 1;
    // setGameScreenWithZoom sets this to 1 again after this method returns; for a restart 0 is
    // right as it stands.
    nav.zoomInProgress = 0;
    collectedShells().collectedShellNew.fill(0);
    startMachines();
    // The touch records hold joints of this world, so they are made anew for each level and
    // released before the world is. Phones use their own force of 200.
    mouseJointArr = std::make_unique<TouchJoints>(*objWorld, nullptr,
                                                  pad ? TouchJoints::kForcePerMass : 200.0f);

    // Needed after resetBtnTapped, which disables both buttons before it restarts. A start with
    // the zoom disables them again afterwards.
    resetBtn->setEnabled(true);
    pauseBtn->setEnabled(true);
    // As the level's labels, the results' panel may have hidden them.
    resetBtn->setHidden(false);
    pauseBtn->setHidden(false);
    // Exclusive touch keeps two of these from being pressed at once with two fingers, such as
    // retry together with pause. Outlets the layout does not have are null and are skipped below.
    std::vector<platform::Button*> exclusive = {
        powerUpButtons->holyWaterButton(), powerUpButtons->shieldButton(),
        powerUpButtons->wingsButton(), resetBtn.get(), pauseBtn.get()};
    for (platform::Button* button : pause->buttons())
        exclusive.push_back(button);
    for (auto* button :
         {lclevelselectBtn.get(), lchomeBtn.get(), lcreplayBtn.get(), lcnextBtn.get()})
        exclusive.push_back(button);
    for (platform::Button* button : exclusive)
        if (button)
            button->exclusiveTouch = true;

    initializePowerUps();

    // A teardown has normally dropped both already. Ending them here too makes sure that a start
    // never leaves two loops driving one level.
    if (gameLoopTimer)
        gameLoopTimer->invalidate();
    if (tickTimer)
        tickTimer->invalidate();
    gameLoopTimer.reset();
    tickTimer.reset();
    nav.gameState = playingState();
    // The timers and the fade can come back after the screen is gone. They hold `this` without
    // owning it, so each checks this weak reference before touching a member.
    std::weak_ptr<bool> watching = alive;
    gameLoopTimer = platform::Timer::schedule(1.0 / 60, true, [this, watching](platform::Timer&) {
        if (!watching.expired())
            gameLoop();
    });
    tickTimer = platform::Timer::schedule(1.0 / 60, true, [this, watching](platform::Timer&) {
        if (!watching.expired())
            tick();
    });

    // The white fade over everything.
    if (auto fade = sharedServices().fadeView) {
        // One fade view is shared by the screens, so it is taken from wherever it was last. It
        // starts at 0.6, is full after 0.1 s and gone 0.2 s later.
        fade->removeFromSuperview();
        addSubview(fade);
        fade->setHidden(false);
        fade->setAlpha(0.6);
        platform::ViewAnimation::animate(
            0.1, [fade] { fade->setAlpha(1.0); },
            [this, fade, watching](bool finished) {
                // A fade cut short (a new level start, the teardown) goes no further.
                if (watching.expired() || !finished)
                    return;
                platform::ViewAnimation::animate(
                    0.2, [fade] { fade->setAlpha(0); },
                    [this, fade, watching](bool finished) {
                        if (watching.expired() || !finished)
                            return;
                        fade->setHidden(true);
                        auto& promo = promoPopupState();
                        // Each restart adds one to the count and a start with the zoom sets it
                        // back to 0, so the offer comes at the fifth restart in a row of one
                        // level. The test is for exactly 5: when the player has opted out or the
                        // fade was cut short, the count moves on to 6 and nothing shows until it
                        // starts over.
                        if (!inRewardPack() && promo.consecutiveReplays == 5 &&
                            !promoPopupOptOut()) {
                            promo.consecutiveReplays = 0;
                            displaySpPopUp();
                        }
                    });
            });
    }
    // The level was built into restView and the water was just brought to its front; the fish's
    // animations have to play above both.
    restView->bringSubviewToFront(animationView.get());
    // Reported last, when the counters, machines and timers of the level are in place. No body
    // belongs to it, hence the null.
    report("level-start", nullptr,
           GameEventValues().add("level", nav.currentLevel).add("start", state.levelStarts));
}

// Puts restView back to its plain size and place from any point of the zoom, whether it is waiting
// on the timer, moving or already done. Calling it without a zoom does no harm.
void GamePlayViewController::cancelZoom() {
    if (zoomTimer)
        zoomTimer->invalidate();
    zoomTimer.reset();
    // A zoom-out still under way stops here; its completion belongs to the old level.
    restView->layer()->removeAllAnimations();
    restView->setTransform(platform::AffineTransform::identity());
    restView->setCenter(restingCentre(layout()));
    // destroyGameScreen halves restView while this flag is set. The transform has just been put
    // back to plain, so the flag has to go with it.
    levelCompleteFlag = 0;
}

// Asks for the pictures and sheets a level of `pack` will need before one is opened, so that its
// start need not wait for them. It touches no screen, just the shared image and animation
// services, and what it asks for is kept for kLevelsAheadKeptSeconds.
void GamePlayViewController::askAheadForLevelsOf(int pack, DeviceLayout layout) {
    // The screen's own pictures (its buttons, the water under the level), read from its file
    // once a layout. The scenery shows the pack's backdrops instead of the file's, and shows
    // or hides the file's fan.
    struct ScreenPictures {
        std::vector<std::string> shown;
        std::string fan;
    };
    static std::map<DeviceLayout, ScreenPictures> screenPictures;
    // try_emplace adds an entry the first time a layout is asked for and finds it afterwards, so
    // the interface file is read once for each layout, even if it lists no pictures.
    auto [found, added] = screenPictures.try_emplace(layout);
    ScreenPictures& pictures = found->second;
    if (added)
        for (auto& picture : platform::InterfaceLoader::shownImages(interfaceFileName(layout))) {
            if (picture.outlet == "fanImage")
                pictures.fan = picture.file;
            else if (picture.outlet != "bgImage" && picture.outlet != "bgStaticImage")
                pictures.shown.push_back(picture.file);
        }
    // The fan goes to the scenery separately, as a null picture when the file has none, because it
    // depends on the pack whether it shows.
    LevelScenery::askAhead(pack, layout, kLevelsAheadKeptSeconds,
                           pictures.fan.empty() ? nullptr : platform::Image::named(pictures.fan));
    platform::Image::prefetchNamed(pictures.shown, kLevelsAheadKeptSeconds);
    for (const auto& picture : PhysicsElements::startPictures())
        platform::Image::prefetch(picture, kLevelsAheadKeptSeconds);
    // Reward levels have no star slots, so their grey picture is left out.
    if (pack != kRewardPack)
        platform::Image::prefetchNamed({starSlots(layout).greyImage}, kLevelsAheadKeptSeconds);
    if (auto* service = sharedServices().animationPlayer.get()) {
        for (AnimationSheet sheet : kPlaySheets)
            service->prefetchSheet(sheet, kLevelsAheadKeptSeconds);
        // The star slots' (or a reward level's clocks') and the machines that move from the
        // moment they are made.
        std::vector<AnimationSheet> sheets = {AnimationSheet::TeleportingBlock,
                                              AnimationSheet::Clamp};
        if (pack == kRewardPack)
            sheets.insert(sheets.end(), {AnimationSheet::Clock, AnimationSheet::ShellRotate});
        else
            sheets.push_back(AnimationSheet::StarStatic);
        for (AnimationSheet sheet : sheets)
            service->prefetchSheet(sheet, kLevelsAheadKeptSeconds);
    }
}

// Builds labels in the same font, size and colour as a level start uses, so that their text can be
// prepared early. The numbers are printed as given and should be those within the pack: 6 for
// level 30. The result is an empty view for the reward pack.
std::shared_ptr<platform::View>
GamePlayViewController::levelLabelsAhead(int pack, const std::vector<int>& levels,
                                         DeviceLayout layout) {
    auto labels = platform::View::make();
    if (pack == kRewardPack)
        return labels; // a reward level shows its clock instead
    auto add = [&](std::string text) {
        auto label = platform::Label::make(platform::Rect::make(0, 0, 80, 44), std::move(text));
        styleLevelLabel(*label, layout, pack);
        labels->addSubview(label);
    };
    add(kLevelWord);
    for (int level : levels)
        add(std::to_string(level));
    return labels;
}

void GamePlayViewController::setGameScreenWithZoom() {
    auto& nav = navigationState();
    // Must come before setGameScreen, which reads the flag to decide whether to show the
    // instructions and then clears it.
    instructionDelayFlag = 1;
    setGameScreen();
    if (!levelBuildError.empty())
        return; // no level to zoom on: the screen is on its way back to the level select
    // Must come after setGameScreen, which sets it to 0.
    nav.zoomInProgress = 1;
    promoPopupState().consecutiveReplays = 0;
    resetBtn->setEnabled(false);
    pauseBtn->setEnabled(false);
    nav.gameState = playingState();
    // setGameScreen has left the transform plain, so this makes it exactly double, and the factor
    // of 0.5 in zoomOut brings it back to 1.
    restView->setTransform(platform::AffineTransform::concat(
        restView->transform(), platform::AffineTransform::makeScale(2, 2)));
    // Stays at (0, 0) when the level has no jar, or a jar without a view.
    platform::Point jar{};
    if (b2Body* body = jarScene().jarBody)
        if (platform::View* view = Box2DAdapter::viewOf(body))
            jar = view->center();
    restView->setCenter(scaledZoomCentre(layout(), jar, inRewardPack()));
    // The win's sheets are large: decoded during the zoom, off the main thread, the fish's
    // jump starts without a pause. The fish's sheets of play stay decoded through the level
    // (a restart or the next level asks again), so that none is decoded again mid-play.
    if (auto* service = sharedServices().animationPlayer.get()) {
        for (AnimationSheet sheet : {AnimationSheet::FishJump1, AnimationSheet::Stars})
            service->prefetchSheet(sheet);
        for (AnimationSheet sheet : kPlaySheets)
            service->prefetchSheet(sheet, kPlaySheetsKeptSeconds);
    }
    std::weak_ptr<bool> watching = alive;
    // Fires once. cancelZoom or tearDownLevel ends it if the level goes within the second.
    zoomTimer = platform::Timer::schedule(1.0, false, [this, watching](platform::Timer&) {
        if (!watching.expired())
            zoomOut();
    });
}

// Shrinks restView back to its resting size, then hands the level to the player.
void GamePlayViewController::zoomOut() {
    std::weak_ptr<bool> watching = alive;
    DeviceLayout current = layout();
    int generation = levelGeneration;
    platform::ViewAnimation::animate(
        1.5,
        [this, current] {
            restView->setTransform(platform::AffineTransform::concat(
                restView->transform(), platform::AffineTransform::makeScale(0.5, 0.5)));
            restView->setCenter(restingCentre(current));
        },
        [this, watching, generation](bool) {
            // A level started since (a restart during the zoom) has its own buttons and bar.
            if (watching.expired() || generation != levelGeneration)
                return;
            // Reached for the level that began the zoom, whether or not the animation ran to its
            // end; the generation check has turned the others away. From here on the buttons work
            // and the start bar may appear.
            navigationState().zoomInProgress = 0;
            report("zoom-end", nullptr);
            instructionDelayFlag = 0;
            resetBtn->setEnabled(true);
            pauseBtn->setEnabled(true);
            addInstructions();
            showLevelStartBar();
        });
}

// Shows the achievements a level offers, in a bar over the place where banners rise. setGameScreen
// holds the banners back, so each path without a bar must let them go here, or they would wait for
// a hide notice that never comes.
void GamePlayViewController::showLevelStartBar() {
    if (inRewardPack() || selectedAchArr.empty()) {
        platform::AchievementBanner::shared().setHeld(false);
        return;
    }
    // Takes down a bar that is still up without freeing the banners, since a new one follows at
    // once.
    removeLevelStartBar(false);
    achViewer = std::make_shared<AchievementViewer>();
    std::weak_ptr<bool> watching = alive;
    // Registered before the bar is shown, so its hide notice cannot come too early to be heard.
    levelStartBarToken = platform::NotificationCenter::defaultCenter().addObserver(
        this, "levelstarthidenotification", [this, watching](const platform::Notification&) {
            if (!watching.expired())
                achViewerHide();
        });
    achViewer->addLevelStartAchievement(selectedAchArr);
    // Banners would rise into the band the bar stands over: they wait until it has gone.
    if (!achViewer->bgView)
        platform::AchievementBanner::shared().setHeld(false);
}

void GamePlayViewController::achViewerHide() {
    removeLevelStartBar();
}

// Hides the bar without ending it while something else lies over it, and shows it again
// afterwards. Without a bar it does nothing.
void GamePlayViewController::setLevelStartBarCovered(bool covered) {
    if (achViewer && achViewer->bgView)
        achViewer->bgView->setHidden(covered);
}

// Ends the bar and stops listening for its hide notice. `bandFree` says whether banners may rise
// now; a restart passes false because the new level claims the band again.
void GamePlayViewController::removeLevelStartBar(bool bandFree) {
    platform::NotificationCenter::defaultCenter().removeObserver(this,
                                                                 "levelstarthidenotification");
    if (achViewer) {
        achViewer->removeAll();
        achViewer.reset();
    }
    if (bandFree)
        platform::AchievementBanner::shared().setHeld(false);
}

// Clears the layers in animationView, such as the fish's. Animations on the level's other views
// are not touched.
void GamePlayViewController::stopAllAnimations() {
    if (animationView)
        removeAnimationsAndSublayers(*animationView);
}

// Ends the running level in an order that leaves nothing pointing at freed memory: the timers
// first, so that no step runs on half a level, then what uses the world, then the world itself.
// The views of the screen, the star slots and the countdown label stay; the callers remove those.
// Members that are already empty are skipped.
void GamePlayViewController::tearDownLevel() {
    if (gameLoopTimer)
        gameLoopTimer->invalidate();
    if (tickTimer)
        tickTimer->invalidate();
    if (zoomTimer)
        zoomTimer->invalidate();
    gameLoopTimer.reset();
    tickTimer.reset();
    zoomTimer.reset();
    // A reward level's pending end belongs to the level torn down here.
    rewardLevel->cancel();
    // The machines end while their bodies and the world still exist.
    endMachines();
    // The touch records hold joints of this world; they go first.
    mouseJointArr.reset();
    objPhysicsElements.reset();
    // The elements go before the world, since they refer to bodies in it.
    if (objLevels)
        objLevels->destroyResources();
    objLevels.reset();
    if (objWorld)
        objWorld->destroyWorld();
    groundBody = nullptr;
    // Goes after the world, which keeps a plain pointer to it.
    _contactListener.reset();
    world = nullptr;
    objWorld.reset();
    slideBody = nullptr;
    // The jar scene is shared and outlives the level; its pointer would otherwise lead to a body
    // that went with the world.
    jarScene().jarBody = nullptr;
}

// Takes away what setGameScreen put in the top bar, for both kinds of level. It must run between
// two levels, since a start makes new views and overwrites these references, which would leave the
// old views on screen.
void GamePlayViewController::removeStarSlots() {
    for (std::size_t i = 0; i < starImage.size(); ++i) {
        if (starImage[i]) {
            starImage[i]->layer()->removeAllAnimations();
            starImage[i]->removeFromSuperview();
        }
        if (starBlankImage[i])
            starBlankImage[i]->removeFromSuperview();
        starImage[i].reset();
        starBlankImage[i].reset();
    }
    if (timeRewardLabel) {
        timeRewardLabel->removeFromSuperview();
        timeRewardLabel.reset();
    }
}

// Starts the same level again without the zoom. The old level's animations, world and slots are
// gone before setGameScreen builds the new one.
void GamePlayViewController::reset() {
    auto& nav = navigationState();
    if (auto* manager = sharedServices().achievementManager.get())
        manager->removeAllForReplayAchievement();
    removeLevelStartBar(false);
    // Both numbers count from 1: level 30, in pack 1, is logged as "2 - 6".
    platform::Analytics::shared().logEvent(
        "Levels Replay",
        {{"Pack ID - Level ID", std::to_string(nav.currentPack + 1) + " - " +
                                    std::to_string(nav.currentLevel - 24 * nav.currentPack)}});
    // Raised before setGameScreen, whose fade reads it to decide on the offer.
    promoPopupState().consecutiveReplays += 1;
    if (auto* player = sharedServices().audioPlayer.get())
        player->stopAllFishSounds();
    bombs->removeBombAnimations();
    stopAllAnimations();
    tearDownLevel();
    removeStarSlots();
    setGameScreen();
}

// Gives banners a strip 440 points wide, centred just below the floor, or takes the place back
// when no level is in play. On a 1024 by 768 tablet its top is at 768 - 56 - 4 = 708, and on a 480
// by 320 phone at 320 - 28 - 1 = 291, both below the floor.
void GamePlayViewController::placeBanners(bool inPlay) {
    if (!inPlay) {
        platform::AchievementBanner::setPlace(std::nullopt);
        return;
    }
    // The band from the floor (703 points down on tablets, 290 on phones) to the bottom edge.
    platform::Rect window = bounds();
    double height = layout() == DeviceLayout::Tablet ? 56 : 28;
    double width = 440;
    platform::AchievementBanner::setPlace(platform::Rect::make(
        window.midX() - width / 2, window.maxY() - height - (height > 30 ? 4 : 1), width, height));
}

// Takes the screen apart for good: the level, the helpers' views, and at the end the references to
// the outlets. No level can be started here afterwards; tearDownLevelInPlace is the way to clear a
// level and keep the screen.
void GamePlayViewController::destroyGameScreen() {
    placeBanners(false);
    destroy();
    if (auto* manager = sharedServices().achievementManager.get())
        manager->removeAllForReplayAchievement();
    removeLevelStartBar();
    selectedAchArr.clear();
    if (auto* player = sharedServices().audioPlayer.get()) {
        player->stopAudioWithID(SoundId::Ambience);
        player->stopAudioWithID(SoundId::AmbienceNight);
    }
    tearDownLevel();
    // The flag marks a restView that is still enlarged; without it the halving would shrink a view
    // of plain size.
    if (levelCompleteFlag) {
        restView->setTransform(platform::AffineTransform::concat(
            restView->transform(), platform::AffineTransform::makeScale(0.5, 0.5)));
        restView->setCenter(restingCentre(layout()));
        levelCompleteFlag = 0;
    }
    destroyLevelCompleteView();
    achievementShow->destroy();
    pause->destroy();
    removeStarSlots();
    hints->destroy();
    scenery->removeClouds();
    if (fanImage)
        fanImage->removeFromSuperview();
    // Plain pointers, collected while the references still hold the views; the references are
    // emptied further down. Several may be null, hence the check in the loop.
    std::vector<platform::View*> views = {
        waterBaseAnim.get(), waterBase.get(), resetBtn.get(),       pauseBtn.get(),
        levelLbl.get(),      levelSlbl.get(), btnView.get(),        animationView.get(),
        restView.get(),      pause->view(),   lchomeBtn.get(),      lclevelselectBtn.get(),
        lcreplayBtn.get(),   lcnextBtn.get(), completeView->view(), promo->view()};
    for (platform::Button* button : pause->buttons())
        views.push_back(button);
    for (platform::View* view : views)
        if (view)
            view->removeFromSuperview();
    // The shared white fade may still be running over the screen (a level left within its
    // first 0.3 s): it goes back to the services idle.
    if (auto& fade = sharedServices().fadeView; fade && fade->superview() == this) {
        fade->layer()->removeAllAnimations();
        fade->setHidden(true);
        fade->removeFromSuperview();
    }
    // Release what the screen held, so a screen that outlives its hand-over (a button's
    // action still running in it) keeps no views or layers alive.
    if (animLayer) {
        animLayer->removeAllAnimations();
        animLayer->removeFromSuperlayer();
        animLayer.reset();
    }
    for (auto* slot : {&restView, &btnView, &cloudView, &animationView})
        slot->reset();
    for (auto* slot :
         {&resetBtn, &pauseBtn, &lchomeBtn, &lclevelselectBtn, &lcreplayBtn, &lcnextBtn})
        slot->reset();
    for (auto* slot : {&waterBase, &waterBaseAnim, &bgImage, &bgStaticImage, &fanImage})
        slot->reset();
    levelLbl.reset();
    levelSlbl.reset();
}

// Leaves for one of three home screens. The home view goes into this screen's parent before this
// screen is removed from it, so the parent is not left empty in between.
void GamePlayViewController::handOverToHome(HomeEntry entry) {
    // Leaving removes this screen from its superview, which may hold its last reference,
    // while one of its own buttons is still calling in: it is released on the next turn.
    auto self = shared_from_this();
    // The body is empty on purpose; the copy of `self` it carries keeps the screen alive until the
    // next turn.
    platform::RunLoop::main().perform([self] {});
    // Read now, because the exit needs the parent after the screen has been taken apart.
    platform::View* superview = this->superview();
    destroyGameScreen();
    const std::function<void(platform::View&)>* exit = nullptr;
    const char* name = "";
    switch (entry) {
    case HomeEntry::Title:
        exit = &exits.displayHome;
        name = "displayHome";
        break;
    case HomeEntry::LevelSelect:
        exit = &exits.displayLevelSelectView;
        name = "displayLevelSelectView";
        break;
    case HomeEntry::PackRoom:
        exit = &exits.scrollToCurrentPack;
        name = "scrollToCurrentPack";
        break;
    }
    // An exit that was not set, or a screen without a parent, is logged by name, and the screen is
    // still removed.
    if (superview && exit && *exit)
        (*exit)(*superview);
    else
        platform::Log::write(std::string("The gameplay screen has no home screen to hand over "
                                         "to (") +
                             name + ")");
    removeFromSuperview();
    // Done for the title on tablets alone, after this screen has left its parent.
    if (entry == HomeEntry::Title && layout() == DeviceLayout::Tablet)
        OstranaTrimwellSession::activateOstranaUIFromScreenEdge("bottom");
}

// Called by setGameScreen when the level could not be built. It logs the reason and, where there
// is a way back, leaves for the level select.
void GamePlayViewController::leaveUnbuiltLevel(const std::string& why) {
    std::string unbuilt =
        "Level " + std::to_string(navigationState().currentLevel) + " could not be built";
    // A screen opened without the way back (a tool's) stays, and its opener reads
    // `buildError`.
    if (!exits.displayLevelSelectView) {
        platform::Log::write(unbuilt + ": " + why);
        return;
    }
    platform::Log::write(unbuilt + "; back to the level select: " + why);
    // The start that failed is still running in its caller (a level button, the game loop's
    // restart, the results' next): the screen leaves on the next turn of the run loop.
    std::weak_ptr<bool> watching = alive;
    int generation = levelGeneration;
    platform::RunLoop::main().perform([this, watching, generation] {
        // By the next turn another level may have started here, or the screen may already have
        // left its parent; in both cases there is nothing to leave.
        if (watching.expired() || generation != levelGeneration || !superview())
            return;
        navigationState().gameState = GameState::LevelSelect;
        handOverToHome(HomeEntry::LevelSelect);
    });
}

// Clears the level but keeps the views and outlets, so that another can be built in the same
// screen. Stopping the animations of restView also ends a zoom that is still moving.
void GamePlayViewController::tearDownLevelInPlace() {
    if (auto* player = sharedServices().audioPlayer.get())
        player->stopAllFishSounds();
    bombs->removeBombAnimations();
    tearDownLevel();
    removeStarSlots();
    stopAllAnimations();
    restView->layer()->removeAllAnimations();
}

// Starts whatever level navigationState() names, so the caller must have moved currentLevel and
// currentPack on before this.
void GamePlayViewController::startNextLevelHere() {
    resumeAllAnimations();
    tearDownLevelInPlace();
    navigationState().gameState = playingState();
    setGameScreenWithZoom();
}

// Removes the countdown before the rest of a reward level goes. The reward level then gets a null
// label when it asks for one, and removeStarSlots later finds nothing left to remove.
void GamePlayViewController::removeRewardTimeLabel() {
    if (!inRewardPack() || !timeRewardLabel)
        return;
    timeRewardLabel->removeFromSuperview();
    timeRewardLabel.reset();
}

void GamePlayViewController::resetBtnTapped() {
    resetBtn->setEnabled(false);
    pauseBtn->setEnabled(false);
    // Marks the attempt as over while the old level is taken down; setGameScreen sets the playing
    // state again.
    navigationState().gameState = GameState::JarLost;
    // The attempt ends here as surely as in a loss; say so, or a reader finds no reason.
    state.lastLoss = "restarted with the retry button";
    reset();
    // Comes after reset(), which calls removeAllForReplayAchievement for the attempt that ended.
    if (auto* manager = sharedServices().achievementManager.get())
        manager->checkRetryAchievement();
    playSound(SoundId::Click);
}

// Shows points at a spot of the level and lets them grow and fade for 1.5 s. Kind 1 is a loss, in
// red with a minus sign; kind 2 is a bonus, in gold and larger, and is the one that is added to
// the score here. Any other kind does nothing. A loss of 50 is passed as 50, since the sign is a
// label of its own.
void GamePlayViewController::addLabelScore(int x, int y, int points, int kind) {
    if (kind != 1 && kind != 2)
        return;
    bool pad = layout() == DeviceLayout::Tablet;
    double w = pad ? 200 : 100;
    double h = pad ? 80 : 40;
    bool bonus = kind == 2;
    double size = bonus ? (pad ? 50 : 25) : (pad ? 30 : 15);
    const platform::Color gold = platform::Color::fromRGB255(242, 206, 7);
    const platform::Color brown = platform::Color::fromRGB255(69, 5, 5);
    const platform::Color red{1, 0, 0, 1};
    std::string text = std::to_string(points);
    auto a = platform::Label::make(platform::Rect::make(x, y, w, h), text);
    a->textColor = bonus ? gold : red;
    a->setBackgroundColor(platform::Color::clear());
    a->font = platform::Font::named("Cheri", size);
    if (!bonus)
        a->setClipsToBounds(false);
    // The same text in a second font, laid exactly over the first. As a subview it grows and fades
    // together with it.
    auto b = platform::Label::make(platform::Rect::make(0, 0, w, h), text);
    b->textColor = brown;
    b->setBackgroundColor(platform::Color::clear());
    b->font = platform::Font::named("Cheri Liney", size);
    a->addSubview(b);
    if (!bonus) {
        double minusSize = pad ? 40 : 20;
        // The sign starts 24 or 12 points left of the number, outside its label, which is why that
        // label must not clip.
        auto c = platform::Label::make(pad ? platform::Rect::make(-24, 10, 200, 80)
                                           : platform::Rect::make(-12, 5, 100, 40),
                                       "-");
        c->textColor = red;
        c->setBackgroundColor(platform::Color::clear());
        c->font = platform::Font::named("Pokemon Solid", minusSize);
        auto d = platform::Label::make(platform::Rect::make(0, 0, w, h), "-");
        d->textColor = brown;
        d->setBackgroundColor(platform::Color::clear());
        d->font = platform::Font::named("Pokemon Hollow", minusSize);
        c->addSubview(d);
        a->addSubview(c);
    }
    restView->addSubview(a);
    if (bonus) {
        state.bonusPoints += points;
        playSound(SoundId::BonusPoints);
    }
    // The label grows to one and a half times its size and fades out where it stands.
    a->setAlpha(1);
    platform::Point centre = a->center();
    // The animation holds the label and nothing of the screen, so it needs no alive check and may
    // finish after the level has gone.
    platform::ViewAnimation::animate(
        1.5,
        [a, centre] {
            a->setTransform(platform::AffineTransform::concat(
                a->transform(), platform::AffineTransform::makeScale(1.5, 1.5)));
            a->setAlpha(0);
            a->setCenter(centre);
        },
        [a](bool) { a->removeFromSuperview(); });
}
