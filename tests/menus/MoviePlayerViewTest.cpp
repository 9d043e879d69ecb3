#include "menus/MoviePlayerView.h"
#include "app/AppDelegate.h"
#include "app/AudioPlayerController.h"
#include "app/ViewController.h"
#include "menus/HomeViewController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/SoundEngine.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/present/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "shared/SharedRecords.h"
#include "support/StandInPullTab.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

using platform::Rect;
using platform::Screen;
namespace fs = std::filesystem;

namespace {

// The splash hands over to the movie 3.61 s after the launch. One late turn there opens the
// movie screen and leaves its player's first notification for the next turn.
void reachTheMovie(testsupport::TestHost& host) {
    host.advance(3.6);
    host.jump(0.02);
}

template <typename T> std::vector<T*> screensOf(platform::View& root) {
    std::vector<T*> found;
    for (const auto& view : root.subviews())
        if (auto* screen = dynamic_cast<T*>(view.get()))
            found.push_back(screen);
    return found;
}

platform::View& rootView(AppDelegate& delegate) {
    return *delegate.viewController->view();
}

bool loadingScreenShown() {
    auto& fade = sharedServices().fadeView;
    return fade && fade->superview() && !fade->isHidden();
}

int musicRequests(platform::SoundAction action) {
    const auto& requests = sharedServices().audioPlayer->soundMgr->requests();
    return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                          [&](const auto& r) { return r.action == action; }));
}

// Turns the run loop until the movie's sound plays: its track is decoded on a thread of its
// own and joins the pictures on the turn after it is ready. The manual clock stands still.
// Other work arrives meanwhile (the sounds decoded ahead), so the wait is bounded in time.
bool waitForTrack() {
    const auto& engine = *sharedServices().audioPlayer->soundMgr;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!engine.isTrackPlaying() && std::chrono::steady_clock::now() < until)
        platform::RunLoop::main().waitForPerform(1.0);
    return engine.isTrackPlaying();
}

// Opens a movie over the home screen as its movie button does.
MoviePlayerView& openMovieOverHome(AppDelegate& delegate, bool createHome) {
    navigationState().gameState = GameState::MoviePlaying;
    auto loader = std::make_shared<platform::ViewController>(
        appStatus().deviceIsPad ? "MoviePlayerView_ipad" : "MoviePlayerView");
    auto view = loader->view();
    auto& movie = dynamic_cast<MoviePlayerView&>(*view);
    movie.setUp();
    movie.setCreateHomeViewFlag(createHome);
    rootView(delegate).addSubview(view);
    delegate.addLoadingScreen();
    return movie;
}

} // namespace

TEST(MovieScreen, TheIntroMoviePlaysWithItsSoundThenHandsOverToTheHomeScreen) {
    testsupport::TestHost host;
    // The holiday poster was seen at an earlier launch: the title follows the movie.
    platform::UserDefaults::standard().set("Xmas_Img", 1);
    auto& delegate = host.launch(Screen::tablet(), testsupport::TestHost::Intro::Watch);
    reachTheMovie(host);
    auto movies = screensOf<MoviePlayerView>(rootView(delegate));
    ASSERT_EQ(movies.size(), 1u);
    EXPECT_EQ(navigationState().gameState, GameState::MoviePlaying);
    EXPECT_TRUE(movies[0]->createHomeViewFlag());
    EXPECT_TRUE(loadingScreenShown());
    EXPECT_EQ(delegate.loadingLbl->text, "Loading...");
    ASSERT_NE(movies[0]->backButton(), nullptr);
    EXPECT_TRUE(movies[0]->backButton()->isHidden()) << "SKIP waits for the movie to load";

    platform::RunLoop::main().runOnce(); // the first load-state change
    EXPECT_FALSE(loadingScreenShown());
    EXPECT_FALSE(movies[0]->backButton()->isHidden());
    auto player = movies[0]->moviePlayer();
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(musicRequests(platform::SoundAction::StopMusic), 1) << "stopped by the set-up";
    ASSERT_TRUE(waitForTrack());
    EXPECT_EQ(musicRequests(platform::SoundAction::PlayTrack), 1) << "the movie's own sound";
    EXPECT_EQ(sharedServices().audioPlayer->soundMgr->requests().back().offset, 0.0)
        << "from its start, with its first picture";

    host.advance(2);
    EXPECT_NEAR(player->currentPictureTime(), 2.0, 0.05) << "its pictures follow the clock";
    EXPECT_EQ(navigationState().gameState, GameState::MoviePlaying);
    EXPECT_EQ(screensOf<MoviePlayerView>(rootView(delegate)).size(), 1u);

    host.advance(player->duration() - 2 + 0.1); // the movie ends
    EXPECT_TRUE(screensOf<MoviePlayerView>(rootView(delegate)).empty());
    auto homes = screensOf<HomeViewController>(rootView(delegate));
    ASSERT_EQ(homes.size(), 1u);
    EXPECT_TRUE(homes[0]->ostranaBtn->isHidden());
    EXPECT_EQ(navigationState().gameState, GameState::Title);
    EXPECT_FALSE(loadingScreenShown()) << "the home screen's set-up took it down";
    EXPECT_FALSE(sharedServices().audioPlayer->soundMgr->isTrackPlaying());
    EXPECT_EQ(musicRequests(platform::SoundAction::PlayMusic), 1) << "started at the end";
    host.advance(5);
    EXPECT_EQ(screensOf<HomeViewController>(rootView(delegate)).size(), 1u);
}

