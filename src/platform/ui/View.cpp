/*
 * Keeps a tree of views and the matching tree of layers in step, and converts points between the
 * views' coordinate systems. The setters that can animate report the key path first and write to
 * the layer second, so an open animation block can save the old value. Adding and reordering go
 * through insertSubview, which updates the child list, the parent link and the sublayers together.
 * Hit testing and conversion rest on two helpers, toSuperview and fromSuperview, that cross one
 * level of the tree each.
 */
#include "platform/ui/View.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace platform {

std::shared_ptr<View> View::make(const Rect& frame) {
    return std::make_shared<View>(frame);
}

// The frame goes straight to the layer, not through setFrame: during construction no shared
// pointer owns the view yet, so an animation block could not record it.
View::View(const Rect& frame) : viewLayer(Layer::make()) {
    viewLayer->setDelegate(this);
    viewLayer->setFrame(frame);
}

// The layer, subviews and recognizers are shared and may outlive this view, so their raw pointers
// back to it are cleared.
View::~View() {
    viewLayer->setDelegate(nullptr);
    for (auto& child : children)
        child->parent = nullptr;
    for (auto& r : recognizers)
        r->attachedView = nullptr;
}

void View::noteChange(const char* keyPath) {
    ViewAnimation::willChange(*this, keyPath);
}

// Keeps the bounds origin and replaces only the size. The position is where the anchor point falls
// in the frame: a frame at (100, 50), 200 wide and 80 high, with anchor (0.5, 0.5) gives (200,
// 90).
void View::setFrame(const Rect& frame) {
    noteChange("position");
    noteChange("bounds");
    Rect b = viewLayer->bounds();
    viewLayer->setBounds(Rect::make(b.origin.x, b.origin.y, frame.width(), frame.height()));
    viewLayer->setPosition({frame.minX() + frame.width() * viewLayer->anchorPoint().x,
                            frame.minY() + frame.height() * viewLayer->anchorPoint().y});
}

void View::setBounds(const Rect& bounds) {
    noteChange("bounds");
    viewLayer->setBounds(bounds);
}

void View::setCenter(Point center) {
    noteChange("position");
    viewLayer->setPosition(center);
}

void View::setTransform(const AffineTransform& transform) {
    noteChange("transform");
    viewLayer->setTransform(Transform3D::fromAffine(transform));
}

void View::setAlpha(double alpha) {
    noteChange("opacity");
    viewLayer->setOpacity(alpha);
}

void View::addSubview(const std::shared_ptr<View>& view) {
    insertSubview(view, children.size());
}

void View::insertSubview(const std::shared_ptr<View>& subview, std::size_t index) {
    // A copy: the argument may be an element of `children` itself (bringSubviewToFront),
    // which the erase below would overwrite.
    std::shared_ptr<View> view = subview;
    // Taking in an ancestor would close the tree into a loop, and the walks up the parent links
    // would never end.
    if (!view || view.get() == this || isDescendantOf(view.get()))
        return;
    index = std::min(index, children.size());
    if (view->parent == this) {
        auto it = std::find(children.begin(), children.end(), view);
        auto position = static_cast<std::size_t>(it - children.begin());
        children.erase(it);
        // The index was meant for the list before the erase. With children A, B, C, moving A to
        // index 3 leaves B, C and index 2, so A ends up last.
        if (position < index)
            --index;
    } else if (view->parent) {
        view->removeFromSuperview();
    }
    // The layer goes just below the layer of the subview it is placed under, or on top;
    // indices count the other layers only, as the moving one leaves its place first.
    const auto& layers = viewLayer->sublayers();
    // Sublayers may include layers that belong to no subview, so the child index cannot serve
    // here. With layers X, A, B, where X has no view, inserting at child index 1 gives layer index
    // 2, just below B.
    std::size_t layerIndex = 0;
    bool found = false;
    for (const auto& l : layers) {
        if (l == view->viewLayer)
            continue;
        if (index < children.size() && l == children[index]->viewLayer) {
            found = true;
            break;
        }
        ++layerIndex;
    }
    if (!found)
        layerIndex = layers.size();
    view->parent = this;
    children.insert(children.begin() + static_cast<long>(index), view);
    viewLayer->insertSublayer(view->viewLayer, layerIndex);
    view->didMoveToSuperview();
}

// The index is taken while the view may still be in the list; insertSubview corrects for that. An
// unknown sibling puts the view on top.
void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling) {
    auto it = std::find_if(children.begin(), children.end(),
                           [&](const auto& c) { return c.get() == sibling; });
    insertSubview(view, it == children.end() ? children.size()
                                             : static_cast<std::size_t>(it - children.begin()) + 1);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling) {
    auto it = std::find_if(children.begin(), children.end(),
                           [&](const auto& c) { return c.get() == sibling; });
    insertSubview(view, it == children.end() ? 0 : static_cast<std::size_t>(it - children.begin()));
}

