// The machines of the level in play: the screen's checks in the tick's order, each handed to
// the class of its family, and the level start and teardown of their shared context.
#include "gameplay/GamePlayViewController.h"

#include "gameplay/machines/Bombs.h"
#include "gameplay/machines/Clamps.h"
#include "gameplay/machines/GlueBlocks.h"
#include "gameplay/machines/Guns.h"
#include "gameplay/machines/Rockets.h"
#include "gameplay/machines/Teleports.h"
#include "levels/Levels.h"
#include "physics/Box2DAdapter.h"
#include "physics/World.h"
#include "platform/ui/ImageView.h"
#include "shared/ElementKind.h"
#include "shared/NavigationState.h"

#include <box2d/box2d.h>

void GamePlayViewController::checkRocketConditions() {
    rockets->checkRocketConditions();
}
void GamePlayViewController::checkGunConditions() {
    guns->checkGunConditions();
}
void GamePlayViewController::checkClampConditions() {
    clamps->checkClampConditions();
}
void GamePlayViewController::checkBombConditions() {
    bombs->checkBombConditions();
}
void GamePlayViewController::checkTeleportingConditions() {
    teleports->checkTeleportingConditions();
}
void GamePlayViewController::checkGlueBlockConditions() {
    glueBlocks->checkGlueBlockConditions();
}
bool GamePlayViewController::checkTeleportingDConditions(int index) {
    return teleports->checkTeleportingDConditions(index);
}

// The level start: the machines meet the new world and start counting again.
void GamePlayViewController::startMachines() {
    auto& c = machineContext;
    c.world = objWorld.get();
    c.engine = world;
    c.elements = objPhysicsElements.get();
    c.restView = restView.get();
    c.animationView = animationView.get();
    c.waterBase = waterBase.get();
    c.waterBaseAnim = waterBaseAnim.get();
    c.layout = layout();
    c.report = [this](std::string_view name, b2Body* body, GameEventValues values) {
        report(name, body, std::move(values));
    };
    c.iceBreak = [this](platform::Point centre, platform::Size size) { iceBreak(centre, size); };
    c.loseJar = [this](const std::string& reason) { loseJarFor(reason); };
    rockets->levelStarted();
    bombs->levelStarted();
    guns->levelStarted();
}

// The teardown: nothing of the old world may be reached any more.
void GamePlayViewController::endMachines() {
    guns->levelEnded();
    machineContext.world = nullptr;
    machineContext.engine = nullptr;
    machineContext.elements = nullptr;
}

void GamePlayViewController::report(std::string_view name, b2Body* body, GameEventValues values) {
    if (!onGameEvent)
        return;
    GameEvent event;
    event.tick = state.tickCount;
    event.name = std::string(name);
    if (body && objLevels) {
        const auto& bodies = objLevels->elementBodies();
        for (std::size_t n = 1; n < bodies.size(); ++n)
            if (bodies[n] == body)
                event.element = static_cast<int>(n);
    }
    event.values = values.take();
    onGameEvent(event);
}

void GamePlayViewController::reportShellPaid(b2Body* shell, int paid) {
    if (!onGameEvent || !shell)
        return;
    GameEventValues values;
    values.add("paid", paid);
    // The block that knocked it still touches it on the tick after the hit.
    if (objLevels) {
        const auto& bodies = objLevels->elementBodies();
        for (b2ContactEdge* edge = shell->GetContactList(); edge; edge = edge->next) {
            if (!edge->contact->IsTouching())
                continue;
            for (std::size_t n = 1; n < bodies.size(); ++n)
                if (bodies[n] == edge->other &&
                    Box2DAdapter::kindOf(edge->other) == ElementKind::Block)
                    values.add("block", static_cast<int>(n));
        }
    }
    report("shell-paid", shell, std::move(values));
}
