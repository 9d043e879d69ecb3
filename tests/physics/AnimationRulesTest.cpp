/*
 * Plays sprite animations on a test stage and checks what their starts and ends do to the level,
 * jar scene and signal records that the game shares. Most cases sit in one table: each row is
 * played for half a second, ended either by letting its time run out or by taking the animation
 * off its layer, and then judged by a function that reads the shared records. Those records have
 * to be arranged before the end arrives, because the end is what writes to them. The remaining
 * tests cover the delayed star sound, ends that outlive their level, a bad sheet number and
 * stacking order.
 */
#include "PhysicsTestSupport.h"

#include "platform/animation/SpriteSheetLayer.h"
#include "platform/foundation/Log.h"
#include "shared/AnimationSignals.h"
#include "shared/JarScene.h"
#include "shared/LevelState.h"
#include "shared/MachinePhases.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// One row of the table: the animation to play, how it ends, and what must hold afterwards. A name
// may appear twice, once for each way of ending, because the two ends can have different effects.
struct StopRule {
    const char* type;
    AnimationSheet sheet;
    // True lets the animation run past its duration; false removes it from the layer while it is
    // still running.
    bool finished;
    // Whether the layer stays in the view's tree after the stop. The animation itself is gone from
    // the layer in both cases.
    bool layerKept;
    /// What the stop must have done (and left undone) to the shared records.
    std::function<bool()> effect;
    // Rows that leave this out get nullopt, and the test then checks nothing about sound.
    std::optional<SoundId> soundStopped = std::nullopt;
};

std::int32_t phase(const GroupArray<std::int32_t>& phases, int i) {
    return phases[static_cast<std::size_t>(i)];
}

// Two machines of every family, with phases that no rule sets, so each effect shows.
void arrangeLevel() {
    // The counts say that two machines exist, but fill() writes every slot. That lets a row look
    // at slot 2, just past the count, and find a known value there.
    auto& s = levelState();
    s.rocketCount = s.gunCount = s.bombCount = s.teleportCount = s.glueBlockCount = 2;
    s.rocketPhase.fill(phaseValue(RocketPhase::TimerRunning));
    s.gunPhase.fill(phaseValue(GunPhase::Firing));
    s.bombPhase.fill(phaseValue(BombPhase::Sparking));
    s.teleportPhase.fill(phaseValue(TeleportPhase::FadingOut));
    s.glueBlockPhase.fill(phaseValue(GlueBlockPhase::Glued));
    jarScene().fishAnimState = phaseValue(FishAnim::Scared);
    jarScene().fishMood = phaseValue(FishMood::BombScared);
}

// Compares the signals with zero, and arrangeLevel does not clear them, so they must already be
// zero when the case starts. Machine phases are not looked at, so a row using this says nothing
// about them.
bool signalsUntouched() {
    const auto& a = animationSignals();
    return a.resetAnimDone == 0 && a.winAnimDone == 0 && a.spillAllowed == 0 &&
           a.cryingAnimDone == 0;
}

