/*
 * Builds elements with the PhysicsElements factory on a fresh ElementStage and reads back what
 * came out: body position, type and angle, fixtures, view frame, tag and image. Placements go in
 * as a top left corner in points with y growing downwards, while bodies come back in metres with y
 * growing upwards, at 32 points to a metre. The first tests pin exact numbers for single kinds.
 * The last one is driven by data: it reads the bundled level files, sends each new size of an
 * element through a table of makers and checks the polygons that result. The jar and flip teeth
 * tests also depend on shared state, jarScene() and levelState(), which must be set before the
 * factory call that reads it.
 */
#include "ElementStage.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "shared/LevelState.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace {

// The cast gives null when the body's view is some other kind of view, so a caller that expects an
// image has to check before using the result.
platform::ImageView* imageViewOf(b2Body* body) {
    return dynamic_cast<platform::ImageView*>(Box2DAdapter::viewOf(body));
}

// Both the view and its image are tested before the name is read, so a body drawn without an image
// can be asked too and gives the fallback string instead of a null dereference.
std::string imageName(b2Body* body) {
    auto* view = imageViewOf(body);
    return view && view->image() ? view->image()->name() : "";
}

int fixtureCount(b2Body* body) {
    int n = 0;
    for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
        ++n;
    return n;
}

// The highest local y of a polygon fixture, in points.
float topOf(b2Fixture* fixture) {
    // The cast is unchecked, so the fixture must hold a polygon; a circle passed here would be
    // read as the wrong type. The vertices are local to the body, so the result does not depend on
    // where the body stands.
    auto* polygon = static_cast<b2PolygonShape*>(fixture->GetShape());
    // Starts far below any real vertex, because a top edge can lie under the body's centre: the
    // jar's thin bottom gives -48.
    float top = -1e9f;
    for (int i = 0; i < polygon->m_count; ++i)
        top = std::max(top, polygon->m_vertices[i].y * kPointsPerMetre);
    return top;
}

// Follows one placement through both coordinate systems, once on the tablet and once on each phone
// layout. The half sizes double into the view's frame, and the body sits at the centre of that
// frame.
TEST(ElementFactory, ABlockGetsItsFrameBodyAndKindOnEachLayout) {
    {
        ElementStage stage;
        b2Body* block =
            stage.factory.addBlockWithWorld(stage.at(450, 663, 80, 20, ElementKind::Block));
        // The centre is 450 + 80 = 530 points across, and 530 / 32 = 16.5625 m. Downwards it is
        // 663 + 20 = 683, which flips to 768 - 683 = 85 points above the bottom, or 2.65625 m.
        EXPECT_FLOAT_EQ(block->GetPosition().x, 16.5625f);
        EXPECT_FLOAT_EQ(block->GetPosition().y, 2.65625f);
        auto* view = imageViewOf(block);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->frame(), platform::Rect::make(450, 663, 160, 40));
        EXPECT_EQ(view->tag, 1);
        EXPECT_EQ(Box2DAdapter::kindOf(block), ElementKind::Block);
        EXPECT_EQ(imageName(block), "Block@2x.png");
    }
    for (auto screen : {platform::Screen::phone(), platform::Screen::tallPhone()}) {
        ElementStage stage(screen);
        b2Body* block =
            stage.factory.addBlockWithWorld(stage.at(200, 262, 40, 13, ElementKind::Block));
        // The phones keep 32 points to a metre and change only the height used for the flip: (200
        // + 40) / 32 = 7.5 and (320 - 262 - 13) / 32 = 1.40625.
        EXPECT_FLOAT_EQ(block->GetPosition().x, 7.5f);
        EXPECT_FLOAT_EQ(block->GetPosition().y, 1.40625f);
        EXPECT_EQ(imageViewOf(block)->frame(), platform::Rect::make(200, 262, 80, 26));
        EXPECT_EQ(imageName(block), "Block.png");
    }
}

// The angle counts only together with setAngle. The same placement is used twice, so the flag is
// the one difference between the two bodies.
TEST(ElementFactory, AnAngleIsAppliedOnlyWhenAsked) {
    ElementStage stage;
    auto p = stage.at(100, 100, 80, 20, ElementKind::Teeth, true);
    p.angle = 1.57f;
    EXPECT_FLOAT_EQ(stage.factory.addTeethWithWorld(p)->GetAngle(), 0.0f);
    p.setAngle = true;
    EXPECT_FLOAT_EQ(stage.factory.addTeethWithWorld(p)->GetAngle(), 1.57f);
}

