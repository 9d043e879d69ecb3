// The tablet container's pages: pushing a page into its popover, going back, the popovers
// coming and going, the bar's buttons and the activations.
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvLoginHandler.h"
#include "ostrana/ui/OvEventButton.h"
#include "ostrana/ui/OvGenericTableView.h"
#include "ostrana/ui/OvGenericTableViewController.h"
#include "ostrana/ui/OvPadTabController.h"
#include "ostrana/ui/OvPageRecord.h"
#include "ostrana/ui/OvSkinnedView.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Touch.h"
#include "platform/ui/ViewAnimation.h"

#include <algorithm>
#include <cmath>

using platform::Rect;
using platform::Value;

namespace {

// The width is fixed and the height follows the rows, held between 120 points and the host's
// height less 40. In a host 768 high, a page of 2000 gives 728 and a page of 50 gives 120. The
// outer max keeps the upper bound from dropping below 120 in a very low host, since std::clamp
// needs its bounds in order.
platform::Size padPopoverContentSize(OvGenericTableViewController& page,
                                     const platform::View& host) {
    double tallest = std::max(120.0, host.bounds().height() - 40);
    return {OvPadTabController::kPopoverWidth, std::clamp(page.totalHeight(), 120.0, tallest)};
}

// One-shot timer that ends the pause begun by stopFetching() in the sign-out paths. It captures no
// container, so it fires even if the container has gone by then.
void padRestartFetching() {
    platform::Timer::schedule(
        0.1, false, [](platform::Timer&) { OvFetchManager::sharedInstance().startFetching(); });
}

} // namespace

// Pushing -----------------------------------------------------------------------------------

void OvPadTabController::pushView(const std::shared_ptr<OvUIDescription>& page,
                                  const std::optional<std::string>& tabId, int animation,
                                  bool noStackPush) {
    // Called for its effect: loadView() makes the bar and the intercept button that the steps
    // below rely on.
    view();
    // A tab the bar doesn't have falls back to "profiletab", then "splashtab", then none. A notice
    // pushed under "challengestab" on a bar without that item is therefore anchored at
    // "profiletab".
    std::optional<std::string> tab = tabId;
    if (tab && !isBarItem(*tab))
        tab = isBarItem("profiletab")  ? std::optional<std::string>("profiletab")
              : isBarItem("splashtab") ? std::optional<std::string>("splashtab")
                                       : std::nullopt;
    if (!tab && isBarItem("splashtab"))
        tab = "splashtab";
    // Stays the null rect if no item applies. pushViewFromRect takes a left edge that is not
    // finite to mean that there is no anchor.
    Rect anchor = OvTheming::nullRect();
    if (tab && _leftBarView)
        anchor = _leftBarView->popoverRectForSkinItem(*tab, platform::Popover::Left, 0);
    else if (_selectedTabId && !noStackPush && _leftBarView && isBarItem(*_selectedTabId))
        anchor = _leftBarView->popoverRectForSkinItem(*_selectedTabId, platform::Popover::Left, 0);
    pushViewFromRect(page, tab, animation, anchor, _leftBarView.get(), noStackPush);
}

// A push that replaces the current history entry goes without animation, which also keeps the
// scroll offset of the page being left from being recorded. An ordinary link records it.
void OvPadTabController::pushViewFromRect(const std::shared_ptr<OvUIDescription>& page,
                                          const std::optional<std::string>& tabId, const Rect& rect,
                                          platform::View& view, bool noStackPush) {
    pushViewFromRect(page, tabId, noStackPush ? NoAnimation : Link, rect, &view, noStackPush);
}

