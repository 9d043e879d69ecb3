// moviemaker: renders the intro movie from the game's own scenes (scripts/render-movie runs
// it for both of the bundle's movies).
#include "LevelPlaySession.h"
#include "MovieMaker.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void usage() {
    std::puts(
        "usage: moviemaker --layout tablet|phone --out FILE [--level N] [--fps N]\n"
        "                  [--longest SECONDS] [--quality N] [--ffmpeg PROGRAM]\n"
        "                  [--manifest FILE]\n"
        "\n"
        "  Plays the level (1 by default) by the solution in its file on the real gameplay\n"
        "  screen, headless, draws every picture as the window shows it, lays the game's\n"
        "  sounds over MovieSound.caf and has ffmpeg encode it all into FILE (MP4: H.264 and\n"
        "  AAC). The tablet's movie is 1024x768, the phone's 480x320.\n"
        "\n"
        "  --fps N          pictures per second, a divisor of 60 (30)\n"
        "  --longest S      the movie ends here at the latest (9.5)\n"
        "  --quality N      x264's constant rate factor: lower is better and larger (26)\n"
        "  --manifest FILE  also write the digests of the pictures and the sound handed to\n"
        "                   ffmpeg, and of the movie, to FILE (scripts/render-movie)");
}

} // namespace

int main(int argc, char** argv) {
    // A write past a file-size limit (ulimit -f) fails with EFBIG and is reported, as a
    // full disk is, instead of ending the program with a cut file.
    std::signal(SIGXFSZ, SIG_IGN);
    MovieMaker::Options options;
    bool layoutGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "moviemaker: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help") {
            usage();
            return 0;
        } else if (arg == "--layout") {
            auto layout = LevelPlaySession::layoutNamed(next());
            if (!layout) {
                usage();
                return 2;
            }
            options.layout = *layout;
            layoutGiven = true;
        } else if (arg == "--out") {
            options.out = next();
        } else if (arg == "--level") {
            options.level = std::atoi(next().c_str());
        } else if (arg == "--fps") {
            options.fps = std::atoi(next().c_str());
        } else if (arg == "--longest") {
            options.longest = std::atof(next().c_str());
        } else if (arg == "--quality") {
            options.quality = std::atoi(next().c_str());
        } else if (arg == "--ffmpeg") {
            options.ffmpeg = next();
        } else if (arg == "--manifest") {
            options.manifest = next();
        } else {
            usage();
            return 2;
        }
    }
    if (!layoutGiven || options.out.empty() || options.level < 1 || options.level > 96 ||
        options.longest <= 0 || options.quality < 0 || options.quality > 51) {
        usage();
        return 2;
    }
    MovieMaker::Report report;
    std::string error;
    if (!MovieMaker::make(options, report, error)) {
        std::fprintf(stderr, "moviemaker: %s\n", error.c_str());
        return 1;
    }
    std::printf("moviemaker: %s: %d pictures, %.2f s, %d of the game's sounds; level %d %s\n",
                options.out.string().c_str(), report.pictures, report.seconds, report.sounds,
                options.level, report.outcome.c_str());
    return 0;
}
