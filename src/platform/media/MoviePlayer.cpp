/*
 * Shows a movie by the clock, not by counting frames: each timer tick asks the picture stream for
 * the picture due at the time elapsed since `startedAt`. Control runs from `make` through `load`
 * to `startPlayback`, then by ticks through `showPictureDue` to `finish`. `position` keeps the
 * place while nothing plays, and `startPlayback` turns it back into a start time. The sound is
 * decoded on a second thread and joins on a main run-loop turn. Observers may stop the player or
 * let it go during a post, so state is set before posting and checked afterwards.
 */
#include "platform/media/MoviePlayer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/media/MovieDecoder.h"
#include "platform/media/MoviePictureStream.h"
#include "platform/media/SoundEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"

#include <algorithm>

namespace platform {

namespace {
double now() {
    return Clock::current().mediaTime();
}
} // namespace

std::shared_ptr<MoviePlayer> MoviePlayer::make(std::filesystem::path file) {
    auto player = std::make_shared<MoviePlayer>(std::move(file));
    std::weak_ptr<MoviePlayer> weak = player;
    // Queued here and not in the constructor, as no weak pointer to the player exists until
    // `make_shared` returns. Being weak, it lets a player dropped before that turn go unloaded.
    RunLoop::main().perform([weak] {
        if (auto self = weak.lock())
            self->load();
    });
    return player;
}

// Members are initialised in the order the header declares them, so `movieFile` is filled before
// the stream copies it. The parameter has been moved from by then.
MoviePlayer::MoviePlayer(std::filesystem::path file)
    : movieFile(std::move(file)), playerView(View::make()), pictureView(ImageView::make()),
      // The file opens on the stream's thread from now on, while the player waits for its
      // first turn.
      pictures(std::make_unique<MoviePictureStream>(movieFile, MovieDecoder::opener())) {
    playerView->setBackgroundColor(Color::black());
    playerView->setClipsToBounds(true);
    playerView->addSubview(pictureView);
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, Application::kDidEnterBackgroundNotification,
                       [this](const Notification&) { holdInBackground(); });
    center.addObserver(this, Application::kWillEnterForegroundNotification,
                       [this](const Notification&) { resumeFromBackground(); });
}

// The observers hold a bare `this`, so they must be removed. The sound thread has to be joined
// because destroying a joinable `std::thread` ends the program.
MoviePlayer::~MoviePlayer() {
    NotificationCenter::defaultCenter().removeObserver(this);
    release();
    // Its result, if still to come, finds no player and is dropped.
    if (soundWorker.joinable())
        soundWorker.join();
}

