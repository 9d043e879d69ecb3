/*
 * Keeps the layer tree, maps media time to each layer's local time, and computes the shown values
 * by running the attached animations over a copy of the model. Adding an animation also hands the
 * layer to the AnimationScheduler. Code that ends animations moves them into a local list first
 * and tells their delegates last, so a callback that changes the tree or the animations does not
 * disturb a loop in progress.
 */
#include "platform/animation/Layer.h"

#include "platform/animation/AnimationScheduler.h"
#include "platform/animation/MediaTime.h"

#include <algorithm>

namespace platform {

namespace {
std::uint64_t nextSequence() {
    // One counter serves all layers, so a larger number means a later addAnimation call, whichever
    // layer it was made on.
    static std::uint64_t sequence = 0;
    return ++sequence;
}
} // namespace

std::shared_ptr<Layer> Layer::make() {
    return std::make_shared<Layer>();
}

Layer::Layer() = default;

Layer::~Layer() {
    // Children may outlive this layer through other shared pointers, so their raw parent links
    // must be cleared.
    for (auto& child : children)
        child->parent = nullptr;
    // A layer that dies with animations still owes their stops.
    std::vector<Attached> detached;
    detached.swap(attached);
    reportUnfinished(detached);
}

Rect Layer::frame() const {
    const Rect& b = model.bounds;
    // The anchor becomes the origin, so the transform turns and scales around it. Bounds of 100 ×
    // 50 with anchor (0.5, 0.5) and position (200, 100) give a local rectangle from (-50, -25) and
    // a frame from (150, 75).
    Point anchor{b.size.width * model.anchorPoint.x, b.size.height * model.anchorPoint.y};
    Rect local = Rect::make(-anchor.x, -anchor.y, b.size.width, b.size.height);
    if (model.transform.isIdentity())
        return local.offsetBy(model.position.x, model.position.y);
    return model.transform.affine().apply(local).offsetBy(model.position.x, model.position.y);
}

void Layer::setFrame(const Rect& frame) {
    // The bounds origin and the transform stay as they are; frame() returns this rectangle again
    // only while the transform is the identity.
    model.bounds.size = {frame.width(), frame.height()};
    model.position = {frame.minX() + frame.width() * model.anchorPoint.x,
                      frame.minY() + frame.height() * model.anchorPoint.y};
}

double Layer::valueForKey(std::string_view key, double fallback) const {
    auto it = model.numbers.find(key);
    return it == model.numbers.end() ? fallback : it->second;
}

void Layer::setValueForKey(std::string_view key, double value) {
    model.numbers[std::string(key)] = value;
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
    insertSublayer(layer, children.size());
}

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index) {
    if (!layer || layer.get() == this)
        return;
    if (layer->parent == this) {
        // Reordering within this layer keeps the layer and its animations in the tree.
        auto it = std::find(children.begin(), children.end(), layer);
        // The argument may refer to an element of children itself, so a copy of the pointer is
        // taken before erase shifts the elements. The index counts places after the removal:
        // moving A to 1 in A, B, C gives B, A, C.
        auto keep = *it;
        children.erase(it);
        children.insert(children.begin() + static_cast<long>(std::min(index, children.size())),
                        keep);
        return;
    }
    for (Layer* ancestor = this; ancestor; ancestor = ancestor->parent)
        if (ancestor == layer.get())
            return; // would make a cycle
    if (layer->parent)
        layer->removeFromSuperlayer();
    layer->parent = this;
    children.insert(children.begin() + static_cast<long>(std::min(index, children.size())), layer);
}

void Layer::removeFromSuperlayer() {
    if (!parent)
        return;
    // The erase below may drop the last other owner; this reference keeps the layer alive until
    // its stops are reported.
    auto self = shared_from_this();
    std::vector<Attached> detached;
    detachTree(detached);
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    parent = nullptr;
    reportUnfinished(detached);
}

void Layer::detachTree(std::vector<Attached>& into) {
    // Only collects, without calling delegates, so the whole subtree is bare before the first
    // callback runs. A layer's own animations come before those of its sublayers.
    for (auto& a : attached)
        into.push_back(std::move(a));
    attached.clear();
    for (auto& child : children)
        child->detachTree(into);
}

