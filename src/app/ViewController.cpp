/*
 * Sets up the launch and then plays the logo sequence as a chain of short steps, each booking the
 * next through a timer or the end of an animation. viewDidLoad fills the shared services first and
 * starts the chain last. The chain runs startfade, hideBrackwell, the repeated loopTimer and
 * openEyes, which leads to showQuorrinLogo and showQuorrin, and it ends in hideVekt, which
 * replaces the splash with the intro movie. A missing splash view does not stop the chain. The
 * weekly reminder shares no state with it and depends on the user defaults and the notifications
 * file.
 */
#include "app/ViewController.h"

#include "app/AchievementManager.h"
#include "app/AppDelegate.h"
#include "app/AudioPlayerController.h"
#include "app/MovieScreen.h"
#include "ostrana/core/OstranaTrimwellSession.h"
#include "physics/Animation.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/AchievementBanner.h"
#include "platform/services/GameCenterSheet.h"
#include "platform/services/LocalNotifications.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewAnimation.h"
#include "shared/DeviceLayout.h"
#include "shared/SharedRecords.h"

#include <cstdio>

using platform::Log;

namespace {

// Nonzero once the reminder has been scheduled; scheduleAlarm reads it, and both scheduleAlarm and
// localNoti write it.
constexpr const char* kNotificationKey = "Notification";
// Frames 2 to 14 make 13 ticks of 0.1 s, so the dots take 1.3 s; picture 15 belongs to the logo
// view, not to the dots.
constexpr std::int32_t kFirstDotFrame = 2;
constexpr std::int32_t kLastDotFrame = 14;
// The movie screen's class, which the menus register for its interface files.
constexpr const char* kMovieScreenClass = "MoviePlayerView";

DeviceLayout layout() {
    return deviceLayoutFor(appStatus().deviceIsPad, platform::Screen::main().bounds().height());
}

// Silent when there is no audio player, as before viewDidLoad makes it or after unload has dropped
// it, so the sequence's steps need no check of their own.
void play(SoundId sound) {
    if (auto& player = sharedServices().audioPlayer)
        player->playAudioWithID(sound);
}

platform::Rect fullScreen() {
    DeviceLayout l = layout();
    return platform::Rect::make(0, 0, screenWidth(l), screenHeight(l));
}

// The Game Center sheets in the game's own look: a parchment board in its wooden frame,
// the title in the game's script, wooden Done plank, the rows in the game's browns.
platform::GameCenterSheet::Look gameCenterLook(DeviceLayout l) {
    // The tablet takes the "@2x" pictures and larger type; a picture or font changed for one
    // branch needs its partner in the other checked too.
    bool pad = l == DeviceLayout::Tablet;
    platform::GameCenterSheet::Look look;
    look.boardImage = pad ? "SheetBoard@2x.png" : "SheetBoard.png";
    look.buttonImage = pad ? "SmallBtn@2x.png" : "SmallBtn.png";
    look.frameInset = 0.06;
    look.titleFont = platform::Font::named("Cheri", pad ? 40 : 22);
    look.nameFont = platform::Font::named("Cheri", pad ? 24 : 15);
    // The phones' descriptions at a size that reads at arm's length (at 11 points their
    // capitals stood 6 points tall).
    look.detailFont = platform::Font::named("The Great Escape", pad ? 18 : 13);
    look.valueFont = platform::Font::named("The Great Escape", pad ? 22 : 13);
    look.buttonFont = platform::Font::named("Cheri", pad ? 28 : 16);
    look.backdrop = {0, 0, 0, 0.7};
    look.titleColour = platform::Color::fromRGB255(93, 20, 0);
    look.textColour = {0.35, 0.18, 0.05, 1};
    look.detailColour = {0.45, 0.3, 0.15, 1};
    look.valueColour = platform::Color::fromRGB255(131, 20, 0);
    look.rowColour = {1, 1, 1, 0.45};
    look.buttonTitleColour = platform::Color::fromRGB255(131, 20, 0);
    return look;
}

// The achievement banner in the same look: a cream strip in a wooden rim with a medal.
platform::AchievementBanner::Look bannerLook() {
    platform::AchievementBanner::Look look;
    look.image = "AchievementBanner.png";
    look.titleFont = platform::Font::named("Cheri", 18);
    look.textFont = platform::Font::named("The Great Escape", 13);
    look.titleColour = platform::Color::fromRGB255(93, 20, 0);
    look.textColour = {0.35, 0.18, 0.05, 1};
    look.leftInset = 48;
    // The low picture has its own inset, 28 against 48 for the first one, so each picture and its
    // inset change together.
    look.lowImage = "AchievementBanner low.png";
    look.lowLeftInset = 28;
    return look;
}

} // namespace

