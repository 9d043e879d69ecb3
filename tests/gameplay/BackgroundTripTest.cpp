// A level in play while the game is in the background: it stands still (no tick, no world
// step, no machine, no clock of play) and on the return goes on from where it stood, as
// a phone keeps a suspended application.
#include "MachineStage.h"

#include "gameplay/RewardLevel.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "shared/SharedServices.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::Application;

constexpr double kSecondsAway = 15;

// What a level shows of its motion: its ticks, world steps, seconds of play and jar.
struct Motion {
    int ticks = 0;
    int steps = 0;
    int seconds = 0;
    b2Vec2 jar{0, 0};
    float jarAngle = 0;
    std::array<std::int32_t, kGroupCapacity> rocketPhases{};

    static Motion of(const GamePlayViewController& screen) {
        Motion m;
        const auto& p = screen.progress();
        m.ticks = p.tickCount;
        m.steps = p.gameLoopTimeCount;
        m.seconds = p.countTime;
        if (b2Body* jar = jarScene().jarBody) {
            m.jar = jar->GetPosition();
            m.jarAngle = jar->GetAngle();
        }
        for (std::size_t i = 0; i < m.rocketPhases.size(); ++i)
            m.rocketPhases[i] = levelState().rocketPhase[i];
        return m;
    }
    bool operator==(const Motion& o) const {
        return ticks == o.ticks && steps == o.steps && seconds == o.seconds && jar.x == o.jar.x &&
               jar.y == o.jar.y && jarAngle == o.jarAngle && rocketPhases == o.rocketPhases;
    }
};

struct Played {
    LevelScriptPlayer::Outcome outcome;
    std::vector<GameEvent> events;
    int eventsAway = 0;
    std::optional<Motion> before, after;
    bool loadingScreenAway = false;
};

// Tablet level 36 played by its recorded solution; with `awayAtTick`, the game goes to the
// background at that tick of the play for `kSecondsAway` on the clock.
Played playLevel36(std::optional<int> awayAtTick) {
    Played played;
    MachineStage stage(36);
    std::string error;
    auto script = LevelScript::load(LevelLayout::folder() / "tablet" / "level-036.json", error);
    EXPECT_TRUE(script) << error;
    if (!script)
        return played;
    LevelScriptPlayer player(stage.host.window(), *stage.screen,
                             [&](double seconds) { stage.host.advance(seconds); });
    player.onTick = [&](int tick) {
        if (!awayAtTick || tick != *awayAtTick)
            return;
        played.before = Motion::of(*stage.screen);
        std::size_t seen = stage.events.size();
        Application::shared().sendToBackground();
        stage.host.advance(kSecondsAway);
        played.after = Motion::of(*stage.screen);
        played.eventsAway = static_cast<int>(stage.events.size() - seen);
        auto& fade = sharedServices().fadeView;
        played.loadingScreenAway = fade && !fade->isHidden() && fade->superview();
        Application::shared().returnToForeground();
    };
    played.outcome = player.play(*script);
    played.events = stage.events;
    return played;
}

TEST(BackgroundTrip, Level36StandsStillWhileAwayAndPlaysOnAsIfItNeverLeft) {
    Played stay = playLevel36(std::nullopt);
    ASSERT_TRUE(stay.outcome.won) << stay.outcome.how;
    const auto timer = std::find_if(stay.events.begin(), stay.events.end(),
                                    [](const GameEvent& e) { return e.name == "rocket-timer"; });
    ASSERT_NE(timer, stay.events.end());
    // Away while the first rocket's timer runs: its animation is frozen, its phase held.
    int awayAt = timer->tick + 20;

    Played away = playLevel36(awayAt);
    ASSERT_TRUE(away.before && away.after);
    EXPECT_EQ(away.after->ticks - away.before->ticks, 0) << "no tick while away";
    EXPECT_EQ(away.after->steps - away.before->steps, 0) << "no world step while away";
    EXPECT_TRUE(*away.after == *away.before) << "the jar, the rockets and the clock stand";
    EXPECT_EQ(away.eventsAway, 0);
    EXPECT_TRUE(away.loadingScreenAway);

    // On the return the level goes on from where it stood: the same win, the same seconds
    // of play, the same events. An animation's begin time is kept as a float, so an end that
    // falls on a tick may come a tick either side of it.
    EXPECT_TRUE(away.outcome.won) << away.outcome.how;
    EXPECT_EQ(away.outcome.seconds, stay.outcome.seconds);
    EXPECT_EQ(away.outcome.halfStars, stay.outcome.halfStars);
    ASSERT_EQ(away.events.size(), stay.events.size());
    for (std::size_t i = 0; i < stay.events.size(); ++i) {
        EXPECT_EQ(away.events[i].name, stay.events[i].name) << i;
        EXPECT_EQ(away.events[i].element, stay.events[i].element) << stay.events[i].line();
        EXPECT_LE(std::abs(away.events[i].tick - stay.events[i].tick), 1)
            << stay.events[i].line() << " / " << away.events[i].line();
    }
}

// Level 97 on the tablet past its zoom, its countdown at 15.
TEST(BackgroundTrip, ARewardLevelsCountdownWaitsForTheReturn) {
    MachineStage stage(97);
    ASSERT_TRUE(stage.tickUntil([] { return !navigationState().zoomInProgress; }, 600));
    stage.ticks(5 * 60);
    const RewardLevel& reward = stage.screen->rewardCountdown();
    ASSERT_EQ(reward.rewardTimeSec, 15);
    Application::shared().sendToBackground();
    stage.host.advance(60);
    EXPECT_EQ(reward.rewardTimeSec, 15);
    EXPECT_EQ(stage.screen->rewardTimeLabel()->text, "15");
    EXPECT_FALSE(stage.screen->progress().levelCompleteReached) << "not ended while away";
    EXPECT_EQ(navigationState().gameState, GameState::PlayingRewardLevel);
    Application::shared().returnToForeground();
    // The fifteen seconds left, then the three tenths before the level-complete view.
    stage.ticks(15 * 60 + 17);
    EXPECT_EQ(stage.screen->rewardTimeLabel()->text, "00");
    EXPECT_FALSE(stage.screen->progress().levelCompleteReached);
    stage.ticks(2);
    EXPECT_TRUE(stage.screen->progress().levelCompleteReached);
    EXPECT_FALSE(stage.first("shell-paid"));
}

} // namespace