void Layer::reportUnfinished(std::vector<Attached>& detached) {
    for (auto& a : detached) {
        if (a.stopped)
            continue;
        // Marked before the call, so the same entry cannot report a second stop.
        a.stopped = true;
        if (auto delegate = a.animation->delegate)
            delegate->animationDidStop(a.animation, false);
    }
}

Layer::TimeMap Layer::timeMap() const {
    TimeMap map = parent ? parent->timeMap() : TimeMap{};
    // Puts this layer's step on top of the parent's map. Under a root with begin 10, speed 2 and
    // offset 3, the scale is 2 and the shift -17, so media time 12 becomes local time 7.
    return {map.scale * layerSpeed, (map.shift - begin) * layerSpeed + offset};
}

double Layer::convertTime(double time, const Layer* from) const {
    double media = time;
    if (from) {
        TimeMap f = from->timeMap();
        // A frozen layer has scale 0, and its local time fits no single media time, so the current
        // one stands in.
        media = f.scale != 0 ? (time - f.shift) / f.scale : MediaTime::now();
    }
    TimeMap map = timeMap();
    return map.scale * media + map.shift;
}

double Layer::currentTime() const {
    return convertTime(MediaTime::now());
}

void Layer::addAnimation(const Animation& animation, std::string key) {
    Attached entry;
    entry.animation = animation.clone();
    // Zero means "start now", in this layer's local time; the clone is changed, not the caller's
    // object.
    if (entry.animation->beginTime == 0)
        entry.animation->beginTime = currentTime();
    entry.key = std::move(key);
    entry.sequence = nextSequence();
    std::vector<Attached> replaced;
    // Animations without a key replace nothing and pile up side by side.
    if (!entry.key.empty()) {
        auto it = std::find_if(attached.begin(), attached.end(),
                               [&](const Attached& a) { return a.key == entry.key; });
        if (it != attached.end()) {
            replaced.push_back(std::move(*it));
            attached.erase(it);
        }
    }
    attached.push_back(std::move(entry));
    // shared_from_this needs a layer already owned by a shared pointer, so this cannot be called
    // from a constructor. The replaced animation is reported after the new one is attached, and a
    // delegate that looks up the key finds the new one.
    AnimationScheduler::shared().track(shared_from_this());
    reportUnfinished(replaced);
}

std::shared_ptr<const Animation> Layer::animationForKey(std::string_view key) const {
    if (key.empty())
        return nullptr;
    for (const auto& a : attached)
        if (a.key == key)
            return a.animation;
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& a : attached)
        if (!a.key.empty())
            keys.push_back(a.key);
    return keys;
}

std::size_t Layer::animationCountInTree() const {
    std::size_t n = attached.size();
    for (const auto& child : children)
        n += child->animationCountInTree();
    return n;
}

void Layer::removeAnimation(std::string_view key) {
    if (key.empty())
        return;
    auto it = std::find_if(attached.begin(), attached.end(),
                           [&](const Attached& a) { return a.key == key; });
    if (it == attached.end())
        return;
    std::vector<Attached> detached;
    detached.push_back(std::move(*it));
    attached.erase(it);
    reportUnfinished(detached);
}

void Layer::removeAllAnimations() {
    std::vector<Attached> detached;
    detached.swap(attached);
    reportUnfinished(detached);
}

void Layer::removeAllAnimationsInTree() {
    std::vector<Attached> detached;
    detachTree(detached);
    reportUnfinished(detached);
}

LayerState Layer::presentation() const {
    LayerState state = model;
    if (attached.empty())
        return state;
    double now = currentTime();
    for (const auto& a : attached) {
        auto progress = a.animation->progressAt(now);
        if (!progress)
            continue;
        // Each animation gets the state left by those before it: a second opacity animation
        // without a fromValue starts from the first one's result. One with no progress at this
        // time leaves the state alone.
        if (auto value = a.animation->valueAt(*progress, state))
            state.set(a.animation->keyPath, *value);
    }
    return state;
}

} // namespace platform
