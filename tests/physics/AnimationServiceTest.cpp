/*
 * Checks how the animation service behaves over time: which cell of a sheet shows at a given
 * moment, how pausing and the background hold an animation still, and what happens when its view
 * or its art is gone. Tests drive the stage's clock by hand and read the layer's current cell or
 * the shared machine phases. A phase moves when an animation ends, so an unchanged phase proves
 * that no end was reported. Freezing depends on the application state being set to Background
 * before the animations are removed, and to Active before they are resumed.
 */
#include "PhysicsTestSupport.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"

#include "platform/animation/SpriteSheetLayer.h"
#include "platform/ui/Application.h"
#include "shared/AnimationSignals.h"
#include "shared/LevelState.h"
#include "shared/MachinePhases.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// One animation and the cells it must show at chosen moments. Times in cells must ascend, because
// the test only moves the clock forward from one to the next.
struct CellAt {
    // Labels the failure messages and is also passed as the animation's name.
    const char* what;
    AnimationSheet sheet;
    double beginDelay; // passed as begin time: now + delay
    int from;
    int to;
    // Length of one pass, not of the whole animation: with a repeat of 2, a duration of 1.0 ends
    // at 2 s.
    float duration;
    // 0 plays a single pass, 2 plays two, and kForever never ends.
    std::int32_t repeat;
    std::vector<std::pair<double, unsigned>> cells; // (seconds after play, cell shown)
};

class SpriteCells : public ::testing::TestWithParam<CellAt> {};

// Samples the layer at each listed time. In the "once" row, 0.21 s gives 1 + floor(16 × 0.21 /
// 0.8) = 1 + floor(4.2) = cell 5. In the reversing row, 1.05 s is 0.35 s into the way back: 12 −
// 11 × 0.35 / 0.7 = 6.5, so cell 6.
TEST_P(SpriteCells, FollowTheFramesOverTime) {
    const CellAt& c = GetParam();
    AnimationStage stage;
    double start = stage.host.now();
    auto layer = stage.service->playAnimation(
        "", *stage.playView, {100, 100}, {50, 50}, static_cast<float>(start + c.beginDelay), c.from,
        c.to, c.duration, c.repeat, c.what, static_cast<std::int32_t>(c.sheet));
    ASSERT_TRUE(layer);
    for (auto [at, cell] : c.cells) {
        // Times count from the moment of play, so each step advances by what is left until then,
        // and small clock errors do not add up from sample to sample.
        stage.host.advance(start + at - stage.host.now());
        EXPECT_EQ(layer->currentCell(), cell) << c.what << " at " << at << " s";
    }
}

// Cells are the animated index truncated: over a pass of d seconds from cell a to b, cell
// a + floor((b − a) × t / d) shows at time t.
INSTANTIATE_TEST_SUITE_P(
    Table, SpriteCells,
    ::testing::Values(
        // Once: 1 → 17 over 0.8 s; removed at the end, so the layer shows its own cell 1.
        CellAt{"once",
               AnimationSheet::Happy,
               0,
               1,
               17,
               0.8f,
               0,
               {{0.0, 1}, {0.21, 5}, {0.41, 9}, {0.79, 16}, {0.81, 1}}},
        // A repeat count of 2 plays the pass twice: it ends at 2 s.
        CellAt{"repeated",
               AnimationSheet::RoundFish,
               0,
               1,
               11,
               1.0f,
               2,
               {{0.5, 6}, {1.5, 6}, {1.95, 10}, {2.1, 1}}},
        // The begin time of any sheet but the stars is ignored.
        CellAt{"water ignores its begin time",
               AnimationSheet::StaticWater,
               5.0,
               1,
               9,
               1.0f,
               Animation::kForever,
               {{0.5, 5}, {1.5, 5}}},
        // The stars wait for their begin time, showing cell 1 until then.
        CellAt{"stars wait",
               AnimationSheet::Stars,
               0.5,
               1,
               16,
               1.0f,
               0,
               {{0.25, 1}, {0.49, 1}, {1.0, 8}, {1.49, 15}, {1.6, 1}}},
        // The teleporting block runs 1 → 12 and back in 0.7 s each way.
        CellAt{"teleporting block reverses",
               AnimationSheet::TeleportingBlock,
               0,
               1,
               12,
               0.7f,
               Animation::kForever,
               {{0.35, 6}, {0.69, 11}, {1.05, 6}, {1.39, 1}, {1.75, 6}}},
        // Any other sheet does not reverse.
        CellAt{"clamp does not reverse",
               AnimationSheet::Clamp,
               0,
               1,
               3,
               0.3f,
               Animation::kForever,
               {{0.16, 2}, {0.35, 1}, {0.5, 2}}}));

