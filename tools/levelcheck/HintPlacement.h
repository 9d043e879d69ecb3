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
///   shows a gesture on a piece by design), and no arrow lies on its text.
///
/// An arrow is judged as the picture draws it (a head and a shaft, not its whole frame),
/// over the whole of its pulse; the hand over the whole of its movement.
class HintPlacement {
public:
    /// Every fault of the hint of `level` in `scene` (none for a level without a hint), each
    /// as a sentence such as "the hint's text lies under the pause button".
    static std::vector<std::string> faults(DeviceLayout layout, int level, LevelScene& scene,
                                           const std::vector<GameplayButtons::Placed>& buttons);
};
