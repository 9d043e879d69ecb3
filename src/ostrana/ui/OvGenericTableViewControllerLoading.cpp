// The page table's loading side: its loading views, the refresh of mutable pages, fetch
// completions, the unsupported-element filter, banner prefetching, dimming and sizes.
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvLoginHandler.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvUIDescription.h"
#include "ostrana/ui/OvEventButton.h"
#include "ostrana/ui/OvGenericTableView.h"
#include "ostrana/ui/OvGenericTableViewController.h"
#include "ostrana/ui/OvMainNavControllerInterface.h"
#include "ostrana/ui/OvModalViewController.h"
#include "ostrana/ui/OvTabLoadingView.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"

#include <cmath>

using platform::Rect;
using platform::Value;

// Without a progress skin this falls back to the tab loading view. Otherwise it builds a skinned
// back bar from a synthetic "back_bar" element and lays it over the table, replacing an indicator
// that is already up.
void OvGenericTableViewController::showProgressIndicator() {
    if (!_progressSkin) {
        showTabLoadingView();
        return;
    }
    // The no-back skin is chosen only when the page has no back bar and such a skin was given; in
    // the other cases the normal progress skin is used.
    const std::string& name =
        (_shouldHaveBackBar || !_progressSkinNoBack) ? *_progressSkin : *_progressSkinNoBack;
    auto skin = OvTheming::sharedInstance().getSkinDescription(name);
    Value element = Value::dictionary();
    element.set("type", "back_bar");
    element.set("backtext", "Back");
    // The frame comes from the skin's "background" item. If its width is 0 or its x is not finite,
    // the bar starts at the origin and spans the table, keeping the skin's height: width 0 and
    // height 44 on a 320-wide table gives 0, 0, 320, 44.
    Rect frame = OvTheming::dimensionsFromItem(OvTheming::itemForId("background", skin.get()));
    if (frame.width() == 0 || !std::isfinite(frame.minX()))
        frame = Rect::make(0, 0, _tableView->bounds().width(), frame.height());
    // The old view has to leave the table before the pointer is overwritten, or it would stay on
    // screen with nothing here able to remove it.
    if (_progressIndicator)
        _progressIndicator->removeFromSuperview();
    _progressIndicator = OvSkinnedView::initWithUIElement(
        std::make_shared<Value>(std::move(element)), skin, frame, nullptr, false);
    _progressIndicator->setDelegate(this);
    applyTableLooks();
    _tableView->addSubview(_progressIndicator);
    _progressIndicator->setNeedsDisplay();
}

void OvGenericTableViewController::removeProgressIndicator() {
    if (!_progressSkin)
        removeTabLoadingView();
    if (_progressIndicator) {
        // The delegate is cleared first, so a view that something else still holds cannot call
        // back into this controller.
        _progressIndicator->setDelegate(nullptr);
        _progressIndicator->removeFromSuperview();
        _progressIndicator.reset();
    }
}

void OvGenericTableViewController::showTabLoadingView() {
    // At most one loading view exists at a time; repeated calls keep the first, with the bounds
    // the table had then.
    if (_tabLoadingView)
        return;
    _tabLoadingView = OvTabLoadingView::initWithFrame(_tableView->bounds());
    _tableView->addSubview(_tabLoadingView);
}

void OvGenericTableViewController::removeTabLoadingView() {
    if (!_tabLoadingView)
        return;
    _tabLoadingView->cleanup();
    _tabLoadingView->removeFromSuperview();
    _tabLoadingView.reset();
}

// Does nothing harmful when no timer is pending. Resetting the pointer is what makes
// isRefreshPending() answer false.
void OvGenericTableViewController::cancelRefreshTimer() {
    if (_refreshPageTimer)
        _refreshPageTimer->invalidate();
    _refreshPageTimer.reset();
}

// Queues one refetch of the page after kRefreshDelay (1 second). Starting again drops the earlier
// timer, so two calls within that second lead to a single fetch.
void OvGenericTableViewController::startRefreshTimerForUIDescription(
    const std::shared_ptr<OvUIDescription>& page) {
    cancelRefreshTimer();
    // The callback holds a raw this, so it checks this token, which expires with the controller,
    // before touching a member. The page is held weakly too: a pending refresh does not keep it
    // alive, and a page that is gone is not fetched.
    std::weak_ptr<bool> alive = _alive;
    std::weak_ptr<OvUIDescription> weakPage = page;
    _refreshPageTimer =
        platform::Timer::schedule(kRefreshDelay, false, [this, alive, weakPage](platform::Timer&) {
            if (alive.expired())
                return;
            _refreshPageTimer.reset();
            if (auto refetch = weakPage.lock())
                OvFetchManager::sharedInstance().queueServerData(refetch, kPagePriority, 0);
        });
}

