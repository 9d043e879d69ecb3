#pragma once

#include "platform/foundation/ManualClock.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AppDelegate;

namespace testsupport {

/// The test host: one per test. It installs a manual clock (starting on a fixed Monday
/// morning, UTC), a fresh temporary home for every file the game writes, fresh process-wide
/// records, and seeded random sources; the destructor puts everything back and deletes
/// the home.
class TestHost {
public:
    /// 2026-03-02 09:00:00 UTC, as seconds since 2001.
    static constexpr double kStartAbsoluteTime = 794134800.0;
    static constexpr double kStartMediaTime = 100.0;

    TestHost();
    ~TestHost();
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    platform::ManualClock& clock() { return *manualClock; }
    const std::filesystem::path& home() const { return homeFolder; }
    double now() const { return manualClock->mediaTime(); }

    /// Runs the main run loop for `seconds` of clock time; every timer fires at its time.
    void advance(double seconds);
    /// Moves the clock without running the loop, then runs one turn, as when the program
    /// was held up: each late repeating timer fires once.
    void jump(double seconds);

    /// The lines the analytics client wrote in this home, parsed; a line that is not JSON
    /// fails the test.
    std::vector<nlohmann::json> analyticsLines() const;

    /// Path of a file under tests/fixtures.
    static std::filesystem::path fixture(const std::string& name);

    // The interface: a window of a layout, interface files, fingers and pictures.

    /// What the player does with the intro movie that follows the splash.
    enum class Intro {
        /// Touches SKIP the moment it shows, as a player who has seen it: on the run-loop
        /// turn after the movie has loaded, still 3.61 s after the launch, the home screen
        /// takes the movie's place.
        Skip,
        /// Leaves the movie alone.
        Watch,
    };

    /// Launches the real application headless on the manual clock, in the layout of
    /// `screen` (which becomes the main screen): the menus' screens are registered,
    /// `AppDelegate` becomes the platform application's delegate and is launched
    /// (did-finish-launching, then did-become-active), and its window becomes this host's
    /// window. The splash starts; `advance` plays it, then the intro movie as `intro` says.
    AppDelegate& launch(const platform::Screen& screen = platform::Screen::tablet(),
                        Intro intro = Intro::Skip);

    /// Stands for the program started again on the same home, as after a kill: whatever
    /// the process kept goes back to a fresh process's state (as between tests) while the
    /// files and the clock stay. `launch` may follow.
    void restart();

    /// Makes the key window of `screen` (which becomes the main screen); its interface is
    /// landscape, 1024 × 768 on the tablet.
    platform::Window& makeWindow(const platform::Screen& screen = platform::Screen::tablet());
    /// The window, made for the tablet on first use.
    platform::Window& window();
    /// Loads an interface file of the bundle and, when it loads, adds its root view to the
    /// window; its outlets become findable by name.
    platform::InterfaceLoadResult loadInterface(const std::string& name,
                                                platform::OutletOwner* owner = nullptr);
    /// A view of the loaded files by outlet name; null when there is none.
    platform::View* outlet(const std::string& name) const;
    template <typename T> T* outlet(const std::string& name) const {
        return dynamic_cast<T*>(outlet(name));
    }
    platform::View* viewWithTag(int tag);
    /// The centre of a view in the window's coordinates.
    static platform::Point centerInWindow(const platform::View& view);

    /// One finger down at `location` (window coordinates), held `hold` seconds on the
    /// clock, then lifted.
    void tap(platform::Point location, double hold = 0.05);
    /// Taps the centre of an outlet; false when there is no such outlet.
    bool tapOutlet(const std::string& name, double hold = 0.05);
    /// Finger down at `from`, `moves` moves evenly to `to` over `seconds`, then lifted
    /// (unless `lift` is false). Returns the finger's number.
    int drag(platform::Point from, platform::Point to, int moves = 10, double seconds = 0.3,
             bool lift = true);
    /// A new finger number for `window().touchDown` and friends.
    int newFinger() { return ++lastFinger; }
    /// Writes a picture of the window; false when it cannot.
    bool writeSnapshot(const std::filesystem::path& file);

private:
    std::shared_ptr<platform::ManualClock> manualClock;
    std::filesystem::path homeFolder;
    std::shared_ptr<platform::Window> keyWindow;
    std::map<std::string, std::shared_ptr<platform::View>> outlets;
    int lastFinger = 0;
};

} // namespace testsupport
