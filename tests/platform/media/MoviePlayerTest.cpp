/*
 * Checks movie playback from the file down to the drawn pixels: the player with its notifications
 * and view, the picture stream under it, and the decoder under that. A player test makes a player,
 * turns the main run loop so that it loads, then moves the host's manual clock and compares
 * pictures, sound requests and notifications. Pictures follow that clock, but the sound track is
 * decoded on a real thread, so tests that need sound first wait for it in real time. The stream is
 * checked against a decoder run side by side over the same file.
 */
#include "platform/media/MoviePlayer.h"

#include "platform/media/MoviePictureStream.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/SoundEngine.h"
#include "platform/moviedecoding/AvMovieDecoder.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/present/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "support/SoundFiles.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

using platform::MoviePlayer;
using platform::NotificationCenter;
using platform::Rect;
using platform::Size;
using platform::SoundAction;
namespace fs = std::filesystem;

namespace {

// names and senders grow together, so senders[i] posted names[i]. The senders are addresses for
// comparison only and may outlive the players they came from.
struct Heard {
    std::vector<std::string> names;
    std::vector<const void*> senders;
    platform::Value finishInfo;
};

// The callback keeps a reference to heard, so heard has to live as long as notifications can reach
// it. Its address is also the observer's identity, which removeObserver(&heard) takes later.
void listen(Heard& heard) {
    auto& center = NotificationCenter::defaultCenter();
    // Both notifications feed the same lists, which therefore keep the order in which the two
    // kinds arrived.
    for (const char* name : {MoviePlayer::kLoadStateDidChangeNotification,
                             MoviePlayer::kPlaybackDidFinishNotification})
        center.addObserver(&heard, name, [&heard](const platform::Notification& n) {
            heard.names.push_back(n.name);
            heard.senders.push_back(n.object);
            if (n.name == MoviePlayer::kPlaybackDidFinishNotification)
                heard.finishInfo = n.userInfo;
        });
}

// The default is the 1024 × 768 cut; tests that name the iphone file get the 480 × 320 one.
fs::path bundledMovie(const char* name = "Video.mp4") {
    return platform::Paths::bundle() / name;
}

// Where the top-level "mdat" box of an MP4 file starts; 0 when there is none.
std::size_t mediaDataOffset(const std::vector<char>& bytes) {
    std::size_t at = 0;
    // A box starts with four bytes of size and four of type, so fewer than eight bytes left cannot
    // hold another header.
    while (at + 8 <= bytes.size()) {
        std::size_t size = 0;
        // The size is big-endian: bytes 00 00 00 20 give 32, and the next box starts 32 bytes on.
        // Without the cast to unsigned char, a byte of 0x80 or more could be sign-extended and
        // spoil the higher bits.
        for (int i = 0; i < 4; ++i)
            size = size << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        if (std::string(bytes.begin() + static_cast<long>(at) + 4,
                        bytes.begin() + static_cast<long>(at) + 8) == "mdat")
            return at;
        // A size below 8 does not even cover the header, and a size of 0 would keep the loop on
        // the same spot for ever. The type is tested first, so an "mdat" box is still found
        // whatever its size field says.
        if (size < 8)
            return 0;
        at += size;
    }
    // Also reached when a size points past the end of the bytes.
    return 0;
}

// Turns the run loop until the movie's sound plays: its track is decoded on a thread of its
// own and joins the pictures on the turn after it is ready. The manual clock stands still.
bool waitForTrack(const platform::SoundEngine& engine) {
    // The limit is in real time because the decoding thread does not follow the manual clock.
    // Sixty seconds leaves room for a slow machine; a track that is ready sooner ends the wait at
    // once.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!engine.isTrackPlaying() && std::chrono::steady_clock::now() < until)
        platform::RunLoop::main().waitForPerform(1.0);
    // Asks the engine again, so a wait that ran out gives false and the caller's ASSERT stops the
    // test.
    return engine.isTrackPlaying();
}

// Compared as whole lists, so a repeated or misplaced notification fails a test just as a missing
// one does.
const std::vector<std::string> kLoadedOnly = {MoviePlayer::kLoadStateDidChangeNotification};
const std::vector<std::string> kLoadedThenFinished = {MoviePlayer::kLoadStateDidChangeNotification,
                                                      MoviePlayer::kPlaybackDidFinishNotification};

} // namespace

