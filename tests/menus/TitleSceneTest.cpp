#include "TitleStage.h"

#include "physics/TouchJoints.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "shared/AnimationSignals.h"
#include "shared/ContactSignals.h"
#include "shared/ProgressMirror.h"

#include <cerrno>
#include <cmath>
#include <cstdio>

namespace {

float screenHeight(const TitleStage& stage) {
    return static_cast<float>(stage.home->titleView->bounds().size.height);
}

// Puts the jar upright and still with its centre at (x, y) in title-view points.
void placeJar(TitleStage& stage, double x, double y) {
    b2Body* jar = jarScene().jarBody;
    ASSERT_NE(jar, nullptr);
    jar->SetTransform(
        b2Vec2(static_cast<float>(x / 32), static_cast<float>((screenHeight(stage) - y) / 32)), 0);
    jar->SetLinearVelocity(b2Vec2(0, 0));
    jar->SetAngularVelocity(0);
    jar->SetAwake(true);
}

} // namespace

TEST(TitleScene, RunsBothTimersAndStepsOnlyOnTheTitle) {
    TitleStage stage;
    TitleScene& scene = stage.scene();
    EXPECT_TRUE(scene.physicsTimerRunning());
    EXPECT_TRUE(scene.frameTimerRunning());
    int physics = scene.physicsSteps();
    int frames = scene.frameSteps();
    stage.host.advance(1.0);
    EXPECT_NEAR(scene.physicsSteps() - physics, 50, 1);
    EXPECT_NEAR(scene.frameSteps() - frames, 60, 1);

    // While a scroll view tracks a finger only the frame timer fires.
    physics = scene.physicsSteps();
    frames = scene.frameSteps();
    platform::RunLoop::main().holdTrackingMode(&stage, [] { return true; });
    stage.host.advance(1.0);
    platform::RunLoop::main().releaseTrackingMode(&stage);
    EXPECT_EQ(scene.physicsSteps(), physics);
    EXPECT_NEAR(scene.frameSteps() - frames, 60, 1);

    // Over the shop (or the movie, the settings, a sheet) the scene and its scenery stand.
    navigationState().gameState = GameState::ShopOpen;
    physics = scene.physicsSteps();
    frames = scene.frameSteps();
    double cloudX = stage.scenery().cloud(0)->center().x;
    stage.host.advance(0.5);
    EXPECT_EQ(scene.physicsSteps(), physics);
    EXPECT_EQ(scene.frameSteps(), frames);
    EXPECT_EQ(stage.scenery().cloud(0)->center().x, cloudX);
}

TEST(TitleScene, BuildsTheStackWithTheJarOnTopInEveryLayout) {
    struct Case {
        platform::Screen screen;
        double jarCentreX;
    };
    // Phones shift the scene by their own offset: 44 right on the tall phone, 10 left on
    // the phone.
    const Case cases[] = {{platform::Screen::tablet(), 490},
                          {platform::Screen::phone(), 215},
                          {platform::Screen::tallPhone(), 269}};
    for (const auto& c : cases) {
        TitleStage stage(c.screen);
        EXPECT_EQ(stage.bodiesOf(ElementKind::Block).size(), 7u);
        EXPECT_EQ(stage.bodiesOf(ElementKind::Ice).size(), 4u);
        EXPECT_EQ(stage.bodiesOf(ElementKind::StaticBox).size(), 1u);
        for (auto kind : {ElementKind::TitleBlock1, ElementKind::TitleBlock2,
                          ElementKind::TitleBlock3, ElementKind::TitleBlock4})
            EXPECT_EQ(stage.bodiesOf(kind).size(), 1u);
        ASSERT_NE(jarScene().jarBody, nullptr);
        EXPECT_EQ(jarScene().groundBoxBody, stage.bodiesOf(ElementKind::StaticBox).front());
        EXPECT_NEAR(jarScene().jarBody->GetPosition().x * 32, c.jarCentreX, 0.5);
        // The stack holds: a few seconds later the jar is still up there, unbroken.
        stage.host.advance(3);
        EXPECT_EQ(navigationState().gameState, GameState::Title);
        EXPECT_LT(Box2DAdapter::viewOf(jarScene().jarBody)->center().y, screenHeight(stage) * 0.5);
    }
}