ViewController::ViewController(std::string interfaceName)
    : platform::ViewController(std::move(interfaceName)) {
}

ViewController::~ViewController() {
    // The dots' timer repeats, so it would go on firing with no controller left to serve. The
    // one-shot timers of `after` need no such stop: each fires once and finds its weak pointer
    // empty.
    if (auto dots = timer.lock())
        dots->invalidate();
}

std::weak_ptr<ViewController> ViewController::weakSelf() {
    // Works only while a shared_ptr owns the controller: called from the constructor or the
    // destructor, shared_from_this would throw.
    return std::static_pointer_cast<ViewController>(shared_from_this());
}

void ViewController::after(double delay, void (ViewController::*step)()) {
    // Only a weak pointer goes into the timer, so a waiting step does not keep the controller
    // alive; once locked, `self` holds it until the step returns. The timer is not kept, so a
    // booked step cannot be called off from here.
    std::weak_ptr<ViewController> weak = weakSelf();
    platform::Timer::schedule(delay, false, [weak, step](platform::Timer&) {
        if (auto self = weak.lock())
            ((*self).*step)();
    });
}

void ViewController::declareOutlets(platform::OutletTable& table) {
    // The strings are the names the interface file uses for its views; renaming one means changing
    // both places. A view that was not bound stays null, which is why the steps test each one
    // before use.
    table.bind("animationBG", animationBG);
    table.bind("vektBG", vektBG);
    table.bind("brackwellBG", brackwellBG);
    table.bind("vektDot", vektDot);
}

void ViewController::viewDidLoad() {
    scheduleAlarm();
    if (brackwellBG) {
        const char* splash = layout() == DeviceLayout::Tablet      ? "Brackwell~ipad.png"
                             : layout() == DeviceLayout::TallPhone ? "Brackwell~iphone5.png"
                                                                   : "Brackwell~iphone.png";
        brackwellBG->setImage(platform::Image::named(splash));
        // Decoded on a worker while the rest of the launch runs: the first frame shows it.
        platform::Image::prefetch(brackwellBG->image());
    }
    // The logo and its dots stay hidden behind the publisher's still until hideBrackwell shows
    // them.
    if (vektBG)
        vektBG->setHidden(true);
    if (vektDot)
        vektDot->setHidden(true);
    // Both switches are set to on at every load, whatever they held before.
    audioSwitches().musicEnabled = true;
    audioSwitches().soundEnabled = true;
    if (animationBG)
        view()->addSubview(animationBG);
    auto& services = sharedServices();
    // The animation player has to exist before loadAllAnimations below, which loads no pictures
    // without one.
    services.animationPlayer = std::make_shared<Animation>();
    services.audioPlayer = std::make_shared<AudioPlayerController>();
    services.audioPlayer->initAllAudioPlayers();
    loadAllAnimations();
    services.achievementManager = std::make_shared<AchievementManager>();
    services.achievementManager->initializeAllAchievements();
    services.achievementManager->checkTimeIntervalAcheivement();
    // Emptied after the manager's start-up calls, so the run begins with an empty list even if one
    // of them added to it.
    services.completedAchievements.clear();
    services.levelShellValue = makeLevelShellValues();
    platform::GameCenterSheet::setLook(gameCenterLook(layout()));
    platform::AchievementBanner::setLook(bannerLook());
    // Booked last and through a timer, so viewDidLoad returns before the first step runs and every
    // service is already there for it.
    after(0.01, &ViewController::startfade);
}

