/*
 * Runs the playable title screen: a jar on a stack of blocks and ice in a Box2D world that is
 * rebuilt when the jar is lost. createTitleView builds the world and starts two timers; gameLoop
 * just steps the physics, while tick also steps it, moves the views, judges the jar and asks for
 * animation sheets. Touches drag blocks or break ice. A jar that lands level on the ground box
 * unlocks the reward pack; one that bursts or leaves at the side leads to a rebuild. The jar's
 * bodies and signals are shared records a level may take over, so both timers check ownsTheJar
 * before they judge or step the title's world.
 */
#include "menus/TitleScene.h"

#include "app/AppDelegate.h"
#include "app/AudioPlayerController.h"
#include "app/SoundId.h"
#include "ostrana/core/OstranaTrimwellSession.h"
#include "physics/Animation.h"
#include "physics/AnimationSheet.h"
#include "physics/BodySync.h"
#include "physics/Box2DAdapter.h"
#include "physics/MyContactListener.h"
#include "physics/PhysicsElements.h"
#include "physics/ScreenHeight.h"
#include "physics/TouchJoints.h"
#include "physics/World.h"
#include "physics/Wrapper.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Touch.h"
#include "shared/AnimationSignals.h"
#include "shared/ContactSignals.h"
#include "shared/ElementKind.h"
#include "shared/JarScene.h"
#include "shared/MachinePhases.h"
#include "shared/NavigationState.h"
#include "shared/ProgressMirror.h"
#include "shared/ProgressRecord.h"
#include "shared/SharedServices.h"

#include <cmath>
#include <limits>

