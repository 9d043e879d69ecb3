/*
 * Plays a JSON script of taps and drags into a window as if fingers had made them. read loads a
 * file and passes its text to parse, which checks the steps and gives either a whole script or an
 * error message. start then turns the steps into timers that call the window's touch methods, and
 * stop cancels them. An outlet is looked up by name only when its tap comes due, so a missing one
 * is reported while the script runs.
 */
#include "platform/ui/TouchScript.h"

#include "platform/foundation/RegularFile.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/OutletTable.h"
#include "platform/ui/Window.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace platform {

namespace {

using nlohmann::json;

bool finite(const json& value) {
    // The type is checked first because get<double> throws on a value that is not a number.
    return value.is_number() && std::isfinite(value.get<double>());
}

std::optional<Point> point(const json& value) {
    if (!value.is_array() || value.size() != 2 || !finite(value[0]) || !finite(value[1]))
        return std::nullopt;
    Point p{value[0].get<double>(), value[1].get<double>()};
    // Screens are at most a few thousand points wide; a wild number is a typing error.
    if (std::fabs(p.x) > 1e5 || std::fabs(p.y) > 1e5)
        return std::nullopt;
    return p;
}

std::string stepName(const std::string& source, std::size_t index) {
    return source + ": step " + std::to_string(index + 1);
}

// The frontmost first: later siblings lie over earlier ones.
View* searchOutlet(View& view, const std::string& name) {
    auto children = view.subviews();
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        if (View* found = searchOutlet(**child, name))
            return found;
    // A view's own outlets are asked after its subviews, so an owner further down wins over it. An
    // outlet holding nothing is passed over and the search goes on.
    if (auto* owner = dynamic_cast<OutletOwner*>(&view)) {
        OutletTable table;
        owner->declareOutlets(table);
        for (const auto& outlet : table.outlets)
            if (outlet.name == name && outlet.current)
                if (auto held = outlet.current())
                    return held.get();
    }
    return nullptr;
}

} // namespace

std::optional<TouchScript> TouchScript::parse(const std::string& text, const std::string& source,
                                              std::string& error) {
    // With exceptions turned off, bad input comes back as a discarded value instead of throwing.
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        error = source + ": not JSON";
        return std::nullopt;
    }
    if (!document.is_array()) {
        error = source + ": a script is an array of steps";
        return std::nullopt;
    }
    if (document.size() > kMaxSteps) {
        error = source + ": more than " + std::to_string(kMaxSteps) + " steps";
        return std::nullopt;
    }
    TouchScript script;
    script.source = source;
    for (std::size_t i = 0; i < document.size(); ++i) {
        const json& entry = document[i];
        // Writes the message and returns nullopt, which becomes the empty result, so each check
        // below can end the parse in one statement. Messages count steps from 1.
        auto fail = [&](const std::string& why) {
            error = stepName(source, i) + ": " + why;
            return std::nullopt;
        };
        if (!entry.is_object())
            return fail("a step is an object");
        // The order matters: indexing a const object by a missing key is undefined, and reading a
        // double needs a number.
        if (!entry.contains("at") || !finite(entry["at"]) || entry["at"].get<double>() < 0 ||
            entry["at"].get<double>() > kMaxSeconds)
            return fail("\"at\" must be a number of seconds from 0");
        Step step;
        step.at = entry["at"].get<double>();
        // The bools add up as 0 or 1, so a step with both "tap" and "drag" gives 2 and one with no
        // action gives 0; both are refused.
        int actions = entry.contains("tap") + entry.contains("tapAt") + entry.contains("drag");
        if (actions != 1)
            return fail("give exactly one of \"tap\", \"tapAt\" and \"drag\"");
        // A misspelt key such as "second" is refused here, as it would otherwise be silently
        // ignored.
        for (const auto& [key, value] : entry.items())
            if (key != "at" && key != "tap" && key != "tapAt" && key != "drag" && key != "seconds")
                return fail("unknown key \"" + key + "\"");
        if (entry.contains("seconds") && !entry.contains("drag"))
            return fail("\"seconds\" belongs to a drag");
        if (entry.contains("tap")) {
            if (!entry["tap"].is_string() || entry["tap"].get<std::string>().empty())
                return fail("\"tap\" names an outlet");
            step.kind = Step::Kind::TapOutlet;
            step.outlet = entry["tap"].get<std::string>();
        } else if (entry.contains("tapAt")) {
            auto at = point(entry["tapAt"]);
            if (!at)
                return fail("\"tapAt\" is a point [x, y]");
            step.kind = Step::Kind::TapAt;
            step.from = step.to = *at;
        } else {
            const json& drag = entry["drag"];
            std::optional<Point> from, to;
            if (drag.is_array() && drag.size() == 2) {
                from = point(drag[0]);
                to = point(drag[1]);
            }
            if (!from || !to)
                return fail("\"drag\" is two points [[x, y], [x, y]]");
            step.kind = Step::Kind::Drag;
            step.from = *from;
            step.to = *to;
            if (entry.contains("seconds")) {
                if (!finite(entry["seconds"]) || entry["seconds"].get<double>() <= 0 ||
                    entry["seconds"].get<double>() > 60)
                    return fail("\"seconds\" is a drag's length, above 0 and at most 60");
                step.seconds = entry["seconds"].get<double>();
            }
        }
        script.steps.push_back(step);
    }
    return script;
}

