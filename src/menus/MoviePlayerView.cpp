#include "menus/MoviePlayerView.h"

#include "app/AppDelegate.h"
#include "app/AudioPlayerController.h"
#include "menus/HomeViewController.h"
#include "ostrana/core/OstranaTrimwellSession.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Image.h"
#include "platform/media/MoviePlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawAhead.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "shared/DeviceLayout.h"
#include "shared/SharedRecords.h"

#include <algorithm>
#include <utility>

using platform::MoviePlayer;
using platform::NotificationCenter;
using platform::Rect;

namespace {

DeviceLayout layout() {
    return deviceLayoutFor(appStatus().deviceIsPad, platform::Screen::main().bounds().height());
}

Rect playerRectangle(DeviceLayout l) {
    switch (l) {
    case DeviceLayout::Tablet:
        return Rect::make(0, 0, 1024, 768);
    case DeviceLayout::TallPhone:
        return Rect::make(44, 0, 480, 320);
    case DeviceLayout::Phone:
        break;
    }
    return Rect::make(0, 0, 480, 320);
}

// The bundle's "Video.mp4" is the tablet's picture, 1024 × 768, shown unscaled. The phones
// stretch the movie to 480 × 320 (3:2), so they take the phone cut beside it,
// "Video~iphone.mp4", when the bundle has one, as phone resources go by that suffix.
std::filesystem::path movieFile(DeviceLayout l) {
    auto bundle = platform::Paths::bundle();
    if (l != DeviceLayout::Tablet) {
        std::error_code error;
        auto phone = bundle / "Video~iphone.mp4";
        if (std::filesystem::is_regular_file(phone, error))
            return phone;
    }
    return bundle / "Video.mp4";
}

bool skipEveryMovie = false;

} // namespace

void MoviePlayerView::setSkipsMovie(bool skips) {
    skipEveryMovie = skips;
}

bool MoviePlayerView::skipsMovie() {
    return skipEveryMovie;
}

std::shared_ptr<MoviePlayerView> MoviePlayerView::make(const Rect& frame) {
    return std::make_shared<MoviePlayerView>(frame);
}

MoviePlayerView::MoviePlayerView(const Rect& frame) : platform::View(frame) {
}

MoviePlayerView::~MoviePlayerView() {
    stopObserving();
    stopHomeTimer();
    if (player)
        player->stop();
}

void MoviePlayerView::stopObserving() {
    auto& center = NotificationCenter::defaultCenter();
    if (finishObserver)
        center.removeObserver(finishObserver);
    if (loadObserver)
        center.removeObserver(loadObserver);
    finishObserver = loadObserver = 0;
}

void MoviePlayerView::setUpWithoutMovie() {
    withoutMovie = true;
    setUp();
}

void MoviePlayerView::setUp() {
    DeviceLayout l = layout();
    bool unopened = skipEveryMovie || withoutMovie;
    if (auto& audio = sharedServices().audioPlayer)
        audio->stopAudioWithID(SoundId::BackgroundMusic);
    if (player) {
        player->stop();
        player.reset();
    }
    // One phone file serves both phones; the tall phone's screen is wider.
    if (l == DeviceLayout::TallPhone)
        setFrame(Rect::make(0, 0, 568, 320));
    stopObserving();
    std::weak_ptr<View> weak = weak_from_this();
    if (!unopened)
        openPlayer(l);

    bool pad = l == DeviceLayout::Tablet;
    // SKIP at the lower right: on the tall phone 88 points right of the phone's place, with
    // the window, so that it lies across the picture's right edge and the black band beside it.
    skip = platform::Button::make(pad                            ? Rect::make(840, 680, 148, 78)
                                  : l == DeviceLayout::TallPhone ? Rect::make(488, 280, 69.2, 32)
                                                                 : Rect::make(400, 280, 69.2, 32));
    skip->titleLabel().font = platform::Font::named("Cheri Liney", pad ? 35 : 17);
    skip->setBackgroundImage(platform::Image::named(pad ? "SmallBtn@2x.png" : "SmallBtn.png"));
    skip->setTitle(" SKIP ");
    skip->setTitleColor({131 / 255.0, 20 / 255.0, 0, 1});
    skip->setAlpha(1);
    skip->addTarget(platform::ControlEvent::TouchDown, [weak](platform::Button&) {
        if (auto self = weak.lock())
            static_cast<MoviePlayerView&>(*self).backBtnClick();
    });
    addSubview(skip);
    skip->setHidden(true);
    if (unopened)
        skipUnopened();
    else
        playMovie();
}

