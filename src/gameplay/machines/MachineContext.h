#pragma once

#include "app/SoundId.h"
#include "gameplay/GameEvent.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Size.h"
#include "shared/DeviceLayout.h"

#include <functional>
#include <string>
#include <string_view>

class Animation;
class PhysicsElements;
class World;
class b2Body;
class b2World;
namespace platform {
class View;
}

/// What the machines of the gameplay screen reach of it. The screen fills it at every level
/// start (a new world, factory and layout) and clears the level's part at the teardown; the
/// machines keep a reference and read it on every call. Nothing here is owned.
struct MachineContext {
    /// The owner of the level's world: every body leaves through its `destroyBody`.
    World* world = nullptr;
    b2World* engine = nullptr;
    PhysicsElements* elements = nullptr;
    /// The scene that holds every element view, and the view above it that hosts the blasts.
    platform::View* restView = nullptr;
    platform::View* animationView = nullptr;
    /// The water strip in front of the scene, and its animated overlay.
    platform::View* waterBase = nullptr;
    platform::View* waterBaseAnim = nullptr;
    DeviceLayout layout = DeviceLayout::Tablet;

    /// Tells the screen's listener what happened to a body (null for none).
    std::function<void(std::string_view name, b2Body* body, GameEventValues values)> report;
    /// The ice-break burst of the touch input, at a centre and size in scene points.
    std::function<void(platform::Point centre, platform::Size size)> iceBreak;
    /// Breaks the jar as the loss judgement does, for `reason`.
    std::function<void(const std::string& reason)> loseJar;

    bool pad() const { return layout == DeviceLayout::Tablet; }
    /// The landscape screen in points: 1024 × 768, 480 × 320 or 568 × 320.
    double screenWidth() const {
        return layout == DeviceLayout::Tablet ? 1024 : layout == DeviceLayout::Phone ? 480 : 568;
    }
    double screenHeight() const { return pad() ? 768 : 320; }
    void tell(std::string_view name, b2Body* body, GameEventValues values = {}) const {
        if (report)
            report(name, body, std::move(values));
    }

    /// The jar while the level is in play and the jar not lost (also earlier in the same
    /// tick); null otherwise.
    static b2Body* liveJar();
    /// The shared animation service; null before the application made it.
    static Animation* animations();
    /// The current media time, as the animation service takes it.
    static float mediaNow();
    static void playSound(SoundId sound);
    static void stopSound(SoundId sound);
    /// Stops the sound if it plays, then plays it from its start.
    static void restartSound(SoundId sound);
};