// The home screen that follows the intro is loaded a little before the movie's end, and the
// movie's last drawings make its title's texts: the drawing that first shows it lays out
// none of them. (Drawn every few frames to spare the sanitized build; each drawing makes
// one text ahead at least, and the drawing that shows the home screen is the frame's own.)
TEST(MovieScreen, TheHomeScreenAfterTheIntroFindsItsTitlesMade) {
    for (const Screen& screen : {Screen::tablet(), Screen::phone()}) {
        SCOPED_TRACE(screen.bounds().size.width);
        testsupport::TestHost host;
        platform::UserDefaults::standard().set("Xmas_Img", 1);
        auto& delegate = host.launch(screen, testsupport::TestHost::Intro::Watch);
        reachTheMovie(host);
        platform::RunLoop::main().runOnce(); // loaded: the movie plays
        auto movies = screensOf<MoviePlayerView>(rootView(delegate));
        ASSERT_EQ(movies.size(), 1u);
        auto movie = std::static_pointer_cast<MoviePlayerView>(movies[0]->shared_from_this());
        ASSERT_TRUE(movie->moviePlayer());
        const double duration = movie->moviePlayer()->duration();
        ASSERT_GT(duration, MoviePlayerView::kHomeAheadSeconds + 1);
        host.advance(duration - MoviePlayerView::kHomeAheadSeconds - 0.5);
        EXPECT_EQ(movie->homeAhead(), nullptr) << "loaded no sooner than needed";

        platform::OffscreenCanvas canvas(host.window().bounds().size, 1);
        ASSERT_TRUE(canvas.isValid());
        std::shared_ptr<HomeViewController> ahead;
        const int frames = static_cast<int>((MoviePlayerView::kHomeAheadSeconds + 1.5) * 60);
        for (int frame = 0; frame < frames; ++frame) {
            if (movie->homeAhead())
                ahead = movie->homeAhead();
            host.advance(1.0 / 60);
            bool homeShows = !screensOf<HomeViewController>(rootView(delegate)).empty();
            if (homeShows || frame % 4 == 0)
                canvas.draw(host.window());
            if (homeShows)
                break;
        }
        auto homes = screensOf<HomeViewController>(rootView(delegate));
        ASSERT_EQ(homes.size(), 1u) << "the movie ended";
        EXPECT_EQ(homes[0], ahead.get()) << "the screen loaded ahead is the one shown";
        EXPECT_EQ(movie->homeAhead(), nullptr) << "handed over";
        EXPECT_FALSE(homes[0]->playBtn->isHidden());
        std::string made;
        for (const auto& text : canvas.renderer().textsMadeByLastDrawing())
            made += " \"" + text + "\"";
        EXPECT_TRUE(made.empty()) << "laid out by the home screen's first drawing:" << made;
        EXPECT_GT(canvas.renderer().textsMadeAhead(), 0u);
        EXPECT_EQ(navigationState().gameState, GameState::Title);
    }
}