// One row of the size table: the half width and half height in points that go in, and the image
// name that must come out.
struct ImageRule {
    float hw, hh;
    const char* image;
};

// The rows sit close to the sizes where the choice changes, so a moved limit or a swapped
// comparison shows up as a wrong name.
TEST(ElementFactory, BlocksAndFixedBlocksChooseTheirImageBySize) {
    ElementStage stage;
    // Height is decided before width: at half height 20 the half widths 80 and 100 give two
    // different images, but just above it, at 20.5 and 21, both widths give the double one.
    for (auto rule :
         {ImageRule{80, 20, "Block@2x.png"}, ImageRule{80, 20.5f, "BlockDouble@2x.png"},
          ImageRule{100, 20, "BlockLarge@2x.png"}, ImageRule{100, 21, "BlockDouble@2x.png"}})
        EXPECT_EQ(imageName(stage.factory.addBlockWithWorld(
                      stage.at(0, 0, rule.hw, rule.hh, ElementKind::Block))),
                  rule.image)
            << rule.hw << " x " << rule.hh;
    // At half height 50, a single point of half width, 39 against 40, changes the image.
    for (auto rule : {ImageRule{39, 50, "FixBlock3@2x.png"}, ImageRule{40, 50, "FixBlock2a@2x.png"},
                      ImageRule{20, 40, "FixBlock1a@2x.png"}})
        EXPECT_EQ(imageName(stage.factory.addFixBlockWithWorld(
                      stage.at(0, 100, rule.hw, rule.hh, ElementKind::FixedBlock, true))),
                  rule.image)
            << rule.hw << " x " << rule.hh;
}

// Asks the catalogue for names directly, without making a body. The bomb has a name for each
// layout, while the glue block keeps one name on both.
TEST(ElementFactory, TheCatalogueNamesEachKindsImageForTheLayout) {
    {
        ElementStage stage;
        EXPECT_EQ(stage.factory.getImageWithTag(ElementKind::Bomb)->name(), "Bomb@2x.png");
        EXPECT_EQ(stage.factory.getImageWithTag(ElementKind::GlueBlock)->name(), "Glue Block.png");
        // The cracked bottle, the jar and a value outside the enumeration all end at the block's
        // image, so a lookup for a kind without an entry still returns an image that can be used.
        EXPECT_EQ(stage.factory.getImageWithTag(ElementKind::CrackedBottle)->name(),
                  "Block@2x.png");
        EXPECT_EQ(stage.factory.getImageWithTag(ElementKind::Jar)->name(), "Block@2x.png");
        EXPECT_EQ(stage.factory.getImageWithTag(static_cast<ElementKind>(-3))->name(),
                  "Block@2x.png");
    }
    ElementStage phone(platform::Screen::phone());
    EXPECT_EQ(phone.factory.getImageWithTag(ElementKind::Bomb)->name(), "BombIphone.png");
    EXPECT_EQ(phone.factory.getImageWithTag(ElementKind::GlueBlock)->name(), "Glue Block.png");
    EXPECT_EQ(phone.factory.getImageWithTag(ElementKind::WineBottle)->name(), "Wine bottle.png");
}

// The picture may be larger than the body it stands for. The body keeps the size of the placement,
// so collisions do not follow the drawn outline.
TEST(ElementFactory, FixedBlockAndGunViewsGrowPastTheirBodies) {
    ElementStage stage;
    b2Body* fixed = stage.factory.addFixBlockWithWorld(
        stage.at(300, 400, 60, 20, ElementKind::FixedBlock, true));
    // The body is 40 points high and the view 64. The extra 24 go on top, 400 - 24 = 376, so the
    // bottom edge stays at 440.
    EXPECT_EQ(imageViewOf(fixed)->frame(), platform::Rect::make(300, 376, 120, 64));
    // The body's centre still comes from the placement, 400 + 20 = 420 points down, and not from
    // the taller view.
    EXPECT_FLOAT_EQ(fixed->GetPosition().y, (768.0f - 420.0f) / 32.0f);
    b2Body* gun =
        stage.factory.addGunBoxWithWorld(stage.at(100, 643, 33, 7.5f, ElementKind::Gun, true));
    // The gun grows the other way: the top stays at 643 and the height goes from 15 to 55, so the
    // added 40 points hang below the body.
    EXPECT_EQ(imageViewOf(gun)->frame(), platform::Rect::make(100, 643, 66, 55));
    EXPECT_TRUE(gun->GetFixtureList()->IsSensor());

    ElementStage phone(platform::Screen::phone());
    b2Body* small = phone.factory.addFixBlockWithWorld(
        phone.at(100, 200, 30, 10, ElementKind::FixedBlock, true));
    // On a phone the growth is half as large: 12 points above the body, 200 - 12 = 188, and 20 +
    // 12 = 32 high.
    EXPECT_EQ(imageViewOf(small)->frame(), platform::Rect::make(100, 188, 60, 32));
}

