// Drawing a screenful of 300 rotated image views offscreen, as a busy level's frame does.
#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// A bundle with one 64 × 64 element image (drawn at 32 points, as "@2x").
std::filesystem::path makeBundle() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tottermere-bench-XXXXXX");
    if (!::mkdtemp(pattern.data()))
        return {};
    std::filesystem::path bundle(pattern);
    std::filesystem::create_directories(bundle / "images");
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface)
        return {};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            Uint32 c = SDL_MapRGBA(surface->format, static_cast<Uint8>(x * 4),
                                   static_cast<Uint8>(y * 4), 160, x > 4 && y > 4 ? 255 : 0);
            std::memcpy(static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * 4, &c, 4);
        }
    IMG_SavePNG(surface, (bundle / "images" / "Block@2x.png").c_str());
    SDL_FreeSurface(surface);
    return bundle;
}

void DrawThreeHundredRotatedImageViews(benchmark::State& state) {
    auto bundle = makeBundle();
    if (bundle.empty()) {
        state.SkipWithError("no temporary bundle");
        return;
    }
    platform::Paths::setBundle(bundle);
    auto image = platform::Image::named("Block@2x.png");
    auto root = platform::View::make(platform::Rect::make(0, 0, 1024, 768));
    root->setBackgroundColor(platform::Color::white());
    for (int i = 0; i < 300; ++i) {
        double x = (i % 20) * 50 + 10, y = (i / 20) * 50 + 10;
        auto view = platform::ImageView::make(platform::Rect::make(x, y, 40, 40), image);
        view->setTransform(platform::AffineTransform::makeRotation(0.1 * i));
        root->addSubview(view);
    }
    const double scale = static_cast<double>(state.range(0));
    platform::OffscreenCanvas canvas({1024, 768}, scale);
    if (!canvas.isValid()) {
        state.SkipWithError("no offscreen canvas");
        return;
    }
    for (auto _ : state)
        canvas.draw(*root);
    state.SetLabel(scale == 1 ? "1024x768 pixels" : "2048x1536 pixels");
    platform::Paths::setBundle(std::nullopt);
    platform::Image::clearCache();
    std::filesystem::remove_all(bundle);
}

} // namespace

BENCHMARK(DrawThreeHundredRotatedImageViews)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
