/*
 * Runs a real Box2D engine to check the screen-to-world conversion and the order in which a
 * teardown lets go of bodies, joints and contacts. WorldStage builds the engine and fills it with
 * boxes, pairing a view in playView with a body; the tests then step the engine or destroy
 * something and look at what is left. RecordingListener and the onJointGone callbacks write down
 * what they hear, so the order of events can be checked as well as the end state. Some tests also
 * put pointers into the global jar scene and level state and expect the world to clear them.
 */
#include "PhysicsTestSupport.h"

#include "physics/Box2DAdapter.h"
#include "physics/MyContactListener.h"
#include "physics/VRope.h"
#include "physics/World.h"
#include "platform/ui/ImageView.h"
#include "shared/JarScene.h"
#include "shared/LevelState.h"
#include "shared/Units.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Screen points (cx, cy) count y downwards; body positions (mx, my) count it upwards in units of
// 32 points. For "tablet block", 530 / 32 = 16.5625 and (768 - 683) / 32 = 2.65625.
struct UnitCase {
    const char* layout;
    float screenHeight;
    float cx, cy;
    float mx, my;
};

class Units : public ::testing::TestWithParam<UnitCase> {};

TEST_P(Units, ViewCentresAndBodyPositionsConvertBothWays) {
    const auto& c = GetParam();
    b2Vec2 body = worldFromScreen(c.cx, c.cy, c.screenHeight);
    EXPECT_FLOAT_EQ(body.x, c.mx) << c.layout;
    EXPECT_FLOAT_EQ(body.y, c.my) << c.layout;
    ScreenPoint back = screenFromWorld(body, c.screenHeight);
    EXPECT_FLOAT_EQ(back.x, c.cx);
    EXPECT_FLOAT_EQ(back.y, c.cy);
}

INSTANTIATE_TEST_SUITE_P(ThreeLayouts, Units,
                         ::testing::Values(UnitCase{"tablet", 768, 512, 384, 16, 12},
                                           UnitCase{"phone", 320, 240, 160, 7.5, 5},
                                           UnitCase{"tall phone", 320, 284, 160, 8.875, 5},
                                           UnitCase{"tablet block", 768, 530, 683, 16.5625,
                                                    2.65625}));

// With y flipped between the two spaces, a turn that is positive for the body is negative for its
// view.
TEST(Units, AViewTurnsTheOppositeWayToItsBodysAngle) {
    EXPECT_FLOAT_EQ(viewRotationForBodyAngle(0.5f), -0.5f);
}

// Records what the contact listener is told, to see the teardown's order.
struct RecordingListener : MyContactListener {
    // Borrowed, and to be set before a contact can end: EndContact follows it without a null
    // check.
    std::vector<std::string>* events = nullptr;
    void EndContact(b2Contact* contact) override {
        events->push_back("end contact");
        // The base class keeps contacts() up to date; without this call the tests would still find
        // the contact after its end.
        MyContactListener::EndContact(contact);
    }
};

struct WorldStage : AnimationStage {
    World world;
    // Declared after world because its initialiser calls into it. The pointer is stale once
    // destroyWorld() has run.
    b2World* engine = world.createWorld();

    // Makes a 40 × 40 point view centred on (x, y) and a body of the same size, for a stage 768
    // points high. The body gets a bare pointer, so it is playView that keeps the view alive after
    // the return.
    b2Body* element(float x, float y, ElementKind kind, b2BodyType type = b2_dynamicBody) {
        auto view = platform::ImageView::make(platform::Rect::make(x - 20, y - 20, 40, 40));
        view->tag = tagOf(kind);
        playView->addSubview(view);
        b2BodyDef def;
        def.type = type;
        def.position = worldFromScreen(x, y, 768);
        Box2DAdapter::setView(def, view.get());
        b2Body* body = engine->CreateBody(&def);
        b2PolygonShape box;
        // SetAsBox takes half extents: 20 points are 0.625 units, so two boxes with centres 40
        // points apart just touch.
        box.SetAsBox(20.0f / 32, 20.0f / 32);
        body->CreateFixture(&box, 1.0f);
        return body;
    }
};

TEST(World, IsMadeWithSleepingContinuousCollisionAndAFixturelessGroundBody) {
    WorldStage stage;
    EXPECT_TRUE(stage.engine->GetAllowSleeping());
    EXPECT_TRUE(stage.engine->GetContinuousPhysics());
    EXPECT_FLOAT_EQ(stage.engine->GetGravity().y, -10.0f);
    b2Body* ground = stage.world.getGroundBody();
    ASSERT_TRUE(ground);
    EXPECT_EQ(ground->GetType(), b2_staticBody);
    EXPECT_EQ(ground->GetFixtureList(), nullptr);
    EXPECT_EQ(Box2DAdapter::kindOf(ground), ElementKind::None);
}

TEST(World, DestroyingAnElementTakesItsViewAndEndsItsContactsFirst) {
    WorldStage stage;
    std::vector<std::string> events;
    RecordingListener listener;
    listener.events = &events;
    stage.engine->SetContactListener(&listener);
    b2Body* floor = stage.element(500, 420, ElementKind::StaticBox, b2_staticBody);
    // The block's lower edge and the floor's upper edge both lie at y = 400, so the contact forms
    // without a fall.
    b2Body* block = stage.element(500, 380, ElementKind::Block);
    for (int i = 0; i < 10; ++i)
        stage.engine->Step(1.0f / 60, 8, 3);
    ASSERT_EQ(listener.contacts().size(), 1u);
    platform::View* view = Box2DAdapter::viewOf(block);
    ASSERT_EQ(view->superview(), stage.playView.get());

    stage.world.destroyBody(block);
    EXPECT_EQ(events, (std::vector<std::string>{"end contact"}));
    EXPECT_TRUE(listener.contacts().empty());
    EXPECT_EQ(stage.engine->GetBodyCount(), 2); // the floor and the ground body
    (void)floor;
    // Locals go in reverse order, so the listener dies before the stage; the engine must let go of
    // it first.
    stage.engine->SetContactListener(nullptr);
}

