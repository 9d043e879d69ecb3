#pragma once

#include "levels/Levels.h"
#include "physics/MyContactListener.h"
#include "physics/World.h"
#include "shared/DeviceLayout.h"

#include <memory>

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
    ~LevelScene();
    LevelScene(const LevelScene&) = delete;
    LevelScene& operator=(const LevelScene&) = delete;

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
    DeviceLayout deviceLayout;
    int level;
    std::shared_ptr<platform::View> view;
    World worldObject;
    std::unique_ptr<MyContactListener> contactListener;
    Levels levels;
    Levels::BuildResult buildResult;
    int tickCount = 0;
};
