// What the jar touches, and what comes of it: spills, breaks, restarts and the win.
#include "gameplay/GamePlayViewController.h"

#include "app/AchievementManager.h"
#include "app/AudioPlayerController.h"
#include "gameplay/LevelCompleteView.h"
#include "gameplay/machines/Clamps.h"
#include "gameplay/machines/Guns.h"
#include "physics/Animation.h"
#include "physics/Box2DAdapter.h"
#include "physics/MyContactListener.h"
#include "physics/ScreenHeight.h"
#include "physics/World.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Transform3D.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewAnimation.h"
#include "shared/AnimationSignals.h"
#include "shared/AppStatus.h"
#include "shared/ContactSignals.h"
#include "shared/JarScene.h"
#include "shared/LevelState.h"
#include "shared/MachinePhases.h"
#include "shared/NavigationState.h"
#include "shared/PowerUpFlags.h"
#include "shared/SharedServices.h"
#include "shared/Units.h"
#include "shop/EmbeddedStore.h"

#include <array>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

namespace {

// In radians, about 52 degrees either way. A jar leaning further than this is lost, whatever it
// touches.
constexpr double kTipAngle = 0.9;
// About the sine of one degree. An upside-down jar passes a sine test too, so the landing relies
// on checkGameResetConditions ruling out tipped jars before it acts on SafeLanding.
constexpr double kLevelSine = 0.017443559708706372;
// Metres per second with y pointing up, so falling is negative: ground contact at -5 can be a
// landing, at -14 it cannot.
constexpr float kSafeFallSpeed = -13.0f;

bool pad() {
    return appStatus().deviceIsPad;
}

float mediaNow() {
    return static_cast<float>(platform::Clock::current().mediaTime());
}

// The shared services may be absent. Callers test the pointer, so a level is judged the same way
// without animation, sound or achievements.
Animation* animations() {
    return sharedServices().animationPlayer.get();
}
AudioPlayerController* audio() {
    return sharedServices().audioPlayer.get();
}
AchievementManager* achievements() {
    return sharedServices().achievementManager.get();
}

// Box2D does not promise which of two touching fixtures comes first, so both orders are tried.
bool pairIs(const MyContact& c, const b2Fixture* a, const b2Fixture* b) {
    return (c.fixtureA == a && c.fixtureB == b) || (c.fixtureA == b && c.fixtureB == a);
}

// Whether the jar broke because the bullet that just hit something touches it.
bool shotBy(const ContactSignals& signals) {
    b2Body* jar = jarScene().jarBody;
    if (!jar || !signals.jarBroken || !signals.bulletHitFlag || !signals.bulletHitBody)
        return false;
    // Box2D also lists contacts whose bounding boxes merely overlap, hence the IsTouching test.
    for (b2ContactEdge* edge = jar->GetContactList(); edge; edge = edge->next)
        if (edge->other == signals.bulletHitBody && edge->contact->IsTouching())
            return true;
    return false;
}

// The text goes out as the "hazard" value of the loss event; kinds that cost no jar fall to the
// default.
const char* hazardName(JarContactKind kind) {
    switch (kind) {
    case JarContactKind::FlipTeeth:
        return "flip teeth";
    case JarContactKind::Teeth:
        return "teeth";
    case JarContactKind::HorizontalMover:
        return "horizontal mover";
    case JarContactKind::VerticalMover:
        return "vertical mover";
    case JarContactKind::MovingTeeth:
        return "moving teeth";
    case JarContactKind::Clamp:
        return "clamp";
    case JarContactKind::BlockedTeleport:
        return "blocked teleport";
    default:
        return "none";
    }
}

} // namespace

