// Level files: whatever the level reader accepts, the builder must lay out in a fresh world
// and the world must step, headless, in every device layout the file serves. What the
// reader refuses must come with a message that names the file.
#include "levels/LevelLayout.h"
#include "levels/LevelScene.h"
#include "platform/foundation/Log.h"
#include "shared/JarScene.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void require(bool condition, const char* what) {
    if (condition)
        return;
    std::fprintf(stderr, "levelfile check failed: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Log::Capture quiet; // missing art and refused files are expected here
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto layout = LevelLayout::parse(text, "level.json", error);
    if (!layout) {
        require(error.rfind("level.json", 0) == 0, "a refusal names the file");
        return 0;
    }
    // The tablet file builds on the tablet, the phone file on either phone (the last byte
    // chooses), as the game builds them.
    DeviceLayout device = layout->layout == "tablet"       ? DeviceLayout::Tablet
                          : size > 0 && data[size - 1] % 2 ? DeviceLayout::TallPhone
                                                           : DeviceLayout::Phone;
    LevelScene scene(device, std::move(*layout));
    if (!scene.result()) {
        require(!scene.result().error.empty(), "a build that fails says why");
        require(jarScene().levelInPlay == 0, "a failed build is not in play");
        return 0;
    }
    require(jarScene().levelInPlay == 1, "a built level is in play");
    for (int i = 0; i < 3; ++i)
        scene.tick();
    for (b2Body* body : scene.builder().elementBodies())
        if (body)
            require(std::isfinite(body->GetPosition().x) && std::isfinite(body->GetPosition().y),
                    "every body stands at a finite place");
    return 0;
}