// Sent away in the middle of the intro, the movie holds its picture and its sound where
// they stood; back, both play on from there (the sound is held, not started again) and the
// movie ends when the rest of it has played.
TEST(MovieScreen, AwayTheIntroHoldsItsSoundWithItsPicturesAndPlaysOnFromThere) {
    testsupport::TestHost host;
    platform::UserDefaults::standard().set("Xmas_Img", 1);
    auto& delegate = host.launch(Screen::tablet(), testsupport::TestHost::Intro::Watch);
    reachTheMovie(host);
    platform::RunLoop::main().runOnce(); // loaded: the movie plays
    auto movies = screensOf<MoviePlayerView>(rootView(delegate));
    ASSERT_EQ(movies.size(), 1u);
    auto player = movies[0]->moviePlayer();
    ASSERT_TRUE(player);
    auto& engine = *sharedServices().audioPlayer->soundMgr;
    ASSERT_TRUE(waitForTrack());
    // The silent output plays the track on the real clock, as a device would, while the
    // pictures follow the test's: half a second of pictures keeps the real time the stream
    // takes to decode them well inside the track's length on a loaded machine.
    host.advance(0.5);
    ASSERT_TRUE(engine.isTrackPlaying());
    const double picture = player->currentPictureTime();
    const std::size_t requested = engine.requests().size();

    auto& app = platform::Application::shared();
    app.sendToBackground();
    EXPECT_FALSE(engine.isTrackPlaying()) << "its sound is silent while away";
    EXPECT_FALSE(player->isPlaying());
    host.advance(player->duration());
    EXPECT_EQ(player->currentPictureTime(), picture);
    EXPECT_EQ(screensOf<MoviePlayerView>(rootView(delegate)).size(), 1u) << "not ended away";

    app.returnToForeground();
    EXPECT_TRUE(engine.isTrackPlaying());
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(engine.requests().size(), requested) << "its sound was held, not started again";
    host.advance(1);
    EXPECT_NEAR(player->currentPictureTime(), picture + 1, 0.05);
    host.advance(player->duration() - picture - 1 - 0.2);
    EXPECT_EQ(screensOf<MoviePlayerView>(rootView(delegate)).size(), 1u);
    host.advance(0.4);
    EXPECT_TRUE(screensOf<MoviePlayerView>(rootView(delegate)).empty());
    EXPECT_EQ(navigationState().gameState, GameState::Title);
}

TEST(MovieScreen, WithoutItsMovieTheIntroEndsAtOnce) {
    testsupport::TestHost host;
    // The bundle as it stands, less its movies.
    fs::path bundle = host.home() / "bundle";
    fs::create_directories(bundle);
    for (const auto& entry : fs::directory_iterator(platform::Paths::bundle()))
        if (entry.path().extension() != ".mp4")
            fs::create_symlink(fs::canonical(entry.path()), bundle / entry.path().filename());
    platform::Paths::setBundle(bundle);
    platform::Log::Capture log;
    // The holiday poster was seen at an earlier launch: the title follows the movie.
    platform::UserDefaults::standard().set("Xmas_Img", 1);
    auto& delegate = host.launch(Screen::tablet(), testsupport::TestHost::Intro::Watch);
    reachTheMovie(host);
    ASSERT_EQ(screensOf<MoviePlayerView>(rootView(delegate)).size(), 1u);
    platform::RunLoop::main().runOnce(); // its one load-state change
    EXPECT_FALSE(loadingScreenShown());
    platform::RunLoop::main().runOnce(); // the player gives up: the movie ends
    EXPECT_TRUE(screensOf<MoviePlayerView>(rootView(delegate)).empty());
    EXPECT_EQ(screensOf<HomeViewController>(rootView(delegate)).size(), 1u);
    EXPECT_EQ(navigationState().gameState, GameState::Title);
    EXPECT_EQ(log.count("Video.mp4 cannot be played: the file is missing"), 1u);
}

