/*
 * Keeps a button's looks per control state and turns touches into control events. One touch at a
 * time is followed in `tracking`, from the landing that sets it to the lift, cancel or disabling
 * that clears it, and `highlighted` follows whether that touch is still near. Targets run through
 * `sendActions`, and the getters find their values through `lookup`.
 */
#include "platform/ui/Button.h"

namespace platform {

namespace {
// How far a finger may slide off a button and still count as lifting inside it.
constexpr double kTouchSlack = 70;

// Falls back from the state's own entry to the normal one, then to an empty value. An entry counts
// even when it holds a null image, so storing null for Highlighted gives no image rather than the
// normal one.
template <typename Map>
auto lookup(const Map& map, ControlState state) -> typename Map::mapped_type {
    if (auto it = map.find(state); it != map.end())
        return it->second;
    if (auto it = map.find(ControlState::Normal); it != map.end())
        return it->second;
    return {};
}
} // namespace

std::shared_ptr<Button> Button::make(const Rect& frame) {
    return std::make_shared<Button>(frame);
}

Button::Button(const Rect& frame) : View(frame), label(Label::make()) {
    label->textAlignment = TextAlignment::Center;
    label->font = Font::boldSystem(15);
    titleColors[ControlState::Normal] = Color::white();
}

void Button::setImage(std::shared_ptr<const Image> image, ControlState s) {
    images[s] = std::move(image);
}

void Button::setBackgroundImage(std::shared_ptr<const Image> image, ControlState s) {
    backgrounds[s] = std::move(image);
}

void Button::setTitle(std::string title, ControlState s) {
    titles[s] = std::move(title);
}

void Button::setTitleColor(Color color, ControlState s) {
    titleColors[s] = color;
}

std::shared_ptr<const Image> Button::image(ControlState s) const {
    return lookup(images, s);
}

std::shared_ptr<const Image> Button::backgroundImage(ControlState s) const {
    return lookup(backgrounds, s);
}

std::string Button::title(ControlState s) const {
    return lookup(titles, s);
}

Color Button::titleColor(ControlState s) const {
    return lookup(titleColors, s);
}

void Button::setEnabled(bool value) {
    enabled = value;
    if (!enabled) {
        // Drops a press in progress, so the later lift runs no target.
        highlighted = false;
        tracking.reset();
    }
}

ControlState Button::state() const {
    if (!enabled)
        return ControlState::Disabled;
    if (highlighted)
        return ControlState::Highlighted;
    if (selected)
        return ControlState::Selected;
    return ControlState::Normal;
}

void Button::addTarget(ControlEvent event, Action action) {
    // An empty function would throw when called.
    if (action)
        targets[event].push_back(std::move(action));
}

void Button::removeTargets(ControlEvent event) {
    targets.erase(event);
}

void Button::sendActions(ControlEvent event) {
    // Keeps the button alive if an action drops its last owner.
    auto self = std::static_pointer_cast<Button>(shared_from_this());
    auto it = targets.find(event);
    if (it == targets.end())
        return;
    // A copy, since an action may add or remove targets; such changes count from the next event.
    auto actions = it->second;
    for (auto& action : actions)
        action(*self);
}

bool Button::isNear(const Touch& touch) const {
    // A negative inset widens: a 260 by 38 button accepts x from -70 to 330 and y from -70 to 108.
    return bounds().insetBy(-kTouchSlack, -kTouchSlack).contains(touch.locationInView(this));
}

void Button::touchesBegan(const TouchSet& touches) {
    if (!enabled || touches.empty()) {
        View::touchesBegan(touches);
        return;
    }
    // A second finger is ignored until the first is done.
    if (tracking)
        return;
    tracking = touches.front();
    highlighted = true;
    sendActions(ControlEvent::TouchDown);
}

void Button::touchesMoved(const TouchSet& touches) {
    if (!tracking) {
        // An enabled button keeps touches it does not follow to itself; a disabled one hands them
        // on.
        if (!enabled)
            View::touchesMoved(touches);
        return;
    }
    for (const auto& t : touches)
        if (t == tracking)
            highlighted = isNear(*t);
}

void Button::touchesEnded(const TouchSet& touches) {
    if (!tracking) {
        if (!enabled)
            View::touchesEnded(touches);
        return;
    }
    for (const auto& t : touches) {
        if (t != tracking)
            continue;
        bool inside = isNear(*t);
        // Cleared before the targets run, so they find the button at rest.
        tracking.reset();
        highlighted = false;
        if (inside && enabled)
            sendActions(ControlEvent::TouchUpInside);
        return;
    }
}

void Button::touchesCancelled(const TouchSet& touches) {
    if (!tracking) {
        if (!enabled)
            View::touchesCancelled(touches);
        return;
    }
    for (const auto& t : touches)
        if (t == tracking) {
            tracking.reset();
            highlighted = false;
        }
}

} // namespace platform
