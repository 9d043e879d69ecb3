#include "gameplay/RewardLevel.h"

#include "levels/Levels.h"

#include "physics/Animation.h"
#include "physics/AnimationSheet.h"
#include "physics/Box2DAdapter.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "shared/CollectedShells.h"
#include "shared/ElementKind.h"
#include "shared/LevelState.h"
#include "shared/MachinePhases.h"
#include "shared/SharedServices.h"

#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>

namespace {

// Moving shells swing between the two ends of their paths in the reward levels: without the
// turn-back they drift off the screen within seconds (in level 105 two shells rise out of
// every block's reach during the start zoom).
bool rewardLevelTurnsShells(int level) {
    return level >= Levels::kFirstRewardLevel && level <= Levels::kLastLevel;
}

// Reverses a shell's velocity along one axis when it lies beyond either end of its path.
void turnBack(ShellMotion mode, bool vertical) {
    auto& s = levelState();
    for (std::size_t i = 0; i < static_cast<std::size_t>(kShellCapacity); ++i) {
        b2Body* body = s.shellBody[i];
        if (!body || s.shellMode[i] != static_cast<std::int32_t>(mode) ||
            body->GetType() == b2_staticBody)
            continue;
        b2Vec2 at = body->GetPosition();
        b2Vec2 v = body->GetLinearVelocity();
        float pos = vertical ? at.y : at.x;
        float to = vertical ? s.shellTo[i].y : s.shellTo[i].x;
        float from = vertical ? s.shellFrom[i].y : s.shellFrom[i].x;
        float along = vertical ? v.y : v.x;
        if ((pos > to && along > 0) || (pos < from && along < 0)) {
            body->SetLinearVelocity(vertical ? b2Vec2(v.x, -v.y) : b2Vec2(-v.x, v.y));
            body->SetAwake(true);
        }
    }
}

} // namespace

platform::Rect RewardLevel::countdownFrame(DeviceLayout layout) {
    switch (layout) {
    case DeviceLayout::Tablet:
        return platform::Rect::make(790, 8, 200, 80);
    case DeviceLayout::Phone:
        return platform::Rect::make(345, 4, 100, 40);
    case DeviceLayout::TallPhone:
        // Twice the tall phone's offset of 44 points to the right.
        return platform::Rect::make(345 + 2 * 44, 4, 100, 40);
    }
    return {};
}

std::array<platform::Rect, 2> RewardLevel::stopwatchFrames(DeviceLayout layout) {
    // On phones the label is 100 points wide, so the stopwatches are 32 points across at its
    // two ends (at 40 points 45 apart they would stand on the number itself).
    if (layout == DeviceLayout::Tablet)
        return {platform::Rect::make(30, 10, 50, 50), platform::Rect::make(120, 10, 50, 50)};
    return {platform::Rect::make(0, 2, 32, 32), platform::Rect::make(68, 2, 32, 32)};
}

RewardLevel::RewardLevel(Context context) : context(std::move(context)) {
}

RewardLevel::~RewardLevel() {
    *alive = false;
    cancel();
}

void RewardLevel::start() {
    cancel();
    rewardTimeSec = kSeconds;
    rewardStarsCollected = 0;
}

void RewardLevel::cancel() {
    generation += 1;
    if (endTimer)
        endTimer->invalidate();
    endTimer.reset();
    endHeld = false;
}

void RewardLevel::moveShellInY() {
    if (rewardLevelTurnsShells(context.currentLevel()))
        turnBack(ShellMotion::Vertical, true);
}

void RewardLevel::moveShellInX() {
    if (rewardLevelTurnsShells(context.currentLevel()))
        turnBack(ShellMotion::Horizontal, false);
}

void RewardLevel::checkRewardCompletionCondition() {
    if (endHeld) {
        // The end came while the level was paused; play has resumed, so it is due now.
        endHeld = false;
        context.levelComplete();
        return;
    }
    moveShellInY();
    moveShellInX();
    if (rewardTimeSec < 1 || context.zoomInProgress())
        return;

    rewardTimeCount += 1;
    if (rewardTimeCount >= 60) {
        rewardTimeCount = 0;
        rewardTimeSec -= 1;
        if (platform::Label* label = context.timeLabel()) {
            char text[16];
            std::snprintf(text, sizeof text, "%.2d", rewardTimeSec);
            label->text = text;
        }
        if (rewardTimeSec == 0) {
            scheduleEnd();
        } else if (collectedShells().collectedShellCount >= kShellCapacity) {
            // All six are in: the label keeps the second just shown.
            rewardTimeSec = 0;
            scheduleEnd();
        }
    }

    auto& shells = collectedShells();
    for (std::size_t i = 0; i < static_cast<std::size_t>(kShellCapacity); ++i) {
        if (!shells.collectedShellNew[i])
            continue;
        shells.collectedShellNew[i] = 0;
        if (shells.collectedShellHitterKind[i] == tagOf(ElementKind::Block))
            payShell(i);
    }
}

void RewardLevel::payShell(std::size_t entry) {
    bool pad = context.layout() == DeviceLayout::Tablet;
    platform::View* shell = Box2DAdapter::viewOf(collectedShells().collectedShellBody[entry]);
    platform::Point centre = shell ? shell->center() : platform::Point{};
    if (auto* service = sharedServices().animationPlayer.get())
        if (platform::View* host = context.animationView()) {
            double cell = pad ? 200 : 100;
            service->playAnimation("ShellAnim", *host, {cell, cell}, centre,
                                   static_cast<float>(platform::Clock::current().mediaTime()), 1,
                                   10, 0.5f, 0, "ShellAnim",
                                   static_cast<std::int32_t>(AnimationSheet::Shell));
        }
    double offset = pad ? 10 : 5;
    context.addLabelScore(static_cast<int>(centre.x + offset), static_cast<int>(centre.y - offset),
                          50, 2);
    rewardStarsCollected += 1;
    if (context.shellPaid)
        context.shellPaid(collectedShells().collectedShellBody[entry], rewardStarsCollected);
}

void RewardLevel::scheduleEnd() {
    if (endTimer)
        endTimer->invalidate();
    int scheduledFor = generation;
    std::weak_ptr<bool> watching = alive;
    endTimer = platform::Timer::schedule(kEndDelay, false,
                                         [this, watching, scheduledFor](platform::Timer&) {
                                             if (!watching.expired())
                                                 rewardLevelComp(scheduledFor);
                                         });
    if (context.endComing)
        context.endComing();
}

void RewardLevel::rewardLevelComp(int scheduledFor) {
    endTimer.reset();
    // A restart, a skip or the teardown since the timer was set: that level is gone.
    if (scheduledFor != generation)
        return;
    // Under the pause menu or the shop the level waits, and ends on the first tick of play.
    if (context.playing && !context.playing()) {
        endHeld = true;
        return;
    }
    context.levelComplete();
}
