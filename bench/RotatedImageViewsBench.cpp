// Drawing a screenful of 300 rotated image views offscreen, as a busy level's frame does.
#include "RotatedViews.h"

#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A bundle with the reference's picture as a file, "Block@2x.png".
std::filesystem::path makeBundle() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tottermere-bench-XXXXXX");
    if (!::mkdtemp(pattern.data()))
        return {};
    std::filesystem::path bundle(pattern);
    std::filesystem::create_directories(bundle / "images");
    // The surface made below borrows these pixels instead of copying them, so the vector has to
    // stay alive until the PNG is saved.
    std::vector<std::uint8_t> rgba = rotatedViewPixels();
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), 64, 64, 32, 64 * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface)
        return {};
    IMG_SavePNG(surface, (bundle / "images" / "Block@2x.png").c_str());
    SDL_FreeSurface(surface);
    return bundle;
}

// The first argument is the canvas scale in pixels per point. A 40-point view covers 40 pixels at
// scale 1 and 80 at scale 2, so the 64-pixel picture is shrunk in one case and enlarged in the
// other.
void DrawThreeHundredRotatedImageViews(benchmark::State& state) {
    auto bundle = makeBundle();
    if (bundle.empty()) {
        state.SkipWithError("no temporary bundle");
        return;
    }
    // Set before the picture is looked up by name, because the file exists only in this temporary
    // bundle.
    platform::Paths::setBundle(bundle);
    auto root = makeRotatedViews(platform::Image::named("Block@2x.png"));
    const double scale = static_cast<double>(state.range(0));
    platform::OffscreenCanvas canvas({1024, 768}, scale);
    if (!canvas.isValid()) {
        state.SkipWithError("no offscreen canvas");
        return;
    }
    // The second argument 0: the rasterizer's plain per-pixel path, for comparison.
    canvas.setFastPaths(state.range(1) != 0);
    for (auto _ : state)
        canvas.draw(*root);
    state.SetLabel(scale == 1 ? "1024x768 pixels" : "2048x1536 pixels");
    // The bundle and the image cache are shared by the whole process, so both are reset before the
    // folder goes, for the benchmarks that run afterwards.
    platform::Paths::setBundle(std::nullopt);
    platform::Image::clearCache();
    std::filesystem::remove_all(bundle);
}

} // namespace

BENCHMARK(DrawThreeHundredRotatedImageViews)
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond);