// Walks the jar's touching pairs in the listener's order and returns at the first one that
// decides. Within a pair, hazards come first, then teleport entries, then the ground. It is more
// than a query: a call can knock a clamp away, move a teleport to Entered or drop the teleporting
// achievement, so an extra call is not free of effects.
JarContactKind GamePlayViewController::contactBodyTypeWithJar() {
    b2Body* jar = jarScene().jarBody;
    if (!jar || !_contactListener)
        return JarContactKind::None;
    auto& s = levelState();
    // A hazard is known by the first fixture of its body, so touching a further fixture of the
    // same body does not count. An empty slot yields null and is skipped.
    auto hazardOf = [](b2Body* body) { return body ? body->GetFixtureList() : nullptr; };
    struct Group {
        JarContactKind kind;
        int count;
        const GroupArray<b2Body*>* bodies;
    };
    const Group hazards[] = {
        {JarContactKind::FlipTeeth, s.flipTeethCount, &s.flipTeethBody},
        {JarContactKind::Teeth, s.teethCount, &s.teethBody},
        {JarContactKind::HorizontalMover, s.horizontalMoverCount, &s.horizontalMoverBody},
        {JarContactKind::VerticalMover, s.verticalMoverCount, &s.verticalMoverBody},
        {JarContactKind::MovingTeeth, s.movingTeethCount, &s.movingTeethBody},
        {JarContactKind::Clamp, s.clampCount, &s.clampBody},
    };
    // Box2D puts new fixtures at the head of the list, so this is the one created last on the jar.
    // The landing test accepts this fixture alone, which makes the order of fixture creation
    // matter.
    b2Fixture* bottom = jar->GetFixtureList();
    b2Body* ground = jarScene().groundBoxBody;
    // Every rule below asks for a pair with one of the jar's fixtures, so only those pairs
    // are walked. The list may change while a teleport starts: they are copied first (the
    // few a jar has on the stack, so a tick allocates nothing).
    auto touchesJar = [jar](const MyContact& c) {
        for (b2Fixture* f = jar->GetFixtureList(); f; f = f->GetNext())
            if (c.fixtureA == f || c.fixtureB == f)
                return true;
        return false;
    };
    std::array<MyContact, 8> few;
    std::vector<MyContact> many;
    std::size_t touching = 0;
    for (const MyContact& c : _contactListener->contacts()) {
        if (!touchesJar(c))
            continue;
        // True once, at the ninth pair: the eight on the stack are copied to the vector and the
        // ninth is appended, so the vector then holds all pairs in order. With eight or fewer it
        // stays empty, which is how the span below chooses its source.
        if (touching == few.size())
            many.assign(few.begin(), few.end());
        if (touching < few.size())
            few[touching] = c;
        else
            many.push_back(c);
        ++touching;
    }
    std::span<const MyContact> pairs =
        many.empty() ? std::span<const MyContact>(few.data(), touching) : many;
    for (const MyContact& c : pairs) {
        for (const Group& group : hazards) {
            // The loop is bounded by the array's capacity as well as by the count, so a count
            // above the capacity cannot read past the slots. The slot number also tells knockAway
            // which clamp was touched.
            for (int i = 0; i < group.count && i < kGroupCapacity; ++i) {
                b2Fixture* hazard = hazardOf((*group.bodies)[static_cast<std::size_t>(i)]);
                if (!hazard)
                    continue;
                for (b2Fixture* f = jar->GetFixtureList(); f; f = f->GetNext()) {
                    if (!pairIs(c, f, hazard))
                        continue;
                    // A shielded jar knocks a clamp away on phones.
                    if (group.kind == JarContactKind::Clamp && !pad() &&
                        powerUpFlags().shieldActive)
                        clamps->knockAway(i);
                    // The kind is returned for a shielded jar too; whether it costs the jar is
                    // left to checkGameResetConditions.
                    return group.kind;
                }
            }
        }
        for (int i = 0; i < s.teleportCount && i < kGroupCapacity; ++i) {
            b2Fixture* entry = hazardOf(s.teleportEntryBody[static_cast<std::size_t>(i)]);
            if (!entry)
                continue;
            for (b2Fixture* f = jar->GetFixtureList(); f; f = f->GetNext()) {
                if (!pairIs(c, f, entry))
                    continue;
                // A free exit does not end the scan: the teleport is started and the remaining
                // pairs are still judged. The phase moves on from Idle alone, so a jar resting on
                // the entry for several ticks starts and reports the teleport once. A blocked exit
                // returns at once.
                if (checkTeleportingDConditions(i)) {
                    auto& phase = s.teleportPhase[static_cast<std::size_t>(i)];
                    if (phase == phaseValue(TeleportPhase::Idle)) {
                        phase = phaseValue(TeleportPhase::Entered);
                        report("teleport-entered", s.teleportEntryBody[static_cast<std::size_t>(i)],
                               GameEventValues().add("teleport", i));
                    }
                } else {
                    if (auto* manager = achievements())
                        manager->removeAllForTeleportingAchievement();
                    return JarContactKind::BlockedTeleport;
                }
            }
        }
        // A landing needs three things in the same tick: the jar's bottom on the ground, a fall
        // slower than the limit, and an upright jar. An angle of 0.01 passes, 0.02 does not.
        // Missing one is no loss here; the jar may still settle and land on a later tick.
        if (ground && pairIs(c, bottom, ground->GetFixtureList()) &&
            jar->GetLinearVelocity().y > kSafeFallSpeed) {
            double sine = std::sin(static_cast<double>(jar->GetAngle()));
            if (sine > -kLevelSine && sine < kLevelSine)
                return JarContactKind::SafeLanding;
        }
    }
    return JarContactKind::None;
}