void OvGenericTableViewController::removeUnsupportedElementsFromUiDescription(
    OvUIDescription& page) {
    // Each removal ends both loops and restarts the scan from the first group, so no index or
    // count read before the removal is reused. Two unsupported elements take three passes: one for
    // each removal and a last one that finds nothing.
    bool removed = true;
    while (removed) {
        removed = false;
        for (int g = 0; g < page.numberOfGroups() && !removed; ++g)
            for (int i = 0; i < page.itemsInGroup(g) && !removed; ++i)
                if (elementIsUnsupported(page.elementForItem(i, g))) {
                    page.removeElementForItem(i, g);
                    removed = true;
                }
    }
}

// Makes the page current and drops the row elements cached for the previous one. The filter runs
// before the back bar is added, so the bar is not filtered, and the redirect element is looked up
// last, in the page as it will be shown.
void OvGenericTableViewController::takeNewPage(const std::shared_ptr<OvUIDescription>& page) {
    _currentUIDescription = page;
    _rowElements.clear();
    if (page->dataAvailable()) {
        removeUnsupportedElementsFromUiDescription(*page);
        if (_shouldHaveBackBar)
            OvTheming::addBackButttonBarToUiDescription(page.get());
    }
    _pendingRedirectElement = page->uiElementForRedirect();
}

// A notification without a string "url" counts as being about the current page; one for another
// url skips the status handling but still reaches activateUiCheck().
void OvGenericTableViewController::fetchUpdateNotification(const platform::Notification& n) {
    const Value& info = n.userInfo;
    std::string url = info["url"].isString() ? info["url"].stringValue()
                                             : _currentUIDescription->url().value_or("");
    if (url == _currentUIDescription->url().value_or("")) {
        int status = info["status"].intValue(-1);
        if (status == OvFetchManager::Cached) {
            // Must be read before removeProgressIndicator(), which can reset the loading view.
            bool wasLoading = _tabLoadingView != nullptr;
            removeProgressIndicator();
            auto record = std::dynamic_pointer_cast<OvUIDescription>(
                OvFetchManager::sharedInstance().serverDataForURL(url));
            // When the manager has no page record for the url, the current page stays, although
            // the progress indicator is already gone.
            if (record) {
                takeNewPage(record);
                auto& page = *_currentUIDescription;
                if (_navController && _navController->isPullTab()) {
                    // A missing, non-array or empty result leaves the container's present
                    // overrides untouched.
                    auto overrides = _navController->bannerOverridesFromCurrentUiDescription(page);
                    if (overrides && overrides->isArray() && overrides->count() > 0)
                        _navController->setBannerOverrides(std::move(*overrides));
                }
                _tableView->reloadData();
                page.queuePrefetchItemsWithBasePriority(OvFetchManager::kPrefetchPriority);
                doCheckPrefetchImageUrls();
                if (page.isCacheControlUpdateGlobalNav() && _navController)
                    _navController->loadUiDescription();
                if (page.isCacheControlSwitchedUser())
                    OvLoginHandler::sharedInstance().userWasSwitched();
                if (page.hasEventDictionary())
                    platform::NotificationCenter::defaultCenter().post("ostrana-event", this,
                                                                       page.eventDictionary());
                if (wasLoading)
                    flashScrollIndicators();
                if (_navController)
                    _navController->genericTableViewControllerLoadedPage(*this);
                // After a post, the form values kept for the source url are dropped unless the
                // page asks to retain them.
                if (info.contains("waspost") && page.sourceUrl() &&
                    !page.isCacheControlRetainPostData() && _navController)
                    _navController->removeUrlStringFromFormModel(*page.sourceUrl());
            }
        } else if (status == OvFetchManager::NotCached) {
            // Only the skinned indicator is taken down here; a tab loading view stays until it is
            // removed separately.
            if (_progressIndicator) {
                _progressIndicator->setDelegate(nullptr);
                _progressIndicator->removeFromSuperview();
                _progressIndicator.reset();
            }
            displayDialogWithUiDescription(
                OvTheming::sharedInstance().uiDescriptionForNoConnection(), this);
            _pendingConfirmedURLString = kGoBackMarker;
        } else if (status == OvFetchManager::Failed) {
            if (_navController) {
                _navController->loadUiDescription();
                if (_navController)
                    _navController->genericTableViewControllerFailedToLoadPage(*this);
            }
        }
    }
    activateUiCheck();
}

