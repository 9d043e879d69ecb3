/*
 * Finds the next start or end among the tracked layers' animations and delivers it to the
 * delegate. earliest computes due times from each layer's time map; nextDueTime reports the result
 * to the run loop, and fireDue asks again after every delivery because a callback may change the
 * animations. The state of an animation lives in its layer's attached list, in the started and
 * stopped flags.
 */
#include "platform/animation/AnimationScheduler.h"

#include "platform/animation/Layer.h"
#include "platform/animation/MediaTime.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr double kSameInstant = 1e-9;
// Callbacks that keep adding animations due at once must not hang the loop.
constexpr int kMaxEventsPerTurn = 100000;
} // namespace

AnimationScheduler& AnimationScheduler::shared() {
    static AnimationScheduler scheduler;
    return scheduler;
}

void AnimationScheduler::track(const std::shared_ptr<Layer>& layer) {
    RunLoop::main().addSource(this);
    for (const auto& known : layers)
        if (known.lock() == layer)
            return;
    layers.push_back(layer);
}

std::optional<AnimationScheduler::Event> AnimationScheduler::earliest(double now) const {
    std::optional<Event> best;
    // Times within kSameInstant count as equal; the lower sequence then wins, and for one sequence
    // the start comes before the end.
    auto consider = [&](const Event& e) {
        if (!best || e.time < best->time - kSameInstant ||
            (std::fabs(e.time - best->time) <= kSameInstant &&
             (e.sequence < best->sequence ||
              (e.sequence == best->sequence && e.isStart && !best->isStart))))
            best = e;
    };
    // Drops layers that are gone or hold no animations, so the lock in the loop below yields a
    // layer. A dropped layer is watched again only after another track call.
    layers.erase(std::remove_if(layers.begin(), layers.end(),
                                [](const std::weak_ptr<Layer>& w) {
                                    auto layer = w.lock();
                                    return !layer || layer->attached.empty();
                                }),
                 layers.end());
    for (const auto& weak : layers) {
        auto layer = weak.lock();
        Layer::TimeMap map = layer->timeMap();
        double local = map.scale * now + map.shift;
        for (const auto& a : layer->attached) {
            if (a.stopped)
                continue;
            // An animation waits for its end only once its start has been delivered, so even one
            // that is wholly overdue reports both, start first.
            double target = a.started ? a.animation->endTime() : a.animation->beginTime;
            if (std::isinf(target))
                continue;
            double due;
            // Overdue events take the current time, not their past one, so sequence decides among
            // them. Later ones invert the map: target 6, shift 2 and scale 2 come due at 2.
            if (local >= target - kSameInstant)
                due = now;
            else if (map.scale > 0)
                due = (target - map.shift) / map.scale;
            else
                continue; // frozen: never comes due
            consider({due, a.sequence, !a.started, layer});
        }
    }
    return best;
}

std::optional<double> AnimationScheduler::nextDueTime() const {
    auto event = earliest(MediaTime::now());
    if (!event)
        return std::nullopt;
    return event->time;
}

void AnimationScheduler::fireDue(double now) {
    // Judged at the turn's own time: on a running clock, "due now" measured a moment later
    // would never be due at the turn's time, and the event would never fire.
    for (int i = 0; i < kMaxEventsPerTurn; ++i) {
        auto event = earliest(now);
        if (!event || event->time > now + kSameInstant)
            return;
        auto& list = event->layer->attached;
        auto it = std::find_if(list.begin(), list.end(), [&](const Layer::Attached& a) {
            return a.sequence == event->sequence;
        });
        if (it == list.end())
            continue;
        // Held in local pointers because the erase below, or a delegate changing the list, can
        // invalidate the iterator.
        std::shared_ptr<const Animation> animation = it->animation;
        auto delegate = it->animation->delegate;
        if (event->isStart) {
            // Set before the callback, so a nested search does not pick this start again.
            it->started = true;
            if (delegate)
                delegate->animationDidStart(animation);
            continue;
        }
        // An animation that stays on the layer after its end is skipped by earliest from here on,
        // so its stop is not reported twice.
        it->stopped = true;
        if (it->animation->removedOnCompletion)
            list.erase(it);
        if (delegate)
            delegate->animationDidStop(animation, true);
    }
}

void AnimationScheduler::reset() {
    layers.clear();
    RunLoop::main().removeSource(this);
}

} // namespace platform
