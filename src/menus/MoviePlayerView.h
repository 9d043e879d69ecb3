#pragma once

#include "app/MovieScreen.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/View.h"
#include "shared/DeviceLayout.h"

#include <memory>
#include <string>

class HomeViewController;
namespace platform {
class Button;
class MoviePlayer;
class Timer;
} // namespace platform

/// The movie screen: the bundle's "Video.mp4" (on phones its phone cut "Video~iphone.mp4",
/// where the bundle has one) full screen, without controls, with a " SKIP " button that acts
/// as the finger lands on it. Loaded from "MoviePlayerView_ipad" (tablet) or
/// "MoviePlayerView" (both phones); the opener sets `GameState::MoviePlaying`, sends `setUp`
/// and `setCreateHomeViewFlag`, adds the view and shows the loading screen.
///
/// The first load-state change of the player takes the loading screen down and shows SKIP;
/// the end of the movie (also a playback error) or SKIP shows the loading screen, drops the
/// player, sets `GameState::Title`, shows the pull tab on tablets, then with the flag set
/// builds the home screen into the superview (whose set-up takes the loading screen down),
/// without it takes the loading screen down itself; last the screen removes itself and the
/// music starts again while it is switched on. The screen stops observing its player when
/// it ends and when it goes, so nothing reaches a movie screen that is gone.
///
/// With the flag set, the home screen that follows is loaded from its file
/// `kHomeAheadSeconds` before the movie's end and its title's texts are asked for with
/// `DrawAhead`, so that the frame that shows it finds them made; the end sets up that screen
/// (nothing shows of it before).
class MoviePlayerView : public platform::View, public MovieScreen {
public:
    /// How long before the movie's end the home screen that follows it is loaded.
    static constexpr double kHomeAheadSeconds = 3.0;

    static std::shared_ptr<MoviePlayerView> make(const platform::Rect& frame = {});
    explicit MoviePlayerView(const platform::Rect& frame = {});
    ~MoviePlayerView() override;

    void setUp() override;
    void setUpWithoutMovie() override;
    /// With the flag, the home screen follows the movie: its pictures are asked for ahead.
    void setCreateHomeViewFlag(bool flag) override;
    bool createHomeViewFlag() const { return createHome; }

    /// Starts playback at once if the movie is ready.
    void playMovie();
    /// The first load-state change: loading screen down, SKIP shown.
    void movieLoad();
    /// The end of the movie and the SKIP action run the same end sequence.
    void moviePlayBackDidFinish();
    void backBtnClick();

    /// For a process whose player always skips the movie the moment SKIP shows (the level
    /// tools): the screen then never opens the movie file. On the run-loop turn the movie
    /// would have loaded it runs `movieLoad`, and on the next it ends as that player's touch
    /// on SKIP would, so the game goes on as it does after the touch.
    static void setSkipsMovie(bool skips);
    static bool skipsMovie();

    const std::shared_ptr<platform::MoviePlayer>& moviePlayer() const { return player; }
    /// The home screen loaded ahead for the movie's end; null until then.
    const std::shared_ptr<HomeViewController>& homeAhead() const { return nextHome; }
    platform::Button* backButton() const { return skip.get(); }

    const char* className() const override { return "MoviePlayerView"; }
    static const char* staticClassName() { return "MoviePlayerView"; }

private:
    void endMovie();
    void stopObserving();
    void skipUnopened();
    void openPlayer(DeviceLayout l);
    /// Loads the home screen that follows and asks for its title's texts ahead.
    void loadHomeAhead();
    void stopHomeTimer();

    std::shared_ptr<platform::MoviePlayer> player;
    std::shared_ptr<platform::Button> skip;
    std::shared_ptr<HomeViewController> nextHome;
    bool homeAheadTried = false;
    std::string homeAheadError; // why the home screen could not be loaded ahead
    std::weak_ptr<platform::Timer> homeTimer;
    bool createHome = false;
    bool withoutMovie = false; // made without its interface file: the movie is not opened
    platform::NotificationCenter::Token finishObserver = 0;
    platform::NotificationCenter::Token loadObserver = 0;
};
