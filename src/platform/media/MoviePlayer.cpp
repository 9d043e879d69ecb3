#include "platform/media/MoviePlayer.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

namespace platform {

std::shared_ptr<MoviePlayer> MoviePlayer::make(std::filesystem::path file) {
    auto player = std::make_shared<MoviePlayer>(std::move(file));
    std::weak_ptr<MoviePlayer> weak = player;
    RunLoop::main().perform([weak] {
        if (auto self = weak.lock())
            self->postLoadStateChange();
    });
    return player;
}

MoviePlayer::MoviePlayer(std::filesystem::path file)
    : movieFile(std::move(file)), playerView(View::make()) {
    playerView->setBackgroundColor(Color::black());
    std::error_code error;
    bool present = std::filesystem::is_regular_file(movieFile, error);
    Log::once("movie:" + movieFile.string(),
              "Movie " + movieFile.string() +
                  (present ? " cannot be played: there is no video decoder"
                           : " cannot be played: the file is missing"));
}

MoviePlayer::~MoviePlayer() = default;

void MoviePlayer::play() {
    if (stopped)
        return;
    shouldAutoplay = true;
}

void MoviePlayer::stop() {
    stopped = true;
    playing = false;
}

void MoviePlayer::postLoadStateChange() {
    if (stopped)
        return;
    auto self = shared_from_this();
    NotificationCenter::defaultCenter().post(kLoadStateDidChangeNotification, this);
    std::weak_ptr<MoviePlayer> weak = self;
    RunLoop::main().perform([weak] {
        if (auto player = weak.lock())
            player->postFailure();
    });
}

void MoviePlayer::postFailure() {
    if (stopped)
        return;
    auto self = shared_from_this();
    playing = false;
    Value info =
        Value::dictionary()
            .set(kFinishReasonKey, static_cast<int>(MovieFinishReason::PlaybackError))
            .set(kErrorKey, "The movie " + movieFile.filename().string() + " cannot be played");
    NotificationCenter::defaultCenter().post(kPlaybackDidFinishNotification, this, info);
}

} // namespace platform