TEST(MoviePlayer, PlaysTheBundledMovieOnTheClockWithItsSoundAndPostsItsEndOnce) {
    testsupport::TestHost host;
    Heard heard;
    // Listening starts before make, so that a notification posted inside make would be caught.
    listen(heard);
    auto engine = std::make_shared<platform::SoundEngine>();
    auto player = MoviePlayer::make(bundledMovie("Video~iphone.mp4"));
    // The engine has to be in place before the first turn of the run loop, which loads the movie
    // and sets its sound going.
    player->setSoundEngine(engine);
    player->view()->setFrame(Rect::make(0, 0, 480, 320));
    EXPECT_TRUE(heard.names.empty()) << "nothing inside make";
    EXPECT_EQ(player->loadState(), platform::MovieLoadState::kUnknown);

    platform::RunLoop::main().runOnce(); // it loads, and plays by itself
    EXPECT_EQ(heard.names, kLoadedOnly);
    EXPECT_EQ(player->loadState(),
              platform::MovieLoadState::kPlayable | platform::MovieLoadState::kPlaythroughOK);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->naturalSize(), (Size{480, 320}));
    double duration = player->duration();
    EXPECT_GT(duration, 2.0);
    EXPECT_LT(duration, 10.0);
    auto first = player->currentPicture();
    ASSERT_TRUE(first);
    EXPECT_EQ(player->currentPictureTime(), 0.0);
    // The clock does not move during this wait, so the track starts at offset 0, the value the
    // request expected below leaves at its default. The -1 stands where an effect's request has
    // its index.
    ASSERT_TRUE(waitForTrack(*engine));
    ASSERT_FALSE(engine->requests().empty());
    EXPECT_EQ(engine->requests().back(),
              (platform::SoundRequest{SoundAction::PlayTrack, -1, "Video~iphone.mp4", 0}));
    EXPECT_TRUE(engine->isTrackPlaying());

    host.advance(1.0);
    EXPECT_NEAR(player->currentPlaybackTime(), 1.0, 1e-6);
    // Pictures are a thirtieth of a second apart, so the one on show may lie up to one interval
    // from the clock; the 1e-6 absorbs rounding.
    EXPECT_NEAR(player->currentPictureTime(), 1.0, 1.0 / 30 + 1e-6);
    ASSERT_TRUE(player->currentPicture());
    EXPECT_NE(*player->currentPicture()->pixelData(), *first->pixelData())
        << "a second later the movie shows another picture";

    // The clock already stands at 1.0, so this reaches 0.2 s before the end and the next 0.3 s
    // passes it by 0.1. For a movie of 6 s the stops are 5.8 and 6.1.
    host.advance(duration - 1.2);
    EXPECT_EQ(heard.names, kLoadedOnly) << "still playing just before its end";
    EXPECT_TRUE(player->isPlaying());
    host.advance(0.3);
    EXPECT_EQ(heard.names, kLoadedThenFinished);
    EXPECT_EQ(heard.senders, (std::vector<const void*>{player.get(), player.get()}));
    EXPECT_EQ(heard.finishInfo[MoviePlayer::kFinishReasonKey].intValue(),
              static_cast<int>(platform::MovieFinishReason::PlaybackEnded));
    EXPECT_FALSE(player->isPlaying());
    // A tenth of a second is three picture intervals, so only one of the very last pictures
    // passes.
    EXPECT_GT(player->currentPictureTime(), duration - 0.1) << "the last picture stays";
    EXPECT_FALSE(engine->isTrackPlaying());
    EXPECT_EQ(engine->requests().back().action, SoundAction::StopTrack);

    host.advance(5);
    EXPECT_EQ(heard.names, kLoadedThenFinished) << "the end is posted once";
}