namespace {

// In radians, about 52 degrees either way. Past it the jar bursts, even if it has touched nothing.
constexpr double kTipAngle = 0.9;
// Compared with the sine of the jar's angle, so a landing counts as level within about one degree
// of upright.
constexpr double kLevelSine = 0.017443559708706372;
// In metres per second, downwards negative. The jar's speed must stay above it: -12 can be a
// landing, -13 cannot.
constexpr float kSafeFallSpeed = -13.0f;
constexpr int kTitleRewardPack = 4;

using Maker = b2Body* (PhysicsElements::*)(const ElementPlacement&);

// One element of the scene: its maker, kind, whether it is fixed, and its top-left corner
// and half sizes on the tablet and on the phones (phone x before the scene's own offset).
struct Element {
    // Pointer to a PhysicsElements method, so one loop can build every kind of element through the
    // same call.
    Maker maker;
    ElementKind kind;
    bool isStatic;
    float tx, ty, thw, thh;
    float px, py, phw, phh;
};

// The ground box first, then the jar, the stack of blocks and ice, in the order they are
// made; the title-word blocks follow in a per-layout order.
const Element kStack[] = {
    {&PhysicsElements::addstaticBoxWithWorld, ElementKind::StaticBox, true, 0, 683, 512, 25, 0, 275,
     284, 15},
    {&PhysicsElements::addJarWithWorld, ElementKind::None, false, 440, 53, 50, 50, 200, 17, 25, 25},
    {&PhysicsElements::addIceWithWorld, ElementKind::Ice, true, 320, 633, 200, 30, 150, 259, 100,
     8},
    {&PhysicsElements::addBlockWithWorld, ElementKind::Block, false, 320, 593, 200, 20, 150, 243,
     100, 8},
    {&PhysicsElements::addBlockWithWorld, ElementKind::Block, false, 400, 433, 60, 20, 200, 179, 26,
     8},
    {&PhysicsElements::addIceWithWorld, ElementKind::Ice, false, 540, 433, 60, 20, 270, 179, 26, 8},
    {&PhysicsElements::addBlockWithWorld, ElementKind::Block, false, 625, 393, 25, 20, 296, 163, 10,
     8},
    {&PhysicsElements::addIceWithWorld, ElementKind::Ice, false, 605, 353, 25, 20, 286, 147, 10, 8},
    {&PhysicsElements::addBlockWithWorld, ElementKind::Block, false, 375, 393, 25, 20, 195, 163, 10,
     8},
    {&PhysicsElements::addIceWithWorld, ElementKind::Ice, false, 470, 393, 25, 20, 235, 163, 10, 8},
    {&PhysicsElements::addBlockWithWorld, ElementKind::Block, false, 570, 313, 80, 20, 270, 131, 26,
     8},
    {&PhysicsElements::addBlockWithWorld, ElementKind::Block, false, 380, 153, 100, 20, 190, 67, 50,
     8},
    {&PhysicsElements::addBlockWithWorld, ElementKind::Block, false, 540, 113, 25, 20, 270, 51, 10,
     8},
};

// Like Element, but with a single set of numbers, because each layout has its own table. These
// blocks are always made movable.
struct WordBlock {
    Maker maker;
    ElementKind kind;
    float x, y, hw, hh;
};

// Positions are top-left corners with y growing downwards, and the pieces are stacked edge to
// edge. The first word block starts at 193, where the block at 153 with half height 20 ends, and
// itself ends at 193 + 2 × 60 = 313, where the pieces below it begin. Changing one height means
// moving its neighbours.
const WordBlock kTabletWord[] = {
    {&PhysicsElements::addTitleBlock1WithWorld, ElementKind::TitleBlock1, 400, 193, 122, 60},
    {&PhysicsElements::addTitleBlock2WithWorld, ElementKind::TitleBlock2, 350, 313, 80, 40},
    {&PhysicsElements::addTitleBlock3WithWorld, ElementKind::TitleBlock3, 510, 353, 42, 40},
    {&PhysicsElements::addTitleBlock4WithWorld, ElementKind::TitleBlock4, 360, 473, 152, 60},
};

// The x values come before the scene's offset, as in kStack. The heights join up as on the tablet:
// the jar ends at 17 + 50 = 67, the block under it at 83, and the first word block at 83 + 48 =
// 131.
const WordBlock kPhoneWord[] = {
    {&PhysicsElements::addTitleBlock2WithWorld, ElementKind::TitleBlock2, 175, 131, 32, 16},
    {&PhysicsElements::addTitleBlock3WithWorld, ElementKind::TitleBlock3, 255, 147, 17, 16},
    {&PhysicsElements::addTitleBlock4WithWorld, ElementKind::TitleBlock4, 180, 195, 60, 24},
    {&PhysicsElements::addTitleBlock1WithWorld, ElementKind::TitleBlock1, 190, 83, 49, 24},
};

// The range test needs TitleBlock1 to TitleBlock4 to stay consecutive in ElementKind. Ice is left
// out, since a touch breaks it instead.
bool draggable(ElementKind kind) {
    return kind == ElementKind::Block ||
           (kind >= ElementKind::TitleBlock1 && kind <= ElementKind::TitleBlock4);
}

// The kind travels in the view's tag. A body without a view gives None, which is neither draggable
// nor ice, so touches pass over it.
ElementKind kindOf(const b2Body* body) {
    platform::View* view = Box2DAdapter::viewOf(body);
    return view ? static_cast<ElementKind>(view->tag) : ElementKind::None;
}

float mediaNow() {
    return static_cast<float>(platform::Clock::current().mediaTime());
}

void play(SoundId sound) {
    if (auto* player = sharedServices().audioPlayer.get())
        player->playAudioWithID(sound);
}

} // namespace

// The word images are added by hand because they are fetched by kind, through a temporary
// PhysicsElements that needs no world here.
std::vector<std::shared_ptr<const platform::Image>> TitleScene::pictures() {
    auto all = PhysicsElements::startPictures();
    PhysicsElements elements;
    for (ElementKind word : {ElementKind::TitleBlock1, ElementKind::TitleBlock2,
                             ElementKind::TitleBlock3, ElementKind::TitleBlock4})
        all.push_back(elements.getImageWithTag(word));
    return all;
}

std::vector<AnimationSheet> TitleScene::sheets() {
    auto all = JarAnimations::stepSheets();
    all.insert(all.end(),
               {AnimationSheet::WaterSpill, AnimationSheet::JarBlast, AnimationSheet::IceBreak});
    return all;
}

