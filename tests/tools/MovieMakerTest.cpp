#include "MovieMaker.h"
#include "MovieManifest.h"
#include "Soundtrack.h"

#include "platform/moviedecoding/AvMovieDecoder.h"
#include "support/ChildProgram.h"
#include "support/RefusedCalls.h"
#include "support/TestHost.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

TEST(MovieMaker, MakesAShortMovieOfALevelThatThePlayerDecodes) {
    testsupport::TestHost host;
    fs::path out = host.home() / "movie" / "Intro.mp4";
    fs::create_directories(out.parent_path());
    MovieMaker::Options options;
    options.layout = DeviceLayout::Phone;
    options.fps = 15;
    options.longest = 1.0;
    options.out = out;
    MovieMaker::Report report;
    std::string error;
    ASSERT_TRUE(MovieMaker::make(options, report, error)) << error;
    EXPECT_EQ(report.pictures, 15);
    EXPECT_DOUBLE_EQ(report.seconds, 1.0);
    EXPECT_GE(report.sounds, 1) << "the fish's idle sound starts with the level";
    EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), fs::directory_iterator{}), 1)
        << "only the movie is left: no pictures, sound or part files beside it";

    auto decoder = platform::AvMovieDecoder::open(out, error);
    ASSERT_TRUE(decoder) << error;
    EXPECT_EQ(decoder->pixelSize(), (platform::Size{480, 320}));
    EXPECT_NEAR(decoder->duration(), 1.0, 0.1);
    EXPECT_NEAR(decoder->frameInterval(), 1.0 / 15, 1e-9);
    EXPECT_TRUE(decoder->hasSound());
    auto first = decoder->advanceTo(0);
    ASSERT_TRUE(first);
    // The game's name lies on a light band across the middle of the first picture; its
    // ends are clear of the letters.
    const auto& pixels = *first->rgba;
    for (int x : {8, 470}) {
        std::size_t at = (160u * 480u + static_cast<std::size_t>(x)) * 4;
        EXPECT_GT(pixels[at] + pixels[at + 1] + pixels[at + 2], 3 * 170) << "x " << x;
    }
    int pictures = 1;
    for (double t = 0; !decoder->atEnd() && t < 3; t += 1.0 / 15)
        pictures += decoder->advanceTo(t + 1.0 / 15) ? 1 : 0;
    EXPECT_EQ(pictures, 15);

    // An intro shows the scene, not the controls: once the level's white fade has gone, the
    // corner where the bar writes "Level 1" in dark brown shows only the sky.
    auto again = platform::AvMovieDecoder::open(out, error);
    ASSERT_TRUE(again) << error;
    auto middle = again->advanceTo(0.5);
    ASSERT_TRUE(middle);
    int dark = 0;
    for (std::size_t y = 4; y < 24; ++y)
        for (std::size_t x = 8; x < 52; ++x) {
            std::size_t at = (y * 480u + x) * 4;
            const auto& p = *middle->rgba;
            dark += p[at] + p[at + 1] + p[at + 2] < 300;
        }
    EXPECT_EQ(dark, 0) << "the bar's words are in the picture";
}

TEST(MovieMaker, WithoutFfmpegItSaysSoAndWritesNothing) {
    testsupport::TestHost host;
    MovieMaker::Options options;
    options.layout = DeviceLayout::Tablet;
    options.out = host.home() / "Intro.mp4";
    options.ffmpeg = "tottermere-no-such-program";
    MovieMaker::Report report;
    std::string error;
    EXPECT_FALSE(MovieMaker::make(options, report, error));
    EXPECT_NE(error.find("cannot start tottermere-no-such-program"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(options.out));
    EXPECT_EQ(report.pictures, 0);
    for (const auto& entry : fs::directory_iterator(host.home()))
        EXPECT_EQ(entry.path().filename().string().rfind("Intro.mp4", 0), std::string::npos)
            << entry.path() << " is left";
}

// The sound track's file is written only as a regular file of its own: a link left at its
// name is refused, and the file it points at keeps its bytes.
TEST(MovieMaker, TheSoundTrackIsNeverWrittenThroughALink) {
    testsupport::TestHost host;
    fs::path file = host.home() / "Intro.mp4.sound.wav";
    fs::path victim = host.home() / "victim";
    std::ofstream(victim) << "the victim's own bytes";
    fs::create_symlink(victim, file);
    std::string error;
    EXPECT_FALSE(Soundtrack().write(file, 0.5, 0.1, error));
    EXPECT_NE(error.find("a symbolic link, not a regular file"), std::string::npos) << error;
    std::ifstream in(victim);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "the victim's own bytes");
}

