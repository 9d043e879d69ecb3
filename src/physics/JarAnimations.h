#pragma once

#include "physics/AnimationSheet.h"
#include "shared/MachinePhases.h"

#include <cstdint>
#include <string>
#include <vector>

/// The fish and the water inside the jar: which sprite-sheet animation the fish shows (the
/// idle loop, scared while the jar tilts, hit-down or happy while it falls fast, crying when
/// the jar is stuck, a random variation every 200 calls), the still or bouncing water, and
/// the fish's sounds. The gameplay screen and the title scene each run `step` once per tick
/// with their own counters.
class JarAnimations {
public:
    /// A screen's own counters.
    struct Counters {
        int tickCount = 0;
        int spillCounter = 0;
        std::uint8_t spillAnimFlag = 0;
    };

    /// One tick of the fish and water rules. The crying fish cries two cycles on the tablet
    /// gameplay screen, one on phones and on the title scene. Nothing happens without a live
    /// jar.
    static void step(Counters& counters, bool titleScene);
    /// The sheets `step` may play: the fish's moods and swims, and the still and bouncing
    /// water.
    static std::vector<AnimationSheet> stepSheets();

    /// Takes every animation and sublayer off the fish view, starts `anim` (mirrored about the
    /// vertical axis when asked) and records it in `fishAnimState`.
    static void restartFish(FishAnim anim, bool mirrored, bool titleScene = false,
                            int repeatCount = -1);
    /// The same for the water view with "WaterStaticAnim" or "WaterBounceAnim".
    static void restartWater(const std::string& type);
};
