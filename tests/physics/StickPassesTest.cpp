#include "PhysicsTestSupport.h"

#include "physics/StickPasses.h"
#include "physics/VPoint.h"
#include "physics/VStick.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A chain of sticks with its rest lengths as `StickPasses` reads them, and a twin of it
// that the plain order contracts: every pass over every stick in turn.
struct TwinChains {
    TwinChains(int sticks, std::uint32_t seed) : points(sticks + 1), twin(sticks + 1) {
        // Laid out along a wavy line, which fixes the rest lengths, then shaken.
        for (int i = 0; i <= sticks; ++i) {
            float x = 100.0f + 11.5f * static_cast<float>(i);
            float y = 300.0f + 20.0f * std::sin(0.7f * static_cast<float>(i + seed % 5));
            points[at(i)].setPos(x, y);
            twin[at(i)].setPos(x, y);
        }
        for (int k = 0; k < sticks; ++k) {
            stickList.emplace_back(&points[at(k)], &points[at(k + 1)]);
            twinSticks.emplace_back(&twin[at(k)], &twin[at(k + 1)]);
        }
        rest.assign(static_cast<std::size_t>(sticks + 2 * StickPasses::kRestPadding), -1.0f);
        for (int k = 0; k < sticks; ++k)
            rest[at(k + StickPasses::kRestPadding)] = stickList[at(k)].restLength();
        for (VPoint& p : points)
            pointers.push_back(&p);
        state = seed * 2654435761u + 1;
        shake(8.0f);
    }

    static std::size_t at(int i) { return static_cast<std::size_t>(i); }

    // Moves every point by up to `by` in each direction, both chains alike.
    void shake(float by) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            float x = points[i].x() + by * (next() - 0.5f);
            float y = points[i].y() + by * (next() - 0.5f);
            points[i].setPos(x, y);
            twin[i].setPos(x, y);
        }
    }
    // Puts point i + 1 on point i: a stick of no length, which is left alone.
    void collapse(int i) {
        points[at(i + 1)].setPos(points[at(i)].x(), points[at(i)].y());
        twin[at(i + 1)].setPos(twin[at(i)].x(), twin[at(i)].y());
    }

    StickPasses::Chain chain() {
        StickPasses::Chain c;
        c.points = pointers.data();
        c.stickList = stickList.data();
        c.rest = rest.data() + StickPasses::kRestPadding;
        c.sticks = static_cast<int>(stickList.size());
        return c;
    }
    void contractTwin() {
        for (int pass = 0; pass < StickPasses::kPasses; ++pass)
            for (VStick& stick : twinSticks)
                stick.contract();
    }
    // The first point whose bits differ from the twin's, or −1.
    int firstDifference() const {
        for (std::size_t i = 0; i < points.size(); ++i) {
            float mine[4] = {points[i].x(), points[i].y(), points[i].oldX(), points[i].oldY()};
            float theirs[4] = {twin[i].x(), twin[i].y(), twin[i].oldX(), twin[i].oldY()};
            if (std::memcmp(mine, theirs, sizeof mine) != 0)
                return static_cast<int>(i);
        }
        return -1;
    }

    float next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }

    std::vector<VPoint> points, twin;
    std::vector<VStick> stickList, twinSticks;
    std::vector<float> rest;
    std::vector<VPoint*> pointers;
    std::uint32_t state = 0;
};

class StickPassesWays : public ::testing::TestWithParam<StickPasses::Lanes> {};

// Chains of every length from none up, and long ones, contracted together (more than a
// group of them, so groups of different lengths interleave), give the bits of the plain
// order: shaken hard and gently, and with sticks of no length at the first, a middle and
// the last place.
TEST_P(StickPassesWays, ChainsOfEveryLengthTogetherGiveThePlainOrdersBits) {
    if (GetParam() == StickPasses::Lanes::Avx && !StickPasses::avxPresent())
        GTEST_SKIP() << "this processor has no AVX";
    RopeLanes way(GetParam());
    std::vector<std::unique_ptr<TwinChains>> chains;
    std::uint32_t seed = 1;
    for (int sticks : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 24, 54})
        chains.push_back(std::make_unique<TwinChains>(sticks, seed++));
    for (int step = 0; step < 60; ++step) {
        for (auto& c : chains) {
            c->shake(step % 10 == 0 ? 30.0f : 0.5f);
            if (step % 7 == 3 && !c->stickList.empty()) {
                int last = static_cast<int>(c->stickList.size()) - 1;
                c->collapse(step % 3 == 0 ? 0 : step % 3 == 1 ? last / 2 : last);
            }
        }
        std::vector<StickPasses::Chain> together;
        for (auto& c : chains)
            together.push_back(c->chain());
        StickPasses::run(together.data(), static_cast<int>(together.size()));
        for (std::size_t i = 0; i < chains.size(); ++i) {
            chains[i]->contractTwin();
            ASSERT_EQ(chains[i]->firstDifference(), -1)
                << "step " << step << ", chain of " << chains[i]->stickList.size() << " sticks";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lanes, StickPassesWays, ::testing::ValuesIn(kEveryLanes),
                         [](const auto& info) { return lanesName(info.param); });

} // namespace