// The sound track goes to the run's own folder: whatever stands beside the movie under the
// name the track once took ("<movie>.sound.wav") is the user's, and stays as it was.
TEST(MovieMaker, LeavesWhatStandsBesideTheMovieAsItWas) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        // What stands there after the run, as before it.
        std::function<void(const fs::path&)> check;
    };
    auto bytesOf = [](const fs::path& file) {
        std::ifstream in(file);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const Case cases[] = {
        {"a file of the user's", [](const fs::path& at) { std::ofstream(at) << "the user's own"; },
         [&](const fs::path& at) {
             EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)));
             EXPECT_EQ(bytesOf(at), "the user's own");
         }},
        {"a FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         [](const fs::path& at) { EXPECT_EQ(fs::symlink_status(at).type(), fs::file_type::fifo); }},
        {"a link to a file",
         [](const fs::path& at) {
             std::ofstream(at.parent_path() / "victim") << "the victim's own";
             fs::create_symlink("victim", at);
         },
         [&](const fs::path& at) {
             std::error_code unread;
             EXPECT_EQ(fs::read_symlink(at, unread), "victim") << unread.message();
             EXPECT_EQ(bytesOf(at.parent_path() / "victim"), "the victim's own");
         }},
        {"an empty folder", [](const fs::path& at) { fs::create_directory(at); },
         [](const fs::path& at) {
             EXPECT_TRUE(fs::is_directory(fs::symlink_status(at)));
             EXPECT_TRUE(fs::is_empty(at));
         }},
    };
    testsupport::TestHost host;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path folder = host.home() / "movies" / c.name;
        fs::create_directories(folder);
        fs::path out = folder / "Intro.mp4";
        fs::path beside = folder / "Intro.mp4.sound.wav";
        c.make(beside);
        MovieMaker::Options options;
        options.layout = DeviceLayout::Phone;
        options.fps = 15;
        options.longest = 0.2;
        options.out = out;
        MovieMaker::Report report;
        std::string error;
        EXPECT_TRUE(MovieMaker::make(options, report, error)) << error;
        EXPECT_TRUE(fs::is_regular_file(out));
        c.check(beside);
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "Intro.mp4" || name == "Intro.mp4.sound.wav" || name == "victim")
                << name << " is left";
        }
    }
}

// Every path the maker writes is checked before a picture is drawn: a manifest it could not
// write at the end would otherwise cost the whole rendering (and leave a movie without it).
TEST(MovieMaker, RefusesPathsItCannotWriteBeforeItRenders) {
    testsupport::TestHost host;
    fs::path home = host.home();
    ASSERT_EQ(::mkfifo((home / "fifo").c_str(), 0600), 0);
    struct Case {
        fs::path out;
        fs::path manifest;
        std::string refusal;
    };
    const Case cases[] = {
        {home / "none" / "Intro.mp4",
         {},
         "--out " + (home / "none/Intro.mp4").string() + ": " + (home / "none").string() +
             " is no folder"},
        {home / "Intro.mp4", home / "none" / "Intro.manifest",
         "--manifest " + (home / "none/Intro.manifest").string() + ": " + (home / "none").string() +
             " is no folder"},
        {home / "Intro.mp4", home / "fifo",
         "--manifest " + (home / "fifo").string() + ": a FIFO, not a regular file"},
        {home / "Intro.mp4", home / "." / "Intro.mp4",
         "--manifest " + (home / "." / "Intro.mp4").string() + ": the movie's own file (--out)"},
        {home / "Intro.mp4", home / "Intro.manifest", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out.string() + " " + c.manifest.string());
        MovieMaker::Options options;
        options.layout = DeviceLayout::Phone;
        options.out = c.out;
        options.manifest = c.manifest;
        EXPECT_EQ(MovieMaker::refusalOfPaths(options), c.refusal);
        if (c.refusal.empty())
            continue;
        // No ffmpeg: a maker that went on past the paths would fail at starting it instead.
        options.ffmpeg = "tottermere-no-such-program";
        MovieMaker::Report report;
        std::string error;
        EXPECT_FALSE(MovieMaker::make(options, report, error));
        EXPECT_EQ(error, c.refusal);
        EXPECT_FALSE(fs::exists(c.out));
    }
}

