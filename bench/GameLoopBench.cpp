// One frame of play on the largest level (tablet 72, 28 placements) and on every level with
// ropes (tablet 83 to 96; 92 has the most, four): the gameplay screen's
// `gameLoop` and `tick` together, against the same four world steps (one of 1/60 s, three of
// 1/180 s) on the same level with nothing else. The difference is what the screen adds to
// the physics: rules, views following bodies, water frames. Both start from a freshly built
// level run through the 3 s of the level-start zoom and rebuild it every 600 frames, so
// neither measures a world gone to sleep. The screen's rules wake a glue block until the jar
// lands on it and a bomb until it goes off, every tick (a body kept awake keeps whatever
// rests on it awake), and turn flip teeth every 200 ticks of play: the bare steps do the
// same, so both step the same world.
#include "FreshProcess.h"
#include "app/ViewController.h"
#include "gameplay/GamePlayViewController.h"
#include "levels/LevelScene.h"
#include "levels/Levels.h"
#include "menus/MenuScreens.h"
#include "physics/PhysicsElements.h"
#include "physics/StickPasses.h"
#include "physics/VRope.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Screen.h"
#include "shared/LevelState.h"
#include "shared/MachinePhases.h"
#include "shared/NavigationState.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kLargestLevel = 72;
// The levels with ropes.
constexpr int kFirstRopeLevel = 83;
constexpr int kLastRopeLevel = 96;
constexpr int kFramesPerBuild = 600;

/// Counts a frame; every `kFramesPerBuild` frames the level is built afresh with `build`,
/// outside the timing, so the benchmarks measure the same moments of it.
template <class Build>
void rebuildWhenDue(benchmark::State& state, int& frames, std::unique_ptr<LevelScene>& scene,
                    const Build& build) {
    if (++frames % kFramesPerBuild != 0)
        return;
    state.PauseTiming();
    scene.reset();
    scene = build();
    state.ResumeTiming();
}

void GameLoopAndTick(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    auto made = useTemporaryHome();
    if (!made) {
        state.SkipWithError("no temporary home");
        return;
    }
    std::filesystem::path home = *made;
    auto clock =
        std::make_shared<platform::ManualClock>(platform::Clock::current().absoluteTime(), 0);
    platform::Clock::setCurrent(clock);
    platform::Screen::setMain(platform::Screen::tablet());
    platform::Log::Capture quiet; // the bundle has no element art
    registerMenuScreens();
    freshProcess();
    auto& app = platform::Application::shared();
    app.setDelegate(AppDelegate::shared().shared_from_this());
    app.launch();
    // The splash and the intro movie, to the home screen.
    for (int i = 0; i < 60 && navigationState().gameState != GameState::Title; ++i)
        platform::RunLoop::main().runUntil(clock->mediaTime() + 0.5);
    platform::View& root = *AppDelegate::shared().viewController->view();

    std::shared_ptr<GamePlayViewController> screen;
    auto open = [&] {
        if (screen) {
            screen->destroyGameScreen();
            screen->removeFromSuperview();
        }
        std::string error;
        screen = GamePlayViewController::openLevel(level, root, error);
        if (screen) // past the zoom, as in play
            platform::RunLoop::main().runUntil(clock->mediaTime() + 3.0);
        return screen != nullptr;
    };
    int frames = 0;
    if (!open()) {
        state.SkipWithError("the level does not open");
    } else {
        for (auto _ : state) {
            if (++frames % kFramesPerBuild == 0 ||
                navigationState().gameState != GameState::Playing) {
                state.PauseTiming();
                open();
                state.ResumeTiming();
            }
            screen->gameLoop();
            screen->tick();
        }
    }
    if (screen) {
        screen->destroyGameScreen();
        screen->removeFromSuperview();
        screen.reset();
    }
    app.terminate();
    freshProcess();
    platform::Clock::setCurrent(nullptr);
    platform::Paths::setHome(std::nullopt);
    std::filesystem::remove_all(home);
}
BENCHMARK(GameLoopAndTick)
    ->Arg(kLargestLevel)
    ->DenseRange(kFirstRopeLevel, kLastRopeLevel)
    ->Unit(benchmark::kMicrosecond);