// Both ways of pushing end here. The history is brought up to date first, because the page
// controller is told whether there is an entry to go back to; then the page either takes over the
// top popover or gets a new one.
void OvPadTabController::pushViewFromRect(const std::shared_ptr<OvUIDescription>& page,
                                          const std::optional<std::string>& tabId, int animation,
                                          Rect anchor, platform::View* inView, bool noStackPush) {
    if (!page)
        return;
    _isFirstPageOfSession = false;
    // The view has to cover the window before anything is measured: the popover's height limit
    // comes from view()->bounds(), and collapsed that is only the bar.
    updateMainViewShouldIntercept(true, true);
    if (std::isfinite(anchor.minX()))
        anchor.size.width -= _stack.empty() ? kAnchorShiftFirst : kAnchorShiftStacked;
    if (tabId && _leftBarView)
        _leftBarView->setDepressedButton(tabId);
    std::string url = page->url().value_or("");
    auto formModel = formModelForUrl(url);
    // Together with the add below, this swaps the top entry instead of growing the history: [A, B]
    // with C pushed becomes [A, C].
    if (noStackPush && urlHistoryCount() > 0)
        removeLastUrlHistoryItem();
    // The offset is taken while the page being left is still on top. popViewWithAnimation() puts
    // it back when the user returns to that page.
    if (animation != NoAnimation && animation != Back)
        if (auto* top = currentDisplayedGenericTableViewController())
            updatePreviousUrlHistoryItemWithOffset(top->tableView().contentOffset());
    addUrlHistoryItemWithUrl(url);
    // The count already includes the page just added, so the last argument is false for the first
    // page and true from the second on.
    auto controller = OvGenericTableViewController::initWithUIDescription(
        page, formModel, this, std::string("progress_indicator_big"),
        std::string("progress_indicator_big_noback"), urlHistoryCount() > 1);
    if (!controller)
        return;
    // The popover's paper is the theme's table colour, also below the page's last row.
    controller->view()->setBackgroundColor(
        OvTheming::sharedInstance().getMasterConfigTableBackgroundColour().value_or(
            platform::Color::white()));

    if (!_stack.empty()) {
        // One popover for every page: the new page replaces the top popover's content.
        auto& top = _stack.entries().back();
        // The exchange puts the new controller in the entry before the old one is released, so a
        // late callback from the old page no longer matches the page on top.
        OvPopoverStack::releasePage(std::exchange(top.page, controller));
        top.popover->setContentView(controller->view());
        top.popover->setContentSize(padPopoverContentSize(*controller, *view()), true);
    } else {
        auto popover = std::make_shared<platform::Popover>(controller->view());
        _lastPopoverAdded = popover.get();
        popover->setContentSize(padPopoverContentSize(*controller, *view()), false);
        for (const auto& entry : _stack.entries())
            if (entry.popover)
                popover->passthroughViews.push_back(entry.popover->contentView().get());
        // Lets touches outside the popover through to the intercept button, whose handler closes
        // the popovers.
        popover->passthroughViews.push_back(_bigButton.get());
        // The size is worked out again on the next turn, after the reloadData() below has run. The
        // weak pointers turn this into a no-op if the popover or its page has gone in the
        // meantime.
        std::weak_ptr<platform::Popover> later = popover;
        std::weak_ptr<OvGenericTableViewController> laterPage = controller;
        platform::RunLoop::main().perform([later, laterPage, this] {
            auto shown = later.lock();
            auto content = laterPage.lock();
            if (shown && content)
                shown->setContentSize(padPopoverContentSize(*content, *view()), false);
        });
        rearrangePopoversWithForce(false, true);
        popover->presentFromRect(anchor, std::isfinite(anchor.minX()) ? inView : nullptr, *view(),
                                 platform::Popover::Left, true);
        // The anchor is stored in the intercept button's coordinates, so it no longer depends on
        // the view it was given in.
        _stack.addPopoverToStack(popover, controller, normalisedRectForRect(anchor, inView));
        _stack.dimPopovers();
    }
    // The rows are laid out for the popover's size.
    controller->tableView().reloadData();
    // Passing the same value twice makes disabling lazy and enabling unconditional: a button
    // already disabled is not redrawn, while enabling always resets the item and redraws the bar.
    bool one = _uiHasBeenActivated && _stack.size() == 1;
    setBackButtonDisabled(one, one);
    if (_leftBarView)
        view()->bringSubviewToFront(_leftBarView.get());
    tellClientiPadPopoversActivated();
}

// Gives an empty rect when there is no view or no finite anchor. Otherwise the result is in the
// intercept button's space, which matches the window only while the view is intercepting.
Rect OvPadTabController::normalisedRectForRect(const Rect& rect, platform::View* inView) const {
    if (!inView || !std::isfinite(rect.minX()))
        return Rect{};
    return inView->convertRectTo(rect, _bigButton.get());
}

void OvPadTabController::rearrangePopoversWithForce(bool force, bool leaveGap) {
    _stack.rearrangePopovers(force, leaveGap, _bigButton->bounds().width(),
                             _lastPopoverAdded != nullptr);
}

// Going back and closing popovers -------------------------------------------------------------

