#include "FfmpegEncoder.h"

#include "StopRequest.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// How long a stopped ffmpeg is given to end by SIGTERM before its process group is killed.
constexpr int kGraceMilliseconds = 400;
// How often a wait on ffmpeg looks whether it has ended, between looks at the stop notice.
constexpr int kLookMilliseconds = 20;
// How long the processes of a killed group are given to be gone, ffmpeg's reaping with them.
// SIGKILL ends them at once, unless the system holds one in a wait it cannot break off, or a
// tracer holds it.
constexpr int kGoneMilliseconds = 2000;

// Whether the program has the maker adopt what ffmpeg leaves (`adoptOrphans`).
bool adopting = false;

// Makes the maker the subreaper of what ffmpeg starts, or no longer, where the program asked
// for it: from the start of a step of ffmpeg until its group has ended (`endGroup`), and at
// no other time.
void adoptWhileFfmpegRuns(bool on) {
    if (adopting)
        ::prctl(PR_SET_CHILD_SUBREAPER, on ? 1 : 0);
}

// Starts `arguments` (the program first, looked up on PATH) with `input` as its standard
// input when given; -1 when it cannot start. It leads a process group of its own, so that
// a stop reaches whatever it starts in turn, and a Ctrl-C at the terminal reaches only
// the maker, which then stops it (`stopGroup`).
pid_t spawn(const std::vector<std::string>& arguments, int input, int closeInChild,
            std::string& error) {
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0) {
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, input);
    }
    if (closeInChild >= 0)
        posix_spawn_file_actions_addclose(&actions, closeInChild);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    adoptWhileFfmpegRuns(true);
    int result = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        adoptWhileFfmpegRuns(false);
        error = "cannot start " + arguments[0] + ": " + std::strerror(result);
        return -1;
    }
    return pid;
}

// Whether `pid` has ended, without reaping it: while it is unreaped its process group's
// number stays its own, so a signal to the group reaches no other.
bool hasEnded(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0)
        if (errno != EINTR)
            return true; // not our child any longer: nothing to wait for
    return info.si_pid == pid;
}

// Sleeps `milliseconds`, or less once `notice` (-1: none) is readable (a stop).
void pauseFor(int milliseconds, int notice) {
    pollfd watched{notice, POLLIN, 0};
    ::poll(&watched, notice >= 0 ? 1 : 0, milliseconds);
}

// Reaps, without waiting, what has ended of ffmpeg: ffmpeg itself (its wait status goes to
// `status`, and `reaped` is set) and, where the maker is their subreaper (`adopting`), what of
// its group came to the maker, with whatever else it inherited, in the group or not (the maker
// starts no other child). Goes on taking what has ended until `until` at the latest.
void reapEnded(pid_t pid, std::chrono::steady_clock::time_point until, int& status, bool& reaped) {
    while (!reaped) {
        int ended = 0;
        pid_t got = ::waitpid(pid, &ended, WNOHANG);
        if (got == pid) {
            status = ended;
            reaped = true;
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            reaped = true; // not this process's child: nothing of it to reap
        }
    }
    if (!adopting)
        return;
    do {
        int ended = 0;
        pid_t got = ::waitpid(-1, &ended, WNOHANG);
        if (got == 0 || (got < 0 && errno != EINTR))
            break;
        if (got == pid) {
            status = ended;
            reaped = true;
        }
    } while (std::chrono::steady_clock::now() < until);
}