// Judges one tick in a fixed order: new spill, ice-break window, booking of the spill, contacts,
// loss, leaving the screen, win. Loss comes before the win, so a jar that tips or breaks while
// touching the ground does not win. Without a jar there is nothing to judge.
void GamePlayViewController::checkGameResetConditions() {
    auto& nav = navigationState();
    b2Body* jar = jarScene().jarBody;
    if (!jar)
        return;
    auto& signals = contactSignals();
    double angle = jar->GetAngle();
    float vy = jar->GetLinearVelocity().y;
    bool tipped = angle > kTipAngle || angle < -kTipAngle;

    // Holy water keeps the jar from spilling here, though not from being lost. A tipped jar skips
    // the spill because it is lost further down.
    if (!tipped && !powerUpFlags().holyWaterActive) {
        // The division is between integers, so the tolerated tilt grows by 0.05 for every two
        // units spilt: 0.13 at 0 or 1 unit, 0.18 at 2 or 3, 0.23 at 4 or 5. A fuller jar spills
        // sooner.
        double threshold = 0.13 + 0.05 * (state.splitWaterCount / 2);
        if (std::fabs(angle) > threshold)
            angleTpDropFlag = 1;
        if (std::fabs(angle) < threshold)
            angleTpDropFlag = 0;
        if (vy < (pad() ? -15.5f : -9.5f))
            signals.jarJolted = 1;
        // Both triggers are used up here, even when no spill follows. Tilt decides before speed:
        // with nothing spilt yet, an angle of -0.2 spills one unit to the left however fast the
        // jar falls. An upright jar spills two units from the centre, and only if it is still
        // falling fast enough. numParicleSpill is set first because bookSpill lowers the water by
        // it.
        if (signals.jarJolted || angleTpDropFlag) {
            signals.jarJolted = 0;
            angleTpDropFlag = 0;
            if (angle < -threshold) {
                numParicleSpill = 1;
                playWaterSpillAnim(1, 1);
            } else if (angle > threshold) {
                numParicleSpill = 1;
                playWaterSpillAnim(2, 1);
            } else if (vy < (pad() ? -14.5f : -9.5f)) {
                numParicleSpill = 2;
                playWaterSpillAnim(3, 2);
            }
        }
    }

    // After a break the jar has thirty ticks, half a second at sixty a second, in which a spill
    // spoils the achievement for that type of break. A spill closes the window and resets the
    // count, so the check for a full window below cannot also run in that tick.
    if (iceBrkFlag) {
        iceBrkTimerCount += 1;
        if (waterSplitFlag) {
            iceBrkFlag = 0;
            iceBrkTimerCount = 0;
            if (auto* manager = achievements()) {
                if (iceBrktype == 3)
                    manager->removeAllForIceBreakerAchievement();
                else if (iceBrktype == 1)
                    manager->removeAllForSliderAchievement();
            }
            iceBrktype = 0;
        }
        if (iceBrkTimerCount >= 30) {
            iceBrkFlag = 0;
            iceBrkTimerCount = 0;
            if (auto* manager = achievements()) {
                if (iceBrktype == 3)
                    manager->checkIceBreakerAchievement();
                else if (iceBrktype == 1)
                    manager->checkSliderAchievement();
            }
        }
    }

    // Must follow the ice-break check, which reads the flag that bookSpill clears. It also
    // precedes the win, so a spill in the landing tick is already off the half stars reported
    // there.
    if (waterSplitFlag)
        bookSpill();

    JarContactKind k = contactBodyTypeWithJar();
    // The range test needs the hazard kinds to stand together in the enum, from FlipTeeth to
    // BlockedTeleport, with None and SafeLanding outside. Under a shield only a blocked teleport
    // still counts; tipping and jarBroken are not excused.
    bool hazard = k >= JarContactKind::FlipTeeth && k <= JarContactKind::BlockedTeleport;
    if (powerUpFlags().shieldActive)
        hazard = k == JarContactKind::BlockedTeleport;
    bool lost = tipped || signals.jarBroken || hazard;
    if (lost && nav.gameState == GameState::Playing) {
        GameEventValues values;
        if (hazard)
            values.add("hazard", hazardName(k));
        // Several causes can hold in one tick, and the first in this order names the loss: a jar
        // both tipped and shot is reported as tipped over. The jar's body is destroyed inside the
        // call, so nothing after it may use the pointer.
        loseJarFor(tipped              ? "tipped over"
                   : shotBy(signals)   ? "shot"
                   : signals.jarBroken ? "hit too hard"
                                       : "touched a hazard",
                   std::move(values));
        return;
    }
    if (!lost) {
        // Only the horizontal position is tested, in points. Without a body x is 0, which is
        // within the limits. On phones the right limit widens with the layout: an offset_iphone of
        // 10 gives 490.
        b2Body* live = jarScene().jarBody;
        float x = live ? kPointsPerMetre * live->GetPosition().x : 0;
        float limit = pad() ? 1000.0f : 470.0f + 2.0f * static_cast<float>(offset_iphone);
        if ((x < 0 || x > limit || animationSignals().cryingAnimDone) &&
            nav.gameState == GameState::Playing) {
            // This loss skips the jar's blast and goes straight to reset. The reason and the event
            // come first, while the body still belongs to this attempt, and the return keeps the
            // rest of the method off a level that has been started over.
            state.lastLoss =
                animationSignals().cryingAnimDone ? "the fish cried" : "left the screen";
            report("loss", live, GameEventValues().add("reason", state.lastLoss));
            nav.gameState = GameState::JarLost;
            reset();
            return;
        }
    }
    if (!lost && k == JarContactKind::SafeLanding && nav.gameState == GameState::Playing)
        winSequence();
}