// What the screen's per-tick checks wake in a level that nobody plays: every glue block
// still waiting for the jar and every armed bomb.
void wakeWhatTheRulesWake() {
    auto& s = levelState();
    for (int i = 0; i < s.glueBlockCount && i < kGroupCapacity; ++i) {
        auto slot = static_cast<std::size_t>(i);
        if (s.glueBlockBody[slot] && s.glueBlockPhase[slot] == phaseValue(GlueBlockPhase::Idle))
            s.glueBlockBody[slot]->SetAwake(true);
    }
    for (int i = 0; i < s.bombCount && i < kGroupCapacity; ++i) {
        auto slot = static_cast<std::size_t>(i);
        if (s.bombBody[slot] && s.bombPhase[slot] == phaseValue(BombPhase::Armed))
            s.bombBody[slot]->SetAwake(true);
    }
}

// The flip teeth the screen turns every 200 ticks of play (levels 90, 92 and 94): a turn
// wakes the teeth and whatever rests on them, which then falls asleep again.
void turnTheFlipTeeth(LevelScene& scene) {
    auto& s = levelState();
    for (int i = 0; i < s.flipTeethCount && i < kGroupCapacity; ++i) {
        auto slot = static_cast<std::size_t>(i);
        int tick = s.flipTeethTick[slot];
        if (tick != 0 && tick % 200 == 0)
            scene.builder().getPhysicsElementsObj()->flipTeeth(i);
        s.flipTeethTick[slot] = tick + 1;
    }
}

void FourWorldStepsAlone(benchmark::State& state) {
    platform::Log::Capture quiet;
    // Built and run for the same 3 s as the screen's zoom, so both measure the same moment.
    const int level = static_cast<int>(state.range(0));
    auto build = [level] {
        auto scene = std::make_unique<LevelScene>(DeviceLayout::Tablet, level);
        for (int i = 0; i < 180; ++i) {
            scene->tick();
            wakeWhatTheRulesWake();
        }
        return scene;
    };
    auto scene = build();
    int frames = 0;
    for (auto _ : state) {
        rebuildWhenDue(state, frames, scene, build);
        b2World& world = scene->world();
        turnTheFlipTeeth(*scene);
        world.Step(1.0f / 60, 8, 100);
        for (int i = 0; i < 3; ++i)
            world.Step(1.0f / 180, 8, 100);
        wakeWhatTheRulesWake();
    }
    if (!scene->result())
        state.SkipWithError(scene->result().error.c_str());
}
BENCHMARK(FourWorldStepsAlone)
    ->Arg(kLargestLevel)
    ->DenseRange(kFirstRopeLevel, kLastRopeLevel)
    ->Unit(benchmark::kMicrosecond);

// The rope steps of a level alone (the screen's `VRope::updateAll`), its sticks contracted one
// after another (0), in SSE2 lanes (1) or with AVX (2): what the rope work costs a tick, each
// way in the same run. The bodies stand still and the ropes swing on from the level's start,
// rebuilt every 600 steps as above.
void RopeStepsAlone(benchmark::State& state) {
    platform::Log::Capture quiet;
    const int level = static_cast<int>(state.range(0));
    const auto way = static_cast<StickPasses::Lanes>(state.range(1));
    if (way == StickPasses::Lanes::Avx && !StickPasses::avxPresent()) {
        state.SkipWithError("this processor has no AVX");
        return;
    }
    const StickPasses::Lanes was = StickPasses::lanes();
    StickPasses::useLanes(way);
    auto build = [level] {
        auto scene = std::make_unique<LevelScene>(DeviceLayout::Tablet, level);
        for (int i = 0; i < 180; ++i)
            scene->tick();
        return scene;
    };
    auto scene = build();
    int frames = 0;
    for (auto _ : state) {
        rebuildWhenDue(state, frames, scene, build);
        VRope::updateAll(levelState().ropes, 0.01f);
    }
    StickPasses::useLanes(was);
}
BENCHMARK(RopeStepsAlone)
    ->ArgsProduct({benchmark::CreateDenseRange(kFirstRopeLevel, kLastRopeLevel, 1), {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