void OvPadTabController::popViewWithAnimation(int animation) {
    // The current page's entry goes first, so that the last entry left is the page to return to.
    // With [A, B], B is dropped here, and pushing A with noStackPush swaps A for itself, leaving
    // [A].
    removeLastUrlHistoryItem();
    if (!_stack.empty()) {
        if (animation == Back || animation == SwipeLeft) {
            auto* top = _stack.top();
            // Back moves the popover right by a full view width and SwipeLeft moves it left: 1024
            // or -1024 points in a view 1024 wide.
            double shift = view()->bounds().width() * (animation == Back ? 1 : -1);
            platform::ViewAnimation::animate(kSwipeSeconds, [&] {
                Rect frame = top->frame();
                frame.origin.x += shift;
                top->setFrame(frame);
            });
            clearLastPopover();
        } else if (const auto* last = lastUrlHistoryItem()) {
            // A copy is needed because pushView() below removes the very entry that `last` points
            // to, and the offset is still read afterwards.
            OvViewUrlHistory previous = *last;
            pushView(OvPageRecord::forUrl(previous._url), std::nullopt, NoAnimation, true);
            if (auto* page = currentDisplayedGenericTableViewController()) {
                // Set after the push, which has reloaded the rows; the rows are then laid out
                // again for the restored offset.
                page->tableView().setContentOffset(previous._rowOffset);
                page->tableView().layoutRows();
            }
        } else {
            clearLastPopover();
        }
    }
    _lastPopoverAdded = nullptr;
}

void OvPadTabController::clearLastPopover() {
    _stack.clearLastPopover();
    rearrangePopoversWithForce(true, false);
    if (!_stack.empty())
        return;
    // Without this reset, a press on the same tab would be ignored, as
    // skinnedViewButtonPressedWithId() skips the selected tab while fewer than two popovers are
    // open.
    _selectedTabId.reset();
    if (_leftBarView) {
        _leftBarView->setDepressedButton(std::nullopt);
        _leftBarView->setNeedsDisplay();
    }
    updateMainViewShouldIntercept(false, false);
    tellClientiPadPopoversDeactivated();
}

// Drops the popovers and the URL history but leaves the selected tab and the view's frame to the
// caller. Pass false when another page follows at once: the activated flag then stays set, and the
// host hears neither an end nor a new start.
void OvPadTabController::clearAllPopoversAndTellClient(bool tell) {
    _stack.clearAll();
    _lastPopoverAdded = nullptr;
    emptyUrlHistory();
    if (tell)
        tellClientiPadPopoversDeactivated();
}

void OvPadTabController::doBigButton() {
    // Cleared here and set by skinnedViewButtonPressedWithId(), so that after the touch has been
    // handed to the bar it tells whether a button was hit.
    _tabViewGotButton = false;
    // Must be cleared before the bar gets the touch, or a tap on the tab already open would be
    // dismissed as a repeat.
    _selectedTabId.reset();
    // Also calls off a launch page still waiting for its turn, since the task queued in loadView()
    // does nothing without a default tab.
    _defaultTabId.reset();
    if (_leftBarView) {
        _leftBarView->setDepressedButton(std::nullopt);
        _leftBarView->setNeedsDisplay();
    }
    // Only a single touch can be handed to the bar; a tap with several fingers closes everything,
    // wherever it lands.
    const auto& touches = _bigButton->lastEndedEvent();
    if (_leftBarView && touches.size() == 1) {
        platform::Point at = (*touches.begin())->locationInView(_leftBarView.get());
        if (_leftBarView->pointInside(at)) {
            clearAllPopoversAndTellClient(false);
            _leftBarView->touchesBegan(touches);
            // A tab press leaves its item depressed and its page on the way, so the host is told
            // of the end only when no item is depressed.
            if (!_leftBarView->depressedButton())
                tellClientiPadPopoversDeactivated();
            // If a button was hit, the view keeps covering the window for the page that opens on
            // the next turn; otherwise it shrinks to the bar.
            updateMainViewShouldIntercept(_tabViewGotButton, _tabViewGotButton);
            return;
        }
    }
    clearAllPopoversAndTellClient(true);
    updateMainViewShouldIntercept(false, false);
}