TEST(TitleScene, AJarSetDownUprightOnTheGroundUnlocksTheRewardPackForGood) {
    TitleStage stage;
    TitleScene& scene = stage.scene();
    EXPECT_NE(TitleStage::storedRewardUnlock(), 1);
    navigationState().currentPack = 0;
    // Beside the ice slab, just above the ground box (its top at 683).
    placeJar(stage, 150, 683 - 50 - 4);
    stage.ticks(60);
    EXPECT_EQ(TitleStage::storedRewardUnlock(), 1);
    EXPECT_TRUE(progressMirror().rewardPackUnlocked);
    EXPECT_EQ(navigationState().currentPack, 4);
    EXPECT_EQ(navigationState().gameState, GameState::PackRoom);
    // The pack room drops the world and the physics timer; the scenery runs on.
    EXPECT_EQ(scene.physicsWorld(), nullptr);
    EXPECT_FALSE(scene.physicsTimerRunning());
    EXPECT_TRUE(scene.frameTimerRunning());
    double cloudX = stage.scenery().cloud(0)->center().x;
    stage.ticks(30);
    EXPECT_LT(stage.scenery().cloud(0)->center().x, cloudX);

    // Back to the title: one new pair of timers, not a second frame timer.
    std::size_t timers = platform::RunLoop::main().timerCount();
    scene.stopTickTimer();
    stage.home->createTitleView();
    navigationState().gameState = GameState::Title;
    EXPECT_EQ(platform::RunLoop::main().timerCount(), timers + 1);
    EXPECT_TRUE(scene.physicsTimerRunning());
    EXPECT_NE(scene.physicsWorld(), nullptr);
}

TEST(TitleScene, AnUnlockThatCannotBeStoredIsNotClaimed) {
    TitleStage stage;
    // The progress file cannot be replaced: the landing's write fails.
    platform::PropertyList::setRenameFunctionForTesting([](const char* from, const char* to) {
        if (std::string_view(to).ends_with("/Tottermere.plist")) {
            errno = EIO;
            return -1;
        }
        return ::rename(from, to);
    });
    placeJar(stage, 150, 683 - 50 - 4);
    stage.ticks(60);
    platform::PropertyList::setRenameFunctionForTesting(nullptr);
    EXPECT_EQ(navigationState().gameState, GameState::PackRoom);
    EXPECT_NE(TitleStage::storedRewardUnlock(), 1);
    EXPECT_FALSE(progressMirror().rewardPackUnlocked);
}

TEST(TitleScene, ATippedJarBurstsAndTheSceneIsBuiltAgainAfterTheBlast) {
    TitleStage stage;
    TitleScene& scene = stage.scene();
    b2Body* jar = jarScene().jarBody;
    jar->SetTransform(jar->GetPosition(), 1.0f);
    stage.ticks(1);
    EXPECT_EQ(navigationState().gameState, GameState::JarLost);
    EXPECT_TRUE(Box2DAdapter::viewOf(jar)->isHidden());
    EXPECT_EQ(scene.builds(), 1);
    // Touches do not grab while the jar is lost.
    stage.host.advance(1.2);
    EXPECT_EQ(scene.builds(), 2);
    EXPECT_EQ(navigationState().gameState, GameState::Title);
    EXPECT_NE(jarScene().jarBody, nullptr);
    EXPECT_FALSE(Box2DAdapter::viewOf(jarScene().jarBody)->isHidden());
    EXPECT_NE(TitleStage::storedRewardUnlock(), 1);
    EXPECT_FALSE(progressMirror().rewardPackUnlocked);
}

struct BoundCase {
    platform::Screen screen;
    double x;
    bool rebuilt;
};

class TitlePlayArea : public ::testing::TestWithParam<BoundCase> {};

// The scene is rebuilt at once when the jar's centre leaves the play area: 1000 on the
// tablet, the screen's width on the phones (the tall phone's jar at 500 is still in view).
TEST_P(TitlePlayArea, EndsAtTheRightEdge) {
    TitleStage stage(GetParam().screen);
    TitleScene& scene = stage.scene();
    b2Body* jar = jarScene().jarBody;
    jar->SetTransform(b2Vec2(static_cast<float>(GetParam().x / 32), jar->GetPosition().y), 0);
    jar->SetLinearVelocity(b2Vec2(0, 0));
    stage.ticks(1);
    EXPECT_EQ(scene.builds(), GetParam().rebuilt ? 2 : 1);
    EXPECT_EQ(navigationState().gameState, GameState::Title);
}

INSTANTIATE_TEST_SUITE_P(Table, TitlePlayArea,
                         ::testing::Values(BoundCase{platform::Screen::tablet(), 990, false},
                                           BoundCase{platform::Screen::tablet(), 1010, true},
                                           BoundCase{platform::Screen::tablet(), -5, true},
                                           BoundCase{platform::Screen::phone(), 470, false},
                                           BoundCase{platform::Screen::phone(), 490, true},
                                           BoundCase{platform::Screen::tallPhone(), 500, false},
                                           BoundCase{platform::Screen::tallPhone(), 575, true}));

