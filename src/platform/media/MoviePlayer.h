#pragma once

#include <filesystem>
#include <memory>

namespace platform {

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
/// There is no video decoder on this platform, so every file is one the player cannot
/// play, and it behaves as a phone's player does with a missing or broken movie: on the
/// next run-loop turn after `make` it posts one load-state change (state unknown), and on
/// the turn after that playback-finished with reason `PlaybackError` and an "error" text.
/// The miss is logged once per file. Both notifications carry the player as their object.
/// `stop` and the player's destruction cancel whatever has not been posted yet, so nothing
/// arrives from a player that was let go. Main thread only.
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

    unsigned loadState() const { return state; }
    /// Plays a loaded movie; asks for playback once it loads otherwise.
    void play();
    /// Stops for good: nothing more is posted.
    void stop();
    bool isPlaying() const { return playing; }
    double currentPlaybackTime = 0;

private:
    void postLoadStateChange();
    void postFailure();

    std::filesystem::path movieFile;
    std::shared_ptr<View> playerView;
    unsigned state = MovieLoadState::kUnknown;
    bool playing = false;
    bool stopped = false;
};

} // namespace platform
