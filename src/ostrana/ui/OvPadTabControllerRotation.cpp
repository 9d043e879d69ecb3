// The tablet container through a rotation: the popover is anchored at the bar, whose place
// changes with the layout, so it is taken down when the rotation starts and opened again on
// the same page once the rotation is over.
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/ui/OvGenericTableViewController.h"
#include "ostrana/ui/OvPadTabController.h"
#include "ostrana/ui/OvPageRecord.h"
#include "ostrana/ui/OvSkinnedView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"

void OvPadTabController::setPadTabPosition(int position) {
    if (position != _currentPadTabPosition)
        _currentPadTabPosition = position;
    if (!_leftBarView)
        return;
    if (position == 0 || position == 2)
        _leftBarView->setHidden(true);
    else if (position == 1)
        _leftBarView->setHidden(false);
}

void OvPadTabController::willRotateToInterfaceOrientation(platform::InterfaceOrientation, double) {
    if (_stack.empty())
        return;
    if (_leftBarView)
        _leftBarView->setHidden(true);
    if (!OvPrivateSession::sharedInstance().isOnPreiOS5()) {
        // Only the first popover comes back: the picker's is not worth re-opening.
        while (_stack.size() > 1)
            _stack.clearLastPopover(false);
        const auto& first = _stack.entries().front();
        auto page = first.page ? first.page->currentUIDescription() : nullptr;
        _urlPostOrientation = page ? page->url() : std::nullopt;
        doRemoveLastPopoverForOrientationChange();
    }
    _recreatePopoverPostOrientation = true;
}

void OvPadTabController::doRemoveLastPopoverForOrientationChange() {
    _stack.clearLastPopover(false);
    // The re-opened page adds itself to the history again.
    if (urlHistoryCount() > 0)
        removeLastUrlHistoryItem();
    _lastPopoverAdded = nullptr;
}

void OvPadTabController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation) {
    // The window of this desktop does not turn under the interface, so the view keeps its
    // identity transform here.
    if (!_recreatePopoverPostOrientation) {
        updateMainViewShouldIntercept(false, false);
        return;
    }
    _recreatePopoverPostOrientation = false;
    if (_leftBarView && _currentPadTabPosition == 1)
        _leftBarView->setHidden(false);
    updateMainViewShouldIntercept(true, true);
    if (OvPrivateSession::sharedInstance().isOnPreiOS5() || _backgroundThreadRunning)
        return;
    _backgroundThreadRunning = true;
    std::weak_ptr<bool> alive = _alive;
    platform::Timer::schedule(kRecreateDelaySeconds, false, [this, alive](platform::Timer&) {
        if (!alive.expired())
            doOpenLastPopoverForOrientationChange(_urlPostOrientation);
    });
}

void OvPadTabController::doOpenLastPopoverForOrientationChange(
    const std::optional<std::string>& url) {
    // A copy: the field is cleared below while the page may still be on its way.
    std::optional<std::string> wanted = url;
    _urlPostOrientation.reset();
    if (wanted)
        pushView(OvPageRecord::forUrl(*wanted), std::nullopt, NoAnimation, false);
    _backgroundThreadRunning = false;
    platform::NotificationCenter::defaultCenter().post(kPopoverRecreatedNotification, this);
}