void MoviePlayerView::openPlayer(DeviceLayout l) {
    player = MoviePlayer::make(movieFile(l));
    if (auto& audio = sharedServices().audioPlayer)
        player->setSoundEngine(audio->soundMgr);
    player->controlStyle = platform::MovieControlStyle::None;
    if (l == DeviceLayout::Tablet)
        player->scalingMode = platform::MovieScalingMode::None;
    else if (l == DeviceLayout::Phone)
        player->scalingMode = platform::MovieScalingMode::Fill;
    player->view()->setFrame(playerRectangle(l));

    auto& center = NotificationCenter::defaultCenter();
    std::weak_ptr<View> weak = weak_from_this();
    finishObserver = center.addObserver(
        this, MoviePlayer::kPlaybackDidFinishNotification, [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                static_cast<MoviePlayerView&>(*self).moviePlayBackDidFinish();
        });
    loadObserver = center.addObserver(this, MoviePlayer::kLoadStateDidChangeNotification,
                                      [weak](const platform::Notification&) {
                                          if (auto self = weak.lock())
                                              static_cast<MoviePlayerView&>(*self).movieLoad();
                                      });
    addSubview(player->view());
}

void MoviePlayerView::skipUnopened() {
    // The player's file would load on the next turn and its SKIP be touched on the turn after.
    std::weak_ptr<View> weak = weak_from_this();
    platform::RunLoop::main().perform([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        static_cast<MoviePlayerView&>(*self).movieLoad();
        platform::RunLoop::main().perform([weak] {
            if (auto self = weak.lock())
                static_cast<MoviePlayerView&>(*self).backBtnClick();
        });
    });
}

void MoviePlayerView::playMovie() {
    if (!player)
        return;
    for (const auto& subview : player->view()->subviews())
        subview->setBackgroundColor(platform::Color::clear());
    if (player->loadState() !=
        (platform::MovieLoadState::kPlayable | platform::MovieLoadState::kPlaythroughOK))
        return; // it starts by itself once loaded
    DeviceLayout l = layout();
    if (l != DeviceLayout::TallPhone)
        player->scalingMode = platform::MovieScalingMode::Fill;
    player->view()->setFrame(playerRectangle(l));
    player->play();
    player->setCurrentPlaybackTime(0);
}

void MoviePlayerView::setCreateHomeViewFlag(bool flag) {
    createHome = flag;
    if (flag)
        HomeViewController::askAheadForTitle(platform::Image::kUntilDrawn);
}

void MoviePlayerView::movieLoad() {
    AppDelegate::shared().removeLoadingScreen();
    if (skip)
        skip->setHidden(false);
    if (loadObserver) {
        NotificationCenter::defaultCenter().removeObserver(loadObserver);
        loadObserver = 0;
    }
    // The home screen's first drawing would lay out its titles in the frame that shows it:
    // it is loaded a little before the end, so that the drawings of the movie's last
    // seconds make them. (A movie skipped at once loads it at the end, as before.)
    if (createHome && player && !nextHome && !homeAheadTried && homeTimer.expired()) {
        double left = player->duration() - player->currentPlaybackTime();
        std::weak_ptr<View> weak = weak_from_this();
        homeTimer = platform::Timer::schedule(
            std::max(0.0, left - kHomeAheadSeconds), false, [weak](platform::Timer&) {
                if (auto self = weak.lock())
                    static_cast<MoviePlayerView&>(*self).loadHomeAhead();
            });
    }
}

void MoviePlayerView::loadHomeAhead() {
    homeTimer.reset();
    if (homeAheadTried)
        return;
    homeAheadTried = true;
    nextHome = HomeViewController::loadForCurrentLayout(homeAheadError);
    if (!nextHome)
        return;
    // What the title shows at once; the rest of the screen asks for its own when it opens.
    platform::DrawAhead::ask(nextHome->bgView.get());
    platform::DrawAhead::ask(nextHome->titleView.get());
}

void MoviePlayerView::stopHomeTimer() {
    if (auto timer = homeTimer.lock())
        timer->invalidate();
    homeTimer.reset();
}

void MoviePlayerView::moviePlayBackDidFinish() {
    endMovie();
}

void MoviePlayerView::backBtnClick() {
    endMovie();
}

void MoviePlayerView::endMovie() {
    auto self = shared_from_this(); // the screen removes itself below
    auto& delegate = AppDelegate::shared();
    delegate.addLoadingScreen();
    // Both observations end here, so nothing reaches this screen once it has gone.
    stopObserving();
    stopHomeTimer();
    if (player) {
        player->view()->removeFromSuperview();
        player->stop();
        player.reset();
    }
    if (skip) {
        skip->removeFromSuperview();
        skip.reset();
    }
    DeviceLayout l = layout();
    navigationState().gameState = GameState::Title;
    if (l == DeviceLayout::Tablet)
        OstranaTrimwellSession::activateOstranaUIFromScreenEdge("bottom");
    if (createHome) {
        std::string error = homeAheadError;
        auto home = std::exchange(nextHome, nullptr);
        if (!home && !homeAheadTried)
            home = HomeViewController::loadForCurrentLayout(error);
        View* parent = superview();
        if (home) {
            home->setUp();
            if (parent)
                parent->addSubview(home);
        } else if (parent) {
            // Without a home screen the loading screen would stay up for good.
            HomeViewController::showLoadFailure(*parent, error);
        }
    } else {
        delegate.removeLoadingScreen();
    }
    removeFromSuperview();
    if (audioSwitches().musicEnabled)
        if (auto& audio = sharedServices().audioPlayer)
            audio->playAudioWithID(SoundId::BackgroundMusic);
}
