/*
 * Sends the jar of level 25 through its teleport on the real gameplay screen and checks both the
 * completed trip and the ways it can fail. The stage clears the entry box, then each test sets the
 * jar down on it and ticks until the log shows the trip done or the jar lost. A trip runs from
 * entered and out, through a fade, to in and done. The failures come from a blocked exit, an exit
 * off the screen before or during the fade, and a jar that tips over.
 */
#include "MachineStage.h"

#include "physics/World.h"
#include "platform/ui/View.h"
#include "shared/MachinePhases.h"

#include <cmath>

namespace {

struct TeleportCase {
    const char* name;
    platform::Screen screen;
    float height; // of the jar above the exit box, metres
};

const TeleportCase kTeleportCases[] = {
    {"tablet", platform::Screen::tablet(), 2.5f},
    {"phone", platform::Screen::phone(), 1.03125f},
};

// Level 25 with the blocks that stand on the entry box taken away.
struct Level25 : MachineStage {
    explicit Level25(const platform::Screen& s) : MachineStage(25, s) {
        pastTheZoom();
        const auto& t = levelState();
        entry = t.teleportEntryBody[0];
        exit = t.teleportExitBody[0];
        // The box's size is taken from its view in points and halved into metres, the unit of the
        // body positions it is added to.
        platform::Size size = Box2DAdapter::viewOf(entry)->bounds().size;
        half = b2Vec2(static_cast<float>(size.width / 2 / kPointsPerMetre),
                      static_cast<float>(size.height / 2 / kPointsPerMetre));
        for (b2Body* body : screen->elementBodies()) {
            if (Box2DAdapter::kindOf(body) != ElementKind::Block)
                continue;
            b2Vec2 at = body->GetPosition();
            // A block is taken away if its centre is higher than the entry's and less than one box
            // width (2 * half.x) to either side. Other blocks stay, and the blocked exit test
            // needs one of them.
            if (std::fabs(at.x - entry->GetPosition().x) < 2 * half.x &&
                at.y > entry->GetPosition().y)
                screen->gameWorld()->destroyBody(body);
        }
    }
    /// Just above the entry box's top, upright.
    b2Vec2 aboveEntry() const {
        // Centre to centre: half the box, half the jar and a gap of 5 cm, so the jar starts clear
        // of the box and touches it by falling.
        return entry->GetPosition() + b2Vec2(0, half.y + jarHalfHeight() + 0.05f);
    }
    static float jarHalfHeight() {
        platform::View* view = Box2DAdapter::viewOf(jarScene().jarBody);
        return static_cast<float>(view->bounds().size.height / 2 / kPointsPerMetre);
    }
    bool jarTouchesEntry() const {
        // The jar has no body once it is broken, and callers go on asking after that.
        b2Body* jar = jarScene().jarBody;
        if (!jar)
            return false;
        // Box2D lists a contact as soon as the bounding boxes of two fixtures overlap, so the edge
        // alone does not prove a touch.
        for (b2ContactEdge* edge = jar->GetContactList(); edge; edge = edge->next)
            if (edge->other == entry && edge->contact->IsTouching())
                return true;
        return false;
    }

