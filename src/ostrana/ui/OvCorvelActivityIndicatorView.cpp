/*
 * Turns a theme image by chaining short animations: the end of each step advances the angle and
 * starts the next one, until `_isAnimating` is found false. No timer is involved, and the chain
 * also ends when the view is gone.
 */
#include "ostrana/ui/OvCorvelActivityIndicatorView.h"

#include "ostrana/ui/OvTheming.h"
#include "platform/ui/ViewAnimation.h"

#include <numbers>

using platform::Rect;
using platform::ViewAnimation;

std::shared_ptr<OvCorvelActivityIndicatorView>
OvCorvelActivityIndicatorView::make(const Rect& frame) {
    return std::make_shared<OvCorvelActivityIndicatorView>(frame);
}

OvCorvelActivityIndicatorView::OvCorvelActivityIndicatorView(const Rect& frame) : View(frame) {
    userInteractionEnabled = false;
    auto image = OvTheming::sharedInstance().getImageFromPath(kSpinnerImage);
    if (!image)
        return;
    platform::Size size = image->size();
    _spinnerView = platform::ImageView::make(Rect::make(0, 0, size.width, size.height), image);
    _spinnerView->setCenter(
        {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
    addSubview(_spinnerView);
}

void OvCorvelActivityIndicatorView::startAnimating() {
    _isAnimating = true;
    step();
}

void OvCorvelActivityIndicatorView::step() {
    // Without an image no chain starts, though `isAnimating` still says true.
    if (!_spinnerView)
        return;
    // The completion may run after the view is gone, so it must not keep or assume it. This needs
    // a view owned by a `shared_ptr`, as `make` gives.
    std::weak_ptr<View> self = weak_from_this();
    double angle = _angle;
    auto image = _spinnerView;
    ViewAnimation::animate(
        kStepDuration, 0, ViewAnimation::kCurveLinear,
        [image, angle] { image->setTransform(platform::AffineTransform::makeRotation(angle)); },
        [self](bool) {
            auto view = std::static_pointer_cast<OvCorvelActivityIndicatorView>(self.lock());
            if (!view)
                return;
            view->_angle += kStepAngle;
            // The angles run 0, 46, 92 and so on to 322 degrees; the next, 368, is past the turn
            // and becomes 0. A round is therefore eight steps, or 0.8 s.
            if (view->_angle > 2 * std::numbers::pi)
                view->_angle = 0;
            if (view->_isAnimating)
                view->step();
        });
}
