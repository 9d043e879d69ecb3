#pragma once

#include "platform/graphics/Point.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Timer;
class View;
class Window;

/// A script of timed touches for a run of the game, read from JSON: an array of steps, each
/// with "at" (seconds from the start of the run) and one action:
///
///     {"at": 4.0, "tap": "playBtn"}                      a tap on a named outlet
///     {"at": 5.2, "tapAt": [512, 400]}                   a tap at a point of the window
///     {"at": 9.0, "drag": [[400, 600], [700, 600]], "seconds": 0.3}
///
/// A named outlet is looked up when its step comes due, in the screen on top: the frontmost
/// view of the window that declares an outlet of that name and still holds it. A tap holds
/// the finger 0.05 s; a drag moves it in ten even steps over "seconds" (0.3 by default).
class TouchScript {
public:
    struct Step {
        double at = 0;
        enum class Kind { TapOutlet, TapAt, Drag } kind = Kind::TapAt;
        std::string outlet;
        Point from;
        Point to;
        double seconds = 0.3;
    };

    static constexpr double kTapHold = 0.05;
    static constexpr int kDragMoves = 10;
    /// Limits that keep a script's run bounded.
    static constexpr std::size_t kMaxSteps = 10000;
    static constexpr double kMaxSeconds = 24 * 3600;
    static constexpr std::size_t kMaxFileBytes = 256 * 1024;

    /// Reads a script; null with `error` naming `source` and, for a step, its number (from 1).
    static std::optional<TouchScript> parse(const std::string& text, const std::string& source,
                                            std::string& error);
    /// Reads a script file: a regular file of at most `kMaxFileBytes`.
    static std::optional<TouchScript> read(const std::filesystem::path& file, std::string& error);

    /// Schedules every step on the main run loop (common modes), counted from now, into
    /// `window`. A step whose outlet cannot be found calls `onError` with a message naming
    /// the step and does nothing else.
    void start(Window& window, std::function<void(const std::string&)> onError);
    /// Stops the steps not yet run.
    void stop();

    /// The frontmost view under `root` that declares outlet `name` and holds a view in it.
    static View* findOutlet(View& root, const std::string& name);

    std::vector<Step> steps;
    std::string source;

private:
    std::vector<std::shared_ptr<Timer>> timers;
};

} // namespace platform