TEST(MovieScreen, SkipActsAsTheFingerLandsAndTheMovieEndsOnce) {
    testsupport::TestHost host;
    // The holiday poster was seen at an earlier launch: the title follows the movie.
    platform::UserDefaults::standard().set("Xmas_Img", 1);
    auto& delegate = host.launch(Screen::tablet(), testsupport::TestHost::Intro::Watch);
    reachTheMovie(host);
    auto* movie = screensOf<MoviePlayerView>(rootView(delegate)).at(0);
    auto skipAt = testsupport::TestHost::centerInWindow(*movie->backButton());
    int early = host.newFinger();
    host.window().touchDown(early, skipAt);
    host.window().touchUp(early, skipAt);
    EXPECT_EQ(screensOf<MoviePlayerView>(rootView(delegate)).size(), 1u)
        << "a hidden SKIP under the loading screen takes no touch";

    platform::RunLoop::main().runOnce(); // loaded: SKIP shows, the movie plays
    ASSERT_TRUE(waitForTrack());
    host.advance(1);
    ASSERT_TRUE(sharedServices().audioPlayer->soundMgr->isTrackPlaying());
    int finger = host.newFinger();
    host.window().touchDown(finger, skipAt); // no lift: touch-down is enough
    EXPECT_TRUE(screensOf<MoviePlayerView>(rootView(delegate)).empty());
    EXPECT_FALSE(sharedServices().audioPlayer->soundMgr->isTrackPlaying())
        << "the movie's sound ends with it";
    EXPECT_EQ(screensOf<HomeViewController>(rootView(delegate)).size(), 1u);
    EXPECT_EQ(navigationState().gameState, GameState::Title);
    host.window().touchMove(finger, {10, 10});
    host.window().touchUp(finger, {10, 10});
    host.advance(12); // past the movie's own end: the released player posts nothing more
    EXPECT_EQ(screensOf<HomeViewController>(rootView(delegate)).size(), 1u);
}

// A process whose player always skips (the level tools) never opens the movie: the loading
// screen goes and SKIP shows on the turn the movie would have loaded, and the home screen
// takes its place on the next, the turn a touch on SKIP the moment it shows would end it.
TEST(MovieScreen, AlwaysSkippedItEndsOnTheTurnASkipWouldWithoutOpeningTheMovie) {
    for (bool unopened : {false, true}) {
        SCOPED_TRACE(unopened ? "never opened" : "SKIP touched as it shows");
        testsupport::TestHost host;
        MoviePlayerView::setSkipsMovie(unopened);
        struct Restore {
            ~Restore() { MoviePlayerView::setSkipsMovie(false); }
        } restore;
        platform::UserDefaults::standard().set("Xmas_Img", 1);
        auto& delegate = host.launch(Screen::tablet(), testsupport::TestHost::Intro::Watch);
        reachTheMovie(host);
        auto movies = screensOf<MoviePlayerView>(rootView(delegate));
        ASSERT_EQ(movies.size(), 1u);
        EXPECT_EQ(movies[0]->moviePlayer() == nullptr, unopened);
        EXPECT_TRUE(loadingScreenShown());

        platform::RunLoop::main().runOnce(); // the movie's load, or the turn it would take
        ASSERT_EQ(screensOf<MoviePlayerView>(rootView(delegate)).size(), 1u);
        EXPECT_FALSE(loadingScreenShown());
        ASSERT_NE(movies[0]->backButton(), nullptr);
        EXPECT_FALSE(movies[0]->backButton()->isHidden());
        if (!unopened) {
            auto at = testsupport::TestHost::centerInWindow(*movies[0]->backButton());
            platform::RunLoop::main().perform([&host, at] {
                int finger = host.newFinger();
                host.window().touchDown(finger, at);
                host.window().touchUp(finger, at);
            });
        }
        platform::RunLoop::main().runOnce();
        EXPECT_TRUE(screensOf<MoviePlayerView>(rootView(delegate)).empty());
        EXPECT_EQ(screensOf<HomeViewController>(rootView(delegate)).size(), 1u);
        EXPECT_EQ(navigationState().gameState, GameState::Title);
        EXPECT_FALSE(sharedServices().audioPlayer->soundMgr->isTrackPlaying());
        if (unopened) {
            EXPECT_EQ(musicRequests(platform::SoundAction::PlayTrack), 0)
                << "an unopened movie's sound is never decoded or played";
        }
    }
}

