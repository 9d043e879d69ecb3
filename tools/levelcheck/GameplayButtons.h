#pragma once

#include "platform/graphics/Rect.h"
#include "shared/DeviceLayout.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

/// The buttons of the gameplay screen that lie over the level while it is played, with their
/// frames in the screen's points as the screen's interface file of each layout gives them. A
/// finger that lands on one of them presses the button: whatever lies under it cannot be
/// touched there.
class GameplayButtons {
public:
    /// One button over the play view.
    struct Button {
        /// The outlet of the interface file.
        const char* outlet;
        /// What a player calls it.
        const char* name;
        /// Whether a reward level shows it (the power-up buttons stay hidden there).
        bool inRewardLevels;
    };
    /// Every button that can show during play: retry and pause always, the three power-ups
    /// in a jar level while the player has them.
    static const std::vector<Button>& all();

    /// A button with its frame in one layout.
    struct Placed {
        const Button* button;
        platform::Rect frame;
    };

    /// Reads the frames of every button from the gameplay screen's interface file of
    /// `layout`; on failure the result is empty and `error` says what is wrong.
    static std::vector<Placed> read(DeviceLayout layout, std::string& error);

    /// The frame of the water band along the bottom edge (the outlet "waterBase"), which the
    /// screen draws in front of the level's pieces; nothing on failure, with `error` set.
    static std::optional<platform::Rect> waterBand(DeviceLayout layout, std::string& error);

    /// The table of the three layouts; a layout whose file cannot be read maps to its error
    /// instead.
    struct Table {
        std::map<DeviceLayout, std::vector<Placed>> frames;
        std::map<DeviceLayout, platform::Rect> water;
        std::map<DeviceLayout, std::string> errors;
    };
    static Table readAll();
};