// Loses the jar for a stated reason. The guard lets an attempt be lost once: loseJar changes the
// game state and clears the body, so a second call does nothing. The event lists the reason first,
// then the caller's values, and is sent before loseJar because it carries the body.
void GamePlayViewController::loseJarFor(const std::string& reason, GameEventValues values) {
    if (navigationState().gameState != GameState::Playing || !jarScene().jarBody)
        return;
    state.lastLoss = reason;
    GameEventValues all;
    all.add("reason", reason);
    for (auto& [key, text] : values.take())
        all.add(key, text);
    report("loss", jarScene().jarBody, std::move(all));
    loseJar();
}

void GamePlayViewController::loseJar() {
    navigationState().gameState = GameState::JarLost;
    animationSignals().resetAnimDone = 0;
    b2Body* jar = jarScene().jarBody;
    // The view is reached through the body, so its centre must be read before the body is
    // destroyed; the blast is then played there. A body without a view leaves the blast at the
    // origin.
    platform::Point centre{};
    if (platform::View* view = Box2DAdapter::viewOf(jar)) {
        view->setHidden(true);
        centre = view->center();
    }
    // The lost jar's fish and water go with it.
    objWorld->destroyBody(jar);
    // Cleared at once because the body is gone. The judging methods return early on a null jar, so
    // ticks that run during the blast do not judge it again.
    jarScene().jarBody = nullptr;
    jarScene().levelInPlay = 0;
    if (auto* service = animations()) {
        // The sheet's cells are drawn at twice their size: 200 shown at 400 on the tablet, 100 at
        // 200 on phones.
        double cell = pad() ? 200 : 100;
        double size = pad() ? 400 : 200;
        auto blast = service->playAnimation("JarBlastAnim.png", *animationView, {cell, cell},
                                            centre, mediaNow(), 1, 9, 1.0f, 0, "reset",
                                            static_cast<std::int32_t>(AnimationSheet::JarBlast));
        if (blast)
            blast->setBounds(platform::Rect::make(0, 0, size, size));
    }
    if (auto* player = audio()) {
        player->stopAllFishSounds();
        player->playAudioWithID(SoundId::JarBreak);
    }
}