TEST(MovieScreen, FromTheHomeScreenTheEndUncoversTheTitleAgain) {
    testsupport::TestHost host;
    auto& delegate = host.launch();
    host.advance(6);
    ASSERT_EQ(screensOf<HomeViewController>(rootView(delegate)).size(), 1u);
    audioSwitches().musicEnabled = false;
    sharedServices().audioPlayer->soundMgr->clearRequests();
    auto& movie = openMovieOverHome(delegate, false);
    EXPECT_TRUE(loadingScreenShown());
    host.advance(1);
    EXPECT_FALSE(loadingScreenShown());
    ASSERT_TRUE(movie.moviePlayer());
    double left = movie.moviePlayer()->duration() - 1;
    EXPECT_EQ(navigationState().gameState, GameState::MoviePlaying);
    host.advance(left + 0.1);
    EXPECT_TRUE(screensOf<MoviePlayerView>(rootView(delegate)).empty());
    EXPECT_EQ(screensOf<HomeViewController>(rootView(delegate)).size(), 1u) << "no second home";
    EXPECT_EQ(navigationState().gameState, GameState::Title);
    EXPECT_FALSE(loadingScreenShown());
    EXPECT_EQ(musicRequests(platform::SoundAction::PlayMusic), 0) << "music is off";
    EXPECT_EQ(musicRequests(platform::SoundAction::StopMusic), 1);
}

TEST(MovieScreen, OnTabletsTheEndShowsThePullTabOnPhonesItIsNotTouched) {
    struct Case {
        Screen screen;
        std::size_t tabs;
    };
    const Case cases[] = {{Screen::tablet(), 1}, {Screen::phone(), 0}, {Screen::tallPhone(), 0}};
    for (const auto& c : cases) {
        testsupport::TestHost host;
        platform::Settings::overrideForTesting(platform::Settings::kOstranaApplicationId,
                                               std::string("app-1234"));
        auto& delegate = host.launch(c.screen);
        std::vector<testsupport::StandInPullTab::Made> made;
        testsupport::StandInPullTab::install(made);
        host.advance(6);
        EXPECT_EQ(made.size(), c.tabs);
        if (c.tabs) {
            EXPECT_EQ(made[0], (testsupport::StandInPullTab::Made{"ostranatrimwell", 0, false}));
        }
        EXPECT_EQ(screensOf<HomeViewController>(rootView(delegate)).size(), 1u);
    }
}

