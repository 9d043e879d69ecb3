#pragma once

#include "platform/graphics/Image.h"
#include "platform/graphics/Size.h"

#include <filesystem>
#include <memory>
#include <thread>

namespace platform {

class ImageView;
class MoviePictureStream;
class SoundEngine;
struct SoundSamples;
class Timer;
class View;

enum class MovieControlStyle { None = 0, Embedded = 1, Fullscreen = 2, Default = 3 };
enum class MovieScalingMode { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };
enum class MovieFinishReason { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };

/// Load states, a bit set: playable, and able to play through without stalling.
struct MovieLoadState {
    static constexpr unsigned kUnknown = 0;
    static constexpr unsigned kPlayable = 1;
    static constexpr unsigned kPlaythroughOK = 2;
    static constexpr unsigned kStalled = 4;
};

/// A full-screen movie player for a file, with a view to lay into the interface.
///
/// The movie loads on the next run-loop turn after `make`: the file is opened on a thread of
/// its own from `make` on (`MoviePictureStream`), and that turn waits for it if need be,
/// posts one load-state change (playable and able to play through, 3) and, with
/// `shouldAutoplay` (the default) or after `play`, starts at once. Its pictures follow the
/// process clock (the manual clock in tests): each shows in the player's view from its time
/// on, placed by `scalingMode` in the view's bounds over black, decoded and made ready to draw
/// ahead on that thread, so that a frame only shows it; its sound plays through the sound engine
/// given to `setSoundEngine`. The sound track is decoded whole on a thread of its own, so
/// that no frame waits for it: the pictures start at once, and the track joins them on the
/// run-loop turn after it is ready, from the time the pictures have reached. When the last picture
/// has had its time, the player posts playback-finished with reason `PlaybackEnded`, once. While
/// the application is in the background a playing movie holds where it stood, its picture and its
/// sound, and plays on from there when the application returns.
///
/// A file that is missing or cannot be decoded ends as a phone's player ends with a broken
/// movie: one load-state change (state unknown) on the next turn after `make`, and on the
/// turn after that playback-finished with reason `PlaybackError` and an "error" text; the
/// cause is logged once per file. A file cut short plays what it holds and ends as a whole
/// one does, with reason `PlaybackEnded`, when its last picture has had its time; one line
/// per file says that it could not be played whole (where its pictures, or its sound,
/// ended of what the file gives them).
///
/// Both notifications carry the player as their object, and are posted only while someone
/// holds the player: `stop` and the player's destruction cancel whatever has not been posted
/// yet and release the file, its pictures and its sound, so nothing arrives from a player
/// that was let go. Main thread only.
class MoviePlayer : public std::enable_shared_from_this<MoviePlayer> {
public:
    static constexpr const char* kLoadStateDidChangeNotification =
        "MoviePlayerLoadStateDidChangeNotification";
    static constexpr const char* kPlaybackDidFinishNotification =
        "MoviePlayerPlaybackDidFinishNotification";
    /// User-info keys of playback-finished: the reason (a `MovieFinishReason` number) and,
    /// for an error, its text.
    static constexpr const char* kFinishReasonKey = "reason";
    static constexpr const char* kErrorKey = "error";

    static std::shared_ptr<MoviePlayer> make(std::filesystem::path file);
    explicit MoviePlayer(std::filesystem::path file);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    const std::shared_ptr<View>& view() const { return playerView; }
    const std::filesystem::path& file() const { return movieFile; }

    MovieControlStyle controlStyle = MovieControlStyle::Default;
    MovieScalingMode scalingMode = MovieScalingMode::AspectFit;
    /// Starts playback by itself once the movie has loaded.
    bool shouldAutoplay = true;

    /// The engine that plays the movie's sound; without one (or once it is gone) the movie
    /// plays silent. Set it before playback starts.
    void setSoundEngine(std::weak_ptr<SoundEngine> engine) { soundEngine = std::move(engine); }

    unsigned loadState() const { return state; }
    /// Plays a loaded movie; asks for playback once it loads otherwise.
    void play();
    /// Stops for good: nothing more is posted, and the file is let go.
    void stop();
    bool isPlaying() const { return playing; }

    /// Seconds into the movie: the time of the picture due now while playing.
    double currentPlaybackTime() const;
    /// Moves playback to `seconds` into the movie (its pictures and its sound); before the
    /// movie has loaded, playback will start there.
    void setCurrentPlaybackTime(double seconds);

    /// The movie's picture size in pixels, and its length; zero until it has loaded.
    Size naturalSize() const { return natural; }
    double duration() const { return length; }
    /// The picture on show, and its time in the movie; null before the first.
    const std::shared_ptr<const Image>& currentPicture() const { return picture; }
    double currentPictureTime() const { return pictureTime; }

private:
    void load();
    void postFailure();
    void startPlayback();
    /// Starts decoding the sound track on its thread, once.
    void decodeSoundAhead();
    void soundDecoded(std::shared_ptr<const SoundSamples> decoded);
    void showPictureDue();
    void layOutPicture();
    void finish();
    /// Its pictures and its sound stop; the movie stays loaded.
    void stopPlaying();
    void release();
    void holdInBackground();
    void resumeFromBackground();

    std::filesystem::path movieFile;
    std::shared_ptr<View> playerView;
    std::shared_ptr<ImageView> pictureView;
    std::unique_ptr<MoviePictureStream> pictures;
    bool opened = false;
    double interval = 1.0 / 30;
    double picturesEnd = 0; // when the file says its pictures end
    bool hasSound = false;
    std::weak_ptr<SoundEngine> soundEngine;
    std::shared_ptr<const SoundSamples> sound;
    bool soundAsked = false;
    std::thread soundWorker;
    std::weak_ptr<Timer> frameTimer;
    std::shared_ptr<const Image> picture;
    Size natural;
    double length = 0;
    double pictureTime = 0;
    double startedAt = 0; // media time of the movie's start while playing
    double position = 0;  // seconds into the movie while not playing
    int soundPlaying = 0;
    unsigned state = MovieLoadState::kUnknown;
    bool playing = false;
    bool stopped = false;
    bool finished = false;
    bool heldInBackground = false;
    bool soundHeld = false; // its track is held in the engine, to play on at the return
};

} // namespace platform