// SIGHUP, SIGINT, SIGQUIT and SIGTERM end the program's run unfinished, once ffmpeg has begun
// the movie in the run's working folder beside it: that folder goes, with the partial movie in
// it, and so does the game's temporary home (in TMPDIR); no movie is put in place, and the
// program ends by the signal, as it would without a handler, but for a core file (SIGQUIT's
// own end would write one): it runs with small core files allowed where the system lets it
// (and where the address sanitizer would keep them off), in the folder of the movie.
TEST(MovieMaker, TheProgramStoppedBySignalLeavesNothingOfItsRun) {
    struct Case {
        const char* name;
        int signal;
    };
    const Case cases[] = {
        {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}, {"SIGQUIT", SIGQUIT}, {"SIGTERM", SIGTERM}};
    testsupport::TestHost host;
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string withCores =
        std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":disable_coredump=0";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path movies = host.home() / c.name / "movies";
        fs::path temporary = host.home() / c.name / "temporary";
        fs::create_directories(movies);
        fs::create_directories(temporary);
        testsupport::ChildProgram run({"/bin/sh", "-c",
                                       "ulimit -c 256 2>/dev/null; cd \"$0\" && exec \"$@\"",
                                       movies.string(), MOVIEMAKER_PROGRAM, "--layout", "phone",
                                       "--fps", "15", "--out", (movies / "Intro.mp4").string()},
                                      {"TMPDIR=" + temporary.string(), "SDL_VIDEODRIVER=dummy",
                                       "ALSOFT_DRIVERS=null", withCores},
                                      host.home() / c.name / "output.txt");
        ASSERT_GT(run.pid(), 0);
        // ffmpeg has written the head of the partial movie.
        auto begun = [&] {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(movies, error)) {
                fs::path part = entry.path() / "pictures.mp4";
                if (fs::is_regular_file(part, error) && fs::file_size(part, error) > 0)
                    return true;
            }
            return false;
        };
        bool started = testsupport::ChildProgram::waitUntil(
            120, [&] { return begun() || run.waitFor(0).has_value(); });
        ASSERT_TRUE(started && begun()) << "no movie was begun\n" << run.output();
        ASSERT_EQ(::kill(run.pid(), c.signal), 0);
        auto status = run.waitFor(120);
        ASSERT_TRUE(status) << "still running 120 s after the signal";
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal && !WCOREDUMP(*status))
            << "wait status " << *status << "\n"
            << run.output();
        for (const auto& folder : {movies, temporary})
            for (const auto& entry : fs::directory_iterator(folder))
                ADD_FAILURE() << entry.path() << " is left";
    }
}

namespace {

// Whether a process runs: there and not a zombie (one that ended and that its parent has not
// reaped yet).
bool processRuns(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t name = stat.rfind(") ");
    return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] != 'Z' &&
           stat[name + 2] != 'X';
}

// The processes that run with `entry` ("NAME=value") in their environment: whatever of a
// stand-in runs, in whichever process group, whether or not it wrote down its number.
std::vector<pid_t> processesWith(const std::string& entry) {
    std::vector<pid_t> found;
    const std::string wanted = entry + '\0';
    std::error_code error;
    int seen = 0;
    for (auto it = fs::directory_iterator("/proc", error);
         !error && it != fs::directory_iterator() && ++seen <= 100000; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(it->path() / "environ", std::ios::binary);
        std::string variables(64 * 1024, '\0');
        in.read(variables.data(), static_cast<std::streamsize>(variables.size()));
        variables.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        bool holds =
            variables.rfind(wanted, 0) == 0 || variables.find('\0' + wanted) != std::string::npos;
        auto pid = static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10));
        if (holds && processRuns(pid))
            found.push_back(pid);
    }
    return found;
}

// The number a stand-in wrote to `file`, once it is there whole; 0 before.
pid_t pidIn(const fs::path& file) {
    std::ifstream in(file);
    long pid = 0;
    std::string line;
    if (std::getline(in, line) && !line.empty() && in.good())
        pid = std::strtol(line.c_str(), nullptr, 10);
    return static_cast<pid_t>(pid);
}

} // namespace