// The engine lists a body's fixtures newest first; the rules name the first-listed one.
TEST(ElementFactory, EachMakersLastFixtureIsListedFirst) {
    ElementStage stage;
    b2Body* jar = stage.jar(400, 300);
    EXPECT_EQ(fixtureCount(jar), 2);
    // The jar's half height is 50, so its bottom strip ends 2 points above the lower edge, and the
    // older fixture reaches the full height.
    EXPECT_FLOAT_EQ(topOf(jar->GetFixtureList()), -48.0f); // the thin bottom
    EXPECT_FLOAT_EQ(topOf(jar->GetFixtureList()->GetNext()), 50.0f);

    for (auto kind : {ElementKind::FixedBlock, ElementKind::FlipTeeth, ElementKind::GlueBlock}) {
        auto p = stage.at(100, 100, 60, 20, kind, kind == ElementKind::FixedBlock);
        // The three makers share the same layout of fixtures: the body first, then a strip along
        // its top, which is therefore listed first.
        b2Body* body = kind == ElementKind::FixedBlock  ? stage.factory.addFixBlockWithWorld(p)
                       : kind == ElementKind::FlipTeeth ? stage.factory.addFlipTeethWithWorld(p)
                                                        : stage.factory.addGlueBlockWithWorld(p);
        EXPECT_EQ(fixtureCount(body), 2);
        auto* strip = static_cast<b2PolygonShape*>(body->GetFixtureList()->GetShape());
        EXPECT_FLOAT_EQ(strip->m_vertices[0].y * 32, 15.0f) << tagOf(kind); // from hh − 5 up
        EXPECT_FLOAT_EQ(topOf(body->GetFixtureList()), 20.0f);
    }

    // The fixture listed first on the exit is a sensor without density. It reports contacts but
    // neither pushes nor adds weight, although it reaches 100 points above the body's own top at
    // 20.
    b2Body* exit =
        stage.factory.addTeleBoxWithWorld(stage.at(100, 300, 80, 20, ElementKind::TeleportBox));
    EXPECT_TRUE(exit->GetFixtureList()->IsSensor());
    EXPECT_FLOAT_EQ(exit->GetFixtureList()->GetDensity(), 0.0f);
    EXPECT_FLOAT_EQ(topOf(exit->GetFixtureList()), 120.0f);
    // The exit's top edge is narrower: t = hw − hw / 3.5 on each side.
    auto* exitBody = static_cast<b2PolygonShape*>(exit->GetFixtureList()->GetNext()->GetShape());
    // Takes the largest x among the vertices that lie on the top edge. The small tolerance is
    // needed because the y values have been through metres and back. For a half width of 80 the
    // result is about 57.14.
    float topHalfWidth = 0;
    for (int i = 0; i < exitBody->m_count; ++i)
        if (std::fabs(exitBody->m_vertices[i].y * 32 - 20.0f) < 1e-3f)
            topHalfWidth = std::max(topHalfWidth, exitBody->m_vertices[i].x * 32);
    EXPECT_NEAR(topHalfWidth, 80.0f - 80.0f / 3.5f, 1e-4);

    // The entry is solid where the exit has a sensor. Its newer fixture ends at the body's top and
    // the older one already at the centre line.
    b2Body* entry =
        stage.factory.addTeleBoxSWithWorld(stage.at(300, 300, 80, 20, ElementKind::TeleportBox));
    EXPECT_FALSE(entry->GetFixtureList()->IsSensor());
    EXPECT_FLOAT_EQ(topOf(entry->GetFixtureList()), 20.0f);
    EXPECT_FLOAT_EQ(topOf(entry->GetFixtureList()->GetNext()), 0.0f);

    // The bomb's sensor reaches 10 points past its half height of 20, so it reports a touch before
    // the solid body is hit.
    b2Body* bomb = stage.factory.addBombWithWorld(stage.at(500, 300, 20, 20, ElementKind::Bomb));
    EXPECT_TRUE(bomb->GetFixtureList()->IsSensor());
    EXPECT_FLOAT_EQ(topOf(bomb->GetFixtureList()), 30.0f);

    b2Body* teeth =
        stage.factory.addTeethWithWorld(stage.at(700, 300, 80, 20, ElementKind::Teeth, true));
    EXPECT_EQ(fixtureCount(teeth), 2);
}