// Decoding the whole sound track takes longer than a frame: the turn that loads the movie
// shows its first picture and leaves the sound to a thread of its own. The track joins the
// pictures where they stand when it is ready; a player stopped meanwhile never plays it, and
// one sent away plays it at the return from where its pictures stood.
TEST(MoviePlayer, ItsSoundIsDecodedOffTheFrameAndJoinsThePicturesWhereTheyStand) {
    testsupport::TestHost host;
    auto& loop = platform::RunLoop::main();
    // Waits for work to arrive from another thread, up to sixty times one second. waitForTrack
    // would not do for the cases below, where the track arrives but must not play.
    auto arrival = [&loop] {
        for (int i = 0; i < 60; ++i)
            if (loop.waitForPerform(1.0))
                return true;
        return false;
    };
    auto engine = std::make_shared<platform::SoundEngine>();
    auto player = MoviePlayer::make(bundledMovie("Video~iphone.mp4"));
    player->setSoundEngine(engine);
    loop.runOnce(); // it loads and shows its first picture
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(player->currentPicture());
    EXPECT_TRUE(engine->requests().empty()) << "no sound decoded in the turn";
    // The clock moves before the track has arrived, so a track started from its beginning would be
    // half a second behind the pictures.
    host.clock().advance(0.5); // the pictures go on while the sound is decoded
    ASSERT_TRUE(waitForTrack(*engine));
    // A single request shows that the track went straight to its place, not first to the start and
    // then on.
    ASSERT_EQ(engine->requests().size(), 1u);
    EXPECT_EQ(engine->requests()[0].action, SoundAction::PlayTrack);
    EXPECT_NEAR(engine->requests()[0].offset, 0.5, 1e-9);
    EXPECT_NEAR(player->currentPlaybackTime(), 0.5, 1e-9);

    // Each player gets an engine of its own, because the first one is still playing and would mix
    // its requests with these.
    auto silent = std::make_shared<platform::SoundEngine>();
    auto stopped = MoviePlayer::make(bundledMovie("Video~iphone.mp4"));
    stopped->setSoundEngine(silent);
    loop.runOnce();
    stopped->stop();
    // Without this wait an empty list of requests might only mean that the decoding was not
    // finished yet.
    ASSERT_TRUE(arrival());
    loop.runOnce();
    EXPECT_TRUE(silent->requests().empty()) << "a stopped player's sound never plays";
    EXPECT_FALSE(silent->isTrackPlaying());

    auto& app = platform::Application::shared();
    auto later = std::make_shared<platform::SoundEngine>();
    auto away = MoviePlayer::make(bundledMovie("Video~iphone.mp4"));
    away->setSoundEngine(later);
    loop.runOnce();
    host.clock().advance(0.25);
    app.sendToBackground();
    // The track arrives while the application is away, so the player has to keep it until the
    // return.
    ASSERT_TRUE(arrival());
    loop.runOnce();
    EXPECT_TRUE(later->requests().empty()) << "nothing plays while away";
    app.returnToForeground();
    // Checked with no turn of the run loop in between: the return itself starts the track.
    EXPECT_TRUE(later->isTrackPlaying());
    ASSERT_EQ(later->requests().size(), 1u);
    EXPECT_NEAR(later->requests()[0].offset, 0.25, 1e-9) << "from where the pictures stood";
    EXPECT_NEAR(away->currentPlaybackTime(), 0.25, 1e-9);
}

// A phone's movie holds in the background: no picture moves and its sound is silent until
// the application returns, when it plays on from where it stood.
TEST(MoviePlayer, InTheBackgroundItHoldsWhereItStoodAndPlaysOnAfterTheReturn) {
    testsupport::TestHost host;
    Heard heard;
    listen(heard);
    auto& app = platform::Application::shared();
    auto engine = std::make_shared<platform::SoundEngine>();
    auto player = MoviePlayer::make(bundledMovie("Video~iphone.mp4"));
    player->setSoundEngine(engine);
    platform::RunLoop::main().runOnce();
    ASSERT_TRUE(waitForTrack(*engine));
    host.advance(1.0);
    // Kept as read and later compared exactly: a picture's time need not equal the clock's 1.0,
    // but it must not change while away.
    double picture = player->currentPictureTime();
    app.sendToBackground();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(engine->isTrackPlaying()) << "its sound stops";
    // The movie is shorter than ten seconds, so a player that went on counting would reach its end
    // here and post it.
    host.advance(60);
    EXPECT_EQ(player->currentPictureTime(), picture);
    EXPECT_NEAR(player->currentPlaybackTime(), 1.0, 1e-6);
    EXPECT_EQ(heard.names, kLoadedOnly) << "it did not run to its end";
    app.returnToForeground();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(engine->isTrackPlaying());
    host.advance(0.5);
    // One second before the background and half a second after make 1.5; the sixty seconds away do
    // not count.
    EXPECT_NEAR(player->currentPlaybackTime(), 1.5, 1e-6);
    // Goes from 1.5 to 0.2 s past the end.
    host.advance(player->duration() - 1.5 + 0.2);
    EXPECT_EQ(heard.names, kLoadedThenFinished);

    // One that loads while the application is away waits for its return to start.
    app.sendToBackground();
    // heard is still listening and takes in this player's notifications too, so its list is not
    // compared again after this.
    auto later = MoviePlayer::make(bundledMovie("Video~iphone.mp4"));
    host.advance(5);
    EXPECT_EQ(later->loadState(),
              platform::MovieLoadState::kPlayable | platform::MovieLoadState::kPlaythroughOK);
    EXPECT_FALSE(later->isPlaying());
    app.returnToForeground();
    EXPECT_TRUE(later->isPlaying());
    // Five seconds passed since this player was made, yet it starts at 0, because its time runs
    // only from the return.
    EXPECT_NEAR(later->currentPlaybackTime(), 0.0, 1e-6);
    NotificationCenter::defaultCenter().removeObserver(&heard);
}