// A stop ends the run even while ffmpeg never ends: ffmpeg is stopped with whatever it started
// (its process group: SIGTERM, then SIGKILL for one deaf to it), the program ends by the first
// signal within moments, the earlier movie and its manifest stay as they were and nothing of
// the run is left: no process of the stand-in runs once the program has ended. The stand-in
// ffmpeg hangs at one step in a child of its own, which it waits for (so stopping only the
// program it started would leave that child, and the program, waiting), and is the real
// ffmpeg at the other. It may take every picture instead and leave behind a child deaf to
// SIGTERM, as a step that ends of itself may; or ask the stop itself, as it starts.
TEST(MovieMaker, AStopEndsARunWhoseFfmpegHangsAndReplacesNothing) {
    struct Case {
        const char* name;
        // "pictures": ffmpeg takes a few bytes of the first picture and no more; "sound": it
        // encodes the pictures, then never adds the sound.
        const char* hangsAt;
        bool deafToSigterm;
        // The pictures' step takes them all, starts a child deaf to SIGTERM that outlives it,
        // and ends once they stop coming.
        bool picturesLeaveAChild;
        // The signal the stand-in sends the program as it starts; 0 for none.
        int stopsAtStart;
        // Sent once ffmpeg hangs.
        std::vector<int> signals;
    };
    const Case cases[] = {
        {"SIGTERM while ffmpeg takes no pictures", "pictures", false, false, 0, {SIGTERM}},
        {"SIGINT while ffmpeg takes no pictures", "pictures", false, false, 0, {SIGINT}},
        {"SIGHUP while ffmpeg takes no pictures", "pictures", false, false, 0, {SIGHUP}},
        {"SIGQUIT while ffmpeg takes no pictures", "pictures", false, false, 0, {SIGQUIT}},
        {"SIGTERM while ffmpeg deaf to it adds no sound", "sound", true, false, 0, {SIGTERM}},
        {"SIGTERM, SIGTERM and SIGINT while ffmpeg deaf to SIGTERM takes no pictures",
         "pictures",
         true,
         false,
         0,
         {SIGTERM, SIGTERM, SIGINT}},
        {"SIGTERM while ffmpeg adds no sound, its pictures' step having left a child",
         "sound",
         false,
         true,
         0,
         {SIGTERM}},
        {"SIGTERM as ffmpeg starts", "pictures", false, false, SIGTERM, {}},
    };
    auto bytesOf = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    testsupport::TestHost host;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path movies = host.home() / c.name / "movies";
        fs::path temporary = host.home() / c.name / "temporary";
        fs::path standIn = host.home() / c.name / "stand-in";
        for (const auto& folder : {movies, temporary, standIn})
            fs::create_directories(folder);
        fs::path ffmpeg = standIn / "hanging-ffmpeg";
        std::ofstream(ffmpeg) << R"(#!/bin/sh
step=pictures
case " $* " in *" -nostdin "*) step=sound ;; esac
[ "$STOPS_AT_START" = 0 ] || kill -"$STOPS_AT_START" "$PPID"
if [ "$step" = pictures ] && [ -n "$LEAVES" ]; then
  sh -c 'trap "" TERM; echo $$ >"$STAND_IN/left.pid"; exec sleep 600' &
  exec cat >/dev/null
