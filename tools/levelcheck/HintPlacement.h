#pragma once

#include "GameplayButtons.h"

#include "shared/DeviceLayout.h"

#include <string>
#include <vector>

class LevelScene;

/// Where a level's hint lies when it shows, at the end of the level-start zoom, built by the
/// gameplay screen's own hint code into the level's play view: a player must read its text
/// whole and still see and reach everything it points at.
///
/// - its text lies on the screen, in no more lines than its label holds;
/// - its text, its arrows and its demonstrating hand with the hand's track lie under no
///   gameplay button that the level shows (a reward level has no power-up buttons);
/// - its text and its arrows lie over no piece of the level as the zoom left it (the hand
///   shows a gesture on a piece by design), and no arrow lies on its text;
/// - in a reward level, no part of it that is drawn under the countdown lies under one of the
///   countdown's two stopwatches (an arrow drawn with the countdown lies over them).
///
/// An arrow is judged as the picture draws it (a head and a shaft, not its whole frame),
/// over the whole of its pulse; the hand over the whole of its movement. A few places where
/// an arrow touches a piece are allowed by name, each up to its measured depth
/// (`allowedOverlaps`); any other piece, or a deeper overlap, is still a fault.
class HintPlacement {
public:
    /// How the hint is built: as the gameplay screen builds it (an arrow that points at a
    /// reward level's countdown drawn with the countdown), or with every part in the play
    /// view, under the countdown.
    enum class Drawing { AsTheGameDoes, AllUnderCountdown };

    /// Every fault of the hint of `level` in `scene` (none for a level without a hint), each
    /// as a sentence such as "the hint's text lies under the pause button".
    static std::vector<std::string> faults(DeviceLayout layout, int level, LevelScene& scene,
                                           const std::vector<GameplayButtons::Placed>& buttons,
                                           Drawing drawing = Drawing::AsTheGameDoes);

    /// A part of a hint that lies over a piece of its level, allowed.
    struct AllowedOverlap {
        int level;
        std::vector<DeviceLayout> layouts;
        /// "first arrow" or "second arrow".
        const char* part;
        /// The piece's number in the level file.
        int element;
        /// The deepest the part may lie over the piece, in points (as the fault gives it).
        double depth;
        const char* reason;
    };
    static const std::vector<AllowedOverlap>& allowedOverlaps();
};