TEST(MoviePlayer, TheViewDrawsThePictureOnShow) {
    testsupport::TestHost host;
    auto player = MoviePlayer::make(bundledMovie());
    player->view()->setFrame(Rect::make(0, 0, 1024, 768));
    // With a view of the movie's own size, Fill puts one picture pixel on each canvas pixel, so
    // both can be compared at the same index without any scaling.
    player->scalingMode = platform::MovieScalingMode::Fill;
    platform::RunLoop::main().runOnce();
    auto picture = player->currentPicture();
    ASSERT_TRUE(picture);
    platform::OffscreenCanvas canvas({1024, 768});
    canvas.draw(*player->view());
    const auto& pixels = *picture->pixelData();
    const std::vector<std::uint8_t> drawnPixels = canvas.rgba();
    // The loop below uses one index for both arrays, so their sizes must agree first.
    ASSERT_EQ(drawnPixels.size(), pixels.size());
    int differing = 0;
    // Samples 8 rows by 11 columns spread over the picture, and three color channels of each
    // pixel; alpha is left out.
    for (int y = 8; y < 768; y += 97)
        for (int x = 8; x < 1024; x += 101)
            for (int c = 0; c < 3; ++c) {
                // Four bytes a pixel, row after row: x 109, y 8, channel 1 gives (8 × 1024 + 109)
                // × 4 + 1 = 33205.
                std::size_t at = (static_cast<std::size_t>(y) * 1024 + x) * 4 + c;
                int drawn = drawnPixels[at];
                int decoded = pixels[at];
                // A difference of up to 6 of 255 levels is accepted as rounding in the drawing.
                differing += std::abs(drawn - decoded) > 6;
            }
    EXPECT_EQ(differing, 0);
}

// Each picture comes to the frame ready to draw, made on the stream's thread: the drawing
// that shows it decodes nothing, and it is the picture due at that moment, whatever the
// thread's pace.
TEST(MoviePlayer, EachPictureComesReadyToDrawAtItsTime) {
    testsupport::TestHost host;
    auto player = MoviePlayer::make(bundledMovie("Video~iphone.mp4"));
    player->view()->setFrame(Rect::make(0, 0, 480, 320));
    player->scalingMode = platform::MovieScalingMode::Fill;
    platform::RunLoop::main().runOnce();
    platform::OffscreenCanvas canvas({480, 320});
    const double interval = 1.0 / 30;
    // Below any picture's time, so the first picture, at 0, passes the strict comparison.
    double last = -1;
    // Steps 14, 29 and 44 jump a second and the other 42 move one picture on, so the loop covers
    // 42 / 30 + 3 = 4.4 s of the movie.
    for (int step = 0; step < 45; ++step) {
        auto picture = player->currentPicture();
        ASSERT_TRUE(picture) << step;
        // Has to be asked before canvas.draw, or a bitmap made by the drawing itself would pass as
        // well.
        EXPECT_TRUE(picture->bitmap()) << "ready before its drawing, at " << step;
        // Half an interval means the nearest picture: one that is a whole picture late or early
        // fails.
        EXPECT_NEAR(player->currentPictureTime(), player->currentPlaybackTime(),
                    interval / 2 + 1e-6)
            << "the picture due, at " << step;
        EXPECT_GT(player->currentPictureTime(), last) << step;
        last = player->currentPictureTime();
        canvas.draw(*player->view());
        EXPECT_TRUE(canvas.renderer().picturesDecodedByLastDrawing().empty()) << step;
        // One picture a step, then a jump of a second now and then.
        host.advance(step % 15 == 14 ? 1.0 : interval);
    }
    // The pixels drawn are the picture's own.
    auto picture = player->currentPicture();
    ASSERT_TRUE(picture && picture->bitmap());
    // Built from the same decoded bytes, so the two bitmaps must agree exactly and no tolerance is
    // needed.
    auto expected = platform::Bitmap::fromRgba(*picture->pixelData(), 480, 320);
    for (int y = 0; y < 320; y += 37)
        for (int x = 0; x < 480; x += 41)
            EXPECT_EQ(picture->bitmap()->pixel(x, y), expected->pixel(x, y)) << x << "," << y;
}

