#pragma once

#include "GameplayStage.h"

#include "app/ProgressStore.h"
#include "gameplay/LevelCompleteView.h"
#include "physics/Box2DAdapter.h"
#include "platform/foundation/PropertyList.h"
#include "shared/ElementKind.h"
#include "shared/JarScene.h"
#include "shared/LevelState.h"
#include "support/IndependentPlist.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

/// Writes a pack file as an earlier play would have left it: `stars` and `scores` of
/// levels 1 to 24 (missing levels never completed).
inline void seedPack(int pack, const std::map<int, int>& stars,
                     const std::map<int, int>& scores = {}) {
    platform::Value root = ProgressStore::defaultPackFile();
    for (auto [level, n] : stars)
        root.set(ProgressStore::levelKey(level), n);
    for (auto [level, n] : scores)
        root.set(ProgressStore::levelScoreKey(level), n);
    std::filesystem::create_directories(ProgressStore::packFilePath(pack).parent_path());
    ASSERT_TRUE(ProgressStore::writePackFile(pack, root));
}

/// Replaces records of the progress file (the rest keep their stored or default values).
inline void seedProgress(const std::map<std::string, platform::Value>& records) {
    platform::Value root = ProgressStore::loadProgressFile();
    for (const auto& [name, record] : records)
        root.set(name, record);
    ASSERT_TRUE(ProgressStore::writeProgressFile(root));
}

/// A level opened on the real screen, past its zoom, that a test can win: the jar is set
/// down upright on the ground and the fish's jump plays to its end.
struct WinStage : GameplayStage {
    /// Metres from the left edge: clear ground in the first levels of every layout.
    static constexpr float kLandingX = 2.5f;
    explicit WinStage(int level = 1, const platform::Screen& s = platform::Screen::tablet(),
                      const std::function<void()>& beforeLaunch = {})
        : GameplayStage(level, s, std::nullopt, beforeLaunch) {
        ticks(160);
    }
    b2Body* jar() const { return jarScene().jarBody; }
    /// Holds the jar at `angle` for `n` ticks (spills water: 0.15 rad for 120 ticks costs
    /// two half stars).
    void hold(int n, float angle, b2Vec2 velocity = {0, 0}) {
        for (int i = 0; i < n && jar(); ++i) {
            jar()->SetTransform(jar()->GetPosition(), angle);
            jar()->SetLinearVelocity(velocity);
            jar()->SetAngularVelocity(0);
            jar()->SetAwake(true);
            ticks(1);
        }
    }
    /// Lands the jar and runs until the level-complete view has opened. `x` (metres) is
    /// where it comes down; by default the first clear spot from `kLandingX` rightwards.
    void land(float x = -1) {
        b2Body* ground = jarScene().groundBoxBody;
        ASSERT_TRUE(ground && jar());
        jar()->SetTransform(jar()->GetPosition(), 0);
        float above = jar()->GetPosition().y - extent(jar()).lowerBound.y;
        float y = extent(ground).upperBound.y + above;
        if (x < 0)
            x = clearSpot(y);
        jar()->SetTransform(b2Vec2(x, y), 0);
        hold(3, 0);
        ASSERT_EQ(navigationState().gameState, GameState::LevelWon);
        for (int i = 0; i < 240 && !screen->progress().levelCompleteReached; ++i)
            ticks(1);
        ASSERT_TRUE(screen->progress().levelCompleteReached);
    }
    /// The first x from `kLandingX` on where the jar, standing at height `y`, overlaps
    /// nothing but the ground.
    float clearSpot(float y) {
        b2Body* ground = jarScene().groundBoxBody;
        b2AABB own = extent(jar());
        float halfWidth = (own.upperBound.x - own.lowerBound.x) / 2;
        float height = own.upperBound.y - own.lowerBound.y;
        struct Query : b2QueryCallback {
            b2Body* jar;
            b2Body* ground;
            bool hit = false;
            bool ReportFixture(b2Fixture* f) override {
                if (f->GetBody() != jar && f->GetBody() != ground && !f->IsSensor())
                    hit = true;
                return !hit;
            }
        };
        for (float x = kLandingX; x < 40; x += 0.5f) {
            Query query;
            query.jar = jar();
            query.ground = ground;
            b2AABB box{{x - halfWidth - 0.3f, y - height / 2},
                       {x + halfWidth + 0.3f, y + height * 1.5f}};
            screen->physicsWorld()->QueryAABB(&query, box);
            if (!query.hit)
                return x;
        }
        return kLandingX;
    }
    static b2AABB extent(b2Body* body) {
        b2AABB all{{1e9f, 1e9f}, {-1e9f, -1e9f}};
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            b2AABB box;
            f->GetShape()->ComputeAABB(&box, body->GetTransform(), 0);
            all.Combine(box);
        }
        return all;
    }
    const LevelCompleteView::Results& results() const { return screen->resultsView().results(); }
};

/// Knocks the first `n` shells of the reward level on `screen`, each with one of the level's
/// own blocks set down on it, one tick (`tick`) apart.
inline void knockShells(GamePlayViewController& screen, int n, const std::function<void()>& tick) {
    std::vector<b2Body*> blocks;
    for (b2Body* body : screen.elementBodies())
        if (body && Box2DAdapter::viewOf(body) &&
            Box2DAdapter::viewOf(body)->tag == tagOf(ElementKind::Block))
            blocks.push_back(body);
    ASSERT_FALSE(blocks.empty());
    for (int i = 0; i < n; ++i) {
        b2Body* shell = levelState().shellBody[static_cast<std::size_t>(i)];
        ASSERT_TRUE(shell);
        b2Body* block = blocks[static_cast<std::size_t>(i) % blocks.size()];
        block->SetTransform(shell->GetPosition(), 0);
        block->SetAwake(true);
        tick();
    }
}