fi
[ "$step" = "$HANGS_AT" ] || exec ffmpeg "$@"
[ -z "$DEAF" ] || trap '' TERM
[ "$step" = sound ] || head -c 16 >/dev/null
echo $$ >"$STAND_IN/ffmpeg.pid"
sh -c 'echo $$ >"$STAND_IN/child.pid"; exec sleep 600'
)";
        fs::permissions(ffmpeg, fs::perms::owner_all);
        std::ofstream(movies / "Intro.mp4") << "the earlier movie";
        std::ofstream(movies / "Intro.mp4.manifest") << "the earlier manifest";

        const std::string marked = "STAND_IN=" + standIn.string();
        testsupport::ChildProgram run(
            {MOVIEMAKER_PROGRAM, "--layout", "phone", "--fps", "15", "--longest", "0.5", "--out",
             (movies / "Intro.mp4").string(), "--manifest",
             (movies / "Intro.mp4.manifest").string(), "--ffmpeg", ffmpeg.string()},
            {marked, std::string("HANGS_AT=") + c.hangsAt,
             std::string("DEAF=") + (c.deafToSigterm ? "1" : ""),
             std::string("LEAVES=") + (c.picturesLeaveAChild ? "1" : ""),
             "STOPS_AT_START=" + std::to_string(c.stopsAtStart), "TMPDIR=" + temporary.string(),
             "SDL_VIDEODRIVER=dummy", "ALSOFT_DRIVERS=null"},
            host.home() / c.name / "output.txt");
        ASSERT_GT(run.pid(), 0);
        std::vector<int> ending = c.signals;
        if (c.stopsAtStart != 0) {
            ending.push_back(c.stopsAtStart);
        } else {
            bool hanging = testsupport::ChildProgram::waitUntil(120, [&] {
                return (pidIn(standIn / "ffmpeg.pid") > 0 && pidIn(standIn / "child.pid") > 0) ||
                       run.waitFor(0).has_value();
            });
            ASSERT_TRUE(hanging && !run.waitFor(0)) << "ffmpeg never hung\n" << run.output();
        }
        auto started = std::chrono::steady_clock::now();
        for (int signal : c.signals)
            ASSERT_EQ(::kill(run.pid(), signal), 0);
        auto status = run.waitFor(60);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Looked at as the program has ended, before anything is cleaned up: no process of
        // the stand-in runs, and none it wrote down is even left to reap.
        std::vector<pid_t> runningOn = processesWith(marked);
        std::vector<pid_t> leftToReap;
        for (const char* file : {"ffmpeg.pid", "child.pid", "left.pid"})
            if (pid_t pid = pidIn(standIn / file);
                pid > 0 && fs::exists("/proc/" + std::to_string(pid)))
                leftToReap.push_back(pid);
        // Whatever the outcome, nothing of the stand-in runs on past the test.
        for (pid_t pid : runningOn)
            ::kill(pid, SIGKILL);
        ASSERT_TRUE(status) << "still running 60 s after the signal\n" << run.output();
        // Signals sent at once may all be pending before the program runs again, and the
        // system then hands them over lowest number first (SIGINT before SIGTERM): the run
        // ends by the first it heard, which is one of those sent.
        EXPECT_TRUE(WIFSIGNALED(*status) &&
                    std::find(ending.begin(), ending.end(), WTERMSIG(*status)) != ending.end())
            << "wait status " << *status << " after " << seconds << " s\n"
            << run.output();
        EXPECT_EQ(runningOn, std::vector<pid_t>{})
            << "the stand-in ffmpeg or what it started runs on";
        EXPECT_EQ(leftToReap, std::vector<pid_t>{})
            << "the program ended before what it had killed of the stand-in was gone";
        EXPECT_EQ(bytesOf(movies / "Intro.mp4"), "the earlier movie");
        EXPECT_EQ(bytesOf(movies / "Intro.mp4.manifest"), "the earlier manifest");
        for (const auto& entry : fs::directory_iterator(movies)) {
            std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "Intro.mp4" || name == "Intro.mp4.manifest") << name << " is left";
        }
        for (const auto& entry : fs::directory_iterator(temporary))
            ADD_FAILURE() << entry.path() << " is left";
    }
}

namespace {

// A stand-in ffmpeg at `file`: a shell script of `body`, which finds its folder in $STAND_IN.
void writeStandIn(const fs::path& file, const std::string& body) {
    std::ofstream(file) << "#!/bin/sh\n" << body;
    fs::permissions(file, fs::perms::owner_all);
}

// A run of the maker with a stand-in ffmpeg, each in a folder of its own below `at`: the
// movie's, the run's TMPDIR and the stand-in's, which the stand-in finds in $STAND_IN.
struct StandInRun {
    explicit StandInRun(const fs::path& at)
        : movies(at / "movies"), temporary(at / "temporary"), standIn(at / "stand-in"),
          marked("STAND_IN=" + standIn.string()) {
        for (const auto& folder : {movies, temporary, standIn})
            fs::create_directories(folder);
    }
    // The maker's command line for a short movie of the phone's layout through `ffmpeg`.
    std::vector<std::string> command(const fs::path& ffmpeg) const {
        return {MOVIEMAKER_PROGRAM,
                "--layout",
                "phone",
                "--fps",
                "15",
                "--longest",
                "0.5",
                "--out",
                (movies / "Intro.mp4").string(),
                "--ffmpeg",
                ffmpeg.string()};
    }
    // Its environment: the stand-in's mark, the run's TMPDIR, no display and no sound card.
    std::vector<std::string> environment() const {
        return {marked, "TMPDIR=" + temporary.string(), "SDL_VIDEODRIVER=dummy",
                "ALSOFT_DRIVERS=null"};
    }