    b2Body* entry = nullptr;
    b2Body* exit = nullptr;
    b2Vec2 half;
};

class Level25Teleport : public ::testing::TestWithParam<TeleportCase> {};

TEST_P(Level25Teleport, FadesTheJarOutOnTheEntryAndInAboveTheExit) {
    const TeleportCase& c = GetParam();
    Level25 stage(c.screen);
    MachineStage::placeJar(stage.aboveEntry());
    int firstTouch = -1;
    b2Vec2 jarAt, jarSpeed, exitAt;
    float jarAngle = 0, exitAngle = 0;
    double alphaAfterOut = -1;
    ASSERT_TRUE(stage.tickUntil([&] { return stage.first("teleport-done").has_value(); }, 200,
                                [&] {
                                    // Keeps the first tick of contact only, to be compared with
                                    // the tick on which the teleport reports the jar.
                                    if (firstTouch < 0 && stage.jarTouchesEntry())
                                        firstTouch = stage.tick();
                                    b2Body* jar = jarScene().jarBody;
                                    auto in = stage.first("teleport-in");
                                    // Position, speed and angle are read on the very tick the jar
                                    // reappears, because it starts to fall from there. The exit is
                                    // read on the same tick, as it can move too.
                                    if (in && in->tick == stage.tick()) {
                                        jarAt = jar->GetPosition();
                                        jarSpeed = jar->GetLinearVelocity();
                                        jarAngle = jar->GetAngle();
                                        exitAt = stage.exit->GetPosition();
                                        exitAngle = stage.exit->GetAngle();
                                    }
                                    auto out = stage.first("teleport-out");
                                    if (out && out->tick == stage.tick())
                                        alphaAfterOut = Box2DAdapter::viewOf(jar)->alpha();
                                }));
    auto entered = stage.first("teleport-entered");
    auto out = stage.first("teleport-out");
    auto in = stage.first("teleport-in");
    auto done = stage.first("teleport-done");
    ASSERT_TRUE(entered && out && in);
    EXPECT_EQ(entered->tick, firstTouch) << c.name;
    EXPECT_EQ(entered->element, stage.numberOf(stage.entry));
    EXPECT_EQ(out->tick, entered->tick);
    // The fade out and the fade in last half a second each, and each event is due on the tick that
    // follows the end of its animation.
    EXPECT_EQ(in->tick, out->tick + ticksAfterAnimation(0.5));
    EXPECT_EQ(done->tick, in->tick + ticksAfterAnimation(0.5));
    EXPECT_EQ(done->element, stage.numberOf(stage.exit));
    EXPECT_DOUBLE_EQ(alphaAfterOut, 0);
    // Above the exit, turned like it, at rest.
    EXPECT_FLOAT_EQ(jarAt.x, exitAt.x);
    // The height is measured from the exit's centre: 2.5 m on the tablet and 1.03125 m on the
    // phone.
    EXPECT_FLOAT_EQ(jarAt.y, exitAt.y + c.height);
    EXPECT_FLOAT_EQ(jarAngle, exitAngle);
    EXPECT_EQ(jarSpeed, b2Vec2(0, 0));
    EXPECT_DOUBLE_EQ(Box2DAdapter::viewOf(jarScene().jarBody)->alpha(), 1);
    // The pair is used up: the entry is out of play, the exit is a plain block.
    EXPECT_FLOAT_EQ(stage.entry->GetPosition().x, 60);
    EXPECT_EQ(Box2DAdapter::kindOf(stage.exit), ElementKind::Block);
    EXPECT_EQ(levelState().teleportPhase[0], phaseValue(TeleportPhase::Done));
    EXPECT_EQ(
        MachineStage::soundRequests(SoundId::TeleportingStars, platform::SoundAction::PlayEffect),
        2);
    EXPECT_FALSE(stage.first("loss"));
}

TEST_P(Level25Teleport, AnExitWithABlockInItsZoneBreaksTheJarOnTheEntry) {
    const TeleportCase& c = GetParam();
    Level25 stage(c.screen);
    // A block laid on the exit box.
    b2Body* block = nullptr;
    // Any remaining block will do, and the loop ends up with the last one. The exit is excluded by
    // name because a used exit also counts as a block.
    for (b2Body* body : stage.screen->elementBodies())
        if (Box2DAdapter::kindOf(body) == ElementKind::Block && body != stage.exit)
            block = body;
    ASSERT_TRUE(block);
    block->SetTransform(stage.exit->GetPosition() + b2Vec2(0, 2 * stage.half.y + 0.05f), 0);
    // SetTransform does not wake a sleeping body in Box2D, and a block left asleep would hang in
    // the air instead of settling on the exit.
    block->SetAwake(true);
    // The jar waits in the air while the block settles.
    stage.holdJar(20, stage.aboveEntry() + b2Vec2(0, 3));
    // Asks about the pair directly, before the jar is near, so that a wrong answer is not mistaken
    // for a fault in the contact handling.
    EXPECT_FALSE(stage.screen->checkTeleportingDConditions(0));
    MachineStage::placeJar(stage.aboveEntry());
    // Starts at the tick of placing, so the check below also holds if the jar touches on the very
    // next tick.
    int untouched = stage.tick();
    ASSERT_TRUE(stage.tickUntil([&] { return stage.first("loss").has_value(); }, 60,
                                [&] {
                                    if (jarScene().jarBody && !stage.jarTouchesEntry())
                                        untouched = stage.tick();
                                }));
    auto loss = stage.first("loss");
    EXPECT_EQ(loss->value("reason"), "touched a hazard") << c.name;
    EXPECT_EQ(loss->value("hazard"), "blocked teleport");
    // Broken on the first tick it touches the entry.
    EXPECT_EQ(loss->tick, untouched + 1);
    EXPECT_FALSE(stage.first("teleport-out"));
}

TEST_P(Level25Teleport, AnExitOffTheScreenIsBlockedAndNeverFadesTheJarOut) {
    const TeleportCase& c = GetParam();
    Level25 stage(c.screen);
    // Repeated while ticking, so that neither gravity nor a push can bring the exit back or carry
    // it further.
    auto holdExitOff = [&] {
        stage.exit->SetTransform(b2Vec2(-4, stage.exit->GetPosition().y), 0);
        stage.exit->SetLinearVelocity({0, 0});
        stage.exit->SetGravityScale(0);
    };
    holdExitOff();
    EXPECT_FALSE(stage.screen->checkTeleportingDConditions(0));
    MachineStage::placeJar(stage.aboveEntry());
    ASSERT_TRUE(stage.tickUntil([&] { return stage.first("loss").has_value(); }, 60, holdExitOff));
    EXPECT_EQ(stage.first("loss")->value("hazard"), "blocked teleport") << c.name;
    EXPECT_FALSE(stage.first("teleport-out"));
    EXPECT_EQ(
        MachineStage::soundRequests(SoundId::TeleportingStars, platform::SoundAction::PlayEffect),
        0);
}

TEST_P(Level25Teleport, AnExitThatLeavesTheScreenWhileTheJarFadesBreaksItOnce) {
    const TeleportCase& c = GetParam();
    Level25 stage(c.screen);
    MachineStage::placeJar(stage.aboveEntry());
    ASSERT_TRUE(stage.tickUntilEvent("teleport-out", 60));
    // The jar is lifted off the entry and the exit sent off the screen.
    b2Vec2 aside = stage.aboveEntry() + b2Vec2(0, 3);
    // With the jar held 3 m up it no longer touches the entry, so the loss can only come from the
    // fade that is already running.
    ASSERT_TRUE(stage.tickUntil([&] { return stage.first("loss").has_value(); }, 60,
                                [&] {
                                    stage.exit->SetTransform(
                                        b2Vec2(-4, stage.exit->GetPosition().y), 0);
                                    stage.exit->SetGravityScale(0);
                                    // The callback may run once more after the jar is broken, when
                                    // there is no body left to place.
                                    if (jarScene().jarBody)
                                        MachineStage::placeJar(aside);
                                }));
    auto blocked = stage.first("teleport-blocked");
    ASSERT_TRUE(blocked) << c.name;
    // The exit is looked at again when the fade out ends, not at the moment it leaves the screen.
    EXPECT_EQ(blocked->tick, stage.first("teleport-out")->tick + ticksAfterAnimation(0.5));
    // Here the blocked teleport is the reason itself. When the jar breaks on touching the entry,
    // the reason is a touched hazard and the blocked teleport is named as the hazard.
    EXPECT_EQ(stage.first("loss")->value("reason"), "blocked teleport");
    EXPECT_EQ(stage.named("teleport-out").size(), 1u);
    EXPECT_FALSE(stage.first("teleport-in"));
}

TEST_P(Level25Teleport, AJarThatTipsOverOnTheEntryIsNotCarriedAway) {
    const TeleportCase& c = GetParam();
    Level25 stage(c.screen);
    // Set down tipped over, a corner already in the entry's top: the tick that marks the
    // teleport entered also breaks the jar.
    float tip = 0.95f;
    // Distance from the centre down to the lowest corner of a square tilted by the angle. For 0.95
    // rad, cos + sin is about 0.58 + 0.81 = 1.39 half heights, and taking off 0.1 m sinks that
    // corner into the box.
    float reach = Level25::jarHalfHeight() * (std::cos(tip) + std::sin(tip));
    MachineStage::placeJar(stage.entry->GetPosition() + b2Vec2(0, stage.half.y + reach - 0.1f),
                           tip);
    stage.ticks(1);
    auto loss = stage.first("loss");
    ASSERT_TRUE(loss) << c.name;
    EXPECT_EQ(loss->value("reason"), "tipped over");
    EXPECT_TRUE(stage.first("teleport-entered"));
    // Longer than the half second fade, which is 30 ticks at 60 a second, so a trip that had been
    // started in spite of the loss would show up here.
    stage.ticks(40);
    EXPECT_FALSE(stage.first("teleport-out"));
    EXPECT_FALSE(stage.first("teleport-in"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, Level25Teleport, ::testing::ValuesIn(kTeleportCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