// Covers the kinds whose motion settings differ from those of a plain block, with a block and a
// jar at the end for comparison.
TEST(ElementFactory, ClampsBulletsAndShellsAreKinematicAndRoundElementsNeverSleep) {
    ElementStage stage;
    auto clamp = stage.at(100, 100, 64, 20, ElementKind::Clamp, true);
    clamp.extra = 2;
    b2Body* c = stage.factory.addClampBoxWithWorld(clamp);
    // The placement asks for a static body, yet the clamp comes out kinematic: it can be given a
    // velocity but is not moved by forces or contacts.
    EXPECT_EQ(c->GetType(), b2_kinematicBody);
    EXPECT_EQ(imageName(c), "");
    // The clamp's picture sits in a sublayer of its view, so the view must own exactly one.
    ASSERT_EQ(Box2DAdapter::viewOf(c)->layer()->sublayers().size(), 1u);

    auto bullet = stage.at(300, 100, 10, 4, ElementKind::Bullet, true);
    bullet.setAngle = true;
    bullet.angle = 0.5f;
    b2Body* b = stage.factory.addBulletWithWorld(bullet);
    EXPECT_EQ(b->GetType(), b2_kinematicBody);
    EXPECT_FLOAT_EQ(b->GetAngle(), 0.5f);

    // Round elements take their size from the radius, so the half sizes stay zero. The radius has
    // to be set before the maker is called.
    auto shell = stage.at(500, 100, 0, 0, ElementKind::RewardShell, true);
    shell.radius = 20;
    b2Body* s = stage.factory.addRewardBody(shell);
    EXPECT_EQ(s->GetType(), b2_kinematicBody);
    EXPECT_TRUE(s->GetFixtureList()->IsSensor());
    EXPECT_FALSE(s->IsSleepingAllowed());

    auto bottle = stage.at(700, 100, 0, 0, ElementKind::WineBottle);
    bottle.radius = 25;
    b2Body* w = stage.factory.addWineBottle(bottle);
    EXPECT_FALSE(w->IsSleepingAllowed());
    EXPECT_FLOAT_EQ(w->GetAngularDamping(), 15.0f);
    EXPECT_FLOAT_EQ(w->GetFixtureList()->GetRestitution(), 0.1f);
    // The top left corner is that of the square around the circle: radius 25 gives a frame of 50
    // by 50 starting at the given point.
    EXPECT_EQ(imageViewOf(w)->frame(), platform::Rect::make(700, 100, 50, 50));

    b2Body* block = stage.factory.addBlockWithWorld(stage.at(0, 0, 80, 20, ElementKind::Block));
    EXPECT_TRUE(block->IsSleepingAllowed());
    // Blocks follow the factory's shared setting for continuous collision, whatever it currently
    // is, while the jar is not a bullet body in either case.
    EXPECT_EQ(block->IsBullet(), PhysicsElements::elementsAreBullets());
    EXPECT_FALSE(stage.jar(400, 400)->IsBullet());
}

