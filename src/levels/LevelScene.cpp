/*
 * Builds one level in a fresh physics world and steps it tick by tick. The public constructors
 * both end in the private one, which sets the screen, makes the view and the world, and has Levels
 * build from the layout it was given or, without one, from the level's file. A failed build still
 * leaves a scene with a view and a world, so result() must be read to know whether a level stands
 * in them.
 */
#include "levels/LevelScene.h"

#include "physics/BodySync.h"
#include "physics/VRope.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "shared/AppStatus.h"
#include "shared/ContactSignals.h"
#include "shared/JarScene.h"
#include "shared/LevelRecords.h"
#include "shared/LevelState.h"

namespace {
platform::Screen screenOf(DeviceLayout layout) {
    switch (layout) {
    case DeviceLayout::Tablet:
        return platform::Screen::tablet();
    case DeviceLayout::Phone:
        return platform::Screen::phone();
    case DeviceLayout::TallPhone:
        return platform::Screen::tallPhone();
    }
    return platform::Screen::tablet();
}
} // namespace

LevelScene::LevelScene(DeviceLayout layout, int level) : LevelScene(layout, level, std::nullopt) {
}

LevelScene::LevelScene(DeviceLayout layout, LevelLayout file)
    : LevelScene(layout, file.level, std::move(file)) {
}

LevelScene::LevelScene(DeviceLayout layout, int level, std::optional<LevelLayout> file)
    : deviceLayout(layout), level(level), contactListener(std::make_unique<MyContactListener>()) {
    resetLevelRecords();
    // Comes before the view, loadResources and the build: they take the screen's size and the pad
    // flag from these globals.
    useLayout(layout);
    view =
        platform::View::make(platform::Rect::make(0, 0, screenWidth(layout), screenHeight(layout)));
    b2World* engine = worldObject.createWorld();
    engine->SetContactListener(contactListener.get());
    jarScene().fishAnimState = 1;
    jarScene().fishMood = 0;
    levels.loadResources();
    buildResult = file ? levels.createLevelFromLayout(std::move(*file), engine, view.get())
                       : levels.createLevelForDevice(level, engine, view.get());
    if (!buildResult)
        platform::Log::write(buildResult.error);
}

void LevelScene::useLayout(DeviceLayout layout) {
    platform::Screen::setMain(screenOf(layout));
    appStatus().deviceIsPad = layout == DeviceLayout::Tablet;
}

LevelScene::~LevelScene() {
    // The world goes before the listener, because it holds only a raw pointer to it.
    levels.destroyResources();
    worldObject.destroyWorld();
    contactListener.reset();
    view->layer()->removeAllAnimationsInTree();
}

void LevelScene::tick() {
    b2World& engine = world();
    bool reward = level >= Levels::kFirstRewardLevel;
    engine.Step(1.0f / 60, 8, reward ? 20 : 100);
    // Three steps of 1/180 s add another 1/60 s, so a tick simulates 1/30 s in all.
    for (int i = 0; i < 3; ++i) {
        b2Body* jar = jarScene().jarBody;
        // Box2D does not move a sleeping body, so a jar counted as stuck is woken before each
        // small step.
        if (contactSignals().stuckCounter > 0 && jar)
            jar->SetAwake(true);
        engine.Step(1.0f / 180, 8, 100);
    }
    syncViewsToBodies(engine, true);
    VRope::updateAll(levelState().ropes, 0.01f);
    for (auto& rope : levelState().ropes)
        rope->updateSprites();
    ++tickCount;
}