    fs::path movies;
    fs::path temporary;
    fs::path standIn;
    std::string marked;
};

// The lines of `text` that hold `words`.
int linesWith(const std::string& text, const std::string& words) {
    std::istringstream in(text);
    int found = 0;
    for (std::string line; std::getline(in, line);)
        found += line.find(words) != std::string::npos;
    return found;
}

// Makes the test the subreaper above the programs it starts, as a service manager above a
// user's programs may be, and one that reaps nothing while it lives: what comes to it stays
// a zombie, to be seen. Then it reaps what came to it (a bounded wait for what still runs).
class SlowReaperAbove {
public:
    SlowReaperAbove() { EXPECT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
    ~SlowReaperAbove() {
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        testsupport::ChildProgram::waitUntil(30, [] {
            pid_t got = 0;
            while ((got = ::waitpid(-1, nullptr, WNOHANG)) > 0) {
            }
            return got < 0 && errno == ECHILD;
        });
    }
    SlowReaperAbove(const SlowReaperAbove&) = delete;
    SlowReaperAbove& operator=(const SlowReaperAbove&) = delete;
};

} // namespace

// A stop ends the run even while the killed ffmpeg cannot be reaped: the maker gives ffmpeg's
// group one deadline after SIGKILL, says once that it goes on without it, and ends by the
// signal with its folders removed. The test traces the stand-in ffmpeg and never waits for it,
// so that, killed, it stays a process only its tracer may reap, as a process the system holds
// in a wait it cannot break off stays one that no one can.
TEST(MovieMaker, AStopEndsTheRunWhenTheKilledFfmpegCannotBeReaped) {
    testsupport::TestHost host;
    const StandInRun maker(host.home());
    const fs::path& movies = maker.movies;
    const fs::path& temporary = maker.temporary;
    const fs::path& standIn = maker.standIn;
    const std::string& marked = maker.marked;
    fs::path ffmpeg = standIn / "held-ffmpeg";
    // It takes no picture, so the maker waits on a full pipe.
    writeStandIn(ffmpeg, "echo $$ >\"$STAND_IN/ffmpeg.pid\"\nexec sleep 600\n");
    testsupport::ChildProgram run(maker.command(ffmpeg), maker.environment(),
                                  host.home() / "output.txt");
    ASSERT_GT(run.pid(), 0);
    bool started = testsupport::ChildProgram::waitUntil(
        120, [&] { return pidIn(standIn / "ffmpeg.pid") > 0 || run.waitFor(0).has_value(); });
    const pid_t held = pidIn(standIn / "ffmpeg.pid");
    ASSERT_TRUE(started && held > 0 && !run.waitFor(0)) << "ffmpeg never started\n" << run.output();
    if (::ptrace(PTRACE_SEIZE, held, nullptr, nullptr) != 0) {
        int why = errno;
        ::kill(held, SIGKILL);
        GTEST_SKIP() << "the system lets this test trace no process: " << std::strerror(why);
    }

    auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(run.pid(), SIGTERM), 0);
    auto status = run.waitFor(60);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    // Let go of the stand-in: reaped by its tracer, it goes to its parent, which may then
    // reap it (a maker still waiting for it goes on).
    ::kill(held, SIGKILL);
    testsupport::ChildProgram::waitUntil(30, [&] {
        int ended = 0;
        pid_t got = ::waitpid(held, &ended, __WALL | WNOHANG);
        return (got == held && (WIFEXITED(ended) || WIFSIGNALED(ended))) ||
               (got < 0 && errno == ECHILD);
    });
    for (pid_t pid : processesWith(marked))
        ::kill(pid, SIGKILL);
    ASSERT_TRUE(status) << "still running 60 s after the signal, waiting for an ffmpeg it "
                           "cannot reap\n"
                        << run.output();
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM)
        << "wait status " << *status << " after " << seconds << " s\n"
        << run.output();
    EXPECT_EQ(linesWith(run.output(), "ffmpeg (process " + std::to_string(held) +
                                          ") is not gone 2 s after SIGKILL: the run goes on "
                                          "without it"),
              1)
        << run.output();
    for (const auto& folder : {movies, temporary})
        for (const auto& entry : fs::directory_iterator(folder))
            ADD_FAILURE() << entry.path() << " is left";
}