TEST(MovieScreen, LaysOutThePlayerAndSkipPerLayout) {
    struct Case {
        Screen screen;
        Rect player;
        platform::MovieScalingMode scaling;
        const char* movie;
        platform::Size movieSize;
        Rect skip;
        double fontSize;
        const char* background;
        const char* home;
    };
    // The tablet shows its 1024 × 768 cut unscaled; the phones show the 480 × 320 cut,
    // filled or fitted to the same 480 × 320: every picture covers the player exactly.
    const Case cases[] = {
        {Screen::tablet(),
         Rect::make(0, 0, 1024, 768),
         platform::MovieScalingMode::None,
         "Video.mp4",
         {1024, 768},
         Rect::make(840, 680, 148, 78),
         35,
         "SmallBtn@2x.png",
         "HomeViewController_ipad"},
        {Screen::phone(),
         Rect::make(0, 0, 480, 320),
         platform::MovieScalingMode::Fill,
         "Video~iphone.mp4",
         {480, 320},
         Rect::make(400, 280, 69.2, 32),
         17,
         "SmallBtn.png",
         "HomeViewController_iPhone"},
        {Screen::tallPhone(),
         Rect::make(44, 0, 480, 320),
         platform::MovieScalingMode::AspectFit,
         "Video~iphone.mp4",
         {480, 320},
         Rect::make(488, 280, 69.2, 32),
         17,
         "SmallBtn.png",
         "HomeViewController_iPhone5"},
    };
    for (const auto& c : cases) {
        testsupport::TestHost host;
        auto& delegate = host.launch(c.screen, testsupport::TestHost::Intro::Watch);
        reachTheMovie(host);
        auto* movie = screensOf<MoviePlayerView>(rootView(delegate)).at(0);
        auto player = movie->moviePlayer();
        ASSERT_TRUE(player);
        EXPECT_EQ(player->view()->frame(), c.player) << c.home;
        EXPECT_EQ(player->scalingMode, c.scaling) << c.home;
        EXPECT_EQ(player->controlStyle, platform::MovieControlStyle::None);
        EXPECT_EQ(player->file().filename(), c.movie) << c.home;
        auto* skip = movie->backButton();
        EXPECT_EQ(skip->frame(), c.skip) << c.home;
        // Whole in the window, at the picture's lower right (on the tall phone across its
        // right edge).
        Rect window{{0, 0}, platform::Screen::main().landscapeSize()};
        EXPECT_TRUE(window.contains(skip->frame())) << c.home;
        EXPECT_TRUE(c.player.intersects(skip->frame())) << c.home;
        EXPECT_EQ(skip->title(platform::ControlState::Normal), " SKIP ");
        EXPECT_EQ(skip->titleLabel().font, platform::Font::named("Cheri Liney", c.fontSize));
        EXPECT_EQ(skip->backgroundImage(platform::ControlState::Normal)->name(), c.background);
        EXPECT_EQ(skip->titleColor(platform::ControlState::Normal),
                  (platform::Color{131 / 255.0, 20 / 255.0, 0, 1}));
        EXPECT_EQ(movie->frame().size, platform::Screen::main().landscapeSize()) << c.home;

        platform::RunLoop::main().runOnce(); // loaded and playing
        EXPECT_EQ(player->naturalSize(), c.movieSize) << c.home;
        ASSERT_EQ(player->view()->subviews().size(), 1u);
        EXPECT_EQ(player->view()->subviews()[0]->frame(),
                  Rect::make(0, 0, c.player.width(), c.player.height()))
            << c.home;
        host.tap(testsupport::TestHost::centerInWindow(*skip));
        auto homes = screensOf<HomeViewController>(rootView(delegate));
        ASSERT_EQ(homes.size(), 1u);
        EXPECT_EQ(homes[0]->frame().size, platform::Screen::main().landscapeSize()) << c.home;
    }
}

TEST(MovieScreen, AScreenThatIsGoneHearsNothingFromItsPlayer) {
    testsupport::TestHost host;
    auto& delegate = host.launch();
    host.advance(6);
    auto& engine = *sharedServices().audioPlayer->soundMgr;
    {
        // Gone before its movie loads.
        auto movie = MoviePlayerView::make(Rect::make(0, 0, 1024, 768));
        movie->setUp();
        movie->setCreateHomeViewFlag(true);
        rootView(delegate).addSubview(movie);
        movie->removeFromSuperview();
    }
    host.advance(1);
    {
        // Gone in the middle of its movie.
        auto movie = MoviePlayerView::make(Rect::make(0, 0, 1024, 768));
        movie->setUp();
        movie->setCreateHomeViewFlag(true);
        rootView(delegate).addSubview(movie);
        platform::RunLoop::main().runOnce();
        ASSERT_TRUE(waitForTrack());
        host.advance(1);
        ASSERT_TRUE(movie->moviePlayer()->isPlaying());
        ASSERT_TRUE(engine.isTrackPlaying());
        movie->removeFromSuperview();
    }
    EXPECT_FALSE(engine.isTrackPlaying()) << "its sound went with it";
    host.advance(12);
    EXPECT_EQ(screensOf<HomeViewController>(rootView(delegate)).size(), 1u)
        << "no home screen built by a movie screen that was dropped";
    EXPECT_EQ(navigationState().gameState, GameState::Title);
}
