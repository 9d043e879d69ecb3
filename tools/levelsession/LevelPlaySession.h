#pragma once

#include "RunFolder.h"

#include "gameplay/GameEvent.h"
#include "gameplay/LevelScript.h"
#include "platform/foundation/Log.h"
#include "shared/DeviceLayout.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class GamePlayViewController;
namespace platform {
class ManualClock;
class SdlPresenter;
class Window;
} // namespace platform

/// The real game launched for the level tools, past its splash, ready to open a level on the
/// real gameplay screen and play scripts on it. Headless, it runs on a manual clock that
/// starts as the test host's does (the same time, the same random seed, the splash played in
/// one stretch of six seconds), so a tool's verdict on a script is the tests' verdict. With a
/// window it runs on the real clock and the mouse plays.
///
/// The game's files go to a temporary home (removed at the end; a `RunFolder`, so that a
/// later run removes one a killed run left) unless a home is given, so a player's progress
/// is never touched. In a home given to keep, what the game logs about
/// the player's files there (one moved aside or repaired, a cut write's leftover removed) is
/// passed on to the tool's log, which the session otherwise keeps to itself. The session
/// owns the process-wide application: one at a time per process. Headless, no sound device
/// is opened and the intro movie is skipped without being opened. Files written to a
/// temporary home are not flushed to the disk, as the home goes with the session. A session
/// that ends leaves the process as a new one would be, so the next session launches the game
/// afresh in the same process.
class LevelPlaySession {
public:
    struct Options {
        DeviceLayout layout = DeviceLayout::Tablet;
        /// Try a window on the real clock; headless on the manual clock without a display.
        bool window = false;
        std::optional<std::filesystem::path> home;
        /// Hears the game events of every level the session opens, from its start on.
        std::function<void(const GameEvent&)> onGameEvent;
    };

    /// "tablet", "phone" or "tallphone".
    static std::optional<DeviceLayout> layoutNamed(const std::string& name);
    static const char* nameOf(DeviceLayout layout);

    /// Launches the game; null with `error` set when it cannot (no bundle, no temporary
    /// home).
    static std::unique_ptr<LevelPlaySession> launch(const Options& options, std::string& error);
    /// Why no temporary home can be made, for a launch without a home, as the tools say it:
    /// "cannot make a temporary home for the game's files: " and the folder it would be made
    /// in (`$TMPDIR` or /tmp) with the reason, as `platform::Paths::refusalToWriteIn` words
    /// it; empty when one can.
    static std::string refusalOfTemporaryHome();
    /// Removes the temporary homes that killed runs of the tools left in `$TMPDIR` (or /tmp),
    /// never one of a tool still running (`RunFolder::removeLeftBehind`); answers which.
    static std::vector<std::filesystem::path> removeTemporaryHomesLeftBehind();
    ~LevelPlaySession();
    LevelPlaySession(const LevelPlaySession&) = delete;
    LevelPlaySession& operator=(const LevelPlaySession&) = delete;

    /// Opens `level` as the level select would (a level already open is closed first); null
    /// with `error` set when the level cannot be opened or built (its file is missing or
    /// wrong).
    GamePlayViewController* openLevel(int level, std::string& error);
    /// Plays a script on the open level from its start, then waits up to `settleSeconds` for
    /// the jar to land or be lost. `onTick` sees every tick of the play, and `stopped`, asked
    /// with every tick, ends it early (see LevelScriptPlayer).
    LevelScriptPlayer::Outcome play(const LevelScript& script, double settleSeconds = 20,
                                    std::function<void(int tick)> onTick = {},
                                    std::function<bool()> stopped = {});
    /// Runs the game for `seconds` of its clock.
    void advance(double seconds);
    /// In a window: runs until the player closes it. Headless: returns at once.
    void runUntilClosed();
    /// How the open level stands now: won (however many attempts came before), lost, or
    /// neither.
    LevelScriptPlayer::Outcome outcomeSoFar() const;
    /// The game's writes into its home that have failed so far (a save refused, a folder
    /// that cannot be made, a full disk), each once, as "<file> (<step>): <why>". The user
    /// defaults' writer finishes its write first, so that its failure is among them. The
    /// session keeps the game's log quiet, so this is where a tool hears of them.
    std::vector<std::string> failedSaves();
    /// Removes what a killed earlier write of `file` left beside it, each removal said on
    /// the tool's log, which the session otherwise keeps to itself.
    void removeStaleTemporaryFilesOf(const std::filesystem::path& file);
    /// A picture of the window; false with the reason in `why` when it cannot be written.
    bool writePicture(const std::filesystem::path& file, std::string* why = nullptr);

    /// Headless: the seconds of game time the session has run since the launch began (the
    /// splash included). In a window: 0.
    double gameSeconds() const;

    bool windowed() const { return presenter != nullptr; }
    /// The window's presenter; null headless.
    platform::SdlPresenter* windowPresenter() const { return presenter.get(); }
    /// Why a window was asked for and not opened; empty otherwise.
    const std::string& headlessReason() const { return noWindowReason; }
    platform::Window& window();
    GamePlayViewController* screen() const { return level.get(); }

private:
    LevelPlaySession() = default;
    void closeLevel();
    /// Passes on what the game logged about the files in a kept home since the last call,
    /// but for the failed saves, which `failedSaves` names.
    void passOnHomeNotices();

    platform::Log::Capture quiet; // the bundle has no art; its misses would drown the output
    std::unique_ptr<platform::SdlPresenter> presenter;
    std::shared_ptr<platform::ManualClock> clock;
    std::unique_ptr<RunFolder> temporaryHome;
    std::optional<std::filesystem::path> keptHome;
    std::size_t heardUpTo = 0; // the quiet lines passOnHomeNotices has looked at
    std::string noWindowReason;
    std::function<void(const GameEvent&)> onGameEvent;
    std::shared_ptr<GamePlayViewController> level;
    int startsAtOpen = 0;
    // The process's sound devices, movie skipping and flushing of writes as they were before
    // the session.
    bool devicesBefore = true;
    bool skipsMovieBefore = false;
    bool flushesBefore = true;
};
