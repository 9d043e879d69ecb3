// The test host's interface part: windows, interface files, fingers and pictures.
#include "support/TestHost.h"

#include "app/AppDelegate.h"
#include "menus/MenuScreens.h"
#include "menus/MoviePlayerView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/MoviePlayer.h"
#include "platform/present/Snapshot.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"

namespace testsupport {

namespace {

// Depth-first search that tests the view itself before its subviews, so the first movie screen in
// subview order wins; null when the whole tree holds none.
MoviePlayerView* movieScreenIn(platform::View& view) {
    if (auto* movie = dynamic_cast<MoviePlayerView*>(&view))
        return movie;
    for (const auto& subview : view.subviews())
        if (auto* movie = movieScreenIn(*subview))
            return movie;
    return nullptr;
}

// A player who has seen the intro movie touches SKIP as soon as it shows: the launch then
// reaches the home screen at the same moment (3.61 s in) whatever the movie's length. The
// level tools' session skips it the same way, so both start levels alike.
void skipTheIntroOnce(const std::shared_ptr<platform::Window>& window, int finger) {
    // Only the address of this static matters: it names the observer, so the handler can
    // unregister itself with nothing but `&key`.
    static const int key = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    // Held weakly, so an observer still waiting for a movie does not keep the window alive.
    std::weak_ptr<platform::Window> weak = window;
    center.addObserver(&key, platform::MoviePlayer::kLoadStateDidChangeNotification,
                       [weak, finger](const platform::Notification&) {
                           // Unregistering at the first notice makes the skip happen once; later
                           // load-state changes send no more touches.
                           platform::NotificationCenter::defaultCenter().removeObserver(&key);
                           // The movie screen shows SKIP as it hears the same notice.
                           platform::RunLoop::main().perform([weak, finger] {
                               // Everything is looked up on this later turn, not when the notice
                               // came: if the window is gone, no movie screen is in it or SKIP is
                               // hidden, no touch is sent.
                               auto window = weak.lock();
                               MoviePlayerView* movie = window ? movieScreenIn(*window) : nullptr;
                               platform::Button* skip = movie ? movie->backButton() : nullptr;
                               if (!skip || skip->isHidden())
                                   return;
                               auto at = TestHost::centerInWindow(*skip);
                               window->touchDown(finger, at);
                               window->touchUp(finger, at);
                           });
                       });
}

} // namespace

platform::Window& TestHost::makeWindow(const platform::Screen& screen) {
    platform::Screen::setMain(screen);
    // The window is made with the screen's own bounds, then given the landscape size at the
    // origin, which on the tablet is 1024 × 768.
    keyWindow = platform::Window::make(screen.bounds());
    // The game's interface is landscape: the window lays itself out as its root would.
    platform::Size landscape = screen.landscapeSize();
    keyWindow->setFrame(platform::Rect::make(0, 0, landscape.width, landscape.height));
    keyWindow->makeKeyAndVisible();
    return *keyWindow;
}

AppDelegate& TestHost::launch(const platform::Screen& screen, Intro intro) {
    platform::Screen::setMain(screen);
    registerMenuScreens();
    auto& delegate = AppDelegate::shared();
    auto& application = platform::Application::shared();
    application.setDelegate(delegate.shared_from_this());
    application.launch();
    // From here `window()` returns the application's own window, so taps, drags and snapshots act
    // on the launched game.
    keyWindow = delegate.window;
    // The skip takes a finger number of its own: on a new host it uses 1 and the test's first tap
    // 2, while with `Watch` that tap gets 1.
    if (intro == Intro::Skip)
        skipTheIntroOnce(keyWindow, newFinger());
    return delegate;
}

platform::Window& TestHost::window() {
    if (!keyWindow)
        makeWindow();
    return *keyWindow;
}

platform::InterfaceLoadResult TestHost::loadInterface(const std::string& name,
                                                      platform::OutletOwner* owner) {
    auto result = platform::InterfaceLoader::load(name, owner);
    if (result.ok()) {
        window().addSubview(result.root);
        // A name already loaded from an earlier file now leads to the newer view. A failed load
        // leaves both the window and this map as they were.
        for (const auto& [outletName, view] : result.outlets)
            outlets[outletName] = view;
    }
    return result;
}

platform::View* TestHost::outlet(const std::string& name) const {
    auto it = outlets.find(name);
    // The caller gets a plain pointer; the map's shared pointer keeps the view alive until its
    // name is replaced or the host goes.
    return it == outlets.end() ? nullptr : it->second.get();
}

platform::View* TestHost::viewWithTag(int tag) {
    return window().viewWithTag(tag);
}

platform::Point TestHost::centerInWindow(const platform::View& view) {
    return view.convertPointTo(view.bounds().center(), nullptr);
}

void TestHost::tap(platform::Point location, double hold) {
    int finger = newFinger();
    window().touchDown(finger, location);
    advance(hold);
    window().touchUp(finger, location);
    // Runs the loop without adding clock time, so that work the release queued for the main loop
    // can run before the caller looks at the result.
    advance(0);
}

bool TestHost::tapOutlet(const std::string& name, double hold) {
    platform::View* view = outlet(name);
    if (!view)
        return false;
    tap(centerInWindow(*view), hold);
    return true;
}

int TestHost::drag(platform::Point from, platform::Point to, int moves, double seconds, bool lift) {
    int finger = newFinger();
    window().touchDown(finger, from);
    for (int i = 1; i <= moves; ++i) {
        // Time passes before each move: 4 moves over 0.2 s from x = 0 to 100 wait 0.05 s each and
        // reach 25, 50, 75 and 100. With `moves` 0 the loop is skipped, so no time passes.
        advance(seconds / moves);
        double f = static_cast<double>(i) / moves;
        window().touchMove(finger, from + (to - from) * f);
    }
    // An unlifted finger stays down at `to`; the caller ends the touch with the returned number.
    if (lift) {
        window().touchUp(finger, to);
        advance(0);
    }
    return finger;
}

bool TestHost::writeSnapshot(const std::filesystem::path& file) {
    return platform::Snapshot::write(window(), file);
}

} // namespace testsupport