// Pauses the view's layer, not the animated one, to show that a pause reaches the layers below it.
TEST(AnimationService, PausingALayerFreezesEverythingUnderItAndResumingGoesOn) {
    AnimationStage stage;
    auto layer = stage.play("bombSpark0", AnimationSheet::BombSpark, 2.5f, 0, 1, 15);
    levelState().bombCount = 1;
    levelState().bombPhase[0] = phaseValue(BombPhase::Sparking);
    stage.host.advance(1.0);
    unsigned before = layer->currentCell();
    // Cells 1 to 15 over 2.5 s: after 1 s the index is 1 + 14 × 1 / 2.5 = 6.6, shown as 6.
    EXPECT_EQ(before, 6u);

    Animation::pauseAnimation(*stage.playView->layer());
    // Ten seconds is far more than the 1.5 s left, so an animation that kept running would have
    // ended and moved the phase.
    stage.host.advance(10.0);
    EXPECT_EQ(layer->currentCell(), before);
    EXPECT_EQ(levelState().bombPhase[0], phaseValue(BombPhase::Sparking));

    Animation::resumeAnimation(*stage.playView->layer());
    stage.host.advance(1.0);
    // Only running time counts: 2 s in all gives 1 + 14 × 2 / 2.5 = 12.2, so cell 12. The last 0.6
    // s then passes the end at 2.5 s.
    EXPECT_EQ(layer->currentCell(), 12u);
    EXPECT_EQ(levelState().bombPhase[0], phaseValue(BombPhase::Sparking));
    stage.host.advance(0.6);
    EXPECT_EQ(levelState().bombPhase[0], phaseValue(BombPhase::SparkDone));
}

// The phone's way of suspending: the application goes to the background, the platform takes
// every animation off, and the service freezes each one; becoming active re-adds them.
TEST(AnimationService, TheBackgroundFreezesAnAnimationAndTheResumePlaysItOnExactlyOnce) {
    AnimationStage stage;
    levelState().bombCount = 1;
    levelState().bombPhase[0] = phaseValue(BombPhase::Exploding);
    auto layer = stage.play("bombBlast0", AnimationSheet::BombExplode, 0.6f, 0, 3, 9);
    stage.host.advance(0.2);
    // Read from the layer and not written as a number, because 3 + 6 × 0.2 / 0.6 falls exactly on
    // the edge of cell 5, where rounding could decide either way.
    unsigned frozenCell = layer->currentCell();

    // The list is shared, so it is emptied first; the count of one below then stands for this
    // animation alone.
    appStatus().pausedAnimations.clear();
    // Must be set before the removal. In the background a removal means a freeze; otherwise it
    // would count as the blast being taken off early and would move the bomb's phase.
    appStatus().appState = AppState::Background;
    platform::Application::shared().keyWindow()->layer()->removeAllAnimationsInTree();
    ASSERT_EQ(appStatus().pausedAnimations.size(), 1u);
    EXPECT_EQ(levelState().bombPhase[0], phaseValue(BombPhase::Exploding));
    EXPECT_EQ(layer->superlayer(), stage.playView->layer().get());
    // The frozen layer stays in the tree with its speed at zero, which holds its picture until the
    // resume.
    EXPECT_EQ(layer->speed(), 0.0);

    stage.host.advance(30.0);
    appStatus().appState = AppState::Active;
    Animation::resumeFrozenAnimations();
    EXPECT_TRUE(appStatus().pausedAnimations.empty());
    EXPECT_EQ(layer->currentCell(), frozenCell);
    // 0.2 s had played before the freeze, so this makes 0.5 s of 0.6 s and the blast is still
    // going. The next 0.2 s passes its end.
    stage.host.advance(0.3);
    EXPECT_EQ(levelState().bombPhase[0], phaseValue(BombPhase::Exploding));
    stage.host.advance(0.2);
    EXPECT_EQ(levelState().bombPhase[0], phaseValue(BombPhase::ExplodeDone));

    // A second become-active resumes nothing again.
    levelState().bombPhase[0] = phaseValue(BombPhase::Done);
    Animation::resumeFrozenAnimations();
    stage.host.advance(1.0);
    // Done was written by hand after the first end. A second end would put ExplodeDone back in its
    // place.
    EXPECT_EQ(levelState().bombPhase[0], phaseValue(BombPhase::Done));
    EXPECT_EQ(layer->superlayer(), nullptr);
}