std::optional<TouchScript> TouchScript::read(const std::filesystem::path& file,
                                             std::string& error) {
    auto reading = RegularFile::read(file, kMaxFileBytes);
    if (reading.outcome == RegularFile::Outcome::TooLarge) {
        error = file.string() + ": larger than a script may be (" +
                std::to_string(kMaxFileBytes / 1024) + " KB)";
        return std::nullopt;
    }
    if (!reading) {
        error = file.string() + ": cannot be read: " + reading.why;
        return std::nullopt;
    }
    return parse(reading.bytes, file.string(), error);
}

View* TouchScript::findOutlet(View& root, const std::string& name) {
    return searchOutlet(root, name);
}

// Schedules the touches of all steps at once, with delays counted from this call. The timers keep
// copies of the steps and of onError but only a reference to the window, so it must outlive them
// or stop() must be called before it goes.
void TouchScript::start(Window& window, std::function<void(const std::string&)> onError) {
    // A second start replaces the first run instead of adding to it.
    stop();
    // Each step takes a finger number of its own, so overlapping steps never mix.
    int finger = 1000;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step step = steps[i];
        int id = ++finger;
        auto at = [&](double delay, std::function<void()> action) {
            timers.push_back(Timer::schedule(
                delay, false, [action = std::move(action)](Timer&) { action(); },
                RunLoopMode::Common));
        };
        std::string name = stepName(source, i);
        switch (step.kind) {
        case Step::Kind::TapOutlet: {
            // The point is found as the step comes due, in the screen then on top.
            auto where = std::make_shared<std::optional<Point>>();
            // The touch-down timer fills in where and the lift timer reads it, so both share it.
            // It stays empty when the outlet is not found, and then no lift is sent for a finger
            // that never came down.
            at(step.at, [&window, step, name, where, onError, id] {
                View* view = findOutlet(window, step.outlet);
                if (!view || !view->window()) {
                    if (onError)
                        onError(name + ": no outlet \"" + step.outlet + "\" on the screen");
                    return;
                }
                // Kept for the lift, so the finger goes up where it came down even if the view
                // moves in between.
                Point centre =
                    view->convertPointTo({view->bounds().midX(), view->bounds().midY()}, &window);
                *where = centre;
                window.touchDown(id, centre);
            });
            at(step.at + kTapHold, [&window, where, id] {
                if (*where)
                    window.touchUp(id, **where);
            });
            break;
        }
        case Step::Kind::TapAt:
            at(step.at, [&window, step, id] { window.touchDown(id, step.from); });
            at(step.at + kTapHold, [&window, step, id] { window.touchUp(id, step.from); });
            break;
        case Step::Kind::Drag:
            at(step.at, [&window, step, id] { window.touchDown(id, step.from); });
            for (int k = 1; k <= kDragMoves; ++k) {
                // f ends at exactly 1, so the last move lands on the end point. In a drag due at 2
                // that lasts 0.4, a move with f = 0.5 is halfway along and due at 2.2.
                double f = static_cast<double>(k) / kDragMoves;
                Point p{step.from.x + (step.to.x - step.from.x) * f,
                        step.from.y + (step.to.y - step.from.y) * f};
                at(step.at + step.seconds * f, [&window, p, id] { window.touchMove(id, p); });
            }
            // The extra microsecond gives the lift a later due time than the last move, which is
            // due at step.at + step.seconds.
            at(step.at + step.seconds + 1e-6, [&window, step, id] { window.touchUp(id, step.to); });
            break;
        }
    }
}

void TouchScript::stop() {
    for (auto& timer : timers)
        timer->invalidate();
    timers.clear();
}

} // namespace platform
