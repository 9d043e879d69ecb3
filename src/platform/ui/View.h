#pragma once

#include "platform/animation/Layer.h"
#include "platform/animation/LayerDelegate.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Responder.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class GestureRecognizer;
class ViewController;
class Window;

/// A rectangle of the interface: the model of what is drawn and touched. Geometry and
/// appearance live on the view's layer: center is the layer's position, alpha its opacity
/// (kept exactly as set, 1.7 reads back 1.7; drawing clamps), transform its 2-D part.
///
/// Views are made as shared pointers (`View::make` or `std::make_shared`). A view owns its
/// subviews; the superview link is non-owning. Changes made inside a `ViewAnimation` block
/// animate.
class View : public Responder, public LayerDelegate, public std::enable_shared_from_this<View> {
public:
    static std::shared_ptr<View> make(const Rect& frame = {});
    explicit View(const Rect& frame = {});
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    const std::shared_ptr<Layer>& layer() const { return viewLayer; }

    Rect frame() const { return viewLayer->frame(); }
    void setFrame(const Rect& frame);
    Rect bounds() const { return viewLayer->bounds(); }
    void setBounds(const Rect& bounds);
    Point center() const { return viewLayer->position(); }
    void setCenter(Point center);
    AffineTransform transform() const { return viewLayer->transform().affine(); }
    void setTransform(const AffineTransform& transform);
    double alpha() const { return viewLayer->opacity(); }
    void setAlpha(double alpha);
    bool isHidden() const { return viewLayer->isHidden(); }
    void setHidden(bool hidden) { viewLayer->setHidden(hidden); }
    Color backgroundColor() const { return viewLayer->backgroundColor(); }
    void setBackgroundColor(const Color& color) { viewLayer->setBackgroundColor(color); }
    bool clipsToBounds() const { return viewLayer->masksToBounds(); }
    void setClipsToBounds(bool clips) { viewLayer->setMasksToBounds(clips); }

    int tag = 0;
    bool userInteractionEnabled = true;
    /// While this view has a touch, no other view of the window gets one, and it gets none
    /// while others have touches.
    bool exclusiveTouch = false;
    /// Off: a second finger on this view while one is down is ignored.
    bool multipleTouchEnabled = false;

    View* superview() const { return parent; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return children; }
    /// Adds on top; a subview of this view already just moves to the top.
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
    void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
    /// Takes the view out; its layer's animations (and those below) stop unfinished.
    void removeFromSuperview();
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    bool isDescendantOf(const View* view) const;
    /// Depth-first, this view first.
    View* viewWithTag(int tag);
    Window* window() const;

    /// The deepest, frontmost view at `point` (in this view's coordinates) that takes
    /// touches: hidden views, views with alpha below 0.01, views with user interaction off
    /// and points outside `pointInside` are skipped, with everything below them.
    virtual View* hitTest(Point point);
    virtual bool pointInside(Point point) const { return bounds().contains(point); }

    /// Converts between this view's coordinates and `view`'s (the window's when null),
    /// through every transform on the way.
    Point convertPointTo(Point point, const View* view) const;
    Point convertPointFrom(Point point, const View* view) const;
    Rect convertRectTo(const Rect& rect, const View* view) const;

    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return recognizers;
    }

    Responder* nextResponder() const override;
    /// The controller whose root view this is (non-owning, set by the controller).
    ViewController* viewController() const { return controller; }

    /// The class name as interface files name it ("View", "Button", …).
    virtual const char* className() const { return "View"; }
    static const char* staticClassName() { return "View"; }

    /// Running view animations that block touches (see `ViewAnimation`).
    int blockingAnimations = 0;

protected:
    virtual void didMoveToSuperview() {}

private:
    friend class ViewController;
    Point toSuperview(Point p) const;
    Point fromSuperview(Point p) const;
    void noteChange(const char* keyPath);

    std::shared_ptr<Layer> viewLayer;
    View* parent = nullptr;
    std::vector<std::shared_ptr<View>> children;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
    ViewController* controller = nullptr;
};

} // namespace platform
