#pragma once

#include "platform/animation/AnimationDelegate.h"
#include "platform/animation/AnimationValue.h"
#include "platform/animation/LayerState.h"
#include "platform/animation/TimingFunction.h"
#include "platform/foundation/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Layer;

/// What an animation shows outside its active time: `Forwards` holds the end value after it
/// ends (while it stays on its layer), `Backwards` the start value before its begin time.
enum class FillMode { Removed, Forwards, Backwards, Both };

/// A layer animation of one key path. Animations are values: `Layer::addAnimation` stores a
/// copy, and the delegate receives that copy.
///
/// Timing, in the layer's time: the animation is active from `beginTime` for
/// duration × (autoreverses ? 2 : 1) × max(repeatCount, 1) seconds (divided by `speed`). A
/// `beginTime` of 0 means "now": the layer sets it to its current time when the copy is
/// added. A fractional repeat count ends part-way through a pass; an infinite or huge one
/// loops for the life of the layer.
class Animation {
public:
    virtual ~Animation() = default;
    virtual std::shared_ptr<Animation> clone() const = 0;

    std::string keyPath;
    double beginTime = 0;
    /// 0 means the default of 0.25 s.
    double duration = 0;
    double speed = 1;
    double timeOffset = 0;
    double repeatCount = 0;
    bool autoreverses = false;
    FillMode fillMode = FillMode::Removed;
    bool removedOnCompletion = true;
    /// Linear when unset.
    std::optional<TimingFunction> timingFunction;
    /// Kept alive by the animation until it is gone, as the phone's framework does.
    std::shared_ptr<AnimationDelegate> delegate;

    /// Extra key-value entries carried with the animation ("animationType", …).
    void setValue(std::string_view key, Value value) { extras.set(key, std::move(value)); }
    const Value& value(std::string_view key) const { return extras[key]; }
    /// A layer carried with the animation ("parentLayer"); held until the animation goes.
    void setLayer(std::string_view key, std::shared_ptr<Layer> layer);
    std::shared_ptr<Layer> layer(std::string_view key) const;

    double effectiveDuration() const { return duration > 0 ? duration : 0.25; }
    /// Length of the active time in the animation's own time; infinite for endless loops.
    double activeDuration() const;
    /// The layer time at which the animation ends; infinite for endless loops.
    double endTime() const;
    /// The curve fraction shown at layer time `layerTime`, or nothing when the animation has
    /// no effect then (before its begin or after its end without fill).
    std::optional<double> progressAt(double layerTime) const;
    /// The value shown at curve fraction `progress`; `current` holds the values shown
    /// underneath (model values and earlier animations), used for a missing from or to.
    virtual std::optional<AnimationValue> valueAt(double progress,
                                                  const LayerState& current) const = 0;

private:
    double progressOf(double localTime, bool atEnd) const;

    Value extras = Value::dictionary();
    std::map<std::string, std::shared_ptr<Layer>, std::less<>> layers;
};

} // namespace platform