TEST(MoviePlayer, PlacesThePictureAsItsScalingModeSays) {
    // The expected frames are centred in the view. None keeps the size: (480 − 1024) / 2 = −272
    // and (320 − 768) / 2 = −224. AspectFit takes the smaller ratio, 320 / 768, for a width of
    // 1280 / 3. AspectFill takes the larger, 480 / 1024, for a height of 360 and so a top of −20.
    // Fill stretches each side on its own.
    struct Row {
        platform::MovieScalingMode mode;
        Rect picture;
    };
    // The 1024 × 768 movie in a 480 × 320 view.
    const Row rows[] = {
        {platform::MovieScalingMode::None, Rect::make(-272, -224, 1024, 768)},
        {platform::MovieScalingMode::AspectFit, Rect::make(80.0 / 3, 0, 1280.0 / 3, 320)},
        {platform::MovieScalingMode::AspectFill, Rect::make(0, -20, 480, 360)},
        {platform::MovieScalingMode::Fill, Rect::make(0, 0, 480, 320)},
    };
    for (const auto& row : rows) {
        testsupport::TestHost host;
        auto player = MoviePlayer::make(bundledMovie());
        player->view()->setFrame(Rect::make(0, 0, 480, 320));
        player->scalingMode = row.mode;
        platform::RunLoop::main().runOnce();
        // The picture has a view of its own inside the player's; the assertion also guards the
        // index 0 used next.
        ASSERT_EQ(player->view()->subviews().size(), 1u);
        Rect frame = player->view()->subviews()[0]->frame();
        EXPECT_NEAR(frame.minX(), row.picture.minX(), 1e-9) << static_cast<int>(row.mode);
        EXPECT_NEAR(frame.minY(), row.picture.minY(), 1e-9) << static_cast<int>(row.mode);
        EXPECT_NEAR(frame.width(), row.picture.width(), 1e-9) << static_cast<int>(row.mode);
        EXPECT_NEAR(frame.height(), row.picture.height(), 1e-9) << static_cast<int>(row.mode);
        EXPECT_TRUE(player->view()->clipsToBounds()) << "a filled picture is cut at the edges";
    }
}

TEST(MoviePlayer, WithoutAutoplayItLoadsAndWaitsThenStartsAndGoesBackToTheStart) {
    testsupport::TestHost host;
    auto engine = std::make_shared<platform::SoundEngine>();
    auto player = MoviePlayer::make(bundledMovie("Video~iphone.mp4"));
    player->setSoundEngine(engine);
    // Set before the run loop first turns, because the turn that loads the movie would also start
    // it.
    player->shouldAutoplay = false;
    host.advance(1);
    EXPECT_EQ(player->naturalSize(), (Size{480, 320}));
    EXPECT_FALSE(player->isPlaying());
    // The natural size is known by now, so the movie has loaded; what is held back is its first
    // picture and its sound.
    EXPECT_FALSE(player->currentPicture());
    EXPECT_TRUE(engine->requests().empty());

    player->play();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->currentPictureTime(), 0.0);
    // Waiting before the clock moves puts the track's first request ahead of the jump back, which
    // the count of requests below relies on.
    ASSERT_TRUE(waitForTrack(*engine));
    host.advance(2);
    EXPECT_NEAR(player->currentPictureTime(), 2.0, 1.0 / 30 + 1e-6);

    player->setCurrentPlaybackTime(0);
    EXPECT_EQ(player->currentPictureTime(), 0.0);
    EXPECT_NEAR(player->currentPlaybackTime(), 0.0, 1e-9);
    host.advance(0.5);
    EXPECT_NEAR(player->currentPictureTime(), 0.5, 1.0 / 30 + 1e-6);
    // Exactly two: the new PlayTrack takes the place of the old one with no StopTrack recorded
    // between them.
    ASSERT_EQ(engine->requests().size(), 2u) << "the sound started over with the pictures";
    EXPECT_EQ(engine->requests()[1].action, SoundAction::PlayTrack);
}

