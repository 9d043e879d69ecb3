#include "physics/StickPasses.h"

#include "physics/VPoint.h"
#include "physics/VStick.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>

namespace {

// Lane j of round r holds stick r − 2j of pass j: ends A (point r − 2j) and B (point
// r − 2j + 1), x and y in registers of their own. From one round to the next, the B ends
// become the A ends, and the A ends of lanes 0–2 the B ends of lanes 1–3; only lane 0's B end
// is new (loaded), and lane 3's A end is done with (stored).
struct ChainLanes {
    __m128 ax, ay, bx, by;
};

// Lanes 0–2 moved up to 1–3, and `first` in lane 0.
inline __m128 shiftIn(__m128 lanes, float first) {
    __m128 up = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(lanes), 4));
    return _mm_move_ss(up, _mm_set_ss(first));
}

inline float lane3(__m128 lanes) {
    return _mm_cvtss_f32(_mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(3, 3, 3, 3)));
}

struct Sse2Lengths {
    // dx² + dy² in double, its square root, rounded to float: two sticks a register.
    static __m128 of(__m128 dx, __m128 dy) {
        auto two = [](__m128 x, __m128 y) {
            __m128d wx = _mm_cvtps_pd(x), wy = _mm_cvtps_pd(y);
            return _mm_cvtpd_ps(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(wx, wx), _mm_mul_pd(wy, wy))));
        };
        return _mm_movelh_ps(two(dx, dy), two(_mm_movehl_ps(dx, dx), _mm_movehl_ps(dy, dy)));
    }
};

struct AvxLengths {
    // The same, the four sticks in one register.
    __attribute__((target("avx"))) static __m128 of(__m128 dx, __m128 dy) {
        __m256d wx = _mm256_cvtps_pd(dx), wy = _mm256_cvtps_pd(dy);
        return _mm256_cvtpd_ps(
            _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(wx, wx), _mm256_mul_pd(wy, wy))));
    }
};

template <class Lengths> inline void round(ChainLanes& l, const StickPasses::Chain& c, int r) {
    using SP = StickPasses;
    const int n = c.sticks;
    // Which lanes hold a stick of the chain: 0 ≤ r − 2j < n.
    __m128i k = _mm_sub_epi32(_mm_set1_epi32(r), _mm_setr_epi32(0, 2, 4, 6));
    __m128i inside = _mm_and_si128(_mm_cmpgt_epi32(k, _mm_set1_epi32(-1)),
                                   _mm_cmplt_epi32(k, _mm_set1_epi32(n)));
    __m128 rest = _mm_setr_ps(c.rest[r], c.rest[r - SP::kLag], c.rest[r - 2 * SP::kLag],
                              c.rest[r - 3 * SP::kLag]);

    // As `VStick::contract`: the length, offX = (rest − h) × dx / h × 0.5, the ends moved
    // by it; a stick of no length, or a lane outside the chain, is left as it was.
    __m128 dx = _mm_sub_ps(l.bx, l.ax), dy = _mm_sub_ps(l.by, l.ay);
    __m128 h = Lengths::of(dx, dy);
    const __m128 half = _mm_set1_ps(0.5f);
    __m128 shortBy = _mm_sub_ps(rest, h);
    __m128 offX = _mm_mul_ps(_mm_div_ps(_mm_mul_ps(shortBy, dx), h), half);
    __m128 offY = _mm_mul_ps(_mm_div_ps(_mm_mul_ps(shortBy, dy), h), half);
    __m128 keep = _mm_or_ps(_mm_cmpeq_ps(h, _mm_setzero_ps()),
                            _mm_castsi128_ps(_mm_xor_si128(inside, _mm_set1_epi32(-1))));
    auto chosen = [keep](__m128 was, __m128 now) {
        return _mm_or_ps(_mm_and_ps(keep, was), _mm_andnot_ps(keep, now));
    };
    __m128 ax = chosen(l.ax, _mm_sub_ps(l.ax, offX));
    __m128 ay = chosen(l.ay, _mm_sub_ps(l.ay, offY));
    __m128 bx = chosen(l.bx, _mm_add_ps(l.bx, offX));
    __m128 by = chosen(l.by, _mm_add_ps(l.by, offY));

    // Lane 3's A end has had its last pass.
    const int done = r - 3 * SP::kLag;
    if (done >= 0) {
        c.points[done]->setX(lane3(ax));
        c.points[done]->setY(lane3(ay));
    }
    if (r + 1 == n + SP::kRestPadding) { // the last round: its B end too
        c.points[n]->setX(lane3(bx));
        c.points[n]->setY(lane3(by));
        return;
    }
    // The next round's lane 0 starts on stick r + 1, whose B end is point r + 2.
    const VPoint* next = r + 2 <= n ? c.points[r + 2] : nullptr;
    l.ax = bx;
    l.ay = by;
    l.bx = shiftIn(ax, next ? next->x() : 0.0f);
    l.by = shiftIn(ay, next ? next->y() : 0.0f);
}