// Does nothing when there is no animation service, so callers need not check for one.
void TitleScene::askAheadForSheets(std::span<const AnimationSheet> which, double keepSeconds) {
    if (auto* service = sharedServices().animationPlayer.get())
        for (AnimationSheet sheet : which)
            service->prefetchSheet(sheet, keepSeconds);
}

TitleScene::TitleScene(Context context) : context(std::move(context)) {
}

// The frame timer is stopped separately because dropScene leaves it running.
TitleScene::~TitleScene() {
    *alive = false;
    stopTickTimer();
    dropScene();
}

// In points, to match the jar's position times 32 in checkGameResetConditions.
double TitleScene::playAreaEnd() const {
    // The phones' area ends at the screen's own right edge, so the tall phone does not
    // rebuild the scene while the jar is still in view.
    return pad() ? 1000.0 : static_cast<double>(landscapeScreenWidth());
}

bool TitleScene::physicsTimerRunning() const {
    return gameLoopTimer && gameLoopTimer->isValid();
}

bool TitleScene::frameTimerRunning() const {
    return tickTimer && tickTimer->isValid();
}

// Can be called with or without a scene in place. Timers that are still held are kept, so a build
// after dropScene starts just the physics timer again, while the frame timer has run on
// throughout.
void TitleScene::createTitleView() {
    // A build over a scene that was not dropped replaces it.
    if (objWorld)
        dropWorld();
    buildCount += 1;
    objWorld = std::make_unique<World>();
    world = objWorld->createWorld();
    groundBody = objWorld->getGroundBody();
    // The filter decides which fixtures a finger may hold, by the kind stored on the body's view.
    mouseJointArr = std::make_unique<TouchJoints>(
        *objWorld, [](b2Fixture* f) { return draggable(kindOf(f->GetBody())); },
        pad() ? 400.0f : 200.0f);
    if (!_contactListener)
        _contactListener = std::make_unique<MyContactListener>();
    world->SetContactListener(_contactListener.get());
    objPhysicsElements = std::make_unique<PhysicsElements>();
    jarScene().fishAnimState = phaseValue(FishAnim::Ready);
    jarScene().fishMood = phaseValue(FishMood::Calm);
    makeElements();

    // Left over from the last jar, jarBroken would burst the new one at its first judged tick, and
    // jarJolted could make it spill.
    contactSignals().jarBroken = 0;
    contactSignals().jarJolted = 0;
    animationSignals().spillAllowed = 1;
    // A new jar is full: it has all six spill units left and the smallest tilt threshold.
    spillCount = 0;
    fish.spillCounter = 0;
    fish.spillAnimFlag = 0;
    waterSplitFlag = false;
    angleTpDropFlag = false;

    // Asked for at the next frame step, when the scene is still built: one built on the way
    // to the level select is dropped at once.
    sheetsAskedAt = -std::numeric_limits<double>::infinity();
    // The timers hold only a weak reference, so a call that comes after the scene is gone can tell
    // and does not touch it.
    std::weak_ptr<bool> watching = alive;
    if (!gameLoopTimer)
        gameLoopTimer =
            platform::Timer::schedule(kPhysicsInterval, true, [this, watching](platform::Timer&) {
                if (!watching.expired())
                    gameLoop();
            });
    if (!tickTimer) {
        tickTimer =
            platform::Timer::schedule(kFrameInterval, true, [this, watching](platform::Timer&) {
                if (!watching.expired())
                    tick();
            });
        platform::RunLoop::main().addTimer(tickTimer, platform::RunLoopMode::Common);
    }
}