TEST(MoviePlayer, AMovieItCannotPlayLoadsOnceThenFinishesWithAnErrorOnTheNextTurn) {
    testsupport::TestHost host;
    // A folder in the test's own home. No Video.mp4 is written to it, which makes the row for the
    // missing file.
    auto folder = host.home() / "bundle";
    fs::create_directories(folder);
    std::ofstream(folder / "Broken.mp4") << "not a movie";
    ASSERT_TRUE(testsupport::writeTone(folder / "SoundOnly.mp4", 0.5));
    // The bundled movie cut a little way into its media data: its index is whole, its first
    // picture is not.
    {
        std::ifstream whole(bundledMovie(), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(whole)), {});
        // Everything after the cut is dropped, so the index stays whole only because it stands
        // before the media data. The cut keeps that box's 8-byte header and 200 bytes of its
        // content.
        std::size_t media = mediaDataOffset(bytes);
        // 0 means that no such box was found; going on would cut the file after 208 bytes, index
        // and all.
        ASSERT_GT(media, 0u);
        std::ofstream(folder / "Cut.mp4", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(media + 8 + 200));
    }
    struct Row {
        const char* file;
        const char* why;
    };
    const Row rows[] = {{"Video.mp4", "the file is missing"},
                        {"Broken.mp4", "it is not a movie"},
                        {"SoundOnly.mp4", "it has no pictures"},
                        {"Cut.mp4", "none of its pictures can be decoded"}};
    for (const auto& row : rows) {
        Heard heard;
        listen(heard);
        // Made anew for each row, so the count at the end sees this row's messages only.
        platform::Log::Capture log;
        auto player = MoviePlayer::make(folder / row.file);
        player->controlStyle = platform::MovieControlStyle::None;
        // Asking to play before the load must neither bring the failure forward nor post anything
        // twice.
        player->play();
        EXPECT_TRUE(heard.names.empty()) << "nothing inside make";
        platform::RunLoop::main().runOnce();
        EXPECT_EQ(heard.names, kLoadedOnly) << row.file;
        // The load notification is posted although nothing could be loaded, so a listener has to
        // read loadState to learn whether the movie can be played.
        EXPECT_EQ(player->loadState(), platform::MovieLoadState::kUnknown);
        // The finish comes a turn after the load notification, which leaves a listener time to act
        // between the two.
        platform::RunLoop::main().runOnce();
        ASSERT_EQ(heard.names.size(), 2u) << row.file;
        EXPECT_EQ(heard.names[1], MoviePlayer::kPlaybackDidFinishNotification);
        EXPECT_EQ(heard.senders, (std::vector<const void*>{player.get(), player.get()}));
        EXPECT_EQ(heard.finishInfo[MoviePlayer::kFinishReasonKey].intValue(),
                  static_cast<int>(platform::MovieFinishReason::PlaybackError));
        EXPECT_FALSE(heard.finishInfo[MoviePlayer::kErrorKey].stringValue().empty());
        EXPECT_FALSE(player->isPlaying());
        host.advance(5);
        EXPECT_EQ(heard.names.size(), 2u) << "one of each";
        EXPECT_EQ(log.count(std::string(row.file) + " cannot be played: " + row.why), 1u)
            << row.file;
        // heard ends with this row while the notification center lives on, so its callback must
        // not stay registered.
        NotificationCenter::defaultCenter().removeObserver(&heard);
    }
}

TEST(MoviePlayer, NothingArrivesFromAPlayerThatWasStoppedOrLetGo) {
    testsupport::TestHost host;
    Heard heard;
    listen(heard);
    // The file is missing, so each of these players would post both notifications if left alone.
    auto stopped = MoviePlayer::make(host.home() / "Video.mp4");
    stopped->stop();
    auto released = MoviePlayer::make(host.home() / "Video.mp4");
    released.reset();
    auto afterLoad = MoviePlayer::make(host.home() / "Video.mp4");
    platform::RunLoop::main().runOnce();
    // Let go between its two notifications: the one name heard below is its load, and its finish
    // must not follow.
    afterLoad.reset();
    host.advance(1);
    EXPECT_EQ(heard.names, kLoadedOnly);
    NotificationCenter::defaultCenter().removeObserver(&heard);
}

