#pragma once

#include "platform/graphics/Point.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class GamePlayViewController;
namespace platform {
class Window;
}

/// A recorded way through a level: touches at tick times since the level started (the
/// level-start zoom takes the first 150 ticks, during which touches are ignored). As JSON,
/// an array of steps:
///
///     {"tick": 160, "flick": 3, "dx": 120}       a finger down on element 3's centre, then
///                                                five moves of dx/5 points each, one per
///                                                tick, and up after the last
///     {"tick": 160, "flick": 3, "dx": -80, "moves": 3, "at": [10, -5]}
///                                                three moves; the finger lands 10 points
///                                                right of and 5 above the centre
///     {"tick": 200, "tap": 5}                    a tap on element 5's centre
///     {"tick": 200, "tapAt": [480, 300]}         a tap at a point of the layout's screen
///     {"tick": 250, "flickAt": [480, 600], "dx": 90}
///
/// Element numbers are those of the level's file (the ground box is 1).
struct LevelScript {
    struct Step {
        int tick = 0;
        enum class Kind { Tap, Flick } kind = Kind::Tap;
        int element = 0; // 0: at a point
        double x = 0, y = 0;
        double dx = 0;
        int moves = 5;
    };
    std::vector<Step> steps;

    /// What a script may hold: ticks up to ten minutes of play, points and flicks within a
    /// few screens, so that no script runs long or moves a finger off to infinity.
    static constexpr int kMaxTick = 36000;
    static constexpr int kMaxSteps = 1000;
    static constexpr int kMaxMoves = 120;
    static constexpr double kMaxPoint = 4096;
    static constexpr std::size_t kMaxFileBytes = 256 * 1024;

    /// Checks every field of every step; `error` names the step (from 1) and the field.
    static std::optional<LevelScript> parse(const nlohmann::json& steps, std::string& error);
    /// A script file's text, or a level file's whose "solution" holds the steps; `error`
    /// begins with `source`.
    static std::optional<LevelScript> parseText(const std::string& text, const std::string& source,
                                                std::string& error);
    static std::optional<LevelScript> load(const std::string& path, std::string& error);

    /// The same script with every tick moved by `ticks` and every flick scaled by `factor`,
    /// kept within the ranges above.
    LevelScript varied(int ticks, double factor) const;

    /// One step as a line of a level file: `{"tick": 170, "flick": 5, "dx": 240, "moves": 4}`,
    /// keys in the order above, defaults (five moves, no offset) left out.
    static std::string stepText(const Step& step);

    /// A recorded solution must not be knife-edge: it wins as it stands, and of its variants
    /// (every tick moved by -3, 0 or +3 combined with every flick scaled by 0.8, 1.0 or 1.2;
    /// the unmodified pair is not a variant) at least `kVariantsToWin` win as well.
    struct Variant {
        int ticks = 0;
        double factor = 1;
        /// "ticks -3, flicks x0.8"
        std::string text() const;
    };
    static constexpr int kVariantCount = 8;
    static constexpr int kVariantsToWin = 5;
    static const std::array<Variant, kVariantCount>& variants();
};

/// Plays a script on a gameplay screen in a window, on the clock `advance` moves, and tells
/// how the level went.
class LevelScriptPlayer {
public:
    struct Outcome {
        bool won = false;
        /// An attempt ended short of a win (the jar was lost, the level restarted, or a
        /// reward level's countdown ended short of six shells).
        bool lost = false;
        /// Why the level was lost, or why the run stopped without a win.
        std::string how;
        int halfStars = 0;
        int seconds = 0;
        int bonusPoints = 0;
        int spillPenalty = 0;
        int timeScore = 0;
        /// Steps whose element was gone (broken) or never existed: the finger had nothing
        /// to touch, so they were left out.
        int skippedSteps = 0;
        /// A reward level's shells knocked by blocks while the countdown ran; -1 elsewhere.
        /// A reward level always ends in its level-complete view, so it counts as won only
        /// with all six of them, and as lost with fewer.
        int rewardShellsPaid = -1;
    };

    LevelScriptPlayer(platform::Window& window, GamePlayViewController& screen,
                      std::function<void(double)> advance);
    /// Plays every step, then waits up to `settleSeconds` for the jar to land or be lost.
    Outcome play(const LevelScript& script, double settleSeconds = 20);
    /// How the level on `screen` stands since it had started `startsAtBegin` times: won,
    /// lost with its reason, or neither, which `unfinished` then describes.
    static Outcome outcomeOf(const GamePlayViewController& screen, int startsAtBegin,
                             const std::string& unfinished);

    /// Called after every tick the player runs while steps remain or the jar settles, with
    /// the ticks since the play began; a tool looks at the level at a tick of its choice.
    std::function<void(int tick)> onTick;
    /// Asked with every tick the player runs: true ends the play where it stands (a tool
    /// asked to stop), its outcome as the level then stands.
    std::function<bool()> stopped;

private:
    bool finished() const;
    void advanceToTick(int tick);
    /// Where a step's finger lands in the window; nullopt when its element is gone.
    std::optional<platform::Point> pointOf(const LevelScript::Step& step) const;
    void tick();

    platform::Window& window;
    GamePlayViewController& screen;
    std::function<void(double)> advance;
    int tickNow = 0;
    int startsAtBegin = 0;
    int nextFinger = 1000;
};
