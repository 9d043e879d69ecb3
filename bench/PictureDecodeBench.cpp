// Decoding the bundle's pictures that a level start and a win meet first: an opaque
// background, a level's idle sheet and the fish's jump sheet (7000 × 350). Each is what a
// frame would pay if it met the picture undecoded.
#include "platform/foundation/Paths.h"
#include "platform/present/ImageDecoder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const char* const kDecodedPictures[] = {"Pack1BG~ipad.png", "Fish_Idle_LeftAnim~ipad.png",
                                        "FishJumpAnim1~ipad.png"};

void DecodePicture(benchmark::State& state) {
    const char* name = kDecodedPictures[state.range(0)];
    auto file = platform::Paths::bundle() / "images" / name;
    state.SetLabel(name);
    for (auto _ : state) {
        std::string error;
        auto bitmap = platform::ImageDecoder::decodeFile(file, error);
        if (!bitmap) {
            state.SkipWithError((std::string(name) + ": " + error).c_str());
            break;
        }
        benchmark::DoNotOptimize(bitmap->row(0));
    }
}
BENCHMARK(DecodePicture)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