// Reached after every fetch notification, whatever its status. The container's description is
// reloaded even when offline; only the tab prefetch needs a connection, and it is skipped for urls
// containing "inbox.ouid". A null reachability object counts as offline.
void OvGenericTableViewController::activateUiCheck() {
    if (!_currentUIDescription->containsActivateUi() || !_navController)
        return;
    auto* reachability = OvPrivateSession::sharedInstance().getReachability();
    bool online = reachability && reachability->currentReachabilityStatus() != 0;
    if (online && _currentUIDescription->url().value_or("").find("inbox.ouid") == std::string::npos)
        OvFetchManager::attemptToPrefetchTabs(
            OvTheming::sharedInstance().themeCapsString().value_or(""));
    _navController->loadUiDescription();
}

void OvGenericTableViewController::doCheckPrefetchImageUrls() {
    if (!_prefetchImageUrls)
        return;
    auto urls = _currentUIDescription->queuePrefetchImageUrls();
    // With nothing to prefetch the container is told at once, since no later notification would
    // tell it.
    if (!urls || urls->empty()) {
        if (_navController && _navController->answersPrefetch())
            _navController->noPrefetchUrlsToLoad();
        return;
    }
    // Each url is observed by name, for notifications from the fetch manager only. Just the Cached
    // status is reported to the container, so failed images do not count as loaded.
    for (const auto& url : *urls)
        platform::NotificationCenter::defaultCenter().addObserver(
            this, url,
            [this](const platform::Notification& n) {
                if (n.userInfo["status"].intValue(-1) == OvFetchManager::Cached && _navController &&
                    _navController->answersPrefetch())
                    _navController->prefetchUrlLoaded();
            },
            &OvFetchManager::sharedInstance());
}

// Zero removes the dimming button; other amounts create it once and then only change its alpha, so
// going from 0.3 to 0.5 reuses the same view.
void OvGenericTableViewController::setDimAmount(double amount) {
    if (amount == 0) {
        if (_dimmingButton)
            _dimmingButton->removeFromSuperview();
        _dimmingButton.reset();
        return;
    }
    if (!_dimmingButton) {
        // Much larger than a usual table, so the dimming need not be resized when the table's
        // bounds change.
        _dimmingButton = std::make_shared<OvEventButton>(Rect::make(0, 0, 3000, 3000));
        _dimmingButton->setBackgroundColor(platform::Color::black());
        _dimmingButton->addTarget(platform::ControlEvent::TouchDown, [this](platform::Button&) {
            clearSelection();
            const auto& touches = _dimmingButton->lastBeganEvent();
            // Only a single-finger touch is passed on, with its position in the button's own
            // coordinates; the selection is cleared in either case.
            if (_navController && _navController->answersGotTouchPoint() && touches.size() == 1)
                _navController->genericTableViewControllerGotTouchPoint(
                    touches.front()->locationInView(_dimmingButton.get()), *this, *_dimmingButton);
        });
        _tableView->addSubview(_dimmingButton);
    }
    _dimmingButton->setAlpha(amount);
    // Views added to the table since the last call could otherwise cover the dimming.
    _tableView->bringSubviewToFront(_dimmingButton.get());
}

// A visible progress indicator decides the height in place of the rows. Row heights below 45 are
// raised to it, but 0 stays 0, and an open dialog needs at least 320: rows of 30 give 45, or 320
// with a dialog, while rows of 500 give 500 either way.
double OvGenericTableViewController::totalHeight() {
    double height = 0;
    if (_progressIndicator) {
        height = _progressIndicator->sizeThatFits().height;
    } else {
        height = _tableView->totalHeight();
        if (height != 0)
            height = std::max(height, 45.0);
    }
    if (_modalViewController)
        height = std::max(height, 320.0);
    return height;
}