void GamePlayViewController::playWaterSpillAnim(int side, int units) {
    // A spill is taken whole or not at all: with five units gone, a centre spill of two is refused
    // while a side spill of one still fits. These checks come before any change, so a refused
    // spill leaves no trace.
    if (!animationSignals().spillAllowed || state.splitWaterCount + units > 6)
        return;
    b2Body* jar = jarScene().jarBody;
    platform::View* jarView = Box2DAdapter::viewOf(jar);
    if (!jarView)
        return;
    // Closes the gate against further spills, since a leaning jar asks for one on every tick. The
    // second flag makes checkGameResetConditions book this spill.
    animationSignals().spillAllowed = 0;
    waterSplitFlag = 1;
    struct Spill {
        const char* type;
        int from, to;
        platform::Point tablet, phone;
    };
    static const Spill spills[] = {{"WaterSpillLeft", 8, 13, {80, 20}, {40, 10}},
                                   {"WaterSpillRight", 15, 21, {20, 20}, {10, 10}},
                                   {"WaterSpillCenter", 1, 7, {50, 10}, {25, 5}}};
    // The side is clamped to 1 to 3 before it becomes an index, so an unexpected value picks the
    // nearest row.
    const Spill& spill = spills[std::clamp(side, 1, 3) - 1];
    if (auto* service = animations())
        service->playAnimation("WaterSpillAnim.png", *jarView,
                               pad() ? platform::Size{200, 120} : platform::Size{100, 60},
                               pad() ? spill.tablet : spill.phone, mediaNow(), spill.from, spill.to,
                               0.3f, 0, spill.type,
                               static_cast<std::int32_t>(AnimationSheet::WaterSpill));
    if (auto* player = audio())
        player->playAudioWithID(SoundId::FishWaterSpill);
    state.splitWaterCount += units;
    int r = static_cast<int>(platform::Random::arc4randomUniform(21));
    // The random part adds 0 to 120 in steps of 6. A one-unit side spill costs 493 to 613, a
    // two-unit centre spill 1046 to 1166.
    int penalty = 433 * units + 6 * r + (side == 3 ? 180 : 60);
    report("spill", jar,
           GameEventValues()
               .add("side", side == 1   ? "left"
                            : side == 2 ? "right"
                                        : "centre")
               .add("units", units)
               .add("penalty", penalty));
    platform::Rect frame = jarView->frame();
    double dx = pad() ? 50 : 25;
    addLabelScore(static_cast<int>(frame.origin.x + dx), static_cast<int>(frame.origin.y - dx),
                  penalty, 1);
    // A label of kind 1 only shows the number, so the penalty has to be added to the score here.
    state.waterSpillScore += penalty;
}

