/*
 * Builds levels into Box2D worlds and compares the resulting bodies, views and counters with
 * expected figures. A test makes a TestHost and then a LevelScene, whose constructor loads and
 * builds the level; the outcome is read from result(), from the builder's elementBodies() and
 * layout(), and from levelState() and jarScene(). Those two records belong to no single scene, so
 * they describe the latest build. Slot 0 of elementBodies() holds no body, and slot n belongs to
 * layout().elements[n - 1]. Bodies are placed in world units of 32 points with y upwards, view
 * frames in points with y downwards.
 */
#include "levels/LevelScene.h"
#include "physics/Box2DAdapter.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/View.h"
#include "shared/CollectedShells.h"
#include "shared/JarScene.h"
#include "shared/LevelState.h"
#include "shared/MachinePhases.h"
#include "shared/Units.h"
#include "support/TestHost.h"

#include <box2d/box2d.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>

namespace {

// One gun to look for: gun is its index in gunBody, x and y are the body's position in world units
// and angle is in radians. The first row's x of 4.46875 is 143 points.
struct GunAt {
    const char* what;
    DeviceLayout layout;
    int level;
    int gun;
    float x, y, angle;
};

class WorkedGuns : public ::testing::TestWithParam<GunAt> {};

TEST_P(WorkedGuns, StandWhereTheShiftAndAngleTakeThem) {
    testsupport::TestHost host;
    const auto& g = GetParam();
    LevelScene scene(g.layout, g.level);
    ASSERT_TRUE(scene.result()) << scene.result().error;
    // The count must be above the index before gunBody is read; the ASSERT ends the test instead
    // of reading an entry this level did not fill.
    ASSERT_GT(levelState().gunCount, g.gun);
    b2Body* gun = levelState().gunBody[static_cast<std::size_t>(g.gun)];
    EXPECT_FLOAT_EQ(gun->GetPosition().x, g.x) << g.what;
    EXPECT_FLOAT_EQ(gun->GetPosition().y, g.y) << g.what;
    EXPECT_NEAR(gun->GetAngle(), g.angle, 1e-6) << g.what;
    EXPECT_EQ(levelState().gunTick[static_cast<std::size_t>(g.gun)], 150);
}

// The tall phone rows are the phone rows moved right by 44 points, half of the 88 by which its
// width of 568 exceeds 480: for level 73, 2.375 + 44 / 32 = 3.75, while y stays 2.21875. The angle
// 0.5235988 is pi / 6, or 30 degrees.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkedGuns,
    ::testing::Values(
        GunAt{"tablet 73", DeviceLayout::Tablet, 73, 0, 4.46875f, 4.04296875f, 0},
        GunAt{"phone 73", DeviceLayout::Phone, 73, 0, 2.375f, 2.21875f, 0},
        GunAt{"tall phone 73", DeviceLayout::TallPhone, 73, 0, 3.75f, 2.21875f, 0},
        GunAt{"tablet 55", DeviceLayout::Tablet, 55, 0, 5.40625f, 3.671875f, 0.5235988f},
        GunAt{"phone 55", DeviceLayout::Phone, 55, 0, 2.0625f, 2.21875f, 0.5235988f},
        GunAt{"tall phone 55", DeviceLayout::TallPhone, 55, 0, 3.4375f, 2.21875f, 0.5235988f},
        GunAt{"tablet 115", DeviceLayout::Tablet, 115, 0, 1.65625f, 3.671875f, 0.5235988f},
        GunAt{"phone 115", DeviceLayout::Phone, 115, 0, 0.1875f, 2.21875f, 0.5235988f},
        GunAt{"tall phone 115", DeviceLayout::TallPhone, 115, 0, 1.5625f, 2.21875f, 0.5235988f}),
    [](const ::testing::TestParamInfo<GunAt>& info) {
        // GoogleTest takes no spaces in a test name, so "tall phone 73" becomes tall_phone_73.
        // Names must differ within the suite, so a new row needs a what of its own.
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(LevelBuilder, TheMovingShellsOfLevel105TakeTheirPathsAndSpeeds) {
    testsupport::TestHost host;
    LevelScene scene(DeviceLayout::Tablet, 105);
    ASSERT_TRUE(scene.result());
    auto& s = levelState();
    EXPECT_EQ(s.shellMode[0], phaseValue(ShellMotion::Fixed));
    EXPECT_EQ(s.shellMode[1], phaseValue(ShellMotion::Fixed));
    // Slots 0 and 1 stand still, so these arrays begin with slot 2 and are read at slot - 2. They
    // hold the lower and upper y of each path: slot 2 covers 3 units, from 5.78125 to 8.78125, and
    // slot 3 covers 5.
    const float from[] = {5.78125f, 6.90625f, 2.65625f, 6.28125f};
    const float to[] = {8.78125f, 11.90625f, 5.65625f, 11.28125f};
    for (std::size_t slot = 2; slot < 6; ++slot) {
        EXPECT_EQ(s.shellMode[slot], phaseValue(ShellMotion::Vertical));
        EXPECT_FLOAT_EQ(s.shellFrom[slot].y, from[slot - 2]) << slot;
        EXPECT_FLOAT_EQ(s.shellTo[slot].y, to[slot - 2]) << slot;
        EXPECT_FLOAT_EQ(s.shellBody[slot]->GetLinearVelocity().y, 1.0f);
        // A kinematic body moves by its velocity alone; gravity and contacts would push a dynamic
        // one off its path.
        EXPECT_EQ(s.shellBody[slot]->GetType(), b2_kinematicBody);
    }
    EXPECT_EQ(jarScene().jarBody, nullptr);
}

TEST(LevelBuilder, RocketDelaysDependOnTheIndexAndTheLayout) {
    testsupport::TestHost host;
    {
        // The delay is 40 + 60 * i on the tablet. The braces end this scene before the phone's is
        // built, as both fill the same levelState().
        LevelScene tablet(DeviceLayout::Tablet, 36);
        ASSERT_EQ(levelState().rocketCount, 3);
        EXPECT_EQ(levelState().rocketDelay[0], 40);
        EXPECT_EQ(levelState().rocketDelay[1], 100);
        EXPECT_EQ(levelState().rocketDelay[2], 160);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(levelState().rocketGoesRight[static_cast<std::size_t>(i)], 1);
    }
    // On the phone the same level gives 50 + 20 * i.
    LevelScene phone(DeviceLayout::Phone, 36);
    ASSERT_EQ(levelState().rocketCount, 3);
    EXPECT_EQ(levelState().rocketDelay[0], 50);
    EXPECT_EQ(levelState().rocketDelay[1], 70);
    EXPECT_EQ(levelState().rocketDelay[2], 90);
}

TEST(LevelBuilder, TabletLevel1MakesTheGroundFourBlocksAndTheJarAndRegistersNothing) {
    testsupport::TestHost host;
    LevelScene scene(DeviceLayout::Tablet, 1);
    ASSERT_TRUE(scene.result());
    // A second build into a fresh world, after an earlier level left a rocket delay behind.
    levelState().rocketDelay[0] = 777;
    // This world and builder stand beside the scene's own and borrow its play view. Being declared
    // after scene, they are destroyed before it, so the view outlives them.
    World world;
    b2World* engine = world.createWorld();
    Levels builder;
    builder.loadResources();
    ASSERT_TRUE(builder.createLevel(1, engine, &scene.playView()));
    const auto& bodies = builder.elementBodies();
    // Seven slots for six elements: slot 0 stays empty, 1 is the ground, 2 to 5 are the blocks and
    // 6 is the jar.
    ASSERT_EQ(bodies.size(), 7u);
    EXPECT_EQ(Box2DAdapter::kindOf(bodies[1]), ElementKind::StaticBox);
    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ(Box2DAdapter::kindOf(bodies[static_cast<std::size_t>(i)]), ElementKind::Block);
    EXPECT_EQ(jarScene().groundBoxBody, bodies[1]);
    EXPECT_EQ(jarScene().jarBody, bodies[6]);
    EXPECT_EQ(Box2DAdapter::viewOf(bodies[1])->frame(), platform::Rect::make(0, 703, 1024, 50));
    EXPECT_EQ(Box2DAdapter::viewOf(bodies[6])->frame(), platform::Rect::make(480, 443, 100, 100));
    // 16.5625 * 32 = 530 points, which is also the middle of the jar's frame (480 + 50).
    EXPECT_FLOAT_EQ(bodies[2]->GetPosition().x, 16.5625f);
    EXPECT_FLOAT_EQ(bodies[2]->GetPosition().y, 2.65625f);
    auto& s = levelState();
    for (int count :
         {s.teethCount, s.flipTeethCount, s.rocketCount, s.gunCount, s.bombCount, s.teleportCount,
          s.clampCount, s.glueBlockCount, s.movingTeethCount, s.verticalMoverCount})
        EXPECT_EQ(count, 0);
    // A build writes delays for the rockets it registers and does not clear the array, so with
    // rocketCount at 0 the old 777 stays. An entry at or beyond its count therefore says nothing
    // about the level.
    EXPECT_EQ(s.rocketDelay[0], 777);
    EXPECT_EQ(jarScene().levelInPlay, 1);
    builder.destroyResources();
    world.destroyWorld();
}

TEST(LevelBuilder, TheTallPhoneMovesEveryXRightAndWidensTheGround) {
    testsupport::TestHost host;
    // The frames are copied out as values, since the phone's bodies and views are gone once its
    // scene ends.
    std::vector<platform::Rect> small, tall;
    {
        LevelScene phone(DeviceLayout::Phone, 14);
        for (b2Body* b : phone.builder().elementBodies())
            if (b)
                small.push_back(Box2DAdapter::viewOf(b)->frame());
    }
    LevelScene tallPhone(DeviceLayout::TallPhone, 14);
    for (b2Body* b : tallPhone.builder().elementBodies())
        if (b)
            tall.push_back(Box2DAdapter::viewOf(b)->frame());
    ASSERT_EQ(small.size(), tall.size());
    // Empty slots were skipped, slot 0 among them, so index 0 is the ground box here. It stays at
    // x 0 and grows in width instead of moving, which is why the loop below starts at 1.
    EXPECT_EQ(small[0], platform::Rect::make(0, 290, 480, 50));
    EXPECT_EQ(tall[0], platform::Rect::make(0, 290, 568, 50));
    for (std::size_t i = 1; i < small.size(); ++i) {
        // 44 is (568 - 480) / 2, which keeps a layout made for 480 points centred on 568.
        EXPECT_DOUBLE_EQ(tall[i].origin.x, small[i].origin.x + 44) << i;
        EXPECT_DOUBLE_EQ(tall[i].origin.y, small[i].origin.y) << i;
    }
}

TEST(LevelBuilder, FlipTeethThatStartTurnedAreTurnedUnderTheirOwnIndex) {
    testsupport::TestHost host;
    LevelScene scene(DeviceLayout::Tablet, 22);
    auto& s = levelState();
    // Level 22 has plain teeth as well as flip teeth, counted apart. The tick of 100, the flag and
    // the half turn must all land at index 1 of the flip teeth's arrays; an index taken from the
    // plain teeth's count would put them elsewhere.
    ASSERT_EQ(s.flipTeethCount, 4);
    EXPECT_EQ(s.teethCount, 2);
    EXPECT_EQ(s.flipTeethTick[0], 0);
    EXPECT_EQ(s.flipTeethTick[1], 100);
    EXPECT_EQ(s.flipTeethFlipped[0], 0);
    EXPECT_EQ(s.flipTeethFlipped[1], 1);
    EXPECT_EQ(s.flipTeethFlipped[2], 0);
    // The half turn is the literal 3.14 and not pi: the two differ by about 0.0016, far more than
    // the 1e-6 allowed here.
    EXPECT_NEAR(s.flipTeethBody[1]->GetAngle(), 3.14f, 1e-6);
}

// A piece laid out turned stands turned from the first picture on: its view is turned as it is
// built, before the first world step moves any view to its body.
TEST(LevelBuilder, PiecesLaidOutTurnedAreDrawnTurnedBeforeTheFirstStep) {
    testsupport::TestHost host;
    LevelScene scene(DeviceLayout::Phone, 50);
    // Counts the pieces compared, because a walk that met no turned body would otherwise pass
    // without checking anything.
    int turned = 0;
    for (b2Body* body = scene.world().GetBodyList(); body; body = body->GetNext()) {
        platform::View* view = Box2DAdapter::viewOf(body);
        if (!view || body->GetAngle() == 0)
            continue;
        ++turned;
        auto t = view->transform();
        // In a rotation a is the cosine and b the sine, so atan2(b, a) gives back the view's
        // angle. The body's angle has to be converted first, because y runs upwards in the world
        // and downwards in views.
        EXPECT_NEAR(std::atan2(t.b, t.a), viewRotationForBodyAngle(body->GetAngle()), 1e-6);
    }
    // The phone's level 50 stands two teeth on end.
    EXPECT_GE(turned, 2);
}

TEST(LevelBuilder, MachinesAreRegisteredWithTheirSettings) {
    testsupport::TestHost host;
    {
        LevelScene scene(DeviceLayout::Tablet, 57);
        auto& s = levelState();
        ASSERT_EQ(s.rocketCount, 1);
        EXPECT_EQ(s.rocketGoesRight[0], 0);
        ASSERT_EQ(s.gunCount, 2);
        EXPECT_NEAR(s.gunBody[0]->GetAngle(), std::numbers::pi / 6, 1e-6);
        // The two guns face opposite ways: 30 degrees and -150 degrees are half a turn apart.
        EXPECT_NEAR(s.gunBody[1]->GetAngle(), -5 * std::numbers::pi / 6, 1e-6);
    }
    {
        LevelScene scene(DeviceLayout::Phone, 68);
        EXPECT_EQ(levelState().clampCount, 2);
        EXPECT_EQ(levelState().movingTeethCount, 0);
    }
    {
        LevelScene scene(DeviceLayout::Tablet, 49);
        auto& s = levelState();
        ASSERT_EQ(s.verticalMoverCount, 2);
        // The base height is kept in points and the body's position in world units, hence the 32:
        // a body at y 5 has a base of 160.
        EXPECT_FLOAT_EQ(s.verticalMoverBaseY[0], 32 * s.verticalMoverBody[0]->GetPosition().y);
        EXPECT_FLOAT_EQ(s.verticalMoverOffset[0], 0.02f);
        EXPECT_FLOAT_EQ(s.verticalMoverStep[1], -0.003f);
    }
    {
        LevelScene scene(DeviceLayout::Tablet, 83);
        EXPECT_EQ(levelState().ropes.size(), 1u);
        EXPECT_EQ(levelState().teethCount + levelState().gunCount + levelState().bombCount, 0);
    }
}

TEST(LevelBuilder, TheIceTaggedBlocksOfLevel85CountAsIceWithTheBlocksMaterial) {
    testsupport::TestHost host;
    LevelScene scene(DeviceLayout::Tablet, 85);
    int tagged = 0;
    const auto& layout = scene.builder().layout();
    for (std::size_t i = 0; i < layout.elements.size(); ++i)
        if (layout.elements[i].iceKind) {
            // The tag changes the kind of the body but not its friction, which stays at the
            // block's 0.15.
            b2Body* body = scene.builder().elementBodies()[i + 1];
            EXPECT_EQ(Box2DAdapter::kindOf(body), ElementKind::Ice);
            EXPECT_FLOAT_EQ(body->GetFixtureList()->GetFriction(), 0.15f);
            ++tagged;
        }
    EXPECT_EQ(tagged, 3);
}

TEST(LevelBuilder, ARepeatedPlacementStandsInTheRowAboveTheFirst) {
    testsupport::TestHost host;
    LevelScene scene(DeviceLayout::Tablet, 65);
    const auto& layout = scene.builder().layout();
    // duplicateOf counts elements from 1, so the third element names the second, and their bodies
    // are in slots 3 and 2.
    ASSERT_EQ(layout.elements[2].duplicateOf, 2);
    platform::Rect first = Box2DAdapter::viewOf(scene.builder().elementBodies()[2])->frame();
    platform::Rect repeat = Box2DAdapter::viewOf(scene.builder().elementBodies()[3])->frame();
    // One row up means a smaller y in view coordinates: a first frame at y 300 and 40 high puts
    // the repeat at 260.
    EXPECT_DOUBLE_EQ(repeat.origin.y, first.origin.y - first.size.height);
    EXPECT_DOUBLE_EQ(repeat.origin.x, first.origin.x);
}

struct Missing {
    int level;
};

TEST(LevelBuilder, ALevelOutsideThePacksBuildsNothingAndSaysSo) {
    testsupport::TestHost host;
    for (int level : {0, 117, -3}) {
        // Set beforehand so that the 0 expected below has to come from the failed build and not
        // from the starting value.
        jarScene().levelInPlay = 1;
        // Stands before the scene because the build, and with it the log line, happens in the
        // scene's constructor. A fresh capture in each round keeps the lines of one level apart
        // from the next.
        platform::Log::Capture log;
        LevelScene scene(DeviceLayout::Tablet, level);
        EXPECT_FALSE(scene.result()) << level;
        EXPECT_NE(scene.result().error.find(std::to_string(level)), std::string::npos);
        EXPECT_EQ(jarScene().levelInPlay, 0);
        EXPECT_TRUE(scene.playView().subviews().empty());
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

TEST(LevelBuilder, AMissingOrBrokenLevelFileIsAnErrorNamingTheFile) {
    testsupport::TestHost host;
    auto bundle = host.home() / "bundle";
    std::filesystem::create_directories(bundle / "levels" / "tablet");
    // Level 1 gets no file, level 2 one cut off inside a key, and level 3 a well-formed one whose
    // second element has a maker that does not exist. Each stream is a temporary, so its file is
    // closed at the end of the statement, before anything reads it.
    std::ofstream(bundle / "levels" / "tablet" / "level-002.json") << "{\"level\": 2, \"lay";
    std::ofstream(bundle / "levels" / "tablet" / "level-003.json")
        << R"({"level": 3, "layout": "tablet", "elements": [{"maker": "groundBox"},
              {"maker": "spring", "x": 1, "y": 2}]})";
    // The levels folder defaults to the one inside the bundle, so moving the bundle makes the
    // builder look among the files written above.
    platform::Paths::setBundle(bundle);
    struct Case {
        int level;
        const char* says;
    };
    for (auto c : {Case{1, "level-001.json"}, Case{2, "not a JSON"}, Case{3, "unknown maker"}}) {
        platform::Log::Capture log;
        LevelScene scene(DeviceLayout::Tablet, c.level);
        EXPECT_FALSE(scene.result());
        EXPECT_NE(scene.result().error.find(c.says), std::string::npos) << scene.result().error;
        EXPECT_EQ(jarScene().levelInPlay, 0);
    }
}

TEST(LevelBuilder, BuildingALevelTwiceGivesTheSamePlacements) {
    testsupport::TestHost host;
    // The scene and its bodies end with each call, so the positions are returned as copies and the
    // second build starts after the first is gone.
    auto positions = [](int level) {
        LevelScene scene(DeviceLayout::Tablet, level);
        std::vector<b2Vec2> at;
        for (b2Body* b : scene.builder().elementBodies())
            if (b)
                at.push_back(b->GetPosition());
        return at;
    };
    auto first = positions(62);
    auto second = positions(62);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_FLOAT_EQ(first[i].x, second[i].x);
        EXPECT_FLOAT_EQ(first[i].y, second[i].y);
    }
}

