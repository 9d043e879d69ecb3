/*
 * Resizes a picture by area averaging. The source file is loaded and converted to RGBA bytes, then
 * each target pixel is mapped back to a rectangle of source pixels, whose weighted sums give its
 * colour and alpha. The finished surface goes to PngFile::write, whose result becomes the
 * caller's. No state is kept between calls, and each surface made here is freed before the
 * function returns.
 */
#include "platform/present/ImageResampler.h"

#include "platform/foundation/Log.h"
#include "platform/present/PngFile.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

namespace {

// Running sums for one target pixel: the colours hold area times alpha times the 0 to 255 value,
// `alpha` holds area times alpha (0 to 1), and `weight` holds the area alone.
struct Accumulator {
    double red = 0, green = 0, blue = 0, alpha = 0, weight = 0;
};

// The overlap of [a0, a1) with the source pixel [i, i + 1).
double cover(double a0, double a1, int i) {
    // For [1.5, 3.0), source pixel 1 gives 2 - 1.5 = 0.5 and pixel 2 gives 1; the outer max turns
    // a missing overlap into 0 rather than a negative weight.
    return std::max(0.0, std::min(a1, i + 1.0) - std::max(a0, static_cast<double>(i)));
}

} // namespace

bool ImageResampler::writeResizedPng(const std::filesystem::path& from, Size pixelSize,
                                     const std::filesystem::path& to) {
    int width = static_cast<int>(std::lround(pixelSize.width));
    int height = static_cast<int>(std::lround(pixelSize.height));
    if (width <= 0 || height <= 0) {
        Log::write("Cannot resize " + from.string() + " to an empty size");
        return false;
    }
    SDL_Surface* loaded = IMG_Load(from.c_str());
    if (!loaded) {
        Log::write("Cannot read image " + from.string() + ": " + IMG_GetError());
        return false;
    }
    // RGBA32 means the bytes lie in memory as red, green, blue, alpha on either endianness, which
    // the indexing by 0 to 3 below relies on.
    SDL_Surface* source = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    SDL_Surface* target =
        source ? SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32)
               : nullptr;
    if (!source || !target) {
        Log::write("Cannot resize image " + from.string() + ": " + SDL_GetError());
        if (source)
            SDL_FreeSurface(source);
        return false;
    }

    // Source pixels per target pixel: 300 shrunk to 200 gives 1.5, so target pixel 1 covers [1.5,
    // 3.0). Enlarging gives steps below 1.
    double stepX = static_cast<double>(source->w) / width;
    double stepY = static_cast<double>(source->h) / height;
    SDL_LockSurface(source);
    SDL_LockSurface(target);
    for (int y = 0; y < height; ++y) {
        double y0 = y * stepY, y1 = (y + 1) * stepY;
        auto* out = static_cast<Uint8*>(target->pixels) + y * target->pitch;
        for (int x = 0; x < width; ++x) {
            double x0 = x * stepX, x1 = (x + 1) * stepX;
            Accumulator sum;
            // Starts at the first row touched and ends after the last one partly touched; the min
            // keeps a rounding error in `y1` from reading past the bottom row.
            for (int sy = static_cast<int>(y0);
                 sy < std::min(source->h, static_cast<int>(std::ceil(y1))); ++sy) {
                double wy = cover(y0, y1, sy);
                auto* row = static_cast<const Uint8*>(source->pixels) + sy * source->pitch;
                for (int sx = static_cast<int>(x0);
                     sx < std::min(source->w, static_cast<int>(std::ceil(x1))); ++sx) {
                    double w = wy * cover(x0, x1, sx);
                    const Uint8* p = row + sx * 4;
                    double a = p[3] / 255.0;
                    sum.red += w * a * p[0];
                    sum.green += w * a * p[1];
                    sum.blue += w * a * p[2];
                    sum.alpha += w * a;
                    sum.weight += w;
                }
            }
            Uint8* q = out + x * 4;
            // Nothing visible was covered: written as clear black, since the division by the alpha
            // sum below would be by zero.
            if (sum.alpha <= 0 || sum.weight <= 0) {
                q[0] = q[1] = q[2] = q[3] = 0;
                continue;
            }
            auto channel = [](double v) {
                return static_cast<Uint8>(std::lround(std::clamp(v, 0.0, 255.0)));
            };
            // Dividing by the alpha sum returns plain, unpremultiplied colour. An opaque red pixel
            // and a clear one covered equally give red 255 and alpha 0.5 * 255, rounded to 128, so
            // the clear pixel's hidden colour does not tint the edge.
            q[0] = channel(sum.red / sum.alpha);
            q[1] = channel(sum.green / sum.alpha);
            q[2] = channel(sum.blue / sum.alpha);
            q[3] = channel(sum.alpha / sum.weight * 255);
        }
    }
    SDL_UnlockSurface(target);
    SDL_UnlockSurface(source);
    SDL_FreeSurface(source);

    bool written = PngFile::write(target, to);
    SDL_FreeSurface(target);
    return written;
}

} // namespace platform