void OvPadTabController::genericTableViewControllerGotTouchPoint(platform::Point point,
                                                                 OvGenericTableViewController&,
                                                                 platform::View& from) {
    const auto& entries = _stack.entries();
    // The loop runs on after a match, so where popovers overlap the one highest in the stack
    // counts. Touching the first of three closes the second and third; a touch outside all of them
    // changes nothing.
    std::optional<std::size_t> touched;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& content = entries[i].popover ? entries[i].popover->contentView() : nullptr;
        if (content && content->pointInside(from.convertPointTo(point, content.get())))
            touched = i;
    }
    if (!touched)
        return;
    // Gathered first, because closing popovers changes the entries being walked.
    std::vector<const platform::Popover*> above;
    for (std::size_t i = *touched + 1; i < entries.size(); ++i)
        above.push_back(entries[i].popover.get());
    for (const auto* popover : above)
        _stack.clearPopover(popover);
    rearrangePopoversWithForce(true, false);
}

void OvPadTabController::tellClientiPadPopoversActivated() {
    if (_popoversActivatedBuffer)
        return;
    // Set before the host is called, so a push made from inside the callback doesn't report a
    // second time.
    _popoversActivatedBuffer = true;
    if (onPopoversActivated)
        onPopoversActivated(true);
}

void OvPadTabController::tellClientiPadPopoversDeactivated() {
    if (!_popoversActivatedBuffer)
        return;
    _popoversActivatedBuffer = false;
    if (onPopoversActivated)
        onPopoversActivated(false);
}

// Page callbacks --------------------------------------------------------------------------

OvGenericTableViewController*
OvPadTabController::currentDisplayedGenericTableViewController() const {
    // The stack's entry holds the controller. The next push replaces it, so this pointer shouldn't
    // be kept across one.
    return _stack.empty() ? nullptr : _stack.entries().back().page.get();
}

std::shared_ptr<OvUIDescription> OvPadTabController::currentDisplayedUiDescription() {
    auto* page = currentDisplayedGenericTableViewController();
    return page ? page->currentUIDescription() : nullptr;
}

void OvPadTabController::clearTopTableSelection() {
    if (auto* page = currentDisplayedGenericTableViewController())
        page->clearSelection();
}

void OvPadTabController::displayDialogWithUiDescription(
    const std::shared_ptr<OvAbstractServerData>& dialog, OvModalViewDelegate* delegate) {
    if (auto* page = currentDisplayedGenericTableViewController())
        page->displayDialogWithUiDescription(dialog, delegate);
}

void OvPadTabController::genericTableViewControllerLoadedPage(OvGenericTableViewController& page) {
    // A page that has been replaced may still finish loading; its height must not resize the
    // popover that now shows another page.
    if (&page != currentDisplayedGenericTableViewController())
        return;
    // The full height is known only now that the rows have arrived, and the rows are laid out once
    // more for the new size.
    _stack.top()->setContentSize(padPopoverContentSize(page, *view()), true);
    page.tableView().layoutRows();
}

void OvPadTabController::genericTableViewControllerFailedToLoadPage(OvGenericTableViewController&) {
    if (_isFirstPageOfSession) {
        if (onClose)
            onClose();
        return;
    }
    // Drops the failed page's entry and shows the one before it, or closes the popover if there is
    // none.
    popViewWithAnimation(NoAnimation);
}

// The bar's buttons -------------------------------------------------------------------------

