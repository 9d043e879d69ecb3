#pragma once

#include "shared/DeviceLayout.h"

#include <filesystem>
#include <string>

/// Makes the intro movie from the game itself: a level played by its recorded solution on
/// the real gameplay screen, headless on the manual clock, every picture drawn by the
/// offscreen canvas as the window shows it, with the game's name over the start and the
/// reminder's words over the end. Its sound is the movie's music (MovieSound.caf) with the
/// game's own sounds laid over it at the moments the game played them. ffmpeg encodes the
/// pictures as H.264 and the sound as AAC into an MP4 file.
///
/// What the game draws is what the movie shows: where the bundle lacks an image, the
/// movie shows the game's placeholder for it, and a new rendering picks up new art.
class MovieMaker {
public:
    struct Options {
        DeviceLayout layout = DeviceLayout::Tablet;
        int level = 1;
        /// Pictures per second; must divide the game's 60 ticks per second.
        int fps = 30;
        /// The movie ends here at the latest, even in the middle of the play.
        double longest = 9.5;
        /// How long the movie goes on after the jar has landed (or been lost).
        double tail = 1.6;
        /// x264's quality: lower is better and larger.
        int quality = 26;
        std::filesystem::path out;
        /// Where to write the manifest of what ffmpeg was handed (`MovieManifest`), once the
        /// movie is in place; none when empty.
        std::filesystem::path manifest;
        std::string ffmpeg = "ffmpeg";
        /// A descriptor that becomes readable when the run is to stop (`StopRequest`, the
        /// program's answer to SIGHUP, SIGINT, SIGQUIT and SIGTERM); -1 for none. Looked at
        /// between pictures, while ffmpeg is waited for (ffmpeg is then stopped) and once more
        /// right before the finished movie is put in place: a stop ends the run unfinished,
        /// with its folder and everything in it removed as on any failure, and no movie or
        /// manifest put in place. After that last time it is not looked at.
        int stopNotice = -1;
    };
    struct Report {
        int pictures = 0;
        double seconds = 0;
        /// The game's sounds laid over the music.
        int sounds = 0;
        /// "won", or how the level was lost.
        std::string outcome;
        /// Whether the movie was put in place over `out`: a stop no longer undoes the run.
        bool placed = false;
    };

    /// Why the movie or its manifest cannot be written where `options` names them, in the
    /// words of the command line ("--manifest m/x: m is no folder"); empty when they can:
    /// each a new file or a regular one, in a folder that is there, and not one file.
    static std::string refusalOfPaths(const Options& options);

    /// Makes the movie into `options.out` (written whole, then put in place); false with
    /// `error` set when it cannot. Its paths are checked before anything is rendered, and
    /// nothing but its own files is written or removed: its pictures and sound go to a
    /// folder made new for the run beside the movie, and go with it.
    static bool make(const Options& options, Report& report, std::string& error);
};