TEST(MoviePlayer, StoppedOrLetGoMidMovieItFallsSilentAndPostsNothingMore) {
    testsupport::TestHost host;
    Heard heard;
    listen(heard);
    auto engine = std::make_shared<platform::SoundEngine>();
    auto stopped = MoviePlayer::make(bundledMovie("Video~iphone.mp4"));
    stopped->setSoundEngine(engine);
    platform::RunLoop::main().runOnce();
    ASSERT_TRUE(waitForTrack(*engine));
    host.advance(1);
    ASSERT_TRUE(stopped->isPlaying());
    ASSERT_TRUE(engine->isTrackPlaying());
    stopped->stop();
    EXPECT_FALSE(stopped->isPlaying());
    EXPECT_FALSE(engine->isTrackPlaying());
    EXPECT_FALSE(stopped->currentPicture()) << "its pictures are let go";
    stopped->play();
    EXPECT_FALSE(stopped->isPlaying()) << "a stopped player stays stopped";

    // Uses the same engine, which has just fallen silent, so a track playing on it now belongs to
    // this player.
    auto released = MoviePlayer::make(bundledMovie("Video~iphone.mp4"));
    released->setSoundEngine(engine);
    platform::RunLoop::main().runOnce();
    ASSERT_TRUE(waitForTrack(*engine));
    host.advance(1);
    ASSERT_TRUE(engine->isTrackPlaying());
    // Destroying the player has to stop the track without any call to stop().
    released.reset();
    EXPECT_FALSE(engine->isTrackPlaying());

    // Longer than the movie lasts, so an end still waiting to be posted would show up. The two
    // names expected are one load for each player.
    host.advance(12);
    EXPECT_EQ(heard.names,
              (std::vector<std::string>{MoviePlayer::kLoadStateDidChangeNotification,
                                        MoviePlayer::kLoadStateDidChangeNotification}));
    NotificationCenter::defaultCenter().removeObserver(&heard);
}

// The stream gives the pictures its decoder gives, asked in order or after a jump, ready to
// draw; it goes back to the start, and says why a file cannot be played.
TEST(MoviePictureStream, GivesThePicturesDueAsTheDecoderDoesAndGoesBack) {
    testsupport::TestHost host;
    std::string error;
    // A second decoder on the same file, asked for the same times in the same order, says what the
    // stream has to give.
    auto reference = platform::AvMovieDecoder::open(bundledMovie("Video~iphone.mp4"), error);
    ASSERT_TRUE(reference) << error;
    platform::MoviePictureStream stream(bundledMovie("Video~iphone.mp4"),
                                        platform::MovieDecoder::opener());
    auto facts = stream.waitUntilOpen(error);
    ASSERT_TRUE(facts) << error;
    EXPECT_EQ(facts->pixelSize, (Size{480, 320}));
    EXPECT_EQ(facts->duration, reference->duration());
    EXPECT_TRUE(facts->hasSound);
    // In order for a second and a half, then a jump, then to the end.
    std::vector<double> times;
    for (double t = 0; t < 1.5; t += facts->frameInterval)
        times.push_back(t);
    // Runs a second past the end, so times with no new picture are compared too.
    for (double t = 4.0; t < facts->duration + 1; t += facts->frameInterval)
        times.push_back(t);
    int given = 0;
    for (double t : times) {
        auto expected = reference->advanceTo(t);
        auto due = stream.pictureDue(t);
        // Both must have a picture or both none; a stream that is late or skips one fails here.
        ASSERT_EQ(due.has_value(), expected.has_value()) << t;
        if (!due)
            continue;
        ++given;
        EXPECT_EQ(due->time, expected->time) << t;
        EXPECT_EQ(*due->rgba, *expected->rgba) << t;
        ASSERT_TRUE(due->bitmap && due->bitmap->isFinished()) << t;
        EXPECT_TRUE(due->bitmap->isOpaque()) << t;
        auto bitmap = platform::Bitmap::fromRgba(*expected->rgba, 480, 320);
        EXPECT_EQ(due->bitmap->pixel(17, 200), bitmap->pixel(17, 200)) << t;
        // A second request for the same time gives nothing, so whoever shows the picture has to
        // keep it.
        EXPECT_FALSE(stream.pictureDue(t)) << "given once, at " << t;
    }
    // The first second and a half holds about 45 pictures, so more than 60 proves that pictures
    // also came after the jump.
    EXPECT_GT(given, 60);
    EXPECT_TRUE(stream.atEnd());
    EXPECT_NEAR(stream.lastPictureEnd(), reference->lastPictureEnd(), 1e-9);

    ASSERT_TRUE(stream.rewind());
    EXPECT_FALSE(stream.atEnd());
    // The picture at 0 was given before, and is given again after going back.
    auto first = stream.pictureDue(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->time, 0.0);
    ASSERT_TRUE(reference->rewind());
    EXPECT_EQ(*first->rgba, *reference->advanceTo(0)->rgba);

    platform::MoviePictureStream missing(host.home() / "None.mp4",
                                         platform::MovieDecoder::opener());
    EXPECT_FALSE(missing.waitUntilOpen(error));
    EXPECT_EQ(error, "the file is missing");
    // After a failed opening the calls still answer, with nothing and false, and do not wait for
    // pictures that cannot come.
    EXPECT_FALSE(missing.pictureDue(0));
    EXPECT_FALSE(missing.rewind());
    // The file is good but there is no opener to decode it, which has to give a reason of its own.
    platform::MoviePictureStream undecodable(bundledMovie(), nullptr);
    EXPECT_FALSE(undecodable.waitUntilOpen(error));
    EXPECT_EQ(error, "this program has no movie decoder");
}