// A jar that lands beyond the end of the play area in the same tick rebuilds the scene, and
// the rest of that tick does not land the new jar.
TEST(TitleScene, ARebuildEndsTheTick) {
    TitleStage stage;
    TitleScene& scene = stage.scene();
    placeJar(stage, 1010, 683 - 50 - 0.5);
    stage.ticks(3);
    EXPECT_GE(scene.builds(), 2);
    EXPECT_EQ(navigationState().gameState, GameState::Title);
    ASSERT_NE(jarScene().jarBody, nullptr);
    EXPECT_EQ(jarScene().jarBody->GetType(), b2_dynamicBody);
    EXPECT_NE(TitleStage::storedRewardUnlock(), 1);
}

struct SpillCase {
    float angle;
    float verticalSpeed;
    int before;
    int after;
};

class TitleSpills : public ::testing::TestWithParam<SpillCase> {};

// A lean past the threshold (0.13 rad, 0.05 more for every two units spilt) spills one unit
// to that side; a fall faster than 6.5 m/s jolts two units out of the middle.
TEST_P(TitleSpills, FollowTheLeanAndTheJolt) {
    TitleStage stage;
    TitleScene& scene = stage.scene();
    navigationState().gameState = GameState::ShopOpen; // hold the scene still
    for (int i = 0; i < GetParam().before; ++i) {
        animationSignals().spillAllowed = 1;
        scene.playWaterSpillAnim(1, 1);
    }
    ASSERT_EQ(scene.splitWaterCount(), GetParam().before);
    animationSignals().spillAllowed = 1;
    b2Body* jar = jarScene().jarBody;
    jar->SetTransform(jar->GetPosition(), GetParam().angle);
    jar->SetLinearVelocity(b2Vec2(0, GetParam().verticalSpeed));
    scene.checkGameResetConditions();
    EXPECT_EQ(scene.splitWaterCount(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Table, TitleSpills,
                         ::testing::Values(SpillCase{0.12f, 0, 0, 0}, SpillCase{0.14f, 0, 0, 1},
                                           SpillCase{-0.14f, 0, 1, 2}, SpillCase{0.16f, 0, 2, 2},
                                           SpillCase{0.19f, 0, 2, 3}, SpillCase{0, -6.0f, 0, 0},
                                           SpillCase{0, -7.0f, 0, 2}, SpillCase{0, -7.0f, 5, 5},
                                           SpillCase{0.3f, -7.0f, 5, 6}));

TEST(TitleScene, ATapBreaksTheIceUnderTheFingerAndADragPushesABlock) {
    TitleStage stage;
    TitleScene& scene = stage.scene();
    auto ice = stage.bodiesOf(ElementKind::Ice);
    std::size_t iceBefore = ice.size();
    // The static slab under the stack.
    b2Body* slab = nullptr;
    for (b2Body* body : ice)
        if (body->GetType() == b2_staticBody)
            slab = body;
    ASSERT_NE(slab, nullptr);
    stage.host.tap(stage.windowPoint(slab, -150));
    EXPECT_EQ(stage.bodiesOf(ElementKind::Ice).size(), iceBefore - 1);

    // The jar's perch (the long block under it, centred at (480, 173)) follows a finger
    // pulled to the right.
    b2Body* perch = nullptr;
    for (b2Body* body : stage.bodiesOf(ElementKind::Block)) {
        platform::Point c = Box2DAdapter::viewOf(body)->center();
        if (std::abs(c.x - 480) < 5 && std::abs(c.y - 173) < 5)
            perch = body;
    }
    ASSERT_NE(perch, nullptr);
    float x0 = perch->GetPosition().x;
    int finger = stage.host.newFinger();
    platform::Point from = stage.windowPoint(perch, 60);
    stage.host.window().touchDown(finger, from);
    ASSERT_NE(scene.touchRecords(), nullptr);
    ASSERT_EQ(scene.touchRecords()->records().size(), 1u);
    EXPECT_NE(scene.touchRecords()->records().front()->joint(), nullptr);
    for (int i = 1; i <= 4; ++i) {
        stage.host.window().touchMove(finger, {from.x + 40 * i, from.y});
        stage.ticks(2);
    }
    // The fifth move lets go.
    stage.host.window().touchMove(finger, {from.x + 200, from.y});
    EXPECT_EQ(scene.touchRecords()->records().front()->joint(), nullptr);
    stage.host.window().touchUp(finger, {from.x + 200, from.y});
    EXPECT_TRUE(scene.touchRecords()->records().empty());
    stage.ticks(10);
    EXPECT_GT(perch->GetPosition().x, x0 + 0.2f);
}

TEST(TitleScene, AFingerHeldWhenTheJarLandsIsLiftedWithoutHarm) {
    TitleStage stage;
    TitleScene& scene = stage.scene();
    b2Body* block = stage.bodiesOf(ElementKind::TitleBlock4).front();
    int finger = stage.host.newFinger();
    platform::Point at = stage.windowPoint(block);
    stage.host.window().touchDown(finger, at);
    ASSERT_EQ(scene.touchRecords()->records().size(), 1u);
    EXPECT_NE(scene.touchRecords()->records().front()->joint(), nullptr);
    placeJar(stage, 150, 683 - 50 - 4);
    stage.ticks(60);
    ASSERT_EQ(navigationState().gameState, GameState::PackRoom);
    stage.host.window().touchMove(finger, {at.x + 10, at.y});
    stage.host.window().touchUp(finger, {at.x + 10, at.y});
    EXPECT_EQ(scene.touchRecords(), nullptr);
}

namespace {

// Waits until the title is left (landed, burst) or `seconds` have passed.
void playOn(TitleStage& stage, double seconds) {
    for (int i = 0; i < seconds * 10 && navigationState().gameState == GameState::Title; ++i)
        stage.host.advance(0.1);
}

b2Body* bodyAt(TitleStage& stage, ElementKind kind, platform::Point centre) {
    for (b2Body* body : stage.bodiesOf(kind)) {
        platform::Point c = Box2DAdapter::viewOf(body)->center();
        if (std::abs(c.x - centre.x) < 5 && std::abs(c.y - centre.y) < 5)
            return body;
    }
    return nullptr;
}

} // namespace

// Played as a player would: the small block beside the jar, flicked left near its top with
// two moves, shoves the jar off its perch; it tumbles down beside the stack and lands
// upright on the ground. (Most shoves break the jar: this one is a recorded play of the
// deterministic scene, not a rule of it.)
TEST(TitlePlay, PushingTheJarOffItsPerchLandsItAndOpensTheRewardPack) {
    TitleStage stage;
    navigationState().currentPack = 1;
    b2Body* block = bodyAt(stage, ElementKind::Block, {565, 133});
    ASSERT_NE(block, nullptr);
    platform::Point from = stage.windowPoint(block, 0, -15);
    stage.host.drag(from, {from.x - 40, from.y}, 2, 0.1);
    playOn(stage, 5);
    EXPECT_EQ(navigationState().gameState, GameState::PackRoom);
    EXPECT_EQ(TitleStage::storedRewardUnlock(), 1);
    EXPECT_TRUE(progressMirror().rewardPackUnlocked);
    EXPECT_EQ(navigationState().currentPack, 4);
    EXPECT_EQ(stage.scene().builds(), 1);
}

// Pulling the title word out from under the perch brings the jar down on the stack: it
// breaks, bursts, and after the blast the scene stands again with nothing unlocked.
TEST(TitlePlay, PullingTheWordFromUnderThePerchBreaksTheJar) {
    TitleStage stage;
    b2Body* word = stage.bodiesOf(ElementKind::TitleBlock1).front();
    platform::Point from = stage.windowPoint(word);
    stage.host.drag(from, {from.x + 30, from.y}, 4, 0.1);
    playOn(stage, 5);
    ASSERT_EQ(navigationState().gameState, GameState::JarLost);
    stage.host.advance(1.2);
    EXPECT_EQ(navigationState().gameState, GameState::Title);
    EXPECT_EQ(stage.scene().builds(), 2);
    EXPECT_EQ(stage.bodiesOf(ElementKind::TitleBlock1).size(), 1u);
    EXPECT_NE(TitleStage::storedRewardUnlock(), 1);
    EXPECT_FALSE(progressMirror().rewardPackUnlocked);
}

TEST(TitleScene, BuildingAgainOverAStandingSceneReplacesIt) {
    TitleStage stage;
    stage.home->createTitleView();
    stage.home->createTitleView();
    int jars = 0;
    for (const auto& child : stage.home->titleView->subviews())
        jars += child->tag == 100;
    EXPECT_EQ(jars, 1);
    EXPECT_EQ(stage.bodiesOf(ElementKind::Block).size(), 7u);
    EXPECT_TRUE(stage.scene().physicsTimerRunning());
}
