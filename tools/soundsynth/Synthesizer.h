#pragma once

#include "SoundRecipe.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

/// Renders recipes into samples and sound files. Everything is computed in double
/// precision from the recipe alone, so a recipe renders the same samples every time.
class Synthesizer {
public:
    /// Mono samples, `recipe.seconds × recipe.rate` of them, scaled so that the loudest is
    /// `recipe.peak`. A sound that does not loop ends with a short fade, so it never stops
    /// on a click; in a loop, what sounds past the end is added at the start.
    static std::vector<double> render(const SoundRecipe& recipe);

    /// 16-bit samples, rounded and clipped.
    static std::vector<std::int16_t> toPcm16(const std::vector<double>& samples);

    /// Makes `folder` and its parents where they are missing; false with `error` naming the
    /// folder and why (what stands in the way, or the system's reason) when it cannot.
    static bool makeFolder(const std::filesystem::path& folder, std::string& error);

    /// Writes a mono 16-bit CAF file atomically (a temporary file beside it, renamed over
    /// it); false with `error` set when it cannot.
    static bool writeCaf(const std::filesystem::path& file, const std::vector<std::int16_t>& pcm,
                         int rate, std::string& error);
};