TEST(World, ABodyWithoutAViewSurvivesDestroyBody) {
    WorldStage stage;
    b2BodyDef def;
    b2Body* plain = stage.engine->CreateBody(&def);
    stage.world.destroyBody(plain);
    // The ground body and the plain one: a body without a view is left in the engine.
    EXPECT_EQ(stage.engine->GetBodyCount(), 2);
}

TEST(World, TeardownDestroysJointsFirstThenBodiesAndTheListenerHearsEveryEnd) {
    WorldStage stage;
    std::vector<std::string> events;
    stage.world.onJointGone.push_back([&](b2Joint*) { events.push_back("joint"); });
    auto listener = std::make_unique<RecordingListener>();
    listener->events = &events;
    stage.engine->SetContactListener(listener.get());
    b2Body* floor = stage.element(500, 420, ElementKind::StaticBox, b2_staticBody);
    b2Body* a = stage.element(480, 380, ElementKind::Block);
    b2Body* b = stage.element(520, 340, ElementKind::Block);
    b2WeldJointDef weld = Box2DAdapter::weldJointDef(a, b, a->GetPosition());
    stage.engine->CreateJoint(&weld);
    jarScene().groundBoxBody = floor;
    for (int i = 0; i < 10; ++i)
        stage.engine->Step(1.0f / 60, 8, 3);
    ASSERT_FALSE(listener->contacts().empty());

    stage.world.destroyWorld();
    ASSERT_FALSE(events.empty());
    // The block still rests on the floor when teardown begins, so "joint" in front of the first
    // "end contact" proves the order. The count of one rules out a second report of the same
    // joint.
    EXPECT_EQ(events.front(), "joint");
    EXPECT_EQ(std::count(events.begin(), events.end(), "joint"), 1);
    EXPECT_TRUE(listener->contacts().empty());
    EXPECT_EQ(stage.world.world(), nullptr);
    EXPECT_EQ(jarScene().groundBoxBody, nullptr);
    EXPECT_TRUE(stage.playView->subviews().empty());
    listener.reset(); // the listener outlived the world's teardown
}

// Box2D frees a body's joints along with the body, so a joint pointer kept in the level state or
// in a rope would dangle unless it is cleared at that moment.
TEST(World, AJointThatGoesWithItsBodyLeavesNoHandleBehind) {
    WorldStage stage;
    b2Body* jar = stage.element(500, 300, ElementKind::Jar);
    b2Body* glue = stage.element(500, 340, ElementKind::GlueBlock, b2_staticBody);
    b2Body* hook = stage.element(300, 100, ElementKind::Block, b2_staticBody);
    b2WeldJointDef weld = Box2DAdapter::weldJointDef(jar, glue, jar->GetPosition());
    levelState().glueBlockCount = 1;
    levelState().glueJoint[0] = stage.engine->CreateJoint(&weld);
    b2DistanceJointDef ropeDef = Box2DAdapter::ropeJointDef(hook, {0, 0}, jar, {0, 0}, 8.0f);
    b2Joint* ropeJoint = stage.engine->CreateJoint(&ropeDef);
    auto rope = VRope::initWithRopeJoint(ropeJoint, stage.playView);
    levelState().ropes.push_back(rope);
    b2Joint* told = nullptr;
    int toldCount = 0;
    stage.world.onJointGone.push_back([&](b2Joint* joint) {
        told = joint;
        ++toldCount;
    });

    stage.world.destroyBody(jar);
    EXPECT_EQ(levelState().glueJoint[0], nullptr);
    EXPECT_EQ(rope->joint(), nullptr);
    // The weld and the rope both hang on the jar, hence two calls.
    EXPECT_EQ(toldCount, 2);
    EXPECT_NE(told, nullptr);
    EXPECT_EQ(jarScene().jarBody, nullptr);
    rope->update(0.01f); // no joint to read: nothing happens
    EXPECT_EQ(stage.engine->GetJointCount(), 0);
}

TEST(World, TheRopeJointIsSlackUnderItsLengthAndStopsAtIt) {
    WorldStage stage;
    b2Body* hook = stage.element(500, 100, ElementKind::Block, b2_staticBody);
    // 32 points below the hook is 1 unit, which leaves 2 units of slack in a rope of 3.
    b2Body* weight = stage.element(500, 132, ElementKind::Block);
    b2DistanceJointDef def = Box2DAdapter::ropeJointDef(hook, {0, 0}, weight, {0, 0}, 3.0f);
    b2Joint* joint = stage.engine->CreateJoint(&def);
    EXPECT_TRUE(Box2DAdapter::isRopeJoint(joint));
    EXPECT_TRUE(joint->GetCollideConnected());
    // Slack: at first the weight falls freely.
    for (int i = 0; i < 10; ++i)
        stage.engine->Step(1.0f / 60, 8, 3);
    // Ten steps are 1/6 s, and free fall at 10 units/s² gives about -1.67 by then.
    EXPECT_LT(weight->GetLinearVelocity().y, -1.0f);
    for (int i = 0; i < 240; ++i)
        stage.engine->Step(1.0f / 60, 8, 3);
    // Four more seconds are ample for a fall of 2 units, so the weight has come to rest on the
    // rope. The margins allow for the solver, which meets the limit only approximately.
    float distance = (weight->GetPosition() - hook->GetPosition()).Length();
    EXPECT_LE(distance, 3.0f + 0.05f);
    EXPECT_GT(distance, 2.9f);
}

} // namespace