// Making a jar also writes to jarScene(): it stores the fish and water views there and may change
// the state of the fish animation. The state beforehand decides whether the loops start.
TEST(ElementFactory, TheJarBuildsItsFishAndWaterAndStartsTheIdleLoopWhenReady) {
    ElementStage stage;
    // Has to come before the jar is made, because the maker looks at the state while it builds. It
    // replaces the value that the stage's constructor left there.
    jarScene().fishAnimState = phaseValue(FishAnim::Ready);
    b2Body* jar = stage.jar(480, 443);
    auto* jarView = Box2DAdapter::viewOf(jar);
    ASSERT_TRUE(jarView);
    EXPECT_EQ(jarView->tag, 100);
    EXPECT_EQ(jarView->subviews().size(), 3u); // fish, water, glass
    // Starting the loop moves the state from Ready to Idle, and the single sublayer on each of the
    // fish and water views is what the loop added.
    EXPECT_EQ(jarScene().fishAnimState, phaseValue(FishAnim::Idle));
    ASSERT_TRUE(jarScene().jarFishView && jarScene().jarWaterView);
    EXPECT_DOUBLE_EQ(jarScene().jarWaterView->center().y, 36.0);
    EXPECT_EQ(jarScene().jarFishView->layer()->sublayers().size(), 1u);
    EXPECT_EQ(jarScene().jarWaterView->layer()->sublayers().size(), 1u);

    // A second jar replaces the fish and water of the first; with the fish not ready, no loop.
    auto oldFish = jarScene().jarFishView;
    // Any state other than Ready would leave a running animation alone; Scared stands for that
    // case here.
    jarScene().fishAnimState = phaseValue(FishAnim::Scared);
    stage.jar(100, 100);
    EXPECT_NE(jarScene().jarFishView, oldFish);
    // The old fish must also leave the view tree, or the first jar would go on showing a fish that
    // jarScene() no longer points to.
    EXPECT_EQ(oldFish->superview(), nullptr);
    EXPECT_TRUE(jarScene().jarFishView->layer()->sublayers().empty());
}

// Each flip adds 3.14 and not pi, so the error adds up: two flips give 6.28, about 0.0031853 short
// of a full turn. The images alternate between the two names.
TEST(ElementFactory, FlipTeethTurnBy314AndSwapTheirImage) {
    ElementStage stage;
    b2Body* teeth =
        stage.factory.addFlipTeethWithWorld(stage.at(495, 583, 80, 20, ElementKind::FlipTeeth));
    // flipTeeth() takes an index and not a body, so the body and the count must be entered in
    // levelState() first.
    levelState().flipTeethBody[0] = teeth;
    levelState().flipTeethCount = 1;
    stage.factory.flipTeeth(0);
    EXPECT_EQ(levelState().flipTeethFlipped[0], 1);
    EXPECT_EQ(imageName(teeth), "Flipteeth2@2x.png");
    EXPECT_TRUE(teeth->IsAwake());
    stage.factory.flipTeeth(0);
    EXPECT_EQ(imageName(teeth), "Flipteeth1@2x.png");
    EXPECT_NEAR(teeth->GetAngle(), 6.28f, 1e-5);
    EXPECT_NEAR(teeth->GetAngle() - 2 * 3.14159265f, -0.0031853f, 1e-4);
    platform::Log::Capture log;
    // Only index 0 is in use, so 12 is refused with one log entry. The capture begins after the
    // valid flips and so counts this call alone.
    stage.factory.flipTeeth(12);
    EXPECT_EQ(log.count("flip teeth"), 1u);
}

// Subviews are drawn in their order in the list, so the order of the factory calls decides what
// covers what. Both elements take the same place to make that matter.
TEST(ElementFactory, ElementsMadeLaterLieOverEarlierOnes) {
    ElementStage stage;
    b2Body* a = stage.factory.addBlockWithWorld(stage.at(0, 0, 80, 20, ElementKind::Block));
    b2Body* b = stage.factory.addIceWithWorld(stage.at(0, 0, 80, 20, ElementKind::Ice));
    const auto& subviews = stage.playView->subviews();
    ASSERT_EQ(subviews.size(), 2u);
    EXPECT_EQ(subviews[0].get(), Box2DAdapter::viewOf(a));
    EXPECT_EQ(subviews[1].get(), Box2DAdapter::viewOf(b));
}

// ---- Every polygon of every maker is a proper convex polygon, at every size the levels use.

struct Made {
    // What a maker hands back for checking: the new body, and how many corners each of its
    // polygons should have.
    b2Body* body;
    std::vector<int> polygonSides; // expected vertex counts of the polygon fixtures, newest first
};

using Maker = std::function<Made(ElementStage&, const nlohmann::json&)>;

