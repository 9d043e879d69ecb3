#pragma once

#include "RunFolder.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

/// Encodes pictures into an H.264 stream through the ffmpeg program, and then puts a sound
/// track beside it in the final MP4 file. ffmpeg is started without a shell, with an argument
/// list of our own, every file named as a file (never read as an option or another
/// protocol), in a process group of its own, which goes with it when it ends, whatever it
/// started; pictures go down a pipe as raw RGBA. The output appears only when it is complete
/// and put in place (written in a folder of the run's own, then renamed).
class FfmpegEncoder {
public:
    struct Settings {
        int width = 0, height = 0;
        int fps = 30;
        /// Quality: lower is better and larger (x264's constant rate factor).
        int quality = 26;
        std::filesystem::path out;
        /// The program, looked up on PATH.
        std::string program = "ffmpeg";
        /// A descriptor that becomes readable when the run is to stop (`StopRequest`): ffmpeg
        /// is then stopped, with whatever it started, rather than waited for; -1 for none.
        int stopNotice = -1;
    };

    /// Starts encoding the pictures; null with `error` set when ffmpeg cannot be started.
    static std::unique_ptr<FfmpegEncoder> start(const Settings& settings, std::string& error);
    /// Stops an encoder that was not finished (SIGTERM to ffmpeg's process group, SIGKILL once
    /// ffmpeg has ended or after a short grace, then a wait of 2 s at most until none of the
    /// group is left, past which it says so and goes on) and removes its partial files.
    ~FfmpegEncoder();
    FfmpegEncoder(const FfmpegEncoder&) = delete;
    FfmpegEncoder& operator=(const FfmpegEncoder&) = delete;

    /// One picture of width × height RGBA pixels, rows `pitch` bytes apart; false when
    /// ffmpeg no longer takes them, or a stop is asked while it takes none.
    bool addPicture(const std::uint8_t* rgba, std::size_t pitch);
    int pictures() const { return count; }

    /// Where the sound track for `finish` is written: a name in the run's own folder, where
    /// nothing but this run's files can stand. It goes with the folder.
    std::filesystem::path soundFile() const { return workFolder->path() / "sound.wav"; }

    /// Ends the pictures, then muxes them with `sound` (a WAV file) encoded as AAC into the
    /// finished movie, still in the run's own folder; false with `error` set when either step
    /// fails or a stop is asked while ffmpeg works.
    bool finish(const std::filesystem::path& sound, std::string& error);
    /// Puts the finished movie in place at the output file, over whatever movie was there;
    /// false with `error` set when it cannot.
    bool putInPlace(std::string& error);

    /// Makes this process the one that reaps what ffmpeg started once ffmpeg has gone (its
    /// subreaper), from the start of each step of ffmpeg until its process group has ended,
    /// so that an encoder that ends or is stopped reaps every process of the group itself and
    /// waits until none is left, not even one killed and not yet reaped; then it reaps, without
    /// waiting, whatever else it inherited meanwhile (what left the group and has ended). For
    /// a program that makes a movie and starts no other child of its own, once at its start.
    static void adoptOrphans();

    /// Removes the working folders beside `out` that killed runs left
    /// (`RunFolder::removeLeftBehind`); answers which.
    static std::vector<std::filesystem::path>
    removeWorkFoldersLeftBehind(const std::filesystem::path& out);

private:
    FfmpegEncoder() = default;
    bool closePictures(std::string& error);
    std::filesystem::path finished() const { return workFolder->path() / "movie.mp4"; }
    static std::filesystem::path workStemOf(const std::filesystem::path& out);

    Settings settings;
    // The run's own folder beside the output, "<out>.work-XXXXXX", removed at the end.
    std::unique_ptr<RunFolder> workFolder;
    std::filesystem::path videoOnly;
    pid_t child = -1;
    int pipe = -1;
    int count = 0;
    bool done = false; // finished, waiting to be put in place
};