void View::removeFromSuperview() {
    if (!parent)
        return;
    // The superview's list may hold the last owning pointer, so this one keeps the view alive
    // until the hook has run.
    auto self = shared_from_this();
    auto& siblings = parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    parent = nullptr;
    viewLayer->removeFromSuperlayer();
    didMoveToSuperview();
}

void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(children.begin(), children.end(),
                           [&](const auto& c) { return c.get() == view; });
    if (it != children.end())
        insertSubview(*it, children.size());
}

void View::sendSubviewToBack(const View* view) {
    auto it = std::find_if(children.begin(), children.end(),
                           [&](const auto& c) { return c.get() == view; });
    if (it != children.end())
        insertSubview(*it, 0);
}

bool View::isDescendantOf(const View* view) const {
    for (const View* v = this; v; v = v->parent)
        if (v == view)
            return true;
    return false;
}

View* View::viewWithTag(int wanted) {
    if (tag == wanted)
        return this;
    for (auto& child : children)
        if (View* found = child->viewWithTag(wanted))
            return found;
    return nullptr;
}

Window* View::window() const {
    const View* v = this;
    while (v->parent)
        v = v->parent;
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

View* View::hitTest(Point point) {
    // A blocking animation shuts off the whole subtree, not just the view being moved.
    if (isHidden() || !userInteractionEnabled || alpha() < 0.01 || blockingAnimations > 0)
        return nullptr;
    if (!pointInside(point))
        return nullptr;
    // Children are walked front to back; a copy, as an override may change the tree.
    auto snapshot = children;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it)
        if (View* hit = (*it)->hitTest((*it)->fromSuperview(point)))
            return hit;
    return this;
}

// The transform acts around the anchor point, which lands on the layer's position. With bounds 100
// by 50 at the origin, a centred anchor, position (200, 100) and a scale of 2, point (10, 10) is
// (-40, -15) from the anchor and maps to (120, 70).
Point View::toSuperview(Point p) const {
    Rect b = viewLayer->bounds();
    Point anchor{b.origin.x + b.size.width * viewLayer->anchorPoint().x,
                 b.origin.y + b.size.height * viewLayer->anchorPoint().y};
    Point moved = viewLayer->transform().affine().apply(p - anchor);
    return moved + viewLayer->position();
}

Point View::fromSuperview(Point p) const {
    Rect b = viewLayer->bounds();
    Point anchor{b.origin.x + b.size.width * viewLayer->anchorPoint().x,
                 b.origin.y + b.size.height * viewLayer->anchorPoint().y};
    auto inverse = viewLayer->transform().affine().inverted();
    // A transform such as a scale of 0 has no inverse; every point then maps to the same place.
    Point local = inverse ? inverse->apply(p - viewLayer->position()) : Point{};
    return local + anchor;
}

// A null view stops at the top of the tree, in the top view's own coordinates. The call to
// convertPointFrom passes that top view, which has no parent, so the two methods cannot call each
// other endlessly.
Point View::convertPointTo(Point point, const View* view) const {
    // Up to the top of this tree, then down to `view`.
    Point p = point;
    const View* v = this;
    while (v->parent && v != view) {
        p = v->toSuperview(p);
        v = v->parent;
    }
    if (v == view || !view)
        return p;
    return view->convertPointFrom(p, v);
}

Point View::convertPointFrom(Point point, const View* view) const {
    // From `view` up to the common top, then down to this view.
    Point p = view ? view->convertPointTo(point, nullptr) : point;
    // The chain is gathered from this view upwards but applied in reverse, as each step needs a
    // point in its superview's coordinates.
    std::vector<const View*> chain;
    for (const View* v = this; v->parent; v = v->parent)
        chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        p = (*it)->fromSuperview(p);
    return p;
}

Rect View::convertRectTo(const Rect& rect, const View* view) const {
    Point corners[4] = {convertPointTo({rect.minX(), rect.minY()}, view),
                        convertPointTo({rect.maxX(), rect.minY()}, view),
                        convertPointTo({rect.minX(), rect.maxY()}, view),
                        convertPointTo({rect.maxX(), rect.maxY()}, view)};
    Rect r = Rect::make(corners[0].x, corners[0].y, 0, 0);
    for (const Point& c : corners)
        r = r.unionWith(Rect::make(c.x, c.y, 0, 0));
    return r;
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer)
        return;
    // A recognizer has one view at a time, so it leaves the old one before its link is changed.
    if (recognizer->attachedView && recognizer->attachedView != this)
        recognizer->attachedView->removeGestureRecognizer(recognizer.get());
    recognizer->attachedView = this;
    if (std::find(recognizers.begin(), recognizers.end(), recognizer) == recognizers.end())
        recognizers.push_back(recognizer);
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
    auto it = std::find_if(recognizers.begin(), recognizers.end(),
                           [&](const auto& r) { return r.get() == recognizer; });
    if (it == recognizers.end())
        return;
    (*it)->attachedView = nullptr;
    recognizers.erase(it);
}

// Events pass from a root view to its controller, which in turn passes them to that view's
// superview.
Responder* View::nextResponder() const {
    if (controller)
        return controller;
    return parent;
}

} // namespace platform