// With the sanitizers on, any leak here fails the run.
TEST(LevelBuilder, BuildingAndTearingDownAThousandTimesLeavesNothingBehind) {
    testsupport::TestHost host;
    for (int i = 0; i < 1000; ++i) {
        // Even rounds build the phone's level and odd ones the tablet's, so each build follows one
        // for the other device.
        LevelScene scene(i % 2 ? DeviceLayout::Tablet : DeviceLayout::Phone, 72);
        ASSERT_TRUE(scene.result());
        scene.tick();
    }
    // A list that kept even one rope from each build would hold 1000 by now.
    EXPECT_TRUE(levelState().ropes.empty() || levelState().ropes.size() < 10);
}

} // namespace

namespace {

TEST(LevelBuilder, ReadsLevelsFromTheChosenFolderAndLeavesTheSolutionToTheTools) {
    testsupport::TestHost host;
    auto folder = testsupport::TestHost::fixture("levels/checks");
    // The folder is held outside any scene, so it applies to load() and to the scene built by
    // number below until it is set again.
    LevelLayout::setFolder(folder);
    EXPECT_EQ(LevelLayout::folder(), folder);
    EXPECT_EQ(LevelLayout::fileName("tablet", 3), (folder / "tablet" / "level-003.json").string());
    std::string error;
    auto layout = LevelLayout::load("tablet", 3, error);
    ASSERT_TRUE(layout) << error;
    EXPECT_EQ(layout->elements.size(), 3u);
    LevelScene scene(DeviceLayout::Tablet, 3);
    EXPECT_TRUE(scene.result()) << scene.result().error;

    // No folder means the one in the bundle. Without this line the chosen folder would carry over
    // to later tests in the same process.
    LevelLayout::setFolder(std::nullopt);
    EXPECT_EQ(LevelLayout::folder(), platform::Paths::bundle() / "levels");
}

struct DrawingOrderCase {
    const char* name;
    DeviceLayout layout;
    int level;
};

class DrawingOrder : public ::testing::TestWithParam<DrawingOrderCase> {};

// The pieces the player moves are drawn over the ground they rest on: every fixed block lies
// behind every other element, whatever the file's order (tablet 68 makes its fixed blocks
// after the blocks that rest on them, the reward levels after their shells). Every other
// element keeps the file's order, so a reward shell lies in front of the ice made before it
// (tablet 97 stands its shells inside ice pillars).
TEST_P(DrawingOrder, FixedBlocksLieBehindAndTheRestKeepTheirOrder) {
    testsupport::TestHost host;
    const auto& c = GetParam();
    LevelScene scene(c.layout, c.level);
    ASSERT_TRUE(scene.result()) << scene.result().error;
    const auto& views = scene.playView().subviews();
    // Subviews are drawn from first to last, so a view's index serves as its depth and a higher
    // one lies in front.
    auto depth = [&](b2Body* body) {
        const platform::View* v = Box2DAdapter::viewOf(body);
        auto it = std::find_if(views.begin(), views.end(),
                               [v](const auto& child) { return child.get() == v; });
        EXPECT_NE(it, views.end());
        return it - views.begin();
    };
    const auto& bodies = scene.builder().elementBodies();
    const auto& elements = scene.builder().layout().elements;
    // deepestOther is the lowest index among the other elements, shallowestFixed the highest among
    // the fixed blocks. Real depths start at 0, so -1 means none yet and lets the first piece of
    // each group pass the d > last test.
    std::ptrdiff_t deepestOther = -1, shallowestFixed = -1;
    std::ptrdiff_t lastFixed = -1, lastOther = -1;
    bool fixedInOrder = true, othersInOrder = true;
    int fixedBlocks = 0, others = 0;
    // Starts at 2 to leave out the empty slot 0 and the ground box in slot 1.
    for (std::size_t n = 2; n < bodies.size(); ++n) {
        if (!bodies[n])
            continue;
        auto d = depth(bodies[n]);
        if (elements[n - 1].maker == LevelElement::Maker::FixedBlock) {
            ++fixedBlocks;
            shallowestFixed = std::max(shallowestFixed, d);
            fixedInOrder = fixedInOrder && d > lastFixed;
            lastFixed = d;
        } else {
            ++others;
            deepestOther = deepestOther < 0 ? d : std::min(deepestOther, d);
            othersInOrder = othersInOrder && d > lastOther;
            lastOther = d;
        }
    }
    // Without any other element deepestOther would still be -1 and the comparison below would mean
    // nothing. As an example, a file order of block, fixed block, block with depths 2, 1, 3
    // passes: the fixed block's 1 is below 2, and 2, 3 still rise.
    ASSERT_GT(others, 0);
    if (fixedBlocks > 0) {
        EXPECT_LT(shallowestFixed, deepestOther) << "a fixed block is drawn over another element";
    }
    EXPECT_TRUE(fixedInOrder);
    EXPECT_TRUE(othersInOrder) << "the other elements are not drawn in the order they were made";
}

INSTANTIATE_TEST_SUITE_P(Levels, DrawingOrder,
                         ::testing::Values(DrawingOrderCase{"tablet68", DeviceLayout::Tablet, 68},
                                           DrawingOrderCase{"tablet97", DeviceLayout::Tablet, 97},
                                           DrawingOrderCase{"phone98", DeviceLayout::Phone, 98},
                                           DrawingOrderCase{"tablet113", DeviceLayout::Tablet, 113},
                                           DrawingOrderCase{"tallphone102", DeviceLayout::TallPhone,
                                                            102}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