TEST(AnimationService, AFrozenAnimationWhoseLayerLeftTheScreenIsDropped) {
    AnimationStage stage;
    levelState().gunCount = 1;
    levelState().gunPhase[0] = phaseValue(GunPhase::Firing);
    auto layer = stage.play("gunAnim0", AnimationSheet::Gun, 0.1f, 0, 1, 6);
    appStatus().appState = AppState::Background;
    platform::Application::shared().keyWindow()->layer()->removeAllAnimationsInTree();
    ASSERT_EQ(appStatus().pausedAnimations.size(), 1u);
    // The view leaves between the freeze and the resume, so the frozen entry now belongs to a
    // layer that is no longer on the screen.
    stage.playView->removeFromSuperview();

    appStatus().appState = AppState::Active;
    Animation::resumeFrozenAnimations();
    stage.host.advance(1.0);
    EXPECT_TRUE(appStatus().pausedAnimations.empty());
    EXPECT_EQ(layer->animationCount(), 0u);
    // The gun animation lasts 0.1 s, so a resumed one would have ended within the second that
    // passed. Firing shows that neither kind of end was reported.
    EXPECT_EQ(levelState().gunPhase[0], phaseValue(GunPhase::Firing));
}

// Removing the view must report the stop at once and only once. Two passes of 0.8 s would end at
// 1.6 s, so the 5 s wait covers the time at which a late second report could arrive.
TEST(AnimationService, TheStopOfAnAnimationTakenOffWithItsViewDoesNotReachTheNextLevel) {
    AnimationStage stage;
    auto jarView = platform::View::make(platform::Rect::make(100, 100, 100, 100));
    stage.playView->addSubview(jarView);
    stage.service->playAnimation("", *jarView, {100, 100}, {50, 50}, 0, 1, 18, 0.8f, 2,
                                 "Fish_Anim10", static_cast<std::int32_t>(AnimationSheet::Crying));
    stage.host.advance(0.5);
    // The level goes: its views leave the screen and the next level clears the signal.
    jarView->removeFromSuperview();
    EXPECT_EQ(animationSignals().cryingAnimDone, 1);
    // Stands in for the next level clearing the signal; only a fresh report could set it again.
    animationSignals().cryingAnimDone = 0;
    stage.host.advance(5.0);
    EXPECT_EQ(animationSignals().cryingAnimDone, 0);
}

TEST(AnimationService, MissingSheetsBecomePlaceholdersThatKnowTheirSize) {
    AnimationStage stage;
    // A bundle with the sheet table and none of the art.
    auto bare = stage.host.home() / "bare-bundle";
    std::filesystem::create_directories(bare / "images");
    // The source path comes from the current bundle, so the copy has to happen before setBundle.
    // copy_file throws if the target already exists, so the test relies on a home directory
    // without one.
    std::filesystem::copy_file(platform::Paths::bundle() / "images" / "sheets.json",
                               bare / "images" / "sheets.json");
    platform::Paths::setBundle(bare);
    // Images cached from the full bundle would hide the missing files, so the cache is emptied
    // before the sheets are loaded again.
    platform::Image::clearCache();
    stage.service->loadAllImage();
    const auto& sheet = stage.service->sheetImage(AnimationSheet::FishIdleLeft);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isMissing());
    // The art is absent, so the size can only come from the sheet table that was copied.
    EXPECT_GT(sheet->size().width, 0.0);
    auto layer = stage.service->playAnimation("", *stage.playView, {200, 200}, {50, 50}, 0, 1, 17,
                                              0.7f, Animation::kForever, "Fish_Anim2", 0);
    EXPECT_GE(layer->columns(), 1u);
}

// The second argument of sheetFileName picks the tablet (true) or the phone (false). The first
// three sheets give phones the ~ipad file, the water has its own ~iphone file, and the glue block
// has one name for both. Names are compared exactly, with their spelling and spaces.
TEST(AnimationService, PhonesLoadTheTabletFileWhereTheyShareIt) {
    struct Expect {
        AnimationSheet sheet;
        const char* phoneFile;
    };
    for (auto e : {Expect{AnimationSheet::FishHitDown, "Fish_Hit DownAnim~ipad.png"},
                   Expect{AnimationSheet::Sweating, "SwatingAnim~ipad.png"},
                   Expect{AnimationSheet::FishJump1, "FishJumpAnim1~ipad.png"},
                   Expect{AnimationSheet::StaticWater, "StaticWaterAnim~iphone.png"},
                   Expect{AnimationSheet::GlueBlock, "Glu Block animation.png"}})
        EXPECT_STREQ(Animation::sheetFileName(e.sheet, false), e.phoneFile);
    EXPECT_STREQ(Animation::sheetFileName(AnimationSheet::GlueBlock, true),
                 "Glu Block animation.png");
}

} // namespace
