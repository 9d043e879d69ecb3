// levelview: builds one level headless in a layout, lets it rest for a while if asked, and
// writes a picture of it.
#include "ToolArguments.h"

#include "app/AudioPlayerController.h"
#include "levels/LevelScene.h"
#include "physics/Animation.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TemporaryFiles.h"
#include "platform/present/Snapshot.h"
#include "platform/ui/View.h"
#include "shared/SharedServices.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

void usage(std::FILE* to) {
    std::fputs("usage: levelview --level N --png out.png [--layout tablet|phone|tallphone]\n"
               "                 [--seconds S] [--levels DIR]\n"
               "\n"
               "Builds one level headless and draws its elements as they stand: the blocks,\n"
               "machines and jar on black, without the pack's scenery, the buttons or the\n"
               "level-start zoom (levelplay --png draws the whole gameplay screen).\n"
               "\n"
               "  --png FILE    the picture to write, a .png (a new file or a regular one,\n"
               "                which it replaces whole)\n"
               "  --layout L    tablet (the default), phone or tallphone\n"
               "  --seconds S   let the level settle S seconds (0 to 600; 0, the default,\n"
               "                draws it as built, before anything moves)\n"
               "  --levels DIR  read the level files from DIR/tablet and DIR/phone instead of\n"
               "                the bundle's levels folder\n"
               "\n"
               "exit status: 0 written, 1 the level cannot be built or the picture written,\n"
               "2 wrong arguments\n",
               to);
}

struct Arguments {
    bool help = false;
    DeviceLayout layout = DeviceLayout::Tablet;
    int level = 0;
    double seconds = 0;
    std::string png;
    // The picture's folder, tried once every other argument is taken.
    platform::FolderChecks places;
};

Arguments read(int argc, char** argv) {
    Arguments a;
    ToolArguments args(argc, argv);
    while (auto option = args.next()) {
        if (*option == "--help")
            a.help = true;
        else if (*option == "--layout")
            a.layout = args.layout();
        else if (*option == "--level")
            a.level = args.level(Levels::kFirstLevel, Levels::kLastLevel);
        else if (*option == "--png")
            a.png = args.pictureNamed();
        else if (*option == "--seconds")
            a.seconds = args.number(0, 600);
        else if (*option == "--levels")
            LevelLayout::setFolder(args.folder());
        else
            args.unknown();
    }
    if (a.help)
        return a;
    if (a.level == 0)
        ToolArguments::fail("which level? --level N is missing");
    if (a.png.empty())
        ToolArguments::fail("where to? --png FILE is missing");
    // Tried last, so that a refused command line makes no folder.
    ToolArguments::tryFolderOf(a.places, "--png", a.png);
    return a;
}

} // namespace

int main(int argc, char** argv) {
    // Its log lines are its own, not the game's.
    platform::Log::setProgramName("levelview");
    // A write past a file-size limit (ulimit -f) fails with EFBIG and is reported, as a
    // full disk is, instead of ending the program with a cut file.
    std::signal(SIGXFSZ, SIG_IGN);
    Arguments a;
    if (auto status = ToolArguments::readOrStatus("levelview", argc, argv, read, a, usage))
        return *status;
    // The command line is taken: the picture's folder, if its check made it, stays, whether
    // the level can then be built or not.
    a.places.keep();

    // The level runs on a clock of its own, so its animations show the frame of the moment,
    // and on one sequence of chances (which way the fish swims), so a level's picture is the
    // same at every run, as levelplay's headless pictures are.
    auto clock = std::make_shared<platform::ManualClock>(0, 0);
    platform::Clock::setCurrent(clock);
    platform::Random::seed(1);
    auto service = std::make_shared<Animation>();
    LevelScene::useLayout(a.layout); // the sheets load for the layout's screen
    service->loadAllImage();
    sharedServices().animationPlayer = service;

    int status = 0;
    {
        LevelScene scene(a.layout, a.level);
        if (!scene.result()) {
            std::fprintf(stderr, "levelview: %s\n", scene.result().error.c_str());
            status = 1;
        } else {
            int ticks = static_cast<int>(a.seconds * 60);
            for (int i = 0; i < ticks; ++i) {
                scene.tick();
                platform::RunLoop::main().runUntil(clock->mediaTime() + 1.0 / 60);
            }
            // What an earlier run killed in the middle of writing this picture left beside it
            // goes now, right before it is written.
            platform::TemporaryFiles::removeStaleOf(a.png);
            std::string why;
            if (!platform::Snapshot::write(scene.playView(), a.png, 1, &why)) {
                std::fprintf(stderr, "levelview: cannot write %s: %s\n", a.png.c_str(),
                             why.c_str());
                status = 1;
            } else {
                std::printf("levelview: level %d, %d ticks, wrote %s\n", a.level, ticks,
                            a.png.c_str());
            }
        }
    }
    sharedServices().animationPlayer.reset();
    platform::Clock::setCurrent(nullptr);
    return status;
}