void ViewController::loadAllAnimations() {
    auto& services = sharedServices();
    if (services.animationPlayer)
        services.animationPlayer->loadAllImage();
    // The white view joins the root view at once but hidden; whoever needs a fade only has to show
    // it.
    services.fadeView = platform::View::make(fullScreen());
    view()->addSubview(services.fadeView);
    services.fadeView->setBackgroundColor(platform::Color::white());
    services.fadeView->setHidden(true);
    // The 1024 by 768 frame lasts only until the next line gives the backdrop the size of the
    // current layout. Unlike the fade view it is not added to any view here, only kept for whoever
    // shows a popup.
    services.popupBackdrop = platform::View::make(platform::Rect::make(0, 0, 1024, 768));
    services.popupBackdrop->setFrame(fullScreen());
    services.popupBackdrop->setBackgroundColor(platform::Color::black());
    services.popupBackdrop->setAlpha(0.7);
}

// ---------------------------------------------------------------------------------------
// The weekly reminder

void ViewController::scheduleAlarm() {
    auto& defaults = platform::UserDefaults::standard();
    // The reminder lives in the notifications file: a file found damaged (and moved aside)
    // or gone took it along, whatever the flag says. Scheduling cancels what is there first,
    // so this never makes two.
    auto& notifications = platform::LocalNotifications::shared();
    // Three cases: flag unset, schedule; flag set and the reminder still kept, leave it alone;
    // flag set but the reminder lost, log that and schedule again.
    if (defaults.integer(kNotificationKey) != 0) {
        if (notifications.isKept())
            return;
        Log::write("Weekly reminder scheduled again: " + notifications.path().string() +
                   " no longer holds it");
    }
    defaults.set(kNotificationKey, 1);
    localNoti();
}

void ViewController::localNoti() {
    auto& notifications = platform::LocalNotifications::shared();
    // This clears every local notification of the game, not just the weekly one, so any other kind
    // scheduled earlier would go with it.
    notifications.cancelAllLocalNotifications();
    Log::write("Finally Notified");
    platform::DateComponents today =
        platform::Calendar::components(platform::Clock::current().absoluteTime());
    // Today's date with a fixed time, so the day of scheduling sets the weekday: scheduled on a
    // Tuesday, the reminder belongs to Tuesdays at 11:30:30.
    platform::DateComponents fire{today.year, today.month, today.day, 11, 30, 30};
    auto fireDate = platform::Calendar::absoluteTime(fire);
    if (!fireDate) {
        Log::write("Weekly reminder not scheduled: today's date cannot be represented");
        return;
    }
    platform::LocalNotification reminder;
    reminder.fireDate = *fireDate;
    reminder.timeZone = "default";
    reminder.alertBody = "Help the fish out of the jar";
    reminder.alertAction = "View";
    reminder.repeatInterval = platform::RepeatInterval::Week;
    reminder.soundName = "default";
    reminder.userInfo = platform::Value::dictionary().set("someKey", "someValue");
    // Passes on the badge number as it stands now, so the reminder brings no new number of its
    // own.
    reminder.applicationIconBadgeNumber =
        platform::Application::shared().applicationIconBadgeNumber;
    notifications.scheduleLocalNotification(reminder);
    auto& defaults = platform::UserDefaults::standard();
    defaults.set(kNotificationKey, 1);
    defaults.synchronize();
}

// ---------------------------------------------------------------------------------------
// The logo sequence

void ViewController::startfade() {
    // With no still to fade there is no animation whose end could call the next step, so it is
    // called directly.
    if (!brackwellBG) {
        hideBrackwell();
        return;
    }
    std::weak_ptr<ViewController> weak = weakSelf();
    auto splash = brackwellBG;
    // The first block refers to the local `splash`, so it must run before startfade returns. The
    // completion block runs a second later and therefore carries only the weak pointer.
    platform::ViewAnimation::animate(
        1.0, [&] { splash->setAlpha(0); },
        [weak](bool) {
            if (auto self = weak.lock())
                self->hideBrackwell();
        });
}

