// moviemaker: renders the intro movie from the game's own scenes (scripts/render-movie runs
// it for both of the bundle's movies).
#include "FfmpegEncoder.h"
#include "LevelPlaySession.h"
#include "MovieMaker.h"
#include "StopRequest.h"
#include "ToolArguments.h"

#include "levels/Levels.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TemporaryFiles.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <vector>

namespace {

void usage(std::FILE* to) {
    std::fputs(
        "usage: moviemaker --layout tablet|phone --out FILE [--level N] [--fps N]\n"
        "                  [--longest SECONDS] [--quality N] [--ffmpeg PROGRAM]\n"
        "                  [--manifest FILE]\n"
        "\n"
        "  Plays the level (1 by default) by the solution in its file on the real gameplay\n"
        "  screen, headless, draws every picture as the window shows it, lays the game's\n"
        "  sounds over MovieSound.caf and has ffmpeg encode it all into FILE (MP4: H.264 and\n"
        "  AAC). The tablet's movie is 1024x768, the phone's 480x320.\n"
        "\n"
        "  --out FILE       the movie to write (a new file or a regular one, which it\n"
        "                   replaces whole, in a folder that is there and that this user\n"
        "                   may write in; a name that begins with \"-\" is given as ./-name)\n"
        "  --level N        a level with a jar, 1 to 96\n"
        "  --fps N          pictures per second, a divisor of 60 (30)\n"
        "  --longest S      the movie ends here at the latest, 0.1 to 600 (9.5)\n"
        "  --quality N      x264's constant rate factor, 1 to 51: lower is better and larger\n"
        "                   (26)\n"
        "  --manifest FILE  also write the digests of the pictures and the sound handed to\n"
        "                   ffmpeg, and of the movie, to FILE (scripts/render-movie; as\n"
        "                   --out, and another file than the movie)\n"
        "\n"
        "  SIGHUP, SIGINT, SIGQUIT and SIGTERM end the run unfinished, ffmpeg too (with\n"
        "  whatever it started): the working folder beside FILE goes, with every picture\n"
        "  and sound in it, and the program ends by the signal (a shell's status 129 for\n"
        "  SIGHUP, 130 for SIGINT, 131 for SIGQUIT, 143 for SIGTERM; no core file), even\n"
        "  while ffmpeg takes nothing or never ends.\n"
        "  A stopped run replaces nothing: the last check for a stop comes right before the\n"
        "  finished movie is put in place, and an earlier movie at FILE and its manifest\n"
        "  stay as they were. A stop that comes after that check comes after success: the\n"
        "  movie and its manifest are written, and the program ends with status 0.\n"
        "  A run killed outright (SIGKILL) leaves its working folder, FILE.work-XXXXXX, and\n"
        "  the game's temporary home, $TMPDIR/tottermere-tool-XXXXXX: the next run removes\n"
        "  those whose run is gone, and says so.\n"
        "\n"
        "exit status: 0 written, 1 the movie cannot be made or written, 2 wrong arguments\n",
        to);
}

struct Arguments {
    bool help = false;
    MovieMaker::Options options;
    bool layoutGiven = false;
};

// The last level with a jar: the reward levels after it have none to film.
constexpr int kLastJarLevel = Levels::kFirstRewardLevel - 1;

Arguments read(int argc, char** argv) {
    Arguments a;
    MovieMaker::Options& options = a.options;
    ToolArguments args(argc, argv);
    while (auto option = args.next()) {
        if (*option == "--help") {
            a.help = true;
        } else if (*option == "--layout") {
            options.layout = args.layout();
            if (options.layout == DeviceLayout::TallPhone)
                ToolArguments::fail("--layout tallphone: the movie is made for the tablet and "
                                    "the phone; the tall phone shows the phone's");
            a.layoutGiven = true;
        } else if (*option == "--out") {
            options.out = args.fileToWrite();
        } else if (*option == "--level") {
            options.level = args.level(Levels::kFirstLevel, kLastJarLevel);
        } else if (*option == "--fps") {
            options.fps = args.whole(1, 60);
            if (60 % options.fps != 0)
                ToolArguments::fail("--fps " + std::to_string(options.fps) +
                                    ": the picture rate must divide 60 (30, 20, 15, ...)");
        } else if (*option == "--longest") {
            options.longest = args.number(0.1, 600);
        } else if (*option == "--quality") {
            // 0 would be lossless, which the movie's H.264 profile cannot hold.
            options.quality = args.whole(1, 51);
        } else if (*option == "--ffmpeg") {
            options.ffmpeg = args.path("program");
            if (options.ffmpeg.empty())
                ToolArguments::fail("--ffmpeg needs a program, not an empty name");
        } else if (*option == "--manifest") {
            options.manifest = args.fileToWrite();
        } else {
            args.unknown();
        }
    }
    if (a.help)
        return a;
    if (!a.layoutGiven)
        ToolArguments::fail("which layout? --layout tablet|phone is missing");
    if (options.out.empty())
        ToolArguments::fail("where to? --out FILE is missing");
    if (std::string why = MovieMaker::refusalOfPaths(options); !why.empty())
        ToolArguments::fail(why);
    return a;
}

} // namespace