// What a step of ffmpeg leaves as it ends is reaped by the maker itself before the next step
// starts: a child that stayed in ffmpeg's process group (deaf to SIGTERM, killed with the
// group), and one that left the group for a session of its own and has ended. The maker is
// their subreaper while ffmpeg runs, so they come to it rather than to a reaper above it,
// which may take its time or never reap them: here the test is that reaper above, and reaps
// nothing until the run is over. It looks while the sound's step hangs.
TEST(MovieMaker, ReapsWhatAStepOfFfmpegLeavesBeforeItGoesOn) {
    testsupport::TestHost host;
    const StandInRun maker(host.home());
    const fs::path& standIn = maker.standIn;
    const std::string& marked = maker.marked;
    fs::path ffmpeg = standIn / "leaving-ffmpeg";
    // The pictures' step takes every picture once its orphan outside the group has ended (the
    // pipe's reader sees the end of it as the orphan goes); the sound's step never ends.
    writeStandIn(ffmpeg, R"(case " $* " in *" -nostdin "*)
  echo $$ >"$STAND_IN/sound.pid"
  exec sleep 600 ;;
esac
sh -c 'trap "" TERM; echo $$ >"$STAND_IN/in-group.pid"; exec sleep 600' &
(setsid sh -c 'echo $$ >"$STAND_IN/outside.pid"' &) | cat
exec cat >/dev/null
)");
    SlowReaperAbove reaperAbove;
    testsupport::ChildProgram run(maker.command(ffmpeg), maker.environment(),
                                  host.home() / "output.txt");
    ASSERT_GT(run.pid(), 0);
    bool sounding = testsupport::ChildProgram::waitUntil(
        120, [&] { return pidIn(standIn / "sound.pid") > 0 || run.waitFor(0).has_value(); });
    // Looked at while the maker runs, before anything is cleaned up.
    std::vector<std::string> leftOfPictures;
    for (const char* file : {"in-group.pid", "outside.pid"})
        if (pid_t pid = pidIn(standIn / file);
            pid <= 0 || fs::exists("/proc/" + std::to_string(pid)))
            leftOfPictures.push_back(std::string(file) + " " + std::to_string(pid));
    bool runsOn = !run.waitFor(0);
    if (runsOn)
        ::kill(run.pid(), SIGTERM);
    auto status = run.waitFor(60);
    for (pid_t pid : processesWith(marked))
        ::kill(pid, SIGKILL);
    ASSERT_TRUE(sounding && runsOn) << "the sound's step never started\n" << run.output();
    EXPECT_EQ(leftOfPictures, std::vector<std::string>{})
        << "what the pictures' step left is not reaped as the sound's step runs\n"
        << run.output();
    EXPECT_EQ(linesWith(run.output(), "is not gone"), 0) << run.output();
    ASSERT_TRUE(status) << "still running 60 s after the signal\n" << run.output();
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM)
        << "wait status " << *status << "\n"
        << run.output();
}

#if defined(__x86_64__)
// A stop by SIGQUIT leaves no core, even where the core size's limit cannot keep one off (a
// core pattern that pipes cores to a program ignores the limit): the program makes itself
// undumpable before it ends by the signal. Here the run may dump cores of any size and is kept
// from lowering that limit (a seccomp filter refuses the change); it runs in the movie's
// folder, where the pattern "core" would put one.
TEST(MovieMaker, AStopBySigquitDumpsNoCoreWhereTheLimitCannotKeepItOff) {
    rlimit allowed{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &allowed), 0);
    if (allowed.rlim_max != RLIM_INFINITY)
        GTEST_SKIP() << "the system holds cores to " << allowed.rlim_max
                     << " bytes at most: no whole core could be dumped";
    testsupport::TestHost host;
    const StandInRun maker(host.home());
    const fs::path& movies = maker.movies;
    const fs::path& standIn = maker.standIn;
    const std::string& marked = maker.marked;
    fs::path ffmpeg = standIn / "hanging-ffmpeg";
    writeStandIn(ffmpeg, "echo $$ >\"$STAND_IN/ffmpeg.pid\"\nexec sleep 600\n");
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string folder = movies.string();
    const auto limitKept = testsupport::RefusedCalls::coreLimitChanges();
    // The sanitizer's runtime would set the limit itself as the program starts.
    auto environment = maker.environment();
    environment.push_back(std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") +
                          ":disable_coredump=0");
    testsupport::ChildProgram run(maker.command(ffmpeg), environment, host.home() / "output.txt",
                                  [&] {
                                      const rlimit any{RLIM_INFINITY, RLIM_INFINITY};
                                      if (::setrlimit(RLIMIT_CORE, &any) != 0 ||
                                          ::chdir(folder.c_str()) != 0 || !limitKept.install())
                                          ::_exit(126);
                                  });
    ASSERT_GT(run.pid(), 0);
    bool started = testsupport::ChildProgram::waitUntil(
        120, [&] { return pidIn(standIn / "ffmpeg.pid") > 0 || run.waitFor(0).has_value(); });
    ASSERT_TRUE(started && !run.waitFor(0))
        << "ffmpeg never started (wait status " << run.waitFor(0).value_or(-1)
        << "; 126 << 8: the limit or the filter could not be set)\n"
        << run.output();
    ASSERT_EQ(::kill(run.pid(), SIGQUIT), 0);
    auto status = run.waitFor(60);
    for (pid_t pid : processesWith(marked))
        ::kill(pid, SIGKILL);
    ASSERT_TRUE(status) << "still running 60 s after the signal\n" << run.output();
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGQUIT && !WCOREDUMP(*status))
        << "wait status " << *status << "\n"
        << run.output();
    for (const auto& entry : fs::directory_iterator(movies))
        ADD_FAILURE() << entry.path() << " is left";
}
#endif