// Books one spill, however many units it had: half a star goes, while the water sinks by units. A
// centre spill on the tablet lowers it by 12 points, a side spill by 6. Clearing waterSplitFlag
// keeps the same spill from being booked on the next tick.
void GamePlayViewController::bookSpill() {
    state.starCount -= 1;
    state.spillCounter += 1;
    fish.spillCounter = state.spillCounter;
    fish.spillAnimFlag = 1;
    waterSplitFlag = 0;
    if (auto& water = jarScene().jarWaterView) {
        double drop = (pad() ? 6 : 3) * numParicleSpill;
        water->setCenter({water->center().x, water->center().y + drop});
    }
    updateStarSlot(state.spillCounter);
}

void GamePlayViewController::updateStarSlot(int spill) {
    if (spill < 1 || spill > 6)
        return;
    // Two spills share a slot: 1 and 2 go to slot 0, 3 and 4 to slot 1, 5 and 6 to slot 2. The
    // range check above keeps the index inside the three slots.
    auto& star = starImage[static_cast<std::size_t>((spill - 1) / 2)];
    if (!star)
        return;
    // The twinkle of a half star runs for ever, so the slot's second spill has to take its layer
    // down here.
    star->layer()->removeAllAnimations();
    auto sublayers = star->layer()->sublayers();
    for (auto& layer : sublayers)
        layer->removeFromSuperlayer();
    star->setImage(platform::Image::named(""));
    // The first spill of a slot leaves half a star twinkling; the second empties it.
    if (spill % 2 == 1)
        if (auto* service = animations()) {
            double cell = pad() ? 60 : 30;
            service->playAnimation("Star_Animation.png", *star, {cell, cell}, {cell / 2, cell / 2},
                                   mediaNow(), 1, 10, 0.5f, Animation::kForever, "Star_Animation",
                                   static_cast<std::int32_t>(AnimationSheet::StarAnimation));
        }
}

