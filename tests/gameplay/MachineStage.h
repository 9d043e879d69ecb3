#pragma once

#include "GameplayStage.h"

#include "app/AudioPlayerController.h"
#include "gameplay/GameEvent.h"
#include "physics/Box2DAdapter.h"
#include "platform/media/SoundEngine.h"
#include "shared/JarScene.h"
#include "shared/LevelState.h"
#include "shared/SharedServices.h"
#include "shared/Units.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

/// The step that follows an animation of `seconds` comes on the first check after the
/// animation's end. The animation ends on the instant of a tick at the earliest, and the run
/// loop fires the tick's timer before the end of an animation due at that same instant, so
/// that is the tick after: a 1.0 s timer started on tick T is acted on at T + 61.
constexpr int ticksAfterAnimation(double seconds) {
    return static_cast<int>(seconds * 60 + 0.5) + 1;
}

/// A level on the real gameplay screen whose game events the test collects, one tick at a
/// time when it wants to look between ticks.
struct MachineStage : GameplayStage {
    explicit MachineStage(int level, const platform::Screen& s = platform::Screen::tablet(),
                          std::optional<std::filesystem::path> levels = std::nullopt)
        : GameplayStage(level, s, std::move(levels)) {
        screen->onGameEvent = [this](const GameEvent& event) { events.push_back(event); };
    }

    std::vector<GameEvent> named(std::string_view name) const {
        std::vector<GameEvent> found;
        for (const auto& event : events)
            if (event.name == name)
                found.push_back(event);
        return found;
    }
    std::optional<GameEvent> first(std::string_view name) const {
        for (const auto& event : events)
            if (event.name == name)
                return event;
        return std::nullopt;
    }
    /// The first event `name` whose value `key` is `value`.
    std::optional<GameEvent> first(std::string_view name, std::string_view key,
                                   std::string_view value) const {
        for (const auto& event : events)
            if (event.name == name && event.value(key) == value)
                return event;
        return std::nullopt;
    }

    /// The tick of the level now.
    int tick() const { return screen->progress().tickCount; }
    /// Runs tick by tick until `done` answers true (false after `limit` ticks); `each` runs
    /// after every tick.
    bool tickUntil(const std::function<bool()>& done, int limit,
                   const std::function<void()>& each = {}) {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            ticks(1);
            if (each)
                each();
        }
        return done();
    }
    bool tickUntilEvent(std::string_view name, int limit, const std::function<void()>& each = {}) {
        std::size_t seen = named(name).size();
        return tickUntil([&] { return named(name).size() > seen; }, limit, each);
    }
    /// Past the level-start zoom: the machines' checks start on the next tick.
    int pastTheZoom() {
        EXPECT_TRUE(tickUntil([&] { return first("zoom-end").has_value(); }, 200));
        return first("zoom-end") ? first("zoom-end")->tick : -1;
    }

    /// The level file's number of a body, 0 when it has none.
    int numberOf(const b2Body* body) const {
        auto bodies = screen->elementBodies();
        for (std::size_t n = 1; n < bodies.size(); ++n)
            if (body && bodies[n] == body)
                return static_cast<int>(n);
        return 0;
    }
    /// Whether the body is still one of the world's.
    bool inWorld(const b2Body* body) const {
        for (b2Body* b = screen->physicsWorld()->GetBodyList(); b; b = b->GetNext())
            if (b == body)
                return true;
        return false;
    }
    /// Puts the jar's centre at `at` (metres), upright and at rest, awake.
    static void placeJar(b2Vec2 at, float angle = 0) {
        b2Body* jar = jarScene().jarBody;
        ASSERT_TRUE(jar);
        jar->SetTransform(at, angle);
        jar->SetLinearVelocity(b2Vec2(0, 0));
        jar->SetAngularVelocity(0);
        jar->SetAwake(true);
    }
    /// Holds the jar at `at` for `n` ticks (or until it is lost).
    void holdJar(int n, b2Vec2 at, float angle = 0) {
        for (int i = 0; i < n && jarScene().jarBody; ++i) {
            placeJar(at, angle);
            ticks(1);
        }
    }
    /// How many times the sound player was asked to do `action` with `sound`.
    static int soundRequests(SoundId sound, platform::SoundAction action) {
        int n = 0;
        for (const auto& r : sharedServices().audioPlayer->soundMgr->requests())
            if (r.effect == static_cast<int>(sound) && r.action == action)
                ++n;
        return n;
    }
    /// What the sound player was last asked to do with `sound`, if anything.
    static std::optional<platform::SoundAction> lastSoundRequest(SoundId sound) {
        std::optional<platform::SoundAction> last;
        for (const auto& r : sharedServices().audioPlayer->soundMgr->requests())
            if (r.effect == static_cast<int>(sound))
                last = r.action;
        return last;
    }

    std::vector<GameEvent> events;
};
