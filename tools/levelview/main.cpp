// levelview: builds one level headless in a layout, lets it rest for a while if asked, and
// writes a picture of it.
#include "app/AudioPlayerController.h"
#include "levels/LevelScene.h"
#include "physics/Animation.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/present/Snapshot.h"
#include "platform/ui/View.h"
#include "shared/SharedServices.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {
void usage() {
    std::puts("usage: levelview --layout tablet|phone|tallphone --level N --png out.png "
              "[--seconds S]");
}
} // namespace

int main(int argc, char** argv) {
    DeviceLayout layout = DeviceLayout::Tablet;
    int level = 0;
    double seconds = 0;
    std::string png;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) {
            usage();
            return arg == "--help" ? 0 : 2;
        }
        std::string value = argv[++i];
        if (arg == "--layout")
            layout = value == "phone"       ? DeviceLayout::Phone
                     : value == "tallphone" ? DeviceLayout::TallPhone
                                            : DeviceLayout::Tablet;
        else if (arg == "--level")
            level = std::atoi(value.c_str());
        else if (arg == "--png")
            png = value;
        else if (arg == "--seconds")
            seconds = std::atof(value.c_str());
        else {
            usage();
            return 2;
        }
    }
    if (level == 0 || png.empty()) {
        usage();
        return 2;
    }

    // The level runs on a clock of its own, so its animations show the frame of the moment.
    auto clock = std::make_shared<platform::ManualClock>(0, 0);
    platform::Clock::setCurrent(clock);
    auto service = std::make_shared<Animation>();
    {
        LevelScene probe(layout, 0); // sets the screen and layout before the sheets load
    }
    service->loadAllImage();
    sharedServices().animationPlayer = service;

    LevelScene scene(layout, level);
    if (!scene.result()) {
        std::fprintf(stderr, "levelview: %s\n", scene.result().error.c_str());
        return 1;
    }
    int ticks = static_cast<int>(seconds * 60);
    for (int i = 0; i < ticks; ++i) {
        scene.tick();
        platform::RunLoop::main().runUntil(clock->mediaTime() + 1.0 / 60);
    }
    if (!platform::Snapshot::write(scene.playView(), png)) {
        std::fprintf(stderr, "levelview: cannot write %s\n", png.c_str());
        return 1;
    }
    std::printf("levelview: level %d, %d ticks, wrote %s\n", level, ticks, png.c_str());
    sharedServices().animationPlayer.reset();
    return 0;
}
