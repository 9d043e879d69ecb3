#pragma once

#include "levels/Levels.h"
#include "physics/MyContactListener.h"
#include "physics/World.h"
#include "shared/DeviceLayout.h"

#include <memory>
#include <optional>

namespace platform {
class View;
}

/// A level built on its own, headless, in the layout of a device, and stepped the way the
/// gameplay screen steps it during the level-start zoom: each tick one world step of 1/60 s
/// (8 velocity and 100 position iterations, 20 in reward levels), then three of 1/180 s,
/// then every view moved to its body and every rope redrawn. The developer tools and the
/// tests use it to look at and check levels; it sets the main screen and `deviceIsPad` of
/// its layout.
class LevelScene {
public:
    LevelScene(DeviceLayout layout, int level);
    /// Builds a layout already read instead of the level's file; the device layout must be
    /// one the file serves (the tablet for "tablet", either phone for "phone").
    LevelScene(DeviceLayout layout, LevelLayout file);
    ~LevelScene();
    LevelScene(const LevelScene&) = delete;
    LevelScene& operator=(const LevelScene&) = delete;

    /// Sets the main screen and `deviceIsPad` of `layout`, as a scene does before it builds
    /// (a tool that loads the sprite sheets first needs them set).
    static void useLayout(DeviceLayout layout);

    /// Whether the level was built; one that was not has had its reason logged.
    const Levels::BuildResult& result() const { return buildResult; }
    void tick();
    int ticks() const { return tickCount; }

    DeviceLayout layout() const { return deviceLayout; }
    b2World& world() { return *worldObject.world(); }
    World& gameWorld() { return worldObject; }
    MyContactListener& listener() { return *contactListener; }
    Levels& builder() { return levels; }
    platform::View& playView() { return *view; }
    const std::shared_ptr<platform::View>& playViewPointer() const { return view; }

private:
    LevelScene(DeviceLayout layout, int level, std::optional<LevelLayout> file);

    DeviceLayout deviceLayout;
    int level;
    std::shared_ptr<platform::View> view;
    World worldObject;
    std::unique_ptr<MyContactListener> contactListener;
    Levels levels;
    Levels::BuildResult buildResult;
    int tickCount = 0;
};
