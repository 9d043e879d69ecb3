#include "GameplayStage.h"

#include "gameplay/JarContactKind.h"

#include "physics/Box2DAdapter.h"
#include "platform/animation/Layer.h"
#include "shared/AnimationSignals.h"
#include "shared/ContactSignals.h"
#include "shared/JarScene.h"
#include "shared/LevelState.h"
#include "shared/MachinePhases.h"
#include "shared/PowerUpFlags.h"

#include <cmath>

namespace {

// A level that has finished its zoom, with a helper that holds the jar where a test wants
// it for a number of ticks.
struct JudgedLevel : GameplayStage {
    explicit JudgedLevel(int level = 1, const platform::Screen& s = platform::Screen::tablet())
        : GameplayStage(level, s) {
        ticks(160);
    }
    b2Body* jar() const { return jarScene().jarBody; }
    void hold(int n, float angle, b2Vec2 velocity = {0, 0}) {
        for (int i = 0; i < n && jar(); ++i) {
            jar()->SetTransform(jar()->GetPosition(), angle);
            jar()->SetLinearVelocity(velocity);
            jar()->SetAngularVelocity(0);
            jar()->SetAwake(true); // a moved body must be awake for its contacts to follow
            ticks(1);
        }
    }
};

TEST(Spills, AJarHeldAtAQuarterOfARadianSpillsTwoUnitsToItsSideAndStops) {
    JudgedLevel level;
    level.hold(120, 0.15f);
    const auto& p = level.screen->progress();
    EXPECT_EQ(p.splitWaterCount, 2);
    EXPECT_EQ(p.spillCounter, 2);
    EXPECT_EQ(p.starCount, 4);
    EXPECT_GE(p.waterSpillScore, 2 * (433 + 60));
    EXPECT_LE(p.waterSpillScore, 2 * (433 + 60 + 120));
    // Beyond 0.18 rad two more units go; then the threshold is 0.23 rad.
    level.hold(60, 0.19f);
    EXPECT_EQ(level.screen->progress().splitWaterCount, 4);
    EXPECT_EQ(level.screen->progress().starCount, 2);
}

TEST(Spills, AFastUprightFallSpillsTwoUnitsInTheCentreForOneHalfStar) {
    JudgedLevel level;
    level.jar()->SetTransform(b2Vec2(level.jar()->GetPosition().x, 20), 0);
    level.hold(1, 0, {0, -16});
    const auto& p = level.screen->progress();
    EXPECT_EQ(p.splitWaterCount, 2);
    EXPECT_EQ(p.starCount, 5);
    EXPECT_GE(p.waterSpillScore, 866 + 180);
    EXPECT_LE(p.waterSpillScore, 866 + 180 + 120);
}

TEST(Spills, HolyWaterKeepsEveryDropInTheJar) {
    JudgedLevel level;
    powerUpFlags().holyWaterActive = 1;
    level.hold(120, 0.3f);
    EXPECT_EQ(level.screen->progress().splitWaterCount, 0);
    EXPECT_EQ(level.screen->progress().starCount, 6);
}

TEST(Losses, TippingPastNineTenthsOfARadianBlastsTheJarAndTheLevelRestartsAfterTheBlast) {
    JudgedLevel level;
    int starts = level.screen->progress().levelStarts;
    level.hold(1, 0.95f);
    EXPECT_EQ(navigationState().gameState, GameState::JarLost);
    EXPECT_EQ(jarScene().jarBody, nullptr);
    EXPECT_EQ(jarScene().levelInPlay, 0);
    EXPECT_EQ(level.screen->progress().lastLoss, "tipped over");
    level.ticks(30);
    EXPECT_EQ(level.screen->progress().levelStarts, starts);
    level.ticks(40); // the blast lasts 1.0 s
    EXPECT_EQ(level.screen->progress().levelStarts, starts + 1);
    EXPECT_EQ(navigationState().gameState, GameState::Playing);
    EXPECT_TRUE(jarScene().jarBody);
}

TEST(Losses, AJarThatLeavesTheScreenRestartsTheLevelAtOnce) {
    JudgedLevel level;
    int starts = level.screen->progress().levelStarts;
    level.jar()->SetTransform(b2Vec2(-0.5f, 10), 0);
    level.ticks(1);
    EXPECT_EQ(level.screen->progress().levelStarts, starts + 1);
    EXPECT_EQ(level.screen->progress().lastLoss, "left the screen");
}

TEST(Losses, AStrandedJarMakesTheFishCryAndThenRestarts) {
    JudgedLevel level;
    int starts = level.screen->progress().levelStarts;
    jarScene().fishMood = phaseValue(FishMood::Stuck);
    level.ticks(1);
    EXPECT_EQ(jarScene().fishMood, phaseValue(FishMood::Crying));
    EXPECT_EQ(jarScene().fishAnimState, phaseValue(FishAnim::Crying));
    level.ticks(60);
    EXPECT_EQ(level.screen->progress().levelStarts, starts); // two cycles of 0.8 s on tablets
    level.ticks(60);
    EXPECT_EQ(level.screen->progress().levelStarts, starts + 1);
    EXPECT_EQ(level.screen->progress().lastLoss, "the fish cried");
    EXPECT_EQ(jarScene().fishMood, phaseValue(FishMood::Calm));
}

TEST(Losses, AJarHitTooHardBreaks) {
    JudgedLevel level;
    contactSignals().jarBroken = 1;
    level.ticks(1);
    EXPECT_EQ(navigationState().gameState, GameState::JarLost);
    EXPECT_EQ(level.screen->progress().lastLoss, "hit too hard");
}

// A finger on the retry button ends the attempt like a loss, and says so.
TEST(Losses, TheRetryButtonEndsTheAttemptWithItsReason) {
    GameplayStage level(19, platform::Screen::phone());
    auto outcome = level.play(R"([{"tick": 300, "tapAt": [280, 19]}])");
    EXPECT_FALSE(outcome.won);
    EXPECT_EQ(outcome.how, "lost: restarted with the retry button");
}

struct Landing {
    const char* what;
    float angle;
    bool wins;
};

class SafeLandings : public ::testing::TestWithParam<Landing> {};

// The ground box is tilted by the angle and the jar set down on it, where it rests at the
// same angle.
TEST_P(SafeLandings, NeedTheJarWithinADegreeOfUpright) {
    JudgedLevel level;
    b2Body* ground = jarScene().groundBoxBody;
    ASSERT_TRUE(ground);
    float angle = GetParam().angle;
    ground->SetTransform(ground->GetPosition(), angle);
    // Clear of level 1's stack, on the tilted top face.
    float dx = -11.0f;
    float surface = ground->GetPosition().y + 25.0f / 32 / std::cos(angle) + dx * std::tan(angle);
    level.jar()->SetTransform(
        b2Vec2(ground->GetPosition().x + dx, surface + 50.0f / 32 / std::cos(angle) + 0.01f),
        angle);
    level.jar()->SetAwake(true);
    level.ticks(20);
    EXPECT_EQ(navigationState().gameState == GameState::LevelWon, GetParam().wins)
        << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Table, SafeLandings,
                         ::testing::Values(Landing{"upright", 0.0f, true},
                                           Landing{"just within", 0.0174f, true},
                                           Landing{"just beyond", 0.0176f, false},
                                           Landing{"leaning the other way", -0.0176f, false}));

struct Fall {
    float vy;
    JarContactKind expected;
};

class FallSpeeds : public ::testing::TestWithParam<Fall> {};

// The jar is set touching the ground and the contacts updated without a step, so the judge
// sees the touch with the speed the test gives the jar.
TEST_P(FallSpeeds, ALandingCountsOnlyAboveMinusThirteenMetresASecond) {
    JudgedLevel level;
    b2Body* ground = jarScene().groundBoxBody;
    b2Body* jar = level.jar();
    jar->SetTransform(b2Vec2(ground->GetPosition().x - 11.0f,
                             ground->GetPosition().y + 25.0f / 32 + 50.0f / 32 - 0.01f),
                      0);
    jar->SetAwake(true); // contacts of a sleeping body against a static one are not updated
    jar->GetWorld()->Step(0, 8, 3);
    jar->SetLinearVelocity(b2Vec2(0, GetParam().vy));
    EXPECT_EQ(level.screen->contactBodyTypeWithJar(), GetParam().expected) << GetParam().vy;
}

INSTANTIATE_TEST_SUITE_P(Table, FallSpeeds,
                         ::testing::Values(Fall{0.0f, JarContactKind::SafeLanding},
                                           Fall{-12.9f, JarContactKind::SafeLanding},
                                           Fall{-13.0f, JarContactKind::None},
                                           Fall{-20.0f, JarContactKind::None}));

TEST(Wins, ALandingMakesTheJarStaticAndTheFishJumpsOutThenTheHandOverComes) {
    JudgedLevel level;
    b2Body* ground = jarScene().groundBoxBody;
    float groundTop = ground->GetPosition().y + 25.0f / 32;
    level.jar()->SetTransform(b2Vec2(5, groundTop + 50.0f / 32), 0);
    level.hold(3, 0);
    ASSERT_EQ(navigationState().gameState, GameState::LevelWon);
    EXPECT_EQ(level.jar()->GetType(), b2_staticBody);
    EXPECT_FALSE(level.screen->progress().levelCompleteReached);
    level.ticks(120); // the jump lasts 1.8 s
    EXPECT_TRUE(level.screen->progress().levelCompleteReached);
    EXPECT_NEAR(level.screen->playView()->transform().a, 2.0, 1e-9); // the win zoom
}

TEST(FlipTeeth, TurnEvery200TicksFromTheirPhasesAfterTheZoom) {
    GameplayStage stage(22);
    auto& s = levelState();
    // Element 0 starts at 0, element 1 at 100 (and already turned over by the builder).
    stage.ticks(150);
    ASSERT_FALSE(navigationState().zoomInProgress);
    EXPECT_EQ(s.flipTeethFlipped[0], 0);
    EXPECT_EQ(s.flipTeethFlipped[1], 1);
    stage.ticks(101);
    EXPECT_EQ(s.flipTeethFlipped[1], 0); // turned back at its 200th tick
    EXPECT_EQ(s.flipTeethFlipped[0], 0);
    stage.ticks(100);
    EXPECT_EQ(s.flipTeethFlipped[0], 1); // first turn at its 200th tick
}

TEST(Movers, VerticalBarsSwingBetweenTheirBaseAndTravel) {
    GameplayStage stage(49);
    auto& s = levelState();
    ASSERT_EQ(s.verticalMoverCount, 2);
    float base0 = s.verticalMoverBaseY[0];
    float base1 = s.verticalMoverBaseY[1];
    float highest0 = 0, lowest1 = 1e9;
    for (int i = 0; i < 600; ++i) {
        stage.ticks(1);
        highest0 = std::max(highest0, 32 * s.verticalMoverBody[0]->GetPosition().y);
        lowest1 = std::min(lowest1, 32 * s.verticalMoverBody[1]->GetPosition().y);
    }
    EXPECT_NEAR(highest0, base0 + 150, 0.01f); // the first rises to its upper bound
    EXPECT_NEAR(lowest1, base1, 0.01f);        // the second is put back at its base
}

TEST(Movers, MovingTeethGoDownByTheirRangeAndStop) {
    GameplayStage stage(67);
    auto& s = levelState();
    ASSERT_GE(s.movingTeethCount, 1);
    float start = s.movingTeethBody[0]->GetPosition().y;
    float speed = s.movingTeethSpeed[0];
    stage.ticks(100);
    EXPECT_NEAR(start - s.movingTeethBody[0]->GetPosition().y, 100 * speed, 1e-3);
    stage.ticks(static_cast<int>(7.5f / speed) + 100);
    EXPECT_NEAR(start - s.movingTeethBody[0]->GetPosition().y, 7.5f, speed + 1e-3);
}

} // namespace