// Effects compare phases with plain numbers, so renumbering the phases means changing these rows
// too. The functions capture nothing and read the shared records only when called, after the stop.
// The rocketTimer2 row names a slot past the count of two and expects the filled value 2 to stay.
// The last row has a name without a rule: its layer goes and no signal is set.
const StopRule kRules[] = {
    {"rocketTimer1", AnimationSheet::RocketTimer, true, false,
     [] {
         // The digit ending the name picks the machine: rocketTimer1 moves slot 1 to 3, while slot
         // 0 must keep the 2 it was filled with.
         return phase(levelState().rocketPhase, 1) == 3 && phase(levelState().rocketPhase, 0) == 2;
     }},
    {"rocketMorph1", AnimationSheet::RocketMorph, true, true,
     [] { return phase(levelState().rocketPhase, 1) == 5; }},
    // A rocket whose timer or morph is taken off early still goes on to its launch.
    {"rocketTimer1", AnimationSheet::RocketTimer, false, false,
     [] { return phase(levelState().rocketPhase, 1) == 3; }},
    {"rocketMorph0", AnimationSheet::RocketMorph, false, true,
     [] { return phase(levelState().rocketPhase, 0) == 5; }},
    {"rocketTimer2", AnimationSheet::RocketTimer, true, false,
     [] { return phase(levelState().rocketPhase, 2) == 2; }},
    {"gunAnim0", AnimationSheet::Gun, true, false,
     [] { return phase(levelState().gunPhase, 0) == 4; }, SoundId::GunFire},
    {"gunAnim0", AnimationSheet::Gun, false, false,
     [] { return phase(levelState().gunPhase, 0) == 2; }, SoundId::GunFire},
    {"bombSpark1", AnimationSheet::BombSpark, true, false,
     [] { return phase(levelState().bombPhase, 1) == 4; }, SoundId::BombSpark},
    {"bombBlast0", AnimationSheet::BombExplode, true, false,
     [] { return phase(levelState().bombPhase, 0) == 6; }, SoundId::BombBlast},
    {"bombBlast0", AnimationSheet::BombExplode, false, false,
     [] { return phase(levelState().bombPhase, 0) == 3; }, SoundId::BombBlast},
    {"teleporitngAnimS0", AnimationSheet::TeleportingStars, true, false,
     [] { return phase(levelState().teleportPhase, 0) == 4; }},
    {"teleporitngAnimD1", AnimationSheet::TeleportingStars, true, false,
     [] { return phase(levelState().teleportPhase, 1) == 6; }},
    {"glueAnim1", AnimationSheet::GlueBlock, true, false,
     [] { return phase(levelState().glueBlockPhase, 1) == 3; }},
    // A hold taken off early lets the jar go at the next check, as its end would.
    {"glueAnim0", AnimationSheet::GlueBlock, false, false,
     [] { return phase(levelState().glueBlockPhase, 0) == 3; }},
    {"teleporitngAnimS1", AnimationSheet::TeleportingStars, false, false,
     [] { return phase(levelState().teleportPhase, 1) == 3; }},
    {"reset", AnimationSheet::JarBlast, true, false,
     [] { return animationSignals().resetAnimDone == 1; }, SoundId::JarBreak},
    {"reset", AnimationSheet::JarBlast, false, false,
     [] { return animationSignals().resetAnimDone == 0; }, SoundId::JarBreak},
    {"levelComplete2", AnimationSheet::FishJump1, true, true,
     [] { return animationSignals().winAnimDone == 1; }},
    {"levelComplete2", AnimationSheet::FishJump1, false, true,
     [] { return animationSignals().winAnimDone == 0; }},
    {"StarAnim", AnimationSheet::Stars, true, true, signalsUntouched},
    {"WaterSpillCenter", AnimationSheet::WaterSpill, false, false,
     [] { return animationSignals().spillAllowed == 1; }},
    {"WaterSpillLeft", AnimationSheet::WaterSpill, true, false,
     [] { return animationSignals().spillAllowed == 1; }},
    {"Fish_Anim12", AnimationSheet::Sweating, false, true,
     [] {
         // arrangeLevel left the fish Scared and BombScared, so this row passes only if the stop
         // changes both the mood and the animation state.
         return jarScene().fishMood == phaseValue(FishMood::Calm) &&
                jarScene().fishAnimState == phaseValue(FishAnim::Ready);
     }},
    {"Fish_Anim5", AnimationSheet::RoundFish, true, true,
     [] {
         // Here only the animation state changes. The mood must still be the BombScared that
         // arrangeLevel set, which tells this row apart from Fish_Anim12.
         return jarScene().fishAnimState == phaseValue(FishAnim::Ready) &&
                jarScene().fishMood == phaseValue(FishMood::BombScared);
     }},
    {"Fish_Anim9", AnimationSheet::Scared, true, true,
     [] { return jarScene().fishAnimState == phaseValue(FishAnim::Scared); }},
    {"Fish_Anim10", AnimationSheet::Crying, false, true,
     [] { return animationSignals().cryingAnimDone == 1; }},
    {"WaterStaticAnim", AnimationSheet::StaticWater, false, true, signalsUntouched},
    {"ice break", AnimationSheet::IceBreak, true, false, signalsUntouched},
    {"no such rule", AnimationSheet::Clock, false, false, signalsUntouched},
};

class AnimationStopRules : public ::testing::TestWithParam<StopRule> {};

// Runs one row: arrange the records, play, end the animation in the row's way, then check the
// effect, the layer and the sound.
TEST_P(AnimationStopRules, SetWhatTheirNameSaysAndKeepOrRemoveTheLayer) {
    const StopRule& rule = GetParam();
    AnimationStage stage;
    arrangeLevel();
    auto layer = stage.play(rule.type, rule.sheet, 0.5f);
    ASSERT_TRUE(layer);
    // Without this check, a layer that was never attached would satisfy every row that expects the
    // layer to be removed.
    ASSERT_EQ(layer->superlayer(), stage.playView->layer().get());
    // The animation lasts 0.5 s, so 0.6 s carries it past its natural end. Removing it by key
    // stops it at once, with no time passing.
    if (rule.finished)
        stage.host.advance(0.6);
    else
        layer->removeAnimation(Animation::kAnimationKey);

    EXPECT_TRUE(rule.effect()) << rule.type << (rule.finished ? " finished" : " taken off");
    EXPECT_EQ(layer->superlayer() != nullptr, rule.layerKept) << rule.type;
    EXPECT_EQ(layer->animationCount(), 0u);
    if (rule.soundStopped) {
        EXPECT_TRUE(stage.stopped(*rule.soundStopped)) << rule.type;
    }
}

