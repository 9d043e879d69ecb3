#pragma once

#include "gameplay/LevelScript.h"
#include "shared/DeviceLayout.h"

#include <string>
#include <vector>

/// Looks for a shortcut past a level designed as a longer puzzle: every single action a
/// player can make (a flick of each block, glue block and flip teeth to either side at three
/// strengths, a tap on each ice block, the two taps that break a bottle) is played at each of
/// several moments of the first seconds after the level-start zoom, through the real gameplay
/// screen, each in a game launched afresh, to the end (a reward level to the end of its
/// countdown, a jar level until the jar is down, lost or 20 seconds have passed). One action
/// that wins a level whose recorded solution takes several is a shortcut: in a reward level
/// all six shells knocked by blocks, in a jar level a win with any half stars (a level won is
/// passed, however few its stars). A level whose recorded solution is a single action has
/// nothing to cut short and is left out.
class SingleActionSweep {
public:
    struct Options {
        DeviceLayout layout = DeviceLayout::Tablet;
        int level = 1;
        /// The ticks the one action is played at, each in a play of its own; empty: the
        /// sweep's moments (`moments()`).
        std::vector<int> ticks;
        /// Flick distances in points, each to both sides; empty: the solver's defaults.
        std::vector<double> strengths;
        /// Worker processes the plays are shared among; 1: all in this process.
        int jobs = 4;
    };

    struct Shortcut {
        /// The action, as the solver names it ("flick 3 by -80").
        std::string action;
        /// The tick it was played at.
        int tick = 0;
        int halfStars = 0;
        /// A reward level's shells knocked by blocks; -1 in a jar level.
        int shellsPaid = -1;
    };

    struct Result {
        /// The level or its recorded solution could not be read, or the recorded solution
        /// did not win.
        std::string error;
        /// Why the level was left out (a one-action design); empty when it was swept.
        std::string leftOut;
        /// The actions of the recorded solution (a bottle's two taps count as one).
        int designActions = 0;
        /// The half stars the recorded solution wins a jar level with (0 in a reward level),
        /// for the report: a single action's win counts with any.
        int designHalfStars = 0;
        int plays = 0;
        /// Plays whose worker died.
        int failedPlays = 0;
        std::vector<Shortcut> shortcuts;

        /// Every play ran, and the recorded solution won.
        bool playedCleanly() const { return error.empty() && failedPlays == 0; }
        bool passes() const { return playedCleanly() && shortcuts.empty(); }
        /// One line that says what was found.
        std::string text() const;
    };

    /// The moments an action is played at: the solver's first tick (170), then every half
    /// second from half a second to five seconds after the zoom (ticks 180, 210, ... 450), when
    /// the pieces have settled, swung or been moved by the level's machines.
    static std::vector<int> moments();

    explicit SingleActionSweep(Options options);
    Result run() const;

    /// The actions of a script: each flick, and each element tapped (a bottle's second tap,
    /// which breaks what the first cracked, belongs to the same action).
    static int actionsIn(const LevelScript& script);

private:
    Options options;
};