void OvPadTabController::skinnedViewButtonPressedWithId(
    OvSkinnedView& bar, const std::string& itemId, const std::string& itemType,
    const std::optional<std::string>& themeUrl) {
    // Set ahead of every early return, so doBigButton() learns of the press even when it leads to
    // nothing.
    _tabViewGotButton = true;
    // While a tab's page is waiting for its turn, further presses are ignored, so a quick double
    // tap opens one page.
    if (_backgroundThreadRunning)
        return;
    if (itemType != "tab") {
        if (itemId == "backbutton") {
            // In the global look the back button goes back; in the basic look, with one popover or
            // none, it closes the interface.
            if (_stack.size() > 1 || _uiHasBeenActivated)
                popViewWithAnimation(NoAnimation);
            else if (onClose)
                onClose();
        } else if (itemId == "closebutton") {
            // Closing waits until the bar's touch handling has returned. The weak flag expires
            // with the container, so nothing is called on one already destroyed.
            std::weak_ptr<bool> alive = _alive;
            platform::RunLoop::main().perform([this, alive] {
                if (!alive.expired() && onClose)
                    onClose();
            });
        } else {
            updateMainViewShouldIntercept(false, false);
        }
        return;
    }
    if (_selectedTabId == itemId && _stack.size() < 2)
        return;
    bar.setNeedsDisplay();
    bar.setDepressedButton(itemId);
    // Set before the push is queued: on a bar without "splashtab", pushView() gets no tab and
    // takes its anchor from this selection.
    _selectedTabId = itemId;
    // A stored launch page gives way to the user's own choice; otherwise
    // activateGlobalNavUiAsGuest() would still open it later.
    _launchUrlStringMainNav.reset();
    clearAllPopoversAndTellClient(false);
    emptyFormModelHeap();
    // The page opens on the next turn, as one handed back from a helper thread would.
    _backgroundThreadRunning = true;
    std::weak_ptr<bool> alive = _alive;
    std::string path = themeUrl.value_or("");
    platform::RunLoop::main().perform([this, alive, path] {
        if (alive.expired())
            return;
        if (auto url = OvPageRecord::liteUrl(path))
            pushView(OvPageRecord::forUrl(*url), std::nullopt, NoAnimation);
        // Cleared even if no URL could be made from the path, or the bar would stay deaf to
        // presses.
        _backgroundThreadRunning = false;
    });
    OvDataStore::sharedInstance().logUsageDataForTabActivated(itemId);
}

// Only one notice is held at a time: a newer one takes over both the alert and the pending URL.
// The tab id passed in is not used.
void OvPadTabController::displayIncomingPushNotice(const std::string& notice,
                                                   const std::string& url,
                                                   const std::optional<std::string>&) {
    _pendingUrlString = url;
    if (_noticeAlert)
        _noticeAlert->removeFromSuperview();
    _noticeAlert = platform::AlertView::make("Incoming Notification", notice, "Cancel", {"OK"});
    std::weak_ptr<bool> alive = _alive;
    _noticeAlert->onDismiss = [this, alive](platform::AlertView& alert, int index) {
        if (alive.expired())
            return;
        // The button is recognised by its title after a range check, so neither the order of the
        // buttons nor an index outside the list matters.
        const auto& titles = alert.buttonTitles();
        if (index >= 0 && static_cast<std::size_t>(index) < titles.size() &&
            titles[static_cast<std::size_t>(index)] == "OK" && _pendingUrlString)
            pushView(OvPageRecord::forUrl(*_pendingUrlString), std::string("challengestab"),
                     TabSwitch);
        _pendingUrlString.reset();
    };
    // Shown in the superview where there is one, because the container's own view may be no bigger
    // than the bar.
    _noticeAlert->show(view()->superview() ? view()->superview() : view().get());
}

// Does two separate jobs: it refreshes the bar when the bar's own page has been fetched, and it
// rewrites history entries for redirected pages. A notification without a URL is taken to concern
// the bar's page.
void OvPadTabController::fetchUpdateNotification(const platform::Notification& n) {
    std::string url = n.userInfo["url"].isString() ? n.userInfo["url"].stringValue()
                      : _currentUIDescription      ? _currentUIDescription->url().value_or("")
                                                   : "";
    auto& fetch = OvFetchManager::sharedInstance();
    if (_currentUIDescription && url == _currentUIDescription->url() &&
        n.userInfo["status"].intValue() == 1 && _leftBarView)
        if (auto page = std::dynamic_pointer_cast<OvUIDescription>(fetch.serverDataForURL(url))) {
            _currentUIDescription = page;
            _leftBarView->updateWithUIElement(std::make_shared<Value>(page->flatUIElement()),
                                              nullptr, true);
            _leftBarView->setNeedsDisplay();
        }
    // Only for pages that ask for it: the history then holds the redirect's target, and going back
    // loads that address.
    if (n.userInfo["redirecturl"].isString())
        if (auto page = std::dynamic_pointer_cast<OvUIDescription>(fetch.serverDataForURL(url));
            page && page->isCacheControlViewStackUseRedirect())
            updateurlHistoryForUrl(url, n.userInfo["redirecturl"].stringValue());
}

// Activations -------------------------------------------------------------------------------

