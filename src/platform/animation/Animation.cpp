/*
 * Turns layer time into the curve fraction an animation shows. progressAt maps layer time into the
 * animation's own time and checks it against activeDuration; progressOf then folds it into a
 * single pass and applies the timing curve. endTime runs the same mapping backwards.
 */
#include "platform/animation/Animation.h"

#include <cmath>
#include <limits>

namespace platform {

// A null layer erases the entry, so layer() then answers null as for a key never set.
void Animation::setLayer(std::string_view key, std::shared_ptr<Layer> layer) {
    if (layer)
        layers[std::string(key)] = std::move(layer);
    else if (auto it = layers.find(key); it != layers.end())
        layers.erase(it);
}

std::shared_ptr<Layer> Animation::layer(std::string_view key) const {
    auto it = layers.find(key);
    return it == layers.end() ? nullptr : it->second;
}

double Animation::activeDuration() const {
    double pass = effectiveDuration() * (autoreverses ? 2 : 1);
    double count = repeatCount > 0 ? repeatCount : 1;
    if (std::isinf(count))
        return std::numeric_limits<double>::infinity();
    return pass * count;
}

double Animation::endTime() const {
    double active = activeDuration();
    if (std::isinf(active) || speed <= 0)
        return std::numeric_limits<double>::infinity();
    // Solves progressAt's mapping for local == active: begin 10, active 4, offset 1 and speed 2
    // give 10 + 3 / 2 = 11.5.
    return beginTime + (active - timeOffset) / speed;
}

double Animation::progressOf(double local, bool atEnd) const {
    double d = effectiveDuration();
    double pass = d * (autoreverses ? 2 : 1);
    double cycle = local - pass * std::floor(local / pass);
    // An end on a whole number of passes folds to 0, which would show the start; a full pass gives
    // fraction 1, or 0 when autoreversing.
    if (atEnd && cycle < 1e-9)
        cycle = pass;
    // The second half of an autoreversing pass runs back: with d 1, local 3.5 folds to 1.5 and
    // gives 0.5.
    double fraction = autoreverses && cycle > d ? (pass - cycle) / d : cycle / d;
    fraction = std::clamp(fraction, 0.0, 1.0);
    return timingFunction ? timingFunction->evaluate(fraction) : fraction;
}

std::optional<double> Animation::progressAt(double layerTime) const {
    double local = (layerTime - beginTime) * speed + timeOffset;
    double active = activeDuration();
    if (local < 0) {
        if (fillMode == FillMode::Backwards || fillMode == FillMode::Both)
            return progressOf(0, false);
        return std::nullopt;
    }
    if (local >= active) {
        if (fillMode == FillMode::Forwards || fillMode == FillMode::Both)
            return progressOf(active, true);
        return std::nullopt;
    }
    return progressOf(local, false);
}

} // namespace platform
