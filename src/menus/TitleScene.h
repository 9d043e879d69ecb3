#pragma once

#include "physics/JarAnimations.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Size.h"
#include "platform/ui/Responder.h"
#include "shared/DeviceLayout.h"

#include <box2d/box2d.h>

#include <functional>
#include <memory>
#include <span>
#include <vector>

class MyContactListener;
class PhysicsElements;
class TouchJoints;
class World;
namespace platform {
class Image;
class Timer;
class View;
} // namespace platform

/// The title's small physics scene: a jar with its fish high on a stack of blocks, ice and
/// the four blocks of the title word, over a ground box. The player pushes blocks sideways
/// and taps ice away as in a level. Landing the jar upright and slowly on the ground box
/// unlocks the reward pack for good and hands over to the pack room at that pack; a broken
/// or tipped jar bursts and the scene is built again after the blast; a jar that leaves the
/// play area rebuilds it at once.
///
/// Two timers drive it: a 0.02 s physics step in the run loop's default mode, and a 1/60 s
/// frame step also in the common modes, so that the scenery keeps moving while a scroll view
/// tracks a finger. The scene steps and judges only in `GameState::Title`; the frame step
/// also runs the scenery in `GameState::PackRoom` and `GameState::JarLost`.
///
/// It shares the jar records, the contact rules and the fish and water rules with the
/// gameplay screen, which never runs at the same time.
class TitleScene {
public:
    struct Context {
        /// Takes every element view and the blast and ice animations (not owned).
        platform::View* titleView = nullptr;
        DeviceLayout layout = DeviceLayout::Tablet;
        /// The title scenery's step (clouds, fan, water), run by the frame timer.
        std::function<void()> sceneryStep;
        /// The home screen's hand-over to the pack room at `currentPack`, after a landing.
        std::function<void()> scrollToCurrentPack;
    };

    /// What `contactBodyTypeWithJar` finds: a safe landing, or nothing.
    static constexpr int kSafeLanding = 100;
    static constexpr double kPhysicsInterval = 0.02;
    static constexpr double kFrameInterval = 1.0 / 60;
    static constexpr int kSubStepPositionIterations = 200;
    static constexpr float kJoltSpeed = -6.5f;

    /// The pictures of the scene's elements (its blocks, ice, jar and title words), to be
    /// asked for ahead of it.
    static std::vector<std::shared_ptr<const platform::Image>> pictures();
    /// Every sheet the scene can show: its fish's moods and swims and its water
    /// (`JarAnimations::step`), the water spilt from the jar, the jar's blast and the ice
    /// breaking.
    static std::vector<AnimationSheet> sheets();
    /// Those of its first frames: every build starts with the idle fish in still water.
    static constexpr AnimationSheet kFirstSheets[] = {AnimationSheet::FishIdleLeft,
                                                      AnimationSheet::StaticWater};
    /// Asks for `which` sheets to be decoded ahead, each made ready as the layout draws it (see
    /// `Animation::prefetchSheet`), and kept `keepSeconds` once decoded, shown or not.
    static void askAheadForSheets(std::span<const AnimationSheet> which, double keepSeconds);
    /// While its frame timer runs the scene asks for its sheets again every
    /// `kSheetsAskedEvery` seconds, each kept `kSheetsKeptSeconds` (all of them while it is
    /// built, `kFirstSheets` once it is dropped): a sheet not shown for a while (the idle fish
    /// under the poster, the shop or during a swim; a mood that has not come yet) is not let
    /// go of, and decoded again in the frame that shows it next.
    static constexpr double kSheetsAskedEvery = 1.0;
    static constexpr double kSheetsKeptSeconds = 2.0;

    explicit TitleScene(Context context);
    ~TitleScene();
    TitleScene(const TitleScene&) = delete;
    TitleScene& operator=(const TitleScene&) = delete;

    /// Builds the world and its elements, and starts whichever of the two timers is not
    /// running.
    void createTitleView();
    /// Tears the scene down and builds it again, in `GameState::Title`.
    void reset();
    /// Leaving the title (pack room, level select, the landing): the world goes and the
    /// physics timer stops; the frame timer runs on for the scenery.
    void dropScene();
    /// Stops the frame timer (before a rebuild starts a new pair, and at the home screen's
    /// teardown).
    void stopTickTimer();

    // The timers' steps.
    void gameLoop();
    void tick();
    void updateWorldBodies();
    bool checkBottomContactsWithJar() const;
    int contactBodyTypeWithJar() const;
    void checkGameResetConditions();
    void playJarAnimations();
    /// Direction 1 left, 2 right, 3 centre.
    void playWaterSpillAnim(int direction, int units);
    void iceBreak(platform::Point centre, platform::Size size);

    // The home view's touches, in the title view's coordinates.
    void touchesBegan(const platform::TouchSet& touches);
    void touchesMoved(const platform::TouchSet& touches);
    void touchesEnded(const platform::TouchSet& touches);
    void touchesCancelled(const platform::TouchSet& touches) { touchesEnded(touches); }

    // What a test reads.
    b2World* physicsWorld() const { return world; }
    const TouchJoints* touchRecords() const { return mouseJointArr.get(); }
    bool physicsTimerRunning() const;
    bool frameTimerRunning() const;
    int splitWaterCount() const { return spillCount; }
    /// Scenes built so far (the first build counts 1).
    int builds() const { return buildCount; }
    /// Steps of the physics timer and of the frame timer that did their work.
    int physicsSteps() const { return physicsStepCount; }
    int frameSteps() const { return frameStepCount; }
    /// The landing's end of the play area, in points: 1000 on the tablet, the screen's width
    /// on the phones.
    double playAreaEnd() const;

private:
    /// Whether the shared jar is this scene's (not a level's, not gone with a dropped world).
    bool ownsTheJar() const;
    void makeElements();
    void dropWorld();
    void burst();
    void land();
    b2Vec2 metres(const platform::Touch& touch) const;
    bool pad() const { return context.layout == DeviceLayout::Tablet; }

    Context context;
    std::unique_ptr<World> objWorld;
    b2World* world = nullptr;
    b2Body* groundBody = nullptr;
    std::unique_ptr<MyContactListener> _contactListener;
    std::unique_ptr<PhysicsElements> objPhysicsElements;
    std::unique_ptr<TouchJoints> mouseJointArr;
    std::shared_ptr<platform::Timer> gameLoopTimer, tickTimer;

    JarAnimations::Counters fish;
    int spillCount = 0; // splitWaterCount
    int numParicleSpill = 0;
    bool waterSplitFlag = false;
    bool angleTpDropFlag = false;
    int buildCount = 0;
    int physicsStepCount = 0;
    int frameStepCount = 0;
    double sheetsAskedAt = 0; // media time of the last ask for its sheets
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
