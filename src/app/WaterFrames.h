#pragma once

#include <array>
#include <memory>
#include <string>

namespace platform {
class Image;
}

/// The water's animation under the title and under a level: 15 pictures shown in turn, one
/// every 6 ticks of the screen's 1/60 s timer, a cycle of 1.5 s. Each frame is named once (a
/// name's look-up costs more than the rest of a step). As each cycle starts, all 15 are asked to
/// stay decoded for the whole of it: between its showings a frame goes 1.4 s undrawn, long
/// enough for a busy picture cache to let it go and decode it again while the player watches;
/// one that was let go of all the same is decoded ahead by the workers. So are they all when
/// the water moves again mid-cycle after a rest that let them go. Main thread only.
class WaterFrames {
public:
    static constexpr int kCount = 15;
    static constexpr double kCycleSeconds = 1.5;

    /// Frame n (1 to 15) is the picture `suffix` names after "Water100" and n in two digits:
    /// "Water10007~ipad.png" for the suffix "~ipad.png".
    explicit WaterFrames(std::string suffix);

    /// Frame `n` (1 to 15; others are taken as 1), about to show: frame 1 starts a cycle.
    const std::shared_ptr<const platform::Image>& show(int n);
    const std::string& suffix() const { return nameSuffix; }

private:
    const std::shared_ptr<const platform::Image>& frame(int n);

    std::string nameSuffix;
    std::array<std::shared_ptr<const platform::Image>, kCount> frames{};
};
