#include "platform/media/MoviePlayer.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <fstream>

using platform::MoviePlayer;
using platform::NotificationCenter;

namespace {

struct Heard {
    std::vector<std::string> names;
    std::vector<const void*> senders;
    platform::Value finishInfo;
};

void listen(Heard& heard) {
    auto& center = NotificationCenter::defaultCenter();
    for (const char* name : {MoviePlayer::kLoadStateDidChangeNotification,
                             MoviePlayer::kPlaybackDidFinishNotification})
        center.addObserver(&heard, name, [&heard](const platform::Notification& n) {
            heard.names.push_back(n.name);
            heard.senders.push_back(n.object);
            if (n.name == MoviePlayer::kPlaybackDidFinishNotification)
                heard.finishInfo = n.userInfo;
        });
}

} // namespace

TEST(MoviePlayer, AMovieItCannotPlayLoadsOnceThenFinishesWithAnErrorOnTheNextTurn) {
    testsupport::TestHost host;
    auto folder = host.home() / "bundle";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Broken.mp4") << "not a movie";
    for (auto file : {folder / "Video.mp4", folder / "Broken.mp4"}) {
        Heard heard;
        listen(heard);
        platform::Log::Capture log;
        auto player = MoviePlayer::make(file);
        player->controlStyle = platform::MovieControlStyle::None;
        player->play();
        EXPECT_TRUE(heard.names.empty()) << "nothing inside make";
        platform::RunLoop::main().runOnce();
        EXPECT_EQ(heard.names,
                  (std::vector<std::string>{MoviePlayer::kLoadStateDidChangeNotification}));
        EXPECT_EQ(player->loadState(), platform::MovieLoadState::kUnknown);
        platform::RunLoop::main().runOnce();
        ASSERT_EQ(heard.names.size(), 2u);
        EXPECT_EQ(heard.names[1], MoviePlayer::kPlaybackDidFinishNotification);
        EXPECT_EQ(heard.senders, (std::vector<const void*>{player.get(), player.get()}));
        EXPECT_EQ(heard.finishInfo[MoviePlayer::kFinishReasonKey].intValue(),
                  static_cast<int>(platform::MovieFinishReason::PlaybackError));
        EXPECT_FALSE(heard.finishInfo[MoviePlayer::kErrorKey].stringValue().empty());
        host.advance(5);
        EXPECT_EQ(heard.names.size(), 2u) << "one of each";
        EXPECT_EQ(log.count("cannot be played"), 1u);
        NotificationCenter::defaultCenter().removeObserver(&heard);
    }
}

TEST(MoviePlayer, NothingArrivesFromAPlayerThatWasStoppedOrLetGo) {
    testsupport::TestHost host;
    Heard heard;
    listen(heard);
    auto stopped = MoviePlayer::make(host.home() / "Video.mp4");
    stopped->stop();
    auto released = MoviePlayer::make(host.home() / "Video.mp4");
    released.reset();
    auto afterLoad = MoviePlayer::make(host.home() / "Video.mp4");
    platform::RunLoop::main().runOnce();
    afterLoad.reset();
    host.advance(1);
    EXPECT_EQ(heard.names,
              (std::vector<std::string>{MoviePlayer::kLoadStateDidChangeNotification}));
    NotificationCenter::defaultCenter().removeObserver(&heard);
}