// Turns one element of a level file into a placement. Missing numbers become zero, and the caller
// supplies the kind and whether the body is static, since neither is read from the file here.
ElementPlacement placementOf(ElementStage& stage, const nlohmann::json& e, ElementKind kind,
                             bool isStatic) {
    auto p = stage.at(e.value("x", 0.0f), e.value("y", 0.0f), e.value("halfWidth", 0.0f),
                      e.value("halfHeight", 0.0f), kind, isStatic);
    p.radius = e.value("radius", 0.0f);
    // The mere presence of the key turns the angle on, even when its value is 0.
    if (e.contains("angle")) {
        p.setAngle = true;
        p.angle = e["angle"].get<float>();
    }
    // One field serves two keys: "image" wins, "side" is used when there is no "image", and 0 when
    // there is neither.
    p.extra = e.value("image", e.value("side", 0));
    return p;
}

// Maps the "maker" string of a level file to the factory call and the corner counts expected from
// it. The table is built on first use and then shared. A new maker needs an entry here, or the
// level test passes over its elements.
const std::map<std::string, Maker>& makers() {
    static const std::map<std::string, Maker> table = {
        {"block",
         [](ElementStage& s, const nlohmann::json& e) {
             return Made{s.factory.addBlockWithWorld(placementOf(s, e, ElementKind::Block, false)),
                         {4}};
         }},
        {"ice",
         [](ElementStage& s, const nlohmann::json& e) {
             return Made{s.factory.addIceWithWorld(placementOf(s, e, ElementKind::Ice, false)),
                         {4}};
         }},
        {"fixedBlock",
         [](ElementStage& s, const nlohmann::json& e) {
             return Made{
                 s.factory.addFixBlockWithWorld(placementOf(s, e, ElementKind::FixedBlock, true)),
                 {4, 4}};
         }},
        {"teeth",
         [](ElementStage& s, const nlohmann::json& e) {
             return Made{s.factory.addTeethWithWorld(placementOf(s, e, ElementKind::Teeth, true)),
                         {4, 4}};
         }},
        {"flipTeeth",
         [](ElementStage& s, const nlohmann::json& e) {
             return Made{
                 s.factory.addFlipTeethWithWorld(placementOf(s, e, ElementKind::FlipTeeth, false)),
                 {4, 4}};
         }},
        {"teleportExit",
         [](ElementStage& s, const nlohmann::json& e) {
             return Made{
                 s.factory.addTeleBoxWithWorld(placementOf(s, e, ElementKind::TeleportBox, false)),
                 {4, 4}};
         }},
        {"teleportEntry",
         [](ElementStage& s, const nlohmann::json& e) {
             return Made{
                 s.factory.addTeleBoxSWithWorld(placementOf(s, e, ElementKind::TeleportBox, false)),
                 {4, 4}};
         }},
        {"rocket",
         [](ElementStage& s, const nlohmann::json& e) {
             return Made{
                 s.factory.addRocketWithWorld(placementOf(s, e, ElementKind::Rocket, false)), {4}};
         }},
        {"bomb",
         [](ElementStage& s, const nlohmann::json& e) {
             return Made{s.factory.addBombWithWorld(placementOf(s, e, ElementKind::Bomb, false)),
                         {4, 4}};
         }},
        {"verticalBar",
         [](ElementStage& s, const nlohmann::json& e) {
             return Made{s.factory.addVerticalBarWithWorld(
                             placementOf(s, e, ElementKind::VerticalBar, true)),
                         {4}};
         }},
        {"gun",
         [](ElementStage& s, const nlohmann::json& e) {
             return Made{s.factory.addGunBoxWithWorld(placementOf(s, e, ElementKind::Gun, true)),
                         {4}};
         }},
        {"clamp",
         [](ElementStage& s, const nlohmann::json& e) {
             return Made{
                 s.factory.addClampBoxWithWorld(placementOf(s, e, ElementKind::Clamp, true)), {4}};
         }},
        {"movingTeeth",
         [](ElementStage& s, const nlohmann::json& e) {
             return Made{s.factory.addMovingTeethWithWorld(
                             placementOf(s, e, ElementKind::MovingTeeth, true)),
                         {4}};
         }},
        {"glueBlock",
         [](ElementStage& s, const nlohmann::json& e) {
             return Made{
                 s.factory.addGlueBlockWithWorld(placementOf(s, e, ElementKind::GlueBlock, false)),
                 {4, 4}};
         }},
        {"jar",
         [](ElementStage& s, const nlohmann::json& e) {
             // The jar's size comes from the stage, 50 points halved on phones, so only the
             // position is taken from the file.
             return Made{s.jar(e.value("x", 0.0f), e.value("y", 0.0f)), {4, 4}};
         }},
    };
    return table;
}