// Needs the world and objPhysicsElements in place. Without a title view nothing is made, and the
// shared jar and ground records keep their old values.
void TitleScene::makeElements() {
    if (!context.titleView)
        return;
    // The scene's own shift of the phone layouts: right on the tall phone, a little left on
    // the phone.
    float o = context.layout == DeviceLayout::TallPhone ? 44.0f : -10.0f;
    // Captures the current world and title view, so every element of this build lands in the same
    // pair. Coordinates are handed over as top-left corner and half sizes.
    auto place = [&](float x, float y, float hw, float hh, bool isStatic, ElementKind kind) {
        ElementPlacement p;
        p.world = world;
        p.parentView = context.titleView;
        p.isStatic = isStatic;
        p.topLeft = {x, y};
        p.halfWidth = hw;
        p.halfHeight = hh;
        p.kind = kind;
        return p;
    };
    for (std::size_t i = 0; i < std::size(kStack); ++i) {
        // For example, the jar's phone x of 200 becomes 244 on the tall phone and 190 on the
        // phone.
        const Element& e = kStack[i];
        // The ground box spans the phone screen from x = 0, whatever the offset.
        float x = pad() ? e.tx : (i == 0 ? 0.0f : e.px + o);
        ElementPlacement p = pad() ? place(x, e.ty, e.thw, e.thh, e.isStatic, e.kind)
                                   : place(x, e.py, e.phw, e.phh, e.isStatic, e.kind);
        b2Body* body = (objPhysicsElements.get()->*e.maker)(p);
        // The first two places in kStack are fixed by this: index 0 is recorded as the ground box
        // and index 1 as the jar. Putting another element ahead of them would make the landing and
        // loss checks watch the wrong bodies.
        if (i == 0)
            jarScene().groundBoxBody = body;
        else if (i == 1)
            jarScene().jarBody = body;
    }
    if (pad())
        for (const WordBlock& w : kTabletWord)
            (objPhysicsElements.get()->*w.maker)(place(w.x, w.y, w.hw, w.hh, false, w.kind));
    else
        for (const WordBlock& w : kPhoneWord)
            (objPhysicsElements.get()->*w.maker)(place(w.x + o, w.y, w.hw, w.hh, false, w.kind));
}

// Works on a scene already dropped too, since each step accepts an empty pointer. It leaves the
// timers alone; gameLoop and tick find world null and stop before using the jar.
void TitleScene::dropWorld() {
    // The records' joints go with the world; the records themselves go with it too, so a
    // finger lifted later finds nothing to release.
    mouseJointArr.reset();
    objPhysicsElements.reset();
    if (objWorld)
        objWorld->destroyWorld();
    groundBody = nullptr;
    // Released after destroyWorld, because the world keeps a plain pointer to its contact
    // listener.
    _contactListener.reset();
    world = nullptr;
    objWorld.reset();
}

// Ends the physics but not the frame timer, so tick can go on asking for the sheets the next build
// starts with, and goes on stepping the scenery in the pack room.
void TitleScene::dropScene() {
    if (gameLoopTimer)
        gameLoopTimer->invalidate();
    gameLoopTimer.reset();
    dropWorld();
}

void TitleScene::stopTickTimer() {
    if (tickTimer)
        tickTimer->invalidate();
    tickTimer.reset();
}

// Rebuilds everything, timers included, and returns the state to Title. Body and view pointers
// taken before the call are stale after it, so a caller inside a tick has to stop using them.
void TitleScene::reset() {
    if (gameLoopTimer)
        gameLoopTimer->invalidate();
    if (tickTimer)
        tickTimer->invalidate();
    gameLoopTimer.reset();
    tickTimer.reset();
    dropWorld();
    navigationState().gameState = GameState::Title;
    createTitleView();
}

// A level may put its own jar in the shared record, so a non-null jar is not enough: it must
// belong to this scene's world. World is tested first, so that after dropWorld the recorded jar is
// not followed.
bool TitleScene::ownsTheJar() const {
    b2Body* jar = jarScene().jarBody;
    return world && jar && jar->GetWorld() == world;
}

// This step of 1/60 s comes on top of the 1/60 s that updateWorldBodies adds in each tick. It
// moves no views; they catch up at the next tick. After a burst the state is JarLost, so only the
// tick still moves the world.
void TitleScene::gameLoop() {
    if (navigationState().gameState != GameState::Title || !ownsTheJar())
        return;
    world->Step(1.0f / 60, 8, 20);
    physicsStepCount += 1;
}

