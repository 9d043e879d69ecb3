/*
 * Keeps a fixed-size host view turned to match the device. The constructor records the starting
 * orientation, subscribes to orientation changes and puts the view on the top window. Each change
 * then animates the host to an angle worked out from the starting orientation, which never changes
 * afterwards. The destructor undoes the subscription and takes the view off its window.
 */
#include "ostrana/ui/OvTestUIViewController.h"

#include "ostrana/core/OvPrivateSession.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

#include <numbers>

using platform::AffineTransform;
using platform::Rect;

namespace {

constexpr const char* kDeviceOrientationNotification = "UIDeviceOrientationDidChangeNotification";

// Orientations 3 and 4 are the landscape ones; any other value counts as portrait.
bool landscape(int o) {
    return o == 3 || o == 4;
}

AffineTransform turn(double angle) {
    return AffineTransform::makeRotation(angle);
}

} // namespace

OvTestUIViewController::OvTestUIViewController() {
    int now = OvPrivateSession::sharedInstance().currentDeviceOrientation();
    _initialOrientation = _currentOrientation = now;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kDeviceOrientationNotification, [this](const platform::Notification&) {
            deviceOrientationChanged(OvPrivateSession::sharedInstance().currentDeviceOrientation());
        });
    // Without a top window the view is neither loaded nor attached here.
    if (auto* top = OvPrivateSession::sharedInstance().getTopApplicationWindow()) {
        top->addSubview(view());
        top->bringSubviewToFront(view().get());
    }
}

OvTestUIViewController::~OvTestUIViewController() {
    // The observer's callback holds a bare `this`, so it has to go before the object does.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // Calling `view()` on a controller that never loaded one would create a view just to remove
    // it.
    if (isViewLoaded())
        view()->removeFromSuperview();
}

void OvTestUIViewController::loadView() {
    auto host = platform::View::make(Rect::make(0, 0, 320, 480));
    host->setBackgroundColor(platform::Color::clear());
    host->setCenter({160, 240});
    setView(host);
}

// The angle is absolute, measured from the starting orientation and not from the previous one.
// Starting at 3, a move to 1 gives -pi/2 and a move on to 4 gives pi. Combinations without a case
// of their own give no turn.
AffineTransform OvTestUIViewController::hostRotation(int initial, int current) {
    const double pi = std::numbers::pi;
    if (initial == 4) {
        switch (current) {
        case 1:
            return turn(pi / 2);
        case 2:
            return turn(-pi / 2);
        case 3:
            return turn(pi);
        default:
            return AffineTransform::identity();
        }
    }
    if (initial == 3) {
        switch (current) {
        case 1:
            return turn(-pi / 2);
        case 2:
            return turn(pi / 2);
        case 4:
            return turn(pi);
        default:
            return AffineTransform::identity();
        }
    }
    switch (current) {
    case 2:
        return turn(pi);
    case 3:
        return turn(pi / 2);
    case 4:
        return turn(-pi / 2);
    default:
        return AffineTransform::identity();
    }
}

double OvTestUIViewController::rotationDuration(int left, int current) {
    return landscape(left) == landscape(current) ? 0.6 : 0.3;
}

void OvTestUIViewController::deviceOrientationChanged(int orientation) {
    // The old value is saved before it is overwritten, because the duration depends on the step
    // just made: 3 to 4 takes 0.6 s, 4 to 1 takes 0.3 s.
    int left = _currentOrientation;
    _currentOrientation = orientation;
    auto host = view();
    host->setCenter({160, 240});
    AffineTransform rotation = hostRotation(_initialOrientation, orientation);
    // The closure holds its own reference to the host, so the view stays alive for as long as the
    // closure does.
    platform::ViewAnimation::animate(rotationDuration(left, orientation), [host, rotation] {
        host->setTransform(rotation);
        host->setFrame(Rect::make(0, 0, 320, 480));
    });
}
