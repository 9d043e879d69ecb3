#pragma once

#include "levels/LevelLayout.h"
#include "platform/graphics/Size.h"

#include <box2d/box2d.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

class PhysicsElements;
namespace platform {
class View;
}

/// The level builder: turns a level number (1 to 116) into a scene in a fresh world and a
/// parent view, in the tablet or the phone layout (the tall phone builds the phone layout
/// 44 points further right). It places every element of the level's file in order through
/// the element factory, registers each machine in the level state and marks the level in
/// play. One builder serves one set-up of one level.
class Levels {
public:
    static constexpr int kFirstLevel = 1;
    static constexpr int kLastLevel = 116;
    static constexpr int kFirstRewardLevel = 97;

    /// What a build reports: whether the level was built, and why not. The builder logs
    /// nothing itself: whoever asked for the level logs the reason once, with what it does
    /// about it.
    struct BuildResult {
        bool built = false;
        std::string error;
        explicit operator bool() const { return built; }
    };

    Levels();
    ~Levels();

    /// Makes the element factory, reads the screen size and resets the level state.
    void loadResources();
    /// The tablet builder.
    BuildResult createLevel(int level, b2World* world, platform::View* view);
    /// The phone builder (both phone sizes).
    BuildResult createLevelForIphone(int level, b2World* world, platform::View* view);
    /// Builds with the builder of the current layout (`deviceIsPad`).
    BuildResult createLevelForDevice(int level, b2World* world, platform::View* view);
    /// Builds a layout already read (a test's or a checker's) in the current layout, which
    /// must be the layout's own: a "tablet" layout on the tablet, a "phone" one on a phone.
    BuildResult createLevelFromLayout(LevelLayout layout, b2World* world, platform::View* view);
    void destroyResources();
    PhysicsElements* getPhysicsElementsObj() const { return objPhysicsElements.get(); }

    /// The bodies of the last build by element number (index 0 unused; ropes are null, and
    /// so is an element once `forgetBody` was told it is gone).
    const std::vector<b2Body*>& elementBodies() const { return bodies; }
    /// Clears the entry of a body the world is about to destroy (broken ice, a broken
    /// bottle), so nothing reads a body that no longer exists.
    void forgetBody(const b2Body* body);
    /// The layout the last build read.
    const LevelLayout& layout() const { return built; }
    /// The tall-phone x offset of the last phone build (0 or 44).
    int offsetIPhone5() const { return offset_iPhone5; }

private:
    BuildResult build(int level, bool pad, b2World* world, platform::View* view);
    BuildResult buildLayout(LevelLayout layout, bool pad, b2World* world, platform::View* view);
    /// Makes one element; what went wrong, or empty.
    std::string place(const LevelElement& element, int number, bool pad, b2World* world,
                      platform::View* view);
    void registerMachine(const LevelElement& element, b2Body* body, bool pad);
    /// Puts the views of the fixed blocks behind the other elements.
    void drawFixedBlocksBehind(platform::View* view);
    void commonTail(bool pad);

    std::unique_ptr<PhysicsElements> objPhysicsElements;
    platform::Size screenSize;
    int offset_iPhone5 = 0;
    LevelLayout built;
    std::vector<b2Body*> bodies;
    int shellsMade = 0;
    int verticalBarsMade = 0;
};