// Ends what is left of ffmpeg's process group, whether ffmpeg has ended or not: SIGKILL to the
// group (what ffmpeg started may outlive it, or ignore SIGTERM), sent while ffmpeg is unreaped
// so that the group's number is still its own; then ffmpeg is reaped, and the maker waits
// until no process of the group is left, not even one killed and not yet reaped, so that none
// is there past the run. What ffmpeg started comes to the maker as its parent ends, where the
// maker is their subreaper (`adoptOrphans`), and is reaped here with whatever else it
// inherited; elsewhere the system's first process reaps it. Answers ffmpeg's wait status, -1
// when it was not this process's to reap or could not be reaped in time. Bounded: a process
// can outlast SIGKILL for as long as the system holds it (a wait it cannot break off, a
// tracer that does not let go), so the whole of it has one deadline, past which the maker
// says so and goes on without it.
int endGroup(pid_t pid) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGoneMilliseconds);
    ::kill(-pid, SIGKILL);
    int status = -1;
    bool reaped = false;
    for (;;) {
        reapEnded(pid, until, status, reaped);
        if (reaped && ::kill(-pid, 0) != 0)
            break;
        if (std::chrono::steady_clock::now() >= until) {
            // Straight to stderr, as the program's errors: the game's log is kept quiet while
            // it plays.
            std::string what = reaped ? "what ffmpeg started (process group " : "ffmpeg (process ";
            std::fprintf(stderr,
                         "moviemaker: %s%d) is not gone %d s after SIGKILL: the run goes on "
                         "without it\n",
                         what.c_str(), static_cast<int>(pid), kGoneMilliseconds / 1000);
            break;
        }
        pauseFor(2, -1);
    }
    adoptWhileFfmpegRuns(false);
    return status;
}

// Stops ffmpeg and whatever it started: SIGTERM to its group, then, once ffmpeg has ended or
// the grace is over, the end of the group. Bounded: the grace, then the kill.
void stopGroup(pid_t pid) {
    ::kill(-pid, SIGTERM);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGraceMilliseconds);
    while (!hasEnded(pid) && std::chrono::steady_clock::now() < until)
        pauseFor(10, -1);
    endGroup(pid);
}

// Waits for ffmpeg to end of itself (what it left in its group goes with it); when a stop is
// noticed first, stops it instead.
bool waitFor(pid_t pid, int notice, const std::string& what, std::string& error) {
    while (!hasEnded(pid)) {
        if (StopRequest::heardOn(notice)) {
            stopGroup(pid);
            error = what + ": stopped before ffmpeg had finished";
            return false;
        }
        pauseFor(kLookMilliseconds, notice);
    }
    int status = endGroup(pid);
    if (status == -1) {
        error = what + ": lost track of ffmpeg";
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    error = what + ": ffmpeg failed (" +
            (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                               : "signal " + std::to_string(WTERMSIG(status))) +
            ")";
    return false;
}

// A file as ffmpeg is to take it: by its own protocol, so that no name is read as an option
// ("-h...") or as another protocol ("pipe:...").
std::string asFile(const fs::path& file) {
    return "file:" + file.string();
}

// Settings that keep the file free of dates and version strings, so the same pictures and
// sound give the same bytes.
const std::vector<std::string> kSteadyOutput = {"-fflags", "+bitexact", "-map_metadata", "-1"};

} // namespace

fs::path FfmpegEncoder::workStemOf(const fs::path& out) {
    fs::path stem = out;
    stem += ".work-";
    return stem;
}

void FfmpegEncoder::adoptOrphans() {
    adopting = true;
}

std::vector<fs::path> FfmpegEncoder::removeWorkFoldersLeftBehind(const fs::path& out) {
    return RunFolder::removeLeftBehind(workStemOf(out));
}

std::unique_ptr<FfmpegEncoder> FfmpegEncoder::start(const Settings& settings, std::string& error) {
    if (settings.width <= 0 || settings.height <= 0 || settings.fps <= 0 || settings.out.empty()) {
        error = "the movie needs a size, a rate and a file";
        return nullptr;
    }
    // A write to an ffmpeg that has died must come back as an error, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    std::unique_ptr<FfmpegEncoder> encoder(new FfmpegEncoder());
    encoder->settings = settings;
    // ffmpeg opens its outputs by name, following links: they go into a folder made new for
    // this run, where nothing else can have left one, and only the finished movie comes out.
    // A run killed before its end leaves it behind, marked for the next run to remove.
    std::string why;
    encoder->workFolder = RunFolder::make(workStemOf(settings.out), why);
    if (!encoder->workFolder) {
        error = "cannot make a working folder beside " + settings.out.string() + ": " + why;
        return nullptr;
    }
    encoder->videoOnly = encoder->workFolder->path() / "pictures.mp4";
    int ends[2];
    if (::pipe(ends) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return nullptr;
    }
    std::vector<std::string> arguments = {settings.program,
                                          "-hide_banner",
                                          "-loglevel",
                                          "error",
                                          "-y",
                                          "-f",
                                          "rawvideo",
                                          "-pix_fmt",
                                          "rgba",
                                          "-s",
                                          std::to_string(settings.width) + "x" +
                                              std::to_string(settings.height),
                                          "-framerate",
                                          std::to_string(settings.fps),
                                          "-i",
                                          "pipe:0",
                                          "-an",
                                          "-c:v",
                                          "libx264",
                                          "-preset",
                                          "slow",
                                          "-crf",
                                          std::to_string(settings.quality),
                                          "-pix_fmt",
                                          "yuv420p",
                                          "-profile:v",
                                          "main",
                                          "-threads",
                                          "2",
                                          "-flags:v",
                                          "+bitexact"};
    arguments.insert(arguments.end(), kSteadyOutput.begin(), kSteadyOutput.end());
    arguments.insert(arguments.end(), {"-f", "mp4", asFile(encoder->videoOnly)});
    encoder->child = spawn(arguments, ends[0], ends[1], error);
    ::close(ends[0]);
    if (encoder->child < 0) {
        ::close(ends[1]);
        return nullptr;
    }
    encoder->pipe = ends[1];
    // Written without blocking, so that a stop is heard while ffmpeg takes no pictures.
    ::fcntl(encoder->pipe, F_SETFL, ::fcntl(encoder->pipe, F_GETFL) | O_NONBLOCK);
    return encoder;
}