void TitleScene::tick() {
    // Whatever the state, the scene may show again at the next frame (the poster or a window
    // over it going): while it is built its sheets stay decoded. Once it is dropped (the pack
    // room, the level select) only those its next build starts with do, so that a level
    // started from there has their room.
    if (double now = platform::Clock::current().mediaTime();
        now >= sheetsAskedAt + kSheetsAskedEvery) {
        if (world)
            askAheadForSheets(sheets(), kSheetsKeptSeconds);
        else
            askAheadForSheets(kFirstSheets, kSheetsKeptSeconds);
        // Also set when the scene is not built, so either list is asked for at most once per
        // kSheetsAskedEvery. createTitleView clears the wait for a new scene.
        sheetsAskedAt = now;
    }
    GameState state = navigationState().gameState;
    // The jar records are shared with the gameplay screen: once a level has taken them over
    // (its jar, its blast), the title's states are the level's and not for this scene.
    if ((state == GameState::Title || state == GameState::JarLost) && !ownsTheJar())
        return;
    switch (state) {
    // The blocks keep falling while the blast plays. The rebuild waits for resetAnimDone, which
    // burst clears first, so a flag left from before cannot cut the new blast short.
    case GameState::JarLost:
        updateWorldBodies();
        if (animationSignals().resetAnimDone) {
            animationSignals().resetAnimDone = 0;
            reset();
        }
        break;
    // The title's physics and jar stand still here, but the frame count and the scenery below go
    // on.
    case GameState::PackRoom:
        break;
    case GameState::Title:
        updateWorldBodies();
        playJarAnimations();
        checkGameResetConditions();
        break;
    default:
        // Level select, the movie, the shop, settings, sheets, the poster: all stand still.
        return;
    }
    frameStepCount += 1;
    if (context.sceneryStep)
        context.sceneryStep();
}

void TitleScene::updateWorldBodies() {
    if (!world)
        return;
    // Three short steps make 3 × 1/180 = 1/60 s, which keeps fast or stacked bodies steadier than
    // one long step. The views are moved once, after the last one.
    for (int i = 0; i < 3; ++i)
        world->Step(1.0f / 180, 8, kSubStepPositionIterations);
    syncViewsToBodies(*world, false);
    // A falling jar in the air is pushed down a little, so it drops briskly.
    b2Body* jar = jarScene().jarBody;
    // The cast drops fractions, so a jar slower than 1 m/s up or down gets no push: -0.9 becomes
    // 0, -1.2 becomes -1. The type test leaves out a landed jar, which land has made static.
    if (jar && static_cast<int>(jar->GetLinearVelocity().y) != 0 && !checkBottomContactsWithJar() &&
        jar->GetType() == b2_dynamicBody) {
        jar->SetAwake(true);
        jar->ApplyLinearImpulse(b2Vec2(0, pad() ? -5.0f : -1.0f), jar->GetWorldCenter(), true);
    }
}

// Takes the head of the jar's fixture list as its bottom. Box2D puts new fixtures at the head, so
// the bottom must be the last one added to the jar. Contacts exist once bounding boxes overlap, so
// a jar just above a surface already counts as supported.
bool TitleScene::checkBottomContactsWithJar() const {
    b2Body* jar = jarScene().jarBody;
    if (!jar)
        return false;
    b2Fixture* bottom = jar->GetFixtureList();
    for (b2ContactEdge* edge = jar->GetContactList(); edge; edge = edge->next)
        if (edge->contact->GetFixtureA() == bottom || edge->contact->GetFixtureB() == bottom)
            return true;
    return false;
}