TEST(MovieDecoder, DecodesTheSoundTrackWholeAndEveryPictureInOrder) {
    testsupport::TestHost host;
    std::string error;
    auto decoder = platform::AvMovieDecoder::open(bundledMovie("Video~iphone.mp4"), error);
    ASSERT_TRUE(decoder) << error;
    ASSERT_TRUE(decoder->hasSound());
    auto sound = decoder->decodeSound();
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->sampleRate, 44100);
    EXPECT_NEAR(sound->seconds(), decoder->duration(), 0.1);
    int loud = 0;
    // Counts samples clearly above silence; 1000 of them are less than 23 ms at 44100 a second, so
    // even a mostly quiet track passes.
    for (auto sample : sound->samples)
        loud += std::abs(sample) > 3000;
    EXPECT_GT(loud, 1000) << "the track holds sound, not silence";

    int pictures = 0;
    double last = -1;
    // The movie is under ten seconds long, so the limit of 20 only ends the loop if the decoder
    // never reports its end.
    for (double t = 0; !decoder->atEnd() && t < 20; t += decoder->frameInterval()) {
        if (auto picture = decoder->advanceTo(t)) {
            EXPECT_GT(picture->time, last);
            EXPECT_EQ(picture->rgba->size(), 480u * 320u * 4u);
            last = picture->time;
            ++pictures;
        }
    }
    EXPECT_TRUE(decoder->atEnd());
    EXPECT_NEAR(decoder->lastPictureEnd(), decoder->duration(), 0.05);
    // Thirty pictures a second with none lost or given twice: 6 s would make 180.
    EXPECT_EQ(pictures, static_cast<int>(std::lround(decoder->duration() * 30)));
}

TEST(MovieDecoder, TheBundleHoldsTheTabletAndPhoneCutsOfTheIntroMovie) {
    struct Row {
        const char* file;
        Size size;
    };
    const Row rows[] = {{"Video.mp4", {1024, 768}}, {"Video~iphone.mp4", {480, 320}}};
    for (const auto& row : rows) {
        std::string error;
        auto decoder = platform::AvMovieDecoder::open(bundledMovie(row.file), error);
        ASSERT_TRUE(decoder) << row.file << ": " << error;
        EXPECT_EQ(decoder->pixelSize(), row.size) << row.file;
        EXPECT_LT(decoder->duration(), 10.0) << row.file;
        EXPECT_TRUE(decoder->hasSound()) << row.file;
        EXPECT_LT(fs::file_size(bundledMovie(row.file)), 3u * 1024 * 1024) << row.file;
    }
}