FfmpegEncoder::~FfmpegEncoder() {
    if (pipe >= 0)
        ::close(pipe);
    if (child > 0)
        stopGroup(child);
}

bool FfmpegEncoder::addPicture(const std::uint8_t* rgba, std::size_t pitch) {
    if (pipe < 0)
        return false;
    const auto row = static_cast<std::size_t>(settings.width) * 4;
    for (int y = 0; y < settings.height; ++y) {
        const std::uint8_t* at = rgba + static_cast<std::size_t>(y) * pitch;
        std::size_t left = row;
        while (left > 0) {
            ssize_t written = ::write(pipe, at, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0 && errno == EAGAIN) {
                // ffmpeg has the pipe full: wait until it takes more, or a stop.
                if (StopRequest::heardOn(settings.stopNotice))
                    return false;
                pollfd watched[2] = {{pipe, POLLOUT, 0}, {settings.stopNotice, POLLIN, 0}};
                ::poll(watched, settings.stopNotice >= 0 ? 2 : 1, -1);
                continue;
            }
            if (written <= 0)
                return false;
            at += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    ++count;
    return true;
}

bool FfmpegEncoder::closePictures(std::string& error) {
    ::close(pipe);
    pipe = -1;
    pid_t pid = child;
    child = -1;
    return waitFor(pid, settings.stopNotice, "encoding the pictures", error);
}

bool FfmpegEncoder::finish(const fs::path& sound, std::string& error) {
    if (child < 0) {
        error = "the encoder has already finished";
        return false;
    }
    if (!closePictures(error))
        return false;
    fs::path part = finished();
    std::vector<std::string> arguments = {settings.program,
                                          "-hide_banner",
                                          "-loglevel",
                                          "error",
                                          "-nostdin",
                                          "-y",
                                          "-i",
                                          asFile(videoOnly),
                                          "-i",
                                          asFile(sound),
                                          "-map",
                                          "0:v:0",
                                          "-map",
                                          "1:a:0",
                                          "-c:v",
                                          "copy",
                                          "-c:a",
                                          "aac",
                                          "-b:a",
                                          "96k",
                                          "-shortest",
                                          "-movflags",
                                          "+faststart",
                                          "-flags:a",
                                          "+bitexact"};
    arguments.insert(arguments.end(), kSteadyOutput.begin(), kSteadyOutput.end());
    arguments.insert(arguments.end(), {"-f", "mp4", asFile(part)});
    pid_t pid = spawn(arguments, -1, -1, error);
    if (pid < 0 || !waitFor(pid, settings.stopNotice, "adding the sound", error))
        return false;
    done = true;
    return true;
}

bool FfmpegEncoder::putInPlace(std::string& error) {
    if (!done) {
        error = "the movie is not finished";
        return false;
    }
    std::error_code failure;
    fs::rename(finished(), settings.out, failure);
    if (failure) {
        error = "cannot put " + settings.out.string() + " in place: " + failure.message();
        return false;
    }
    done = false;
    workFolder.reset();
    return true;
}