// Answers kSafeLanding when the jar's bottom meets the ground box slowly and level enough,
// otherwise 0. Resting on a block or on ice gives 0.
int TitleScene::contactBodyTypeWithJar() const {
    b2Body* jar = jarScene().jarBody;
    b2Body* ground = jarScene().groundBoxBody;
    if (!jar || !ground || !_contactListener)
        return 0;
    b2Fixture* bottom = jar->GetFixtureList();
    b2Fixture* box = ground->GetFixtureList();
    for (const MyContact& c : _contactListener->contacts()) {
        // Box2D may report the two fixtures in either order, so both are accepted.
        bool pair = (c.fixtureA == bottom && c.fixtureB == box) ||
                    (c.fixtureA == box && c.fixtureB == bottom);
        if (pair && jar->GetLinearVelocity().y > kSafeFallSpeed &&
            std::fabs(std::sin(jar->GetAngle())) < kLevelSine)
            return kSafeLanding;
    }
    return 0;
}

void TitleScene::playJarAnimations() {
    JarAnimations::step(fish, true);
}

// Order matters: spills first, then the water level, then loss, and landing last, so a jar that
// breaks in this tick cannot also win.
void TitleScene::checkGameResetConditions() {
    b2Body* jar = jarScene().jarBody;
    if (!jar || !world)
        return;
    auto& signals = contactSignals();
    double a = jar->GetAngle();
    float vy = jar->GetLinearVelocity().y;
    bool tipped = a > kTipAngle || a < -kTipAngle;
    if (!tipped) {
        // The emptier the jar, the further it may lean before spilling: 0.13 radians when full,
        // 0.18 after two units, 0.23 after four.
        double t = 0.13 + 0.05 * (spillCount / 2);
        if (a > t || a < -t)
            angleTpDropFlag = true;
        if (-t < a && a < t)
            angleTpDropFlag = false;
        if (vy < kJoltSpeed)
            signals.jarJolted = 1;
        // Either a jolt or a lean asks for a spill. The lean picks the side; an upright jar spills
        // over the middle only if it is still falling fast enough. The request is cleared even
        // when no spill starts, and a lasting lean raises it again at the next tick.
        if (signals.jarJolted || angleTpDropFlag) {
            angleTpDropFlag = false;
            signals.jarJolted = 0;
            if (a < -t) {
                numParicleSpill = 1;
                playWaterSpillAnim(1, 1);
            } else if (a > t) {
                numParicleSpill = 1;
                playWaterSpillAnim(2, 1);
            } else if (vy < kJoltSpeed) {
                numParicleSpill = 2;
                playWaterSpillAnim(3, 2);
            }
        }
    }
    // Set by playWaterSpillAnim just above, so the water sinks in the same tick as the splash
    // starts. A middle spill of two units lowers it by 2 × 6 = 12 points on the tablet and 6 on
    // the phones.
    if (waterSplitFlag) {
        fish.spillCounter += 1;
        fish.spillAnimFlag = 1;
        waterSplitFlag = false;
        if (auto& water = jarScene().jarWaterView) {
            platform::Point c = water->center();
            water->setCenter({c.x, c.y + numParicleSpill * (pad() ? 6.0 : 3.0)});
        }
    }
    // Read before the loss checks, since reset destroys the bodies and contacts it looks at.
    int c = contactBodyTypeWithJar();
    if (signals.jarBroken || tipped) {
        burst();
    } else {
        // Metres to points at 32 per metre: on the tablet a jar at x = 31.25 is at 1000, the last
        // position still in play.
        double x = jar->GetPosition().x * 32.0;
        if (x < 0 || x > playAreaEnd()) {
            // There is no blast at the sides: reset follows at once and sets the state back to
            // Title within this call.
            navigationState().gameState = GameState::JarLost;
            reset();
            // The rest of the judgement belonged to the scene that is gone.
            return;
        }
    }
    // burst has changed the state if the jar broke or tipped over, and then the landing is void.
    if (c == kSafeLanding && navigationState().gameState == GameState::Title)
        land();
}

