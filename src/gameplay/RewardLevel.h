#pragma once

#include "platform/graphics/Rect.h"
#include "shared/DeviceLayout.h"

#include <array>
#include <functional>
#include <memory>

class b2Body;

namespace platform {
class Label;
class Timer;
class View;
} // namespace platform

/// The countdown and the shells of a reward level: 20 seconds from the end of the start
/// zoom in which each shell knocked by a block pays 50 (an animation and a floating label
/// where it was); the level ends 0.3 s after the time runs out or after all six shells are
/// in, which is noticed when the countdown next changes; an end that falls while the level
/// is paused waits for play to resume. Main thread only.
class RewardLevel {
public:
    static constexpr int kSeconds = 20;
    static constexpr double kEndDelay = 0.3;

    /// What the gameplay screen lends it.
    struct Context {
        std::function<DeviceLayout()> layout;
        /// Host of the shell animations (same coordinates as the play view).
        std::function<platform::View*()> animationView;
        std::function<platform::Label*()> timeLabel;
        /// The screen's floating score label (kind 2, a bonus).
        std::function<void(int x, int y, int points, int kind)> addLabelScore;
        std::function<bool()> zoomInProgress;
        std::function<int()> currentLevel;
        /// Opens the level-complete view.
        std::function<void()> levelComplete;
        /// The level's end is scheduled: the level-complete view opens `kEndDelay` later
        /// (optional).
        std::function<void()> endComing;
        /// Whether the level is being played (not paused, not under the shop).
        std::function<bool()> playing;
        /// Hears each shell paid for, with the number paid so far (optional).
        std::function<void(b2Body* shell, int paid)> shellPaid;
    };

    /// Where the countdown's label stands over the level, in the screen's points.
    static platform::Rect countdownFrame(DeviceLayout layout);
    /// The frames of its two stopwatches, in the label's points: either side of the number,
    /// clear of it.
    static std::array<platform::Rect, 2> stopwatchFrames(DeviceLayout layout);

    explicit RewardLevel(Context context);
    ~RewardLevel();
    RewardLevel(const RewardLevel&) = delete;
    RewardLevel& operator=(const RewardLevel&) = delete;

    /// The level start: 20 seconds, no shells paid; an end still pending is dropped.
    void start();
    /// The per-tick check, after the bombs and the guns.
    void checkRewardCompletionCondition();
    /// The shells' turn-back steps at the ends of their paths (see the source).
    void moveShellInY();
    void moveShellInX();
    /// Drops a pending end (a restart, a skip, the teardown): it never reaches a level
    /// other than the one that scheduled it.
    void cancel();

    /// Seconds left; 0 once the level has ended.
    int rewardTimeSec = kSeconds;
    /// Ticks within the current second; it runs on across level starts.
    int rewardTimeCount = 0;
    /// Shells knocked by a block in this level.
    int rewardStarsCollected = 0;
    /// The end is scheduled, or came while the level was paused and waits for play.
    bool endPending() const { return endTimer != nullptr || endHeld; }

private:
    void scheduleEnd();
    void rewardLevelComp(int generation);
    void payShell(std::size_t entry);

    Context context;
    std::shared_ptr<platform::Timer> endTimer;
    bool endHeld = false;
    /// Raised by every start and cancel; an end scheduled under another value is stale.
    int generation = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
