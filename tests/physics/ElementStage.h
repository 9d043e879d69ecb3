#pragma once

#include "PhysicsTestSupport.h"

#include "physics/Box2DAdapter.h"
#include "physics/MyContactListener.h"
#include "physics/PhysicsElements.h"
#include "physics/World.h"
#include "shared/ContactSignals.h"
#include "shared/JarScene.h"
#include "shared/MachinePhases.h"
#include "shared/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

struct LayoutCase {
    const char* name;
    platform::Screen screen;
};

inline const LayoutCase kLayouts[] = {{"tablet", platform::Screen::tablet()},
                                      {"phone", platform::Screen::phone()},
                                      {"tallphone", platform::Screen::tallPhone()}};

inline std::string layoutName(const ::testing::TestParamInfo<LayoutCase>& info) {
    return info.param.name;
}

/// A world with the game's contact rules and element factory in a play view of a layout.
struct ElementStage : AnimationStage {
    explicit ElementStage(const platform::Screen& screen = platform::Screen::tablet())
        : AnimationStage(screen) {
        engine = world.createWorld();
        engine->SetContactListener(listener.get());
        jarScene().fishAnimState = 1;
        jarScene().levelInPlay = 1;
    }
    ~ElementStage() {
        world.destroyWorld();
        listener.reset();
    }

    bool pad() const { return appStatus().deviceIsPad; }
    float d() const { return pad() ? 1.0f : 2.0f; }
    float H() const { return pad() ? 768.0f : 320.0f; }

    ElementPlacement at(float x, float y, float hw, float hh, ElementKind kind,
                        bool isStatic = false) {
        ElementPlacement p;
        p.world = engine;
        p.parentView = playView.get();
        p.isStatic = isStatic;
        p.topLeft = {x, y};
        p.halfWidth = hw;
        p.halfHeight = hh;
        p.kind = kind;
        return p;
    }

    /// The ground box of the layout, as every level makes it.
    b2Body* groundBox() {
        b2Body* ground =
            pad()
                ? factory.addstaticBoxWithWorld(at(0, 703, 512, 25, ElementKind::StaticBox, true))
                : factory.addstaticBoxWithWorld(at(0, 290, 284, 25, ElementKind::StaticBox, true));
        jarScene().groundBoxBody = ground;
        return ground;
    }

    b2Body* jar(float x, float y, float angle = 0) {
        ElementPlacement p = at(x, y, 50 / d(), 50 / d(), ElementKind::Jar);
        p.setAngle = angle != 0;
        p.angle = angle;
        b2Body* body = factory.addJarWithWorld(p);
        jarScene().jarBody = body;
        return body;
    }

    /// One frame of the gameplay screen: a step of 1/60 s and three of 1/180 s, keeping a
    /// jar that is being counted as stuck awake before each of the three (as the screen does,
    /// or a sleeping jar would stop being counted).
    void frame() {
        engine->Step(1.0f / 60, 8, 100);
        for (int i = 0; i < 3; ++i) {
            if (contactSignals().stuckCounter > 0 && jarScene().jarBody)
                jarScene().jarBody->SetAwake(true);
            engine->Step(1.0f / 180, 8, 100);
        }
    }

    /// The landing the gameplay screen calls safe: the jar's bottom on the ground box's first
    /// fixture while it falls slower than 13 m/s and stands within about a degree of upright.
    bool safeLanding() const {
        b2Body* jarBody = jarScene().jarBody;
        b2Body* ground = jarScene().groundBoxBody;
        if (!jarBody || !ground)
            return false;
        b2Fixture* bottom = jarBody->GetFixtureList();
        b2Fixture* top = ground->GetFixtureList();
        for (const MyContact& c : listener->contacts()) {
            bool pair = (c.fixtureA == bottom && c.fixtureB == top) ||
                        (c.fixtureA == top && c.fixtureB == bottom);
            if (pair && jarBody->GetLinearVelocity().y > -13.0f &&
                std::fabs(std::sin(jarBody->GetAngle())) < 0.017443559708706372)
                return true;
        }
        return false;
    }

    World world;
    std::unique_ptr<MyContactListener> listener = std::make_unique<MyContactListener>();
    b2World* engine = nullptr;
    PhysicsElements factory;
};