// Moves the scene to JarLost, where the tick no longer judges the jar, so one loss gives one
// blast. If the jar has no view, the state still changes but there is no blast or sound.
void TitleScene::burst() {
    animationSignals().resetAnimDone = 0;
    navigationState().gameState = GameState::JarLost;
    platform::View* jarView = Box2DAdapter::viewOf(jarScene().jarBody);
    if (!jarView)
        return;
    // The body stays in the world, unseen and never judged, until the rebuild.
    jarView->setHidden(true);
    if (auto* service = sharedServices().animationPlayer.get(); service && context.titleView) {
        double cell = pad() ? 200 : 100;
        double size = pad() ? 400 : 200;
        // The blast hangs on the title view, not on the jar's, which has just been hidden and
        // would hide it too.
        auto blast = service->playAnimation("JarBlastAnim.png", *context.titleView, {cell, cell},
                                            jarView->center(), mediaNow(), 1, 9, 1.0f, 0, "reset",
                                            static_cast<std::int32_t>(AnimationSheet::JarBlast));
        // The bounds are widened to twice the cell size, 400 against 200 on the tablet, so the
        // blast is drawn larger than its frames.
        if (blast)
            blast->setBounds(platform::Rect::make(0, 0, size, size));
    }
    play(SoundId::JarBreak);
}

// Called with the jar at rest on the ground box and the state still Title. It stores the unlock,
// makes the reward pack the current one and hands over to the scroll callback.
void TitleScene::land() {
    play(SoundId::JarDown);
    // A static body has no velocity and ignores gravity and knocks, so falling blocks cannot tip
    // the jar after it has won.
    jarScene().jarBody->SetType(b2_staticBody);
    AppDelegate& app = AppDelegate::shared();
    auto& record = progressTables()[ProgressRecord::RewardPack];
    // A missing or differently shaped record is replaced by an empty one; an existing dictionary
    // keeps its other entries.
    if (!record.isDictionary())
        record = platform::Value::dictionary();
    record.set("LockFlag", platform::Value(1));
    app.saveValueForKey("rewardPack", record);
    // The unlock counts once the progress file holds it; a failed write leaves the pack as
    // the file says, rather than open now and locked again at the next launch.
    auto stored = app.getValueForKey("rewardPack");
    if (stored && (*stored)["LockFlag"].intValue() == 1)
        progressMirror().rewardPackUnlocked = true;
    else
        platform::Log::write("The reward pack's unlock was not stored; it stays locked");
    // Set whether or not the unlock was stored, and before the callback, which is to scroll to
    // this pack.
    navigationState().currentPack = kTitleRewardPack;
    if (pad())
        OstranaTrimwellSession::deactivateOstranaUI();
    if (context.scrollToCurrentPack)
        context.scrollToCurrentPack();
}

// Direction 1 is left, 2 right, 3 the middle. A jar has six units in all: with five spent, a side
// spill of one still plays and a middle one of two is refused.
void TitleScene::playWaterSpillAnim(int direction, int units) {
    if (!animationSignals().spillAllowed || spillCount + units > 6)
        return;
    platform::View* jarView = Box2DAdapter::viewOf(jarScene().jarBody);
    if (!jarView)
        return;
    // Closes the gate: no further spill passes the check above until the flag is raised again, as
    // createTitleView does for a new scene.
    animationSignals().spillAllowed = 0;
    waterSplitFlag = true;
    struct Spill {
        const char* type;
        int from, to;
        platform::Point tablet, phone;
    };
    static const Spill spills[] = {{"WaterSpillLeft", 8, 13, {80, 20}, {40, 10}},
                                   {"WaterSpillRight", 15, 21, {20, 20}, {10, 10}},
                                   {"WaterSpillCenter", 1, 7, {50, 10}, {25, 10}}};
    // Directions outside 1 to 3 fall to the nearest one, so the index stays between 0 and 2.
    const Spill& spill = spills[std::clamp(direction, 1, 3) - 1];
    // The splash is added to the jar's own view, with its centre in that view's coordinates, so it
    // moves with the jar. Without a service the units below are spent all the same.
    if (auto* service = sharedServices().animationPlayer.get())
        service->playAnimation("WaterSpillAnim.png", *jarView,
                               pad() ? platform::Size{200, 120} : platform::Size{100, 60},
                               pad() ? spill.tablet : spill.phone, mediaNow(), spill.from, spill.to,
                               0.3f, 0, spill.type,
                               static_cast<std::int32_t>(AnimationSheet::WaterSpill));
    spillCount += units;
}

