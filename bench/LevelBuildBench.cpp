// Building the largest level (tablet 72, 28 placements) into a fresh world and tearing it
// down again, as every level start and restart does.
#include "levels/LevelScene.h"
#include "platform/foundation/Log.h"

#include <benchmark/benchmark.h>

namespace {

void BuildLargestLevel(benchmark::State& state) {
    platform::Log::Capture quiet; // the bundle has no element art
    for (auto _ : state) {
        LevelScene scene(DeviceLayout::Tablet, 72);
        if (!scene.result()) {
            state.SkipWithError(scene.result().error.c_str());
            break;
        }
        benchmark::DoNotOptimize(scene.builder().elementBodies().data());
    }
}
BENCHMARK(BuildLargestLevel)->Unit(benchmark::kMicrosecond);

} // namespace