// Every file reaches ffmpeg as a file: a movie's name that ffmpeg would read as an option
// ("-h", "-y:a.mp4", where the run's working folder beside it is named after it) or as one of
// its protocols ("pipe:") is written under that very name.
TEST(MovieMaker, WritesAMovieWhateverItsNameLooksLikeToFfmpeg) {
    testsupport::TestHost host;
    fs::path working = fs::current_path();
    for (const char* name : {"-h", "-y:a.mp4", "pipe:x.mp4"}) {
        SCOPED_TRACE(name);
        fs::path folder = host.home() / "movies" / std::to_string(std::hash<std::string>{}(name));
        fs::create_directories(folder);
        // Named as given, relative to the working folder, as a user gives it.
        fs::current_path(folder);
        MovieMaker::Options options;
        options.layout = DeviceLayout::Phone;
        options.fps = 15;
        options.longest = 0.2;
        options.out = name;
        MovieMaker::Report report;
        std::string error;
        bool made = MovieMaker::make(options, report, error);
        fs::current_path(working);
        EXPECT_TRUE(made) << error;
        if (!made)
            continue;
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{name}) << "only the movie is left";
        auto decoder = platform::AvMovieDecoder::open(folder / name, error);
        ASSERT_TRUE(decoder) << error;
        EXPECT_EQ(decoder->pixelSize(), (platform::Size{480, 320}));
        EXPECT_TRUE(decoder->hasSound());
    }
}

// The manifest lists what ffmpeg was handed: a digest of each picture and of the sound, and
// last the digest of the movie file it was written with (MovieManifest.h).
TEST(MovieMaker, WritesTheManifestOfWhatItHandedFfmpeg) {
    testsupport::TestHost host;
    fs::path out = host.home() / "Intro.mp4";
    MovieMaker::Options options;
    options.layout = DeviceLayout::Phone;
    options.fps = 15;
    options.longest = 1.0;
    options.out = out;
    options.manifest = host.home() / "Intro.mp4.manifest";
    MovieMaker::Report report;
    std::string error;
    ASSERT_TRUE(MovieMaker::make(options, report, error)) << error;

    std::ifstream in(options.manifest);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u + 15u + 2u);
    EXPECT_EQ(lines[0], "pictures 15 of 480x320 RGBA at 15 per second");
    EXPECT_EQ(lines[1], "samples 44100 of mono 16-bit sound at 44100 Hz");
    for (int i = 1; i <= 15; ++i) {
        const auto& line = lines[static_cast<std::size_t>(1 + i)];
        std::string start = "picture " + std::to_string(i) + " ";
        EXPECT_EQ(line.rfind(start, 0), 0u) << line;
        EXPECT_EQ(line.size(), start.size() + 64) << line;
    }
    EXPECT_EQ(lines[17].rfind("sound ", 0), 0u);
    EXPECT_NE(lines[2], lines[16]) << "the scene moves between the first and the last picture";
    std::ifstream movie(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(movie)), std::istreambuf_iterator<char>());
    EXPECT_EQ(lines[18], "movie " + MovieManifest::digest(bytes.data(), bytes.size()));
}

TEST(MovieManifest, DigestsAreSha256) {
    EXPECT_EQ(MovieManifest::digest("abc", 3),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    MovieManifest manifest("M.mp4", 2, 1, 30);
    // Rows further apart than the picture is wide: the digest is of the rows alone.
    const std::uint8_t padded[] = {1, 2, 3, 4, 5, 6, 7, 8, 99, 99};
    manifest.addPicture(padded, 10);
    const std::uint8_t tight[] = {1, 2, 3, 4, 5, 6, 7, 8};
    manifest.addPicture(tight, 8);
    manifest.setSound({1, -1}, 44100);
    std::istringstream text(manifest.text());
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        if (line[0] != '#')
            lines.push_back(line);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "pictures 2 of 2x1 RGBA at 30 per second");
    EXPECT_EQ(lines[2], "picture 1 " + MovieManifest::digest(tight, 8));
    EXPECT_EQ(lines[3], "picture 2 " + MovieManifest::digest(tight, 8));
    const std::uint8_t sound[] = {1, 0, 0xFF, 0xFF};
    EXPECT_EQ(lines[4], "sound " + MovieManifest::digest(sound, 4)) << "little-endian, as in WAV";
}