void OvPadTabController::activateWithDefaultTabId(const std::string& tabId,
                                                  const std::optional<std::string>& url,
                                                  bool loginRequired) {
    view();
    auto& theme = OvTheming::sharedInstance();
    // Looked up in order: the given URL, the bar now shown, the "padnav_left" skin, the
    // "padnav_bottom" skin. The last two find tabs that the basic bar lacks. If none has the tab,
    // nothing is changed.
    std::optional<std::string> target = url;
    if (!target)
        target = tabUrlStringForTabId(tabId);
    if (!target)
        target = tabUrlStringForTabId(tabId, theme.getSkinDescription("padnav_left").get());
    if (!target)
        target =
            tabUrlStringForTabId(tabId, theme.getSkinDescription("padnav_bottom", false).get());
    if (!target)
        return;
    OvDataStore::sharedInstance().logUsageDataForTabActivated(tabId);
    _selectedTabId = tabId;
    (loginRequired ? _launchUrlStringMainNav : _launchUrlStringBasicNav) = target;
    auto& login = OvLoginHandler::sharedInstance();
    if (_uiHasBeenActivated) {
        _defaultTabId = tabId;
        // In the global look an ordinary target opens at once. One containing "logout" falls
        // through to the splash page, as does any target in the basic look.
        if (target->find("logout") == std::string::npos) {
            pushView(OvPageRecord::forUrl(*target), _defaultTabId, NoAnimation);
            setBackButtonDisabled(true, false);
            loadUiDescription();
            return;
        }
    } else {
        login.setIsFirstUiActivationToday(false);
        _defaultTabId = tabId;
    }
    // The splash page, signed out.
    login.setIsFirstUiActivationToday(true);
    clearAllPopoversAndTellClient(true);
    auto& fetch = OvFetchManager::sharedInstance();
    fetch.clearDataWithCompleteClean(true);
    // Fetching pauses while the splash page is put up, and the timer at the end starts it again.
    fetch.stopFetching();
    if (auto splash = OvPageRecord::liteUrl("splash.ouid"))
        pushView(OvPageRecord::forUrl(*splash), std::string("splashtab"), NoAnimation);
    _uiHasBeenActivated = false;
    login.setIsFirstUiActivationToday(true);
    setBackButtonDisabled(false, false);
    padRestartFetching();
}

void OvPadTabController::activateGlobalNavUiAsGuest(bool, const std::string& tabId,
                                                    const std::optional<std::string>& url) {
    view();
    clearAllPopoversAndTellClient(tabId.empty());
    // The new bar has to be in place before the default tab is checked and the target looked up,
    // as both read its skin.
    useNavBarWithLeftSkin("padnav_left");
    if (_defaultTabId && (!isBarItem(*_defaultTabId) || *_defaultTabId == "splashtab"))
        _defaultTabId = "profiletab";
    else if (!_defaultTabId && !tabId.empty())
        _defaultTabId = tabId;
    std::optional<std::string> target;
    // A page stored before sign-in comes first and is used up here, then the given URL, then the
    // default tab's own page.
    if (_launchUrlStringMainNav)
        target = std::exchange(_launchUrlStringMainNav, std::nullopt);
    else if (url)
        target = url;
    else if (_defaultTabId)
        target = tabUrlStringForTabId(*_defaultTabId);
    if (_selectedTabId == std::optional<std::string>("splashtab"))
        _selectedTabId.reset();
    if (_defaultTabId && target)
        pushView(OvPageRecord::forUrl(*target), _defaultTabId, NoAnimation);
    _uiHasBeenActivated = true;
    // The push above may still have run under the basic look, which leaves the back button
    // enabled, so it is disabled here explicitly.
    setBackButtonDisabled(true, false);
    loadUiDescription();
}

void OvPadTabController::activateBasicNavUiWithTab(bool withTab,
                                                   const std::optional<std::string>& url) {
    view();
    clearAllPopoversAndTellClient(withTab);
    auto& fetch = OvFetchManager::sharedInstance();
    fetch.clearDataWithCompleteClean(true);
    fetch.stopFetching();
    // Cleared before the bar is built, because useNavBarWithLeftSkin() depresses the default tab's
    // item.
    _defaultTabId.reset();
    useNavBarWithLeftSkin("padnav_basic_left");
    auto target = url ? url : OvPageRecord::liteUrl("logout");
    if (withTab && target)
        pushView(OvPageRecord::forUrl(*target), std::string("splashtab"), NoAnimation);
    _uiHasBeenActivated = false;
    OvLoginHandler::sharedInstance().setIsFirstUiActivationToday(true);
    // In the basic look the back button is a way to close the interface, so it has to be enabled
    // even if the push above disabled it under the global look.
    setBackButtonDisabled(false, false);
    padRestartFetching();
}
