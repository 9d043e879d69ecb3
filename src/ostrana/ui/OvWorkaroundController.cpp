/*
 * Delays a popup behind a placeholder view. The constructor loads the view at once, which puts the
 * marker on the parent and starts a one-shot timer; the timer's callback removes the marker and
 * creates the popup with this controller as its observer. The parent is held by reference and the
 * observer by bare pointer, so both must outlive their use here.
 */
#include "ostrana/ui/OvWorkaroundController.h"

#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/ui/OvModalViewController.h"
#include "platform/foundation/Timer.h"

OvWorkaroundController::OvWorkaroundController(platform::View& parent,
                                               std::shared_ptr<OvAbstractServerData> popup,
                                               bool workarounds, OvModalPopupObserver* observer)
    : _parentView(parent), _popupUiDescription(std::move(popup)), _workarounds(workarounds),
      _observer(observer) {
    view();
}

OvWorkaroundController::~OvWorkaroundController() {
    // The timer's callback holds a bare this, so it must not fire after destruction. The check
    // below keeps view() from loading a fresh marker, and with it a new timer.
    if (_timer)
        _timer->invalidate();
    if (isViewLoaded())
        view()->removeFromSuperview();
}

void OvWorkaroundController::loadView() {
    auto marker = platform::View::make(platform::Rect::make(10, 10, 1, 1));
    marker->setAlpha(0);
    marker->userInteractionEnabled = false;
    marker->setTransform(OvModalViewController::workaroundTransformForOrientation(
        OvPrivateSession::sharedInstance().currentDeviceOrientation()));
    setView(marker);
    _parentView.addSubview(marker);
    _timer = platform::Timer::schedule(kDelay, false, [this](platform::Timer&) {
        _timer.reset();
        clearWorkaroundViewTimerMethod();
    });
}

void OvWorkaroundController::clearWorkaroundViewTimerMethod() {
    view()->removeFromSuperview();
    _popup =
        OvModalPopupController::initWithUIDescription(_popupUiDescription, _parentView, true, this);
}

void OvWorkaroundController::modalPopupFinished(OvModalPopupController& popup) {
    if (_observer)
        _observer->modalPopupFinished(popup);
}