void ViewController::hideBrackwell() {
    if (vektBG)
        vektBG->setHidden(false);
    if (vektDot) {
        vektDot->setHidden(false);
        vektDot->setImage(platform::Image::named(""));
    }
    if (animationBG && vektBG)
        animationBG->bringSubviewToFront(vektBG.get());
    // Counter and timer start afresh together. If an earlier timer were left running, two would
    // advance the same counter and the dots would run at double speed.
    counter = kFirstDotFrame;
    if (auto old = timer.lock())
        old->invalidate();
    std::weak_ptr<ViewController> weak = weakSelf();
    timer = platform::Timer::schedule(0.1, true, [weak](platform::Timer&) {
        if (auto self = weak.lock())
            self->loopTimer();
    });
}

void ViewController::loopTimer() {
    char name[32];
    // "%.2d" pads to two digits, so 2 gives "02" and 14 gives "14", and the name keeps four digits
    // throughout.
    std::snprintf(name, sizeof name, "Logo00%.2d.png", counter); // "Logo0002.png"
    if (vektDot)
        vektDot->setImage(platform::Image::named(name));
    play(SoundId::LogoDot);
    ++counter;
    // The counter already names the next frame: after frame 13 it is 14 and the timer goes on;
    // after frame 14 it is 15 and the code below ends the dots.
    if (counter <= kLastDotFrame)
        return;
    // Without this the timer would tick again, ask for frame 15 as a dot picture and book openEyes
    // a second time.
    if (auto dots = timer.lock())
        dots->invalidate();
    timer.reset();
    if (vektDot)
        vektDot->setHidden(true);
    // The last picture goes to the logo view, which from here on stands without the dot view over
    // it.
    if (vektBG)
        vektBG->setImage(platform::Image::named("Logo0015.png"));
    after(0.1, &ViewController::openEyes);
}

void ViewController::openEyes() {
    double slide = layout() == DeviceLayout::Tablet ? -200 : -100;
    std::weak_ptr<ViewController> weak = weakSelf();
    // Either branch reaches showQuorrin after 0.2 s: through the end of the slide, or through a
    // timer of the same length when there is no logo to move.
    if (vektBG) {
        auto logo = vektBG;
        platform::ViewAnimation::animate(
            0.2, [&] { logo->setTransform(platform::AffineTransform::makeTranslation(slide, 0)); },
            [weak](bool) {
                if (auto self = weak.lock())
                    self->showQuorrin();
            });
    } else {
        after(0.2, &ViewController::showQuorrin);
    }
    play(SoundId::LogoSwipe);
    // Starts halfway through the 0.2 s slide, so the second logo appears while the first is still
    // moving.
    after(0.1, &ViewController::showQuorrinLogo);
}

// Uses the dot view again, hidden since the last dot, for the developer's logo, so one view serves
// both.
void ViewController::showQuorrinLogo() {
    if (!vektDot)
        return;
    DeviceLayout l = layout();
    bool pad = l == DeviceLayout::Tablet;
    // The frame sets the size and has to come before setCenter, which then moves the view into
    // place; in the other order the frame would put it back at the top left corner.
    vektDot->setFrame(pad ? platform::Rect::make(0, 0, 600, 150)
                          : platform::Rect::make(0, 0, 300, 75));
    vektDot->setHidden(false);
    vektDot->setImage(platform::Image::named("Quorrin.png"));
    // The middle of each landscape width: 512 of 1024, 284 of 568 and 240 of 480 points.
    double x = pad ? 512 : l == DeviceLayout::TallPhone ? 284 : 240;
    // Lines up with the studio logo; without one, the view keeps the height its new frame gave it.
    double y = vektBG ? vektBG->center().y : vektDot->center().y;
    vektDot->setCenter({x, y});
    // The sliding logo stays in front, so the new one is covered wherever the two overlap.
    if (animationBG && vektBG)
        animationBG->bringSubviewToFront(vektBG.get());
}