// A group of `Group` chains, their rounds interleaved: each chain's rounds wait on one
// another, the chains' do not. The group's size is fixed at compile time so that its lanes
// stay in registers from one round to the next (a run-time count kept them on the stack,
// and every round then waited for its own stores to come back).
template <class Lengths, int Group> inline void runGroup(const StickPasses::Chain* c) {
    ChainLanes lanes[Group];
    int rounds = 0;
    for (int i = 0; i < Group; ++i) {
        // Round 0: stick 0 in lane 0 (points 0 and 1), nothing in the others.
        const VPoint& p0 = *c[i].points[0];
        const VPoint& p1 = *c[i].points[c[i].sticks > 0 ? 1 : 0];
        lanes[i].ax = _mm_set_ss(p0.x());
        lanes[i].ay = _mm_set_ss(p0.y());
        lanes[i].bx = _mm_set_ss(p1.x());
        lanes[i].by = _mm_set_ss(p1.y());
        if (c[i].sticks > 0)
            rounds = std::max(rounds, c[i].sticks + StickPasses::kRestPadding);
    }
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < Group; ++i)
            if (r < c[i].sticks + StickPasses::kRestPadding)
                round<Lengths>(lanes[i], c[i], r);
}

// Up to four chains at a time.
template <class Lengths> inline void runLanes(const StickPasses::Chain* chains, int count) {
    constexpr int kTogether = StickPasses::kChainsTogether;
    for (int first = 0; first < count; first += kTogether) {
        const StickPasses::Chain* c = chains + first;
        switch (std::min(kTogether, count - first)) {
        case 1:
            runGroup<Lengths, 1>(c);
            break;
        case 2:
            runGroup<Lengths, 2>(c);
            break;
        case 3:
            runGroup<Lengths, 3>(c);
            break;
        default:
            runGroup<Lengths, 4>(c);
            break;
        }
    }
}

void runSse2(const StickPasses::Chain* chains, int count) {
    runLanes<Sse2Lengths>(chains, count);
}

__attribute__((target("avx"), flatten)) void runAvx(const StickPasses::Chain* chains, int count) {
    runLanes<AvxLengths>(chains, count);
}

void runOne(const StickPasses::Chain* chains, int count) {
    for (int i = 0; i < count; ++i) {
        const StickPasses::Chain& c = chains[i];
        for (int pass = 0; pass < StickPasses::kPasses; ++pass)
            for (int k = 0; k < c.sticks; ++k)
                c.stickList[k].contract();
    }
}

int firstChoice() {
    return static_cast<int>(StickPasses::avxPresent() ? StickPasses::Lanes::Avx
                                                      : StickPasses::Lanes::Sse2);
}

std::atomic<int> chosenLanes{firstChoice()};

} // namespace

bool StickPasses::avxPresent() {
    static const bool present = [] {
        __builtin_cpu_init(); // it may be asked before the constructor that sets this up ran
        return __builtin_cpu_supports("avx") != 0;
    }();
    return present;
}

StickPasses::Lanes StickPasses::lanes() {
    return static_cast<Lanes>(chosenLanes.load(std::memory_order_relaxed));
}

void StickPasses::useLanes(Lanes way) {
    if (way == Lanes::Avx && !avxPresent())
        way = Lanes::Sse2;
    chosenLanes.store(static_cast<int>(way), std::memory_order_relaxed);
}

void StickPasses::run(const Chain* chains, int count) {
    switch (lanes()) {
    case Lanes::Avx:
        runAvx(chains, count);
        return;
    case Lanes::Sse2:
        runSse2(chains, count);
        return;
    case Lanes::One:
        runOne(chains, count);
        return;
    }
}
