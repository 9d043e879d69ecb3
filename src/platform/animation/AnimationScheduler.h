#pragma once

#include "platform/foundation/RunLoop.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class Layer;

/// The animation clock: a run-loop source whose due time is the earliest pending animation
/// event (a start at its begin time, an end). Events are delivered at exactly their media
/// time, in time order (then in the order the animations were added, a start before its own
/// end). A frozen layer (speed 0 on it or an ancestor) has no pending events.
class AnimationScheduler : public RunLoop::Source {
public:
    static AnimationScheduler& shared();

    /// Watches a layer that holds animations (and puts the source on the main run loop).
    void track(const std::shared_ptr<Layer>& layer);
    std::optional<double> nextDueTime() const override;
    void fireDue(double now) override;
    /// Forgets every layer (the test host, between tests).
    void reset();

private:
    struct Event {
        double time = 0;
        std::uint64_t sequence = 0;
        bool isStart = false;
        std::shared_ptr<Layer> layer;
    };
    /// The first event at media time `now`: one whose time has come is due at `now` itself.
    std::optional<Event> earliest(double now) const;

    mutable std::vector<std::weak_ptr<Layer>> layers;
};

} // namespace platform