void ViewController::showQuorrin() {
    // Counted from the end of the slide, so both logos stand still together for one second.
    after(1.0, &ViewController::hideVekt);
}

void ViewController::hideVekt() {
    // The splash goes first, and the game state changes before the movie screen is made, so set-up
    // code that reads the state already finds MoviePlaying.
    destroyView();
    navigationState().gameState = GameState::MoviePlaying;
    {
        // A file that cannot be loaded is said below, once, with what follows.
        auto loader = std::make_shared<platform::ViewController>(
            layout() == DeviceLayout::Tablet ? "MoviePlayerView_ipad" : "MoviePlayerView",
            platform::ViewController::LoadFailure::LeftToCaller);
        auto movieView = loader->view();
        // The cast gives null both for a view that did not load and for one of another class; the
        // load error below tells the two apart.
        if (auto* movie = dynamic_cast<MovieScreen*>(movieView.get())) {
            movie->setUp();
            movie->setCreateHomeViewFlag(true);
        } else {
            std::string why = loader->loadError().empty()
                                  ? loader->interfaceName() + " is not a movie screen"
                                  : loader->loadError();
            // Made bare, the screen's class goes on to the home screen as a movie that cannot
            // be played does, where "Loading..." would otherwise stay for good.
            auto bare = platform::InterfaceLoader::make(kMovieScreenClass);
            if (auto* movie = dynamic_cast<MovieScreen*>(bare.get())) {
                // A view made by class name gets no layout from an interface file, so its frame
                // and background are set here.
                bare->setFrame(fullScreen());
                bare->setBackgroundColor(platform::Color::black());
                movie->setUpWithoutMovie();
                movie->setCreateHomeViewFlag(true);
                // Replaced only once the bare view has proved to be a movie screen; otherwise the
                // log line goes out without the promise of a home screen.
                movieView = bare;
                why += "; the home screen follows";
            }
            Log::write("The intro movie screen cannot be shown: " + why);
        }
        view()->addSubview(movieView);
    }
    // Runs whichever way the movie screen was made, after that screen has joined the view.
    AppDelegate::shared().addLoadingScreen();
}

void ViewController::destroyView() {
    // The casts give the list one element type, as three of the four are image views. The views
    // only leave the screen: the members still hold them afterwards.
    for (auto* splash :
         {static_cast<platform::View*>(vektBG.get()), static_cast<platform::View*>(vektDot.get()),
          static_cast<platform::View*>(brackwellBG.get()), animationBG.get()})
        if (splash)
            splash->removeFromSuperview();
}

void ViewController::unload() {
    auto& services = sharedServices();
    services.fadeView.reset();
    services.popupBackdrop.reset();
    if (services.animationPlayer) {
        // Pictures and players are released by explicit calls before the pointers go, since a
        // reset alone would free nothing while someone else still shares the service. A second
        // call finds the pointers empty and does nothing.
        services.animationPlayer->unloadAllImage();
        services.animationPlayer.reset();
    }
    if (services.audioPlayer) {
        services.audioPlayer->destroyAllAudioPlayers();
        services.audioPlayer.reset();
    }
}

// ---------------------------------------------------------------------------------------
// Rotation

unsigned ViewController::supportedInterfaceOrientations() const {
    return platform::InterfaceOrientationMask::kLandscape;
}

bool ViewController::shouldAutorotateToInterfaceOrientation(
    platform::InterfaceOrientation orientation) const {
    // Gives the same answer as the landscape mask above; a change to one needs the other changed
    // too.
    return orientation == platform::InterfaceOrientation::LandscapeRight ||
           orientation == platform::InterfaceOrientation::LandscapeLeft;
}

void ViewController::willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                      double duration) {
    // The session takes plain integers, so the numeric values of the orientation enum matter to
    // it.
    OstranaTrimwellSession::willRotateToInterfaceOrientation(static_cast<int>(orientation),
                                                             duration);
}

void ViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) {
    OstranaTrimwellSession::didRotateFromInterfaceOrientation(static_cast<int>(from));
}