class EveryMakerEveryLayout : public ::testing::TestWithParam<LayoutCase> {};

// Nothing steps the world here, so elements may pile up on one stage without disturbing each
// other.
TEST_P(EveryMakerEveryLayout, MakesProperConvexPolygonsAtEverySizeTheLevelsUse) {
    ElementStage stage(GetParam().screen);
    // Both phone layouts read the same folder, so their levels are walked twice, on two screens.
    std::string folder = appStatus().deviceIsPad ? "tablet" : "phone";
    std::set<std::string> seen;
    std::set<std::string> makersSeen;
    for (const auto& file :
         std::filesystem::directory_iterator(platform::Paths::bundle() / "levels" / folder)) {
        std::ifstream in(file.path());
        auto level = nlohmann::json::parse(in);
        for (const auto& e : level["elements"]) {
            std::string maker = e["maker"];
            auto found = makers().find(maker);
            if (found == makers().end())
                continue;
            // Position is left out of the key because it does not change a polygon: two blocks of
            // 80 by 20 in different places are built once. A missing angle and an angle of 0 also
            // count as the same.
            std::string key = maker + " " + std::to_string(e.value("halfWidth", 0.0f)) + " " +
                              std::to_string(e.value("halfHeight", 0.0f)) + " " +
                              std::to_string(e.value("angle", 0.0f));
            if (!seen.insert(key).second)
                continue;
            makersSeen.insert(maker);
            Made made = found->second(stage, e);
            std::size_t i = 0;
            // The index advances for every fixture, circles included, since continue still runs
            // the increment. Expected counts are therefore matched by place in the fixture list.
            for (b2Fixture* f = made.body->GetFixtureList(); f; f = f->GetNext(), ++i) {
                if (f->GetType() != b2Shape::e_polygon)
                    continue;
                auto* polygon = static_cast<b2PolygonShape*>(f->GetShape());
                ASSERT_LT(i, made.polygonSides.size()) << key;
                EXPECT_EQ(polygon->m_count, made.polygonSides[i]) << key << " fixture " << i;
                EXPECT_TRUE(polygon->Validate()) << key << " fixture " << i;
                b2MassData mass;
                // A density of 1 makes the mass equal to the area, independent of the fixture's
                // own density, which is 0 for the exit's sensor.
                polygon->ComputeMass(&mass, 1.0f);
                EXPECT_GT(mass.mass, 0.0f) << key;
            }
        }
    }
    // Guards against a run that checks almost nothing, for instance when the names in the files no
    // longer match the table. The table has 15 makers, so a layout may lack one.
    EXPECT_GE(makersSeen.size(), 14u);

    // The makers no level places: title words, bullets, particles, bottles and shells.
    for (int word = 1; word <= 4; ++word) {
        auto p = stage.at(100, 100, 80, 40, static_cast<ElementKind>(19 + word));
        b2Body* body = word == 1   ? stage.factory.addTitleBlock1WithWorld(p)
                       : word == 2 ? stage.factory.addTitleBlock2WithWorld(p)
                       : word == 3 ? stage.factory.addTitleBlock3WithWorld(p)
                                   : stage.factory.addTitleBlock4WithWorld(p);
        // One row for each title word, one column for each fixture, newest first. A 0 means that
        // no second fixture is expected: if one appeared, its corner count could not match.
        static const int sides[4][2] = {{5, 0}, {6, 0}, {4, 0}, {5, 5}};
        int i = 0;
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext(), ++i) {
            auto* polygon = static_cast<b2PolygonShape*>(f->GetShape());
            EXPECT_EQ(polygon->m_count, sides[word - 1][i]) << "title word " << word;
            EXPECT_TRUE(polygon->Validate());
        }
    }
    b2Body* bullet = stage.factory.addBulletWithWorld(
        stage.at(0, 0, 10 / stage.d(), 4 / stage.d(), ElementKind::Bullet, true));
    EXPECT_EQ(static_cast<b2PolygonShape*>(bullet->GetFixtureList()->GetShape())->m_count, 4);
}

INSTANTIATE_TEST_SUITE_P(Layouts, EveryMakerEveryLayout, ::testing::ValuesIn(kLayouts), layoutName);

} // namespace