void MoviePlayer::load() {
    if (stopped)
        return;
    auto self = shared_from_this(); // an observer may let the player go
    std::string error;
    auto facts = pictures ? pictures->waitUntilOpen(error) : std::nullopt;
    if (!facts) {
        pictures.reset();
        Log::once("movie:" + movieFile.string(),
                  "Movie " + movieFile.string() + " cannot be played: " + error);
        NotificationCenter::defaultCenter().post(kLoadStateDidChangeNotification, this);
        std::weak_ptr<MoviePlayer> weak = self;
        RunLoop::main().perform([weak] {
            if (auto player = weak.lock())
                player->postFailure();
        });
        return;
    }
    opened = true;
    natural = facts->pixelSize;
    length = facts->duration;
    interval = facts->frameInterval;
    hasSound = facts->hasSound;
    picturesEnd = facts->picturesEnd;
    state = MovieLoadState::kPlayable | MovieLoadState::kPlaythroughOK;
    layOutPicture();
    NotificationCenter::defaultCenter().post(kLoadStateDidChangeNotification, this);
    // An observer of the post above may have called `stop`, or `play`, which has then started
    // playback already; starting twice would leave two timers running.
    if (!stopped && shouldAutoplay && !playing)
        startPlayback();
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

void MoviePlayer::play() {
    if (stopped)
        return;
    // Before the movie has loaded, this flag alone carries the request: `load` reads it and starts
    // playback.
    shouldAutoplay = true;
    if (!opened || playing)
        return;
    // After the end the stream has no pictures left and `position` stands at the last one, so
    // playing again needs the rewind that a seek to 0 makes.
    if (finished)
        setCurrentPlaybackTime(0);
    startPlayback();
}

void MoviePlayer::stop() {
    // Nothing clears this flag. `load`, `postFailure` and `soundDecoded` check it, so turns
    // already queued do nothing.
    stopped = true;
    release();
}

void MoviePlayer::stopPlaying() {
    playing = false;
    // The player holds the timer only weakly, so forgetting the pointer would not end its ticks;
    // it has to be invalidated.
    if (auto timer = frameTimer.lock())
        timer->invalidate();
    frameTimer.reset();
    if (auto engine = soundEngine.lock())
        engine->stopTrack(soundPlaying);
}

// `opened` goes false together with `pictures`, because seeking and `showPictureDue` use the
// stream on the strength of that flag alone.
void MoviePlayer::release() {
    stopPlaying();
    opened = false;
    pictures.reset();
    sound.reset();
    picture.reset();
    pictureView->setImage(nullptr);
}

void MoviePlayer::holdInBackground() {
    if (!playing)
        return;
    // Taken before `playing` is cleared. Started at clock 100 and held at 112.5, the movie stands
    // at 12.5; resumed at 300, it gets a `startedAt` of 287.5, so the time away does not count.
    position = std::max(0.0, now() - startedAt);
    heldInBackground = true;
    // Its sound holds in the sound engine, where it stands, and plays on from there.
    soundHeld = soundPlaying != 0;
    playing = false;
    if (auto timer = frameTimer.lock())
        timer->invalidate();
    frameTimer.reset();
}

void MoviePlayer::resumeFromBackground() {
    if (!heldInBackground)
        return;
    heldInBackground = false;
    if (!stopped && opened && !finished)
        startPlayback();
}

double MoviePlayer::currentPlaybackTime() const {
    return playing ? std::max(0.0, now() - startedAt) : position;
}

void MoviePlayer::setCurrentPlaybackTime(double seconds) {
    seconds = std::max(0.0, seconds);
    if (stopped)
        return;
    position = seconds;
    finished = false;
    soundHeld = false; // the sound starts again from the new place
    if (!opened)
        return;
    // The stream only decodes forward, so a seek in either direction goes back to the start, and
    // the next `pictureDue` skips ahead to the new time.
    if (!pictures->rewind()) {
        Log::once("movie-seek:" + movieFile.string(),
                  "Movie " + movieFile.string() + " cannot go back to its start");
        return;
    }
    if (!playing)
        return;
    startedAt = now() - seconds;
    if (auto engine = soundEngine.lock(); engine && sound)
        soundPlaying = engine->playTrack(movieFile.filename().string(), *sound, seconds);
    showPictureDue();
}

void MoviePlayer::startPlayback() {
    // In the background it waits for the application's return.
    if (Application::shared().state() == ApplicationState::Background) {
        heldInBackground = true;
        return;
    }
    playing = true;
    finished = false;
    startedAt = now() - position;
    if (auto engine = soundEngine.lock()) {
        // On the first start `sound` is still null after this call, and `soundDecoded` starts the
        // track later. On a replay it is usually at hand and starts here.
        decodeSoundAhead();
        if (sound && !soundHeld)
            soundPlaying = engine->playTrack(movieFile.filename().string(), *sound, position);
    }
    soundHeld = false;
    std::weak_ptr<MoviePlayer> weak = weak_from_this();
    frameTimer = Timer::schedule(
        interval, true,
        [weak](Timer&) {
            if (auto self = weak.lock())
                self->showPictureDue();
        },
        RunLoopMode::Common);
    showPictureDue();
}

void MoviePlayer::decodeSoundAhead() {
    if (soundAsked || !hasSound)
        return;
    // Set before the outcome is known, so a track that fails to decode is not tried again.
    soundAsked = true;
    // Decoding the whole track takes longer than a frame: it runs on a decoder of its own,
    // as the one that gives the pictures belongs to the main thread.
    std::weak_ptr<MoviePlayer> weak = weak_from_this();
    // The thread works on copies of the path and the opener. It never locks `weak` itself: if it
    // held the last reference, the destructor would run here and join its own thread.
    soundWorker = std::thread([weak, file = movieFile, open = MovieDecoder::opener()] {
        std::shared_ptr<const SoundSamples> decoded;
        std::string error;
        if (auto soundDecoder = open ? open(file, error) : nullptr)
            if (auto samples = soundDecoder->decodeSound())
                decoded = std::make_shared<const SoundSamples>(std::move(*samples));
        RunLoop::main().perform([weak, decoded] {
            if (auto self = weak.lock())
                self->soundDecoded(decoded);
        });
    });
}

void MoviePlayer::soundDecoded(std::shared_ptr<const SoundSamples> decoded) {
    if (stopped || !opened)
        return;
    sound = std::move(decoded);
    // The pictures did not wait: the track starts where they stand. Away, or before playback,
    // it waits for `startPlayback`.
    auto engine = soundEngine.lock();
    if (!engine || !sound || !playing)
        return;
    double at = currentPlaybackTime();
    // A length of 0 means the file gives none, so the track starts anyway. With a length of 10, a
    // track ready at 12 is kept for a replay but not started.
    if (length <= 0 || at < length)
        soundPlaying = engine->playTrack(movieFile.filename().string(), *sound, at);
}

void MoviePlayer::showPictureDue() {
    if (!playing || !opened)
        return;
    double time = now() - startedAt;
    if (auto due = pictures->pictureDue(time)) {
        // Its pixels were made ready to draw on the stream's thread: the drawing only
        // shows them.
        auto shown = Image::fromPixels(movieFile.filename().string(), natural, due->rgba);
        if (shown)
            shown->keepBitmap(due->bitmap);
        picture = std::move(shown);
        pictureTime = due->time;
        pictureView->setImage(picture);
    }
    // Repeated at every tick, so a change of the view's bounds or of `scalingMode` shows without a
    // new picture.
    layOutPicture();
    // The last picture still needs its own interval: given at 9.96 with an interval of 0.04, it
    // ends the movie at the first tick from 10.0 on.
    if (pictures->atEnd() && time >= pictures->lastPictureEnd())
        finish();
}

void MoviePlayer::layOutPicture() {
    Rect bounds = playerView->bounds();
    double w = natural.width, h = natural.height;
    if (w <= 0 || h <= 0)
        return;
    switch (scalingMode) {
    case MovieScalingMode::None:
        break;
    case MovieScalingMode::AspectFit:
    case MovieScalingMode::AspectFill: {
        // A 400×200 movie in an 800×600 view has ratios 2 and 3. Fit takes 2, giving 800×400 with
        // 100 left above and below; fill takes 3, giving 1200×600, of which the view clips 200 at
        // each side.
        double across = bounds.width() / w, down = bounds.height() / h;
        double k = scalingMode == MovieScalingMode::AspectFit ? std::min(across, down)
                                                              : std::max(across, down);
        w *= k;
        h *= k;
        break;
    }
    case MovieScalingMode::Fill:
        w = bounds.width();
        h = bounds.height();
        break;
    }
    Rect frame = Rect::make(bounds.minX() + (bounds.width() - w) / 2,
                            bounds.minY() + (bounds.height() - h) / 2, w, h);
    if (pictureView->frame() != frame)
        pictureView->setFrame(frame);
}

void MoviePlayer::finish() {
    auto self = shared_from_this();
    // A file cut short ends here too, sooner than it says: it is said, and it ends as any.
    double ended = pictures->lastPictureEnd();
    // Half an interval allows for rounding: with 0.04 and a stated end of 10, pictures ending at
    // 9.96 are logged, at 9.99 not.
    if (picturesEnd > 0 && ended < picturesEnd - interval / 2)
        MovieDecoder::logNotWhole(movieFile, ended, picturesEnd, "pictures end");
    position = pictureTime;
    // Set before the post, so an observer that calls `play` starts the movie over.
    finished = true;
    stopPlaying();
    Value info = Value::dictionary().set(kFinishReasonKey,
                                         static_cast<int>(MovieFinishReason::PlaybackEnded));
    NotificationCenter::defaultCenter().post(kPlaybackDidFinishNotification, this, info);
}

} // namespace platform