// With no name generator the cases are numbered by row. The type strings could not name them,
// since some repeat and some contain spaces, so the failure messages carry the type.
INSTANTIATE_TEST_SUITE_P(Table, AnimationStopRules, ::testing::ValuesIn(kRules));

TEST(AnimationStartRules, TheStarsPlayTheirSoundWhenTheyBeginAfterTheirDelay) {
    AnimationStage stage;
    auto layer = stage.service->playAnimation(
        "", *stage.playView, {100, 100}, {50, 50}, static_cast<float>(stage.host.now() + 0.5), 1,
        16, 1.0f, 0, "StarAnim", static_cast<std::int32_t>(AnimationSheet::Stars));
    // Counts afresh over the whole request list at each call, so the result is a running total and
    // not the number since the last call.
    auto starPlays = [&] {
        const auto& requests = sharedServices().audioPlayer->soundMgr->requests();
        return std::count_if(requests.begin(), requests.end(), [](const platform::SoundRequest& r) {
            return r.action == platform::SoundAction::PlayEffect &&
                   r.effect == static_cast<int>(SoundId::Star);
        });
    };
    // The begin time is 0.5 s ahead: at 0.4 s nothing may have sounded, and at 0.6 s the sound
    // must have been asked for exactly once.
    stage.host.advance(0.4);
    EXPECT_EQ(starPlays(), 0);
    stage.host.advance(0.2);
    EXPECT_EQ(starPlays(), 1);
}

// An animation started for one level whose end arrives after the next level was loaded
// (its layer outlived the restart) leaves the new level's machines where they are.
TEST(AnimationStopRules, AnEndFromAnEarlierLevelLoadMovesNoMachineOfTheNewLevel) {
    const char* types[] = {"rocketTimer0", "rocketMorph0",      "gunAnim0",
                           "bombSpark0",   "teleporitngAnimS0", "glueAnim0"};
    for (bool finished : {true, false}) {
        for (const char* type : types) {
            // A new stage for each of the twelve pairs of name and ending.
            AnimationStage stage;
            auto& s = levelState();
            s.rocketCount = s.gunCount = s.bombCount = s.teleportCount = s.glueBlockCount = 1;
            auto layer = stage.play(type, AnimationSheet::Gun, 0.5f);
            ASSERT_TRUE(layer);
            // The reset comes while the animation still runs, so its end belongs to a level that
            // is no longer loaded.
            s.resetForLevelLoad();
            // The counts are set again so that slot 0 is a machine of the new level. With a count
            // of zero, the late end could be ignored merely for naming a slot out of range, and
            // the test would prove nothing about the reload.
            s.rocketCount = s.gunCount = s.bombCount = s.teleportCount = s.glueBlockCount = 1;
            if (finished)
                stage.host.advance(0.6);
            else
                layer->removeAnimation(Animation::kAnimationKey);
            // All five families are checked for each name, so an end that moved the wrong family
            // would show as well.
            EXPECT_EQ(s.rocketPhase[0], phaseValue(RocketPhase::Waiting)) << type;
            EXPECT_EQ(s.gunPhase[0], phaseValue(GunPhase::Idle)) << type;
            EXPECT_EQ(s.bombPhase[0], phaseValue(BombPhase::Armed)) << type;
            EXPECT_EQ(s.teleportPhase[0], phaseValue(TeleportPhase::Idle)) << type;
            EXPECT_EQ(s.glueBlockPhase[0], phaseValue(GlueBlockPhase::Idle)) << type;
        }
    }
}

TEST(AnimationService, ASheetOutsideTheTableIsLoggedAndPlaysNothing) {
    AnimationStage stage;
    // The capture has to exist before the call whose message it counts.
    platform::Log::Capture log;
    auto layer = stage.service->playAnimation("", *stage.playView, {10, 10}, {5, 5}, 0, 1, 2, 0.1f,
                                              0, "x", 44);
    EXPECT_FALSE(layer);
    EXPECT_EQ(log.count("animation sheet"), 1u);
    EXPECT_TRUE(stage.playView->layer()->sublayers().empty());
}

TEST(AnimationService, TwoAnimationsInOneViewStackTheLaterOnTop) {
    AnimationStage stage;
    // Both animations repeat forever, so neither can end and take its layer away before the order
    // is checked.
    auto first =
        stage.play("WaterStaticAnim", AnimationSheet::StaticWater, 1.0f, Animation::kForever);
    auto second = stage.play("ClampAnim", AnimationSheet::Clamp, 0.2f, Animation::kForever);
    const auto& sublayers = stage.playView->layer()->sublayers();
    ASSERT_EQ(sublayers.size(), 2u);
    EXPECT_EQ(sublayers[0], first);
    EXPECT_EQ(sublayers[1], second);
}

} // namespace