// The size is that of the drawn effect, not of the ice: the frames are cut at a fixed cell size
// and then stretched to it.
void TitleScene::iceBreak(platform::Point centre, platform::Size size) {
    if (auto* service = sharedServices().animationPlayer.get(); service && context.titleView) {
        auto burst = service->playAnimation(
            "IceBreakAnim.png", *context.titleView,
            pad() ? platform::Size{150, 90} : platform::Size{75, 45}, centre, mediaNow(), 1, 9,
            0.3f, 0, "ice break", static_cast<std::int32_t>(AnimationSheet::IceBreak));
        if (burst)
            burst->setBounds(platform::Rect::make(0, 0, size.width, size.height));
    }
    play(SoundId::IceBlockBreak);
}

// View y grows downwards and world y upwards, hence the flip. With a height of 768, a touch at
// (320, 128) is (10, 20) in metres.
b2Vec2 TitleScene::metres(const platform::Touch& touch) const {
    platform::Point p = touch.locationInView(context.titleView);
    float H = landscapeScreenHeight();
    return b2Vec2(static_cast<float>(p.x / 32.0), static_cast<float>((H - p.y) / 32.0));
}

void TitleScene::touchesBegan(const platform::TouchSet& touches) {
    if (!mouseJointArr)
        return;
    for (const auto& touch : touches) {
        // Recorded before the state is checked, so a finger put down during a zoom can still take
        // hold of a block when it moves later.
        Wrapper& record = mouseJointArr->addRecord(touch.get());
        if (navigationState().zoomInProgress || navigationState().gameState != GameState::Title)
            continue;
        b2Vec2 point = metres(*touch);
        // Every fixture under the finger is handled: each ice body breaks, and the finger
        // grabs the first draggable block it finds (one grab per finger).
        for (b2Fixture* fixture : mouseJointArr->fixturesAt(point)) {
            b2Body* body = fixture->GetBody();
            platform::View* view = Box2DAdapter::viewOf(body);
            if (!view)
                continue; // broken by an earlier fixture of this touch
            ElementKind kind = static_cast<ElementKind>(view->tag);
            if (draggable(kind)) {
                mouseJointArr->grabBody(record, body, point);
            } else if (kind == ElementKind::Ice) {
                // The frame and centre are read before destroyBody, while the body still has its
                // view. A frame of 120 by 40 gives an effect of 180 by 80.
                platform::Rect frame = view->frame();
                iceBreak(view->center(), {1.5 * frame.size.width, 2 * frame.size.height});
                objWorld->destroyBody(body);
            }
        }
    }
}

// A finger that holds nothing yet can pick up a block by sliding onto it. Ice is not broken this
// way; that takes a new touch.
void TitleScene::touchesMoved(const platform::TouchSet& touches) {
    if (!mouseJointArr)
        return;
    for (const auto& touch : touches) {
        Wrapper* record = mouseJointArr->recordAt(mouseJointArr->getIndexTouch(touch.get()));
        if (!record || navigationState().zoomInProgress ||
            navigationState().gameState != GameState::Title)
            continue;
        b2Vec2 point = metres(*touch);
        if (!record->joint()) {
            // Just the first fixture found counts here, unlike in touchesBegan, so a block lying
            // behind another element is not picked up.
            auto found = mouseJointArr->fixturesAt(point);
            if (!found.empty()) {
                b2Body* body = found.front()->GetBody();
                if (draggable(kindOf(body)))
                    mouseJointArr->grabBody(*record, body, point);
                // A finger that comes onto an element ends the handling of this event.
                return;
            }
        }
        // Only the x is passed on, so the finger's height has no say once a block is held.
        mouseJointArr->steer(*record, point.x);
    }
}

// The game state is not checked, so a finger lifted after a burst or a change of screen still
// gives up its record and any hold.
void TitleScene::touchesEnded(const platform::TouchSet& touches) {
    if (!mouseJointArr)
        return;
    for (const auto& touch : touches)
        mouseJointArr->touchEnded(touch.get());
}