int main(int argc, char** argv) {
    // Its log lines are its own, not the game's.
    platform::Log::setProgramName("moviemaker");
    // A write past a file-size limit (ulimit -f) fails with EFBIG and is reported, as a
    // full disk is, instead of ending the program with a cut file.
    std::signal(SIGXFSZ, SIG_IGN);
    // A stop is heard between pictures and while ffmpeg is waited for, so that ffmpeg is
    // stopped and the run's own folder and the game's temporary home are removed as on any
    // failure; the program then ends by the signal, as it would have without a handler.
    StopRequest::install();
    // What ffmpeg started comes to the maker once ffmpeg has gone, while ffmpeg runs: a step
    // ends only once none of it is left.
    FfmpegEncoder::adoptOrphans();
    Arguments a;
    if (auto status = ToolArguments::readOrStatus("moviemaker", argc, argv, read, a, usage))
        return *status;
    a.options.stopNotice = StopRequest::notice();
    const MovieMaker::Options& options = a.options;
    // What killed runs left goes now that the run is taken: their working folders beside the
    // movie and the game's temporary homes.
    std::vector<std::filesystem::path> leftBehind =
        FfmpegEncoder::removeWorkFoldersLeftBehind(options.out);
    for (auto& home : LevelPlaySession::removeTemporaryHomesLeftBehind())
        leftBehind.push_back(std::move(home));
    RunFolder::sayRemoved(leftBehind);
    // Every argument was taken. Of the files the maker writes only the manifest goes through
    // a temporary file beside it (the movie is made in a folder of its own and renamed into
    // place): what a killed earlier write of it left goes now.
    if (!options.manifest.empty())
        platform::TemporaryFiles::removeStaleOf(options.manifest);
    MovieMaker::Report report;
    std::string error;
    bool made = MovieMaker::make(options, report, error);
    // A stop heard before the movie was put in place ended the run, which then replaced
    // nothing; one that came later came after its success, and the run ends as it would
    // have without it.
    if (int stoppedBy = StopRequest::signal(); stoppedBy && !report.placed) {
        // A stop is no crash: SIGQUIT's own end would leave a core file behind. A core
        // pattern that pipes cores to a program ignores the limit; a process that is not
        // dumpable gives none to either.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::prctl(PR_SET_DUMPABLE, 0);
        std::signal(stoppedBy, SIG_DFL);
        std::raise(stoppedBy);
    }
    if (!made) {
        std::fprintf(stderr, "moviemaker: %s\n", error.c_str());
        return 1;
    }
    std::printf("moviemaker: %s: %d pictures, %.2f s, %d of the game's sounds; level %d %s\n",
                options.out.string().c_str(), report.pictures, report.seconds, report.sounds,
                options.level, report.outcome.c_str());
    return 0;
}
