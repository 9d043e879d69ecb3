#pragma once

class VPoint;
class VStick;

/// The four passes of contractions over a rope's chain of sticks (stick k joins points k and
/// k + 1), each pass over every stick from the first to the last, as `VStick::contract` does
/// them one after another, to the bit. Stick k touches only points k and k + 1, so what it
/// reads in a pass is final once the pass before has done stick k + 1. The passes therefore
/// run side by side, each two sticks behind the one before, and the four sticks of a round
/// share no point and are worked on in the lanes of one register. What one round leaves in
/// the registers is what the next one reads, so each point is loaded and stored once a step.
class StickPasses {
public:
    static constexpr int kPasses = 4;
    /// Each pass runs this many sticks behind the pass before it.
    static constexpr int kLag = 2;
    /// Rest lengths are read this far before the first stick and past the last.
    static constexpr int kRestPadding = kLag * (kPasses - 1);
    /// `run` works on this many chains at a time, their rounds interleaved.
    static constexpr int kChainsTogether = 4;

    struct Chain {
        /// Its sticks + 1 points in order.
        VPoint* const* points = nullptr;
        /// Its sticks in order, stick k between points k and k + 1.
        VStick* stickList = nullptr;
        /// The rest length of stick k at rest[k], read from k = −kRestPadding to
        /// sticks − 1 + kRestPadding (what lies outside the chain is never used).
        const float* rest = nullptr;
        int sticks = 0;
    };

    /// A chain after another, or the chains taken together in SSE2 registers, or the same
    /// with the square roots of a round in one AVX register: the very same bits, since each
    /// stick goes through the same operations in the same order, every one rounded as the
    /// scalar one is, and nothing is fused.
    enum class Lanes { One, Sse2, Avx };

    /// Runs the four passes over each chain; the chains share no point.
    static void run(const Chain* chains, int count);
    /// AVX where the processor has it, SSE2 otherwise, unless `useLanes` chose.
    static Lanes lanes();
    /// Chooses the way (the tests try each); AVX only where the processor has it.
    static void useLanes(Lanes lanes);
    static bool avxPresent();
};