// Runs once per won level: leaving Playing first shuts out both another win and any loss. It then
// settles the achievements, freezes the jar, plays the fish's jump and zooms in on it.
void GamePlayViewController::winSequence() {
    auto& nav = navigationState();
    nav.gameState = GameState::LevelWon;
    // The results view shows after the fish's jump: its texts are made and its pictures
    // decoded during the jump.
    store->prepareAhead();
    completeView->prepareAhead();
    report("win", jarScene().jarBody, GameEventValues().add("halfStars", state.starCount));
    auto* manager = achievements();
    // A break whose thirty ticks were still running counts as free of spills, because the jar has
    // landed.
    if (iceBrkFlag && manager) {
        if (iceBrktype == 3)
            manager->checkIceBreakerAchievement();
        else if (iceBrktype == 1)
            manager->checkSliderAchievement();
    }
    // Level 30 in pack 1 gives 6. The achievement calls take the number from zero, here 5, and
    // differ in argument order: one wants the level first, the other the pack.
    int levelInPack = nav.currentLevel - 24 * nav.currentPack;
    auto& power = powerUpFlags();
    if (manager) {
        if (!power.shieldActive && !power.parachuteActive && !power.holyWaterActive)
            manager->checkWithoutPowerAchievementWithLevelID(levelInPack - 1, nav.currentPack);
        manager->checkReplayAchievementWithLevelID(nav.currentLevel);
        manager->checkRollingBottleAchievement(nav.currentPack, levelInPack - 1,
                                               state.wineBottleBrkCount);
    }
    if (auto* player = audio())
        player->stopAllFishSounds();

    guns->blastBulletsInFlight();
    if (auto* player = audio())
        player->playAudioWithID(SoundId::JarDown);

    b2Body* jar = jarScene().jarBody;
    float H = landscapeScreenHeight();
    float X = kPointsPerMetre * jar->GetPosition().x;
    // Box2D's y grows upwards and the views' downwards, hence the subtraction from the screen
    // height.
    float Y = H - kPointsPerMetre * jar->GetPosition().y;
    // A static body stays where it landed while the world steps on. Box2D forbids changing the
    // type during a step, so this must run outside one.
    jar->SetType(b2_staticBody);

    for (auto* view : {jarScene().jarFishView.get(), jarScene().jarWaterView.get()}) {
        if (!view)
            continue;
        view->layer()->removeAllAnimations();
        auto sublayers = view->layer()->sublayers();
        for (auto& layer : sublayers)
            layer->removeFromSuperlayer();
    }
    JarAnimations::restartWater("WaterStaticAnim");

    // Near the right edge the fish jumps to the left instead: its picture is placed on the other
    // side of the jar and turned half round the vertical axis, and the zoom's shift changes sign
    // with it.
    bool mirrored = X > (pad() ? 800.0f : 380.0f);
    platform::Point at =
        pad()
            ? (mirrored ? platform::Point{X - 117.0, Y + 5.0} : platform::Point{X + 120.0, Y + 5.0})
            : (mirrored ? platform::Point{X - 58.5, Y + 2.5} : platform::Point{X + 59.5, Y + 2.5});
    double offset = pad() ? 100 : 50;
    double d = mirrored ? -offset : offset;
    if (auto* service = animations()) {
        animLayer = service->playAnimation("FishJumpAnim1.png", *animationView, {350, 350}, at,
                                           mediaNow(), 1, 20, 1.8f, 0, "levelComplete2",
                                           static_cast<std::int32_t>(AnimationSheet::FishJump1));
        if (animLayer) {
            double size = pad() ? 350 : 175;
            animLayer->setBounds(platform::Rect::make(0, 0, size, size));
            if (mirrored)
                animLayer->setTransform(
                    platform::Transform3D::makeRotation(std::numbers::pi, 0, 1, 0));
        }
    }
    // Each call puts its view on top, so the order sets the layering: the jar, then the water
    // before it, then the moving water in front.
    if (platform::View* jarView = Box2DAdapter::viewOf(jar))
        restView->bringSubviewToFront(jarView);
    if (waterBase)
        restView->bringSubviewToFront(waterBase.get());
    if (waterBaseAnim)
        restView->bringSubviewToFront(waterBaseAnim.get());

    // The timers can fire after the screen is gone. The weak pointer expires with it, and the test
    // keeps the callbacks from using a dead object.
    std::weak_ptr<bool> watching = alive;
    platform::Timer::schedule(0.1, false, [this, watching](platform::Timer&) {
        if (!watching.expired())
            soundFishFromJar();
    });
    platform::Timer::schedule(0.5, false, [this, watching](platform::Timer&) {
        if (!watching.expired())
            soundFishToWater();
    });
    resetBtn->setEnabled(false);
    pauseBtn->setEnabled(false);

    double W = pad() ? 1024 : 480;
    // Doubles the view about its middle and moves the centre so that the point X + d keeps its
    // place across the screen. For a view 1024 wide with X 400 and d 100, the centre goes to 524,
    // and the point at 500 lands on 524 + 2 * (500 - 512) = 500.
    platform::ViewAnimation::animate(1.5, [this, W, X, d] {
        restView->setTransform(platform::AffineTransform::concat(
            restView->transform(), platform::AffineTransform::makeScale(2, 2)));
        restView->setCenter({W - (X + d), 0});
    });
    levelCompleteFlag = 1;
}
