// Touch scripts: the reader refuses what it cannot play with a message that names the source
// and, for a step, its number; what it accepts stays within the script's ranges under any
// variation, and every step it writes back as a line of a level file reads again as the same
// step.
#include "gameplay/LevelScript.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void require(bool condition, const char* what) {
    if (condition)
        return;
    std::fprintf(stderr, "touchscript check failed: %s\n", what);
    std::abort();
}

bool inRange(const LevelScript::Step& step) {
    return step.tick >= 0 && step.tick <= LevelScript::kMaxTick && step.moves >= 1 &&
           step.moves <= LevelScript::kMaxMoves && step.dx >= -LevelScript::kMaxPoint &&
           step.dx <= LevelScript::kMaxPoint;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first bytes, when there are enough, choose a variation; the script follows them.
    int ticks = 0;
    double factor = 1;
    if (size >= 12) {
        std::memcpy(&ticks, data, sizeof ticks);
        std::memcpy(&factor, data + 4, sizeof factor);
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto script = LevelScript::parseText(text, "script.json", error);
    if (!script) {
        require(error.rfind("script.json", 0) == 0, "a refusal names the source");
        return 0;
    }
    for (const auto& step : script->steps) {
        require(inRange(step), "a step read is within the ranges");
        std::string line = LevelScript::stepText(step);
        std::string again;
        auto reread =
            LevelScript::parse(nlohmann::json::array({nlohmann::json::parse(line)}), again);
        require(reread.has_value(), "a step written reads again");
        const auto& back = reread->steps.at(0);
        require(back.tick == step.tick && back.kind == step.kind && back.element == step.element &&
                    back.moves == step.moves,
                "a step written reads again as the same step");
    }
    auto varied = script->varied(ticks, factor);
    require(varied.steps.size() == script->steps.size(), "a variation keeps every step");
    for (const auto& step : varied.steps)
        require(inRange(step), "a varied step is within the ranges");
    return 0;
}
