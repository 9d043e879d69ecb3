/*
 * Shows a stack of pages inside a rectangle of the host's view. Each way of opening a page ends in
 * `pushView`, which adds the URL to the history, builds the page as `_incomingViewController` and
 * brings it in; on a later turn of the run loop `doEndAnimations` makes it
 * `_primaryViewController` and drops the old one. Going back removes two history entries and
 * pushes the lower one again. Work put off to a later turn holds a weak pointer to `_alive` and
 * does nothing once the controller is gone.
 */
#include "ostrana/ui/OvEmbeddedViewController.h"

#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvLoginHandler.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvUrlString.h"
#include "ostrana/ui/OvGenericTableView.h"
#include "ostrana/ui/OvGenericTableViewController.h"
#include "ostrana/ui/OvPageRecord.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/ui/ViewAnimation.h"

using platform::Rect;
using platform::Value;

namespace {

// `pushView` recognises the generic leaderboard page by comparing whole URLs with one built from
// these parameters, so a change here changes what it matches.
Value embeddedTabbedParams() {
    Value params = Value::dictionary();
    params.set("inTabbedView", "1");
    return params;
}

std::size_t embeddedCount(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

OvEmbeddedViewController::OvEmbeddedViewController(std::function<void()> onDeactivated,
                                                   std::function<void()> onFailedToLoadPage,
                                                   const Rect& frame, platform::View* parentView,
                                                   std::optional<std::string> launchUrl)
    : _onDeactivated(std::move(onDeactivated)), _onFailedToLoadPage(std::move(onFailedToLoadPage)),
      _parentView(parentView), _launchUrlString(std::move(launchUrl)), _launchFrame(frame) {
    auto& center = platform::NotificationCenter::defaultCenter();
    auto& session = OvPrivateSession::sharedInstance();
    center.addObserver(
        this, OvPrivateSession::kOrientationWillChangeNotification,
        [this](const platform::Notification&) { willRotate(); }, &session);
    center.addObserver(
        this, OvPrivateSession::kOrientationDidChangeNotification,
        [this](const platform::Notification&) { didRotate(); }, &session);
    // The login handler tells only the pull tab of a player switch; the pages shown here
    // belonged to the earlier player just the same.
    center.addObserver(this, OvLoginHandler::kUserChangeNotification,
                       [this](const platform::Notification& n) {
                           if (n.userInfo["status"].stringValue() == "switched")
                               userSignedInChange();
                       });
    // Asking for the view loads it, so `loadView` and the push of the first page run inside this
    // constructor. A subclass's overrides are not yet in force at that point.
    if (_parentView)
        _parentView->addSubview(view());
}

OvEmbeddedViewController::~OvEmbeddedViewController() {
    *_alive = false;
    // Runs here even after `doDeactivation` has already done it; its steps can be repeated.
    cleanUp();
    if (isViewLoaded())
        view()->removeFromSuperview();
}

void OvEmbeddedViewController::loadView() {
    OvNavControllerBase::loadView();
    auto main = platform::View::make(_launchFrame);
    main->setBackgroundColor(platform::Color::fromRGB255(0, 160, 70));
    setView(main);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, "", [this](const platform::Notification& n) { fetchUpdateNotification(n); },
        &OvFetchManager::sharedInstance());

    // The page areas are laid out at 320 × 320 and scaled onto the launch rectangle: the
    // scale works about the area's middle, so the move brings its corner back to (0, 0).
    double sx = _launchFrame.width() / kPageSide;
    // For a launch rectangle 480 wide the scale is 1.5 and the move is 0.5 * 320 / 2 = 80. Scaling
    // about the middle, 160, puts the edges at -80 and 400, and the move brings them to 0 and 480.
    double sy = _launchFrame.height() / kPageSide;
    platform::AffineTransform onto{
        sx, 0, 0, sy, -(1 - sx) * kPageSide / 2, -(1 - sy) * kPageSide / 2};
    _landscapePullTabView = platform::View::make(Rect::make(0, 0, kPageSide, kPageSide));
    _portraitPullTabView = platform::View::make(Rect::make(0, 0, kPageSide, kPageSide));
    for (auto* area : {_landscapePullTabView.get(), _portraitPullTabView.get()})
        area->setTransform(onto);
    main->addSubview(_landscapePullTabView);
    main->addSubview(_portraitPullTabView);
    // Both areas have the same size and place, and just one is visible at a time. `didRotate`
    // makes the same choice again.
    bool wide = OvPageRecord::landscape();
    _landscapePullTabView->setHidden(!wide);
    _portraitPullTabView->setHidden(wide);

    std::optional<std::string> start =
        _launchUrlString ? _launchUrlString : tabUrlStringForTabId("profile");
    loadUiDescription();
    // The push comes last because it puts the page into one of the areas made above. Without a
    // start URL the view stays without a page.
    if (start)
        pushView(OvPageRecord::forUrl(*start), std::string("profile"), NoAnimation);
}

platform::View* OvEmbeddedViewController::visiblePageArea() const {
    return OvPageRecord::landscape() ? _landscapePullTabView.get() : _portraitPullTabView.get();
}

// The id is not looked at: every tab id gives the profile page.
std::optional<std::string> OvEmbeddedViewController::tabUrlStringForTabId(const std::string&) {
    return OvPageRecord::liteUrl("profile.ouid");
}

void OvEmbeddedViewController::loadUiDescription() {
    // Nothing is asked for until a first push has set the current page.
    if (_currentUIDescription)
        OvFetchManager::sharedInstance().queueServerData(_currentUIDescription, 400, 0);
}

// Pages -----------------------------------------------------------------------------------

void OvEmbeddedViewController::pushView(const std::shared_ptr<OvUIDescription>& pushed,
                                        const std::optional<std::string>&, int animation,
                                        bool noStackPush) {
    if (!pushed)
        return;
    // Loads the view if that has not happened yet, since the page areas used below are made in
    // `loadView`.
    view();
    auto page = pushed;
    std::string key = page->url().value_or("");
    // With a leaderboard chosen, the generic leaderboard page is swapped for the global one
    // carrying that leaderboard's id. `key` changes along with the page, so the history and the
    // form model belong to the page really shown. If one of the URLs cannot be built, the page
    // asked for stays.
    if (_leaderboardId) {
        auto generic = OvPageRecord::liteUrl("leaderboard.ouid");
        if (generic &&
            key == OvUrlString::urlStringUsingBaseUrl(*generic, embeddedTabbedParams())) {
            Value params = Value::dictionary();
            params.set("gameConfigID", *_leaderboardId);
            params.set("inTabbedView", "1");
            if (auto global = OvPageRecord::liteUrl("leaderboard_global.ouid"))
                if (auto url = OvUrlString::urlStringUsingBaseUrl(*global, params)) {
                    page = std::make_shared<OvUIDescription>(*url, 10, 0, OvUIDescription::Tab);
                    key = *url;
                }
        }
    }
    _currentUIDescription = page;
    // With `noStackPush` the new page takes the place of the top entry, so the history does not
    // grow.
    if (noStackPush && urlHistoryCount() > 0)
        removeLastUrlHistoryItem();
    // The scroll position of the page being left is saved before the new URL goes on top, for
    // `popViewWithAnimation` to restore. Going back skips this, because the entry of the page
    // being left has already been removed.
    if (animation != NoAnimation && animation != Back && _primaryViewController)
        updatePreviousUrlHistoryItemWithOffset(_primaryViewController->tableView().contentOffset());
    addUrlHistoryItemWithUrl(key);
    auto formModel = formModelForUrl(key);
    // An earlier push whose page was not yet swapped in is given up; otherwise its view would stay
    // in the area with nobody to remove it.
    if (_incomingViewController) {
        _incomingViewController->view()->removeFromSuperview();
        _incomingViewController->willDealloc();
    }
    // The last argument is true when there is a page to go back to. The new entry is already
    // counted, so a first page gives false and a second gives true.
    _incomingViewController = OvGenericTableViewController::initWithUIDescription(
        page, formModel, this, std::nullopt, std::nullopt, urlHistoryCount() >= 2);
    auto incoming = _incomingViewController->view();
    incoming->setFrame(Rect::make(0, 0, kPageSide, kPageSide));
    _incomingViewController->tableView().reloadData();
    auto* area = visiblePageArea();
    // A page gone back to lies under the one that slides away; any other comes in on top.
    if (animation == Back && _primaryViewController)
        area->insertSubviewBelow(incoming, _primaryViewController->view().get());
    else
        area->addSubview(incoming);

    std::weak_ptr<bool> alive = _alive;
    auto swapSoon = [this, alive] {
        platform::RunLoop::main().perform([this, alive] {
            // Two pushes close together can queue two swaps. The first takes the incoming page,
            // and without this test the second would remove the page just shown.
            if (!alive.expired() && _incomingViewController)
                doEndAnimations();
        });
    };
    // Even without an animation the swap waits for the next turn: `popViewWithAnimation` still
    // needs `_incomingViewController` after this method returns, to set its scroll position.
    if (animation == NoAnimation) {
        swapSoon();
        return;
    }
    // The incoming page slides in from the side it comes from; a page going back uncovers
    // the one beneath it by sliding away to the right.
    auto outgoing = _primaryViewController;
    // Only `SwipeLeft` starts at -320, left of the area; the other animations start at 320, on its
    // right.
    if (animation != Back)
        incoming->setFrame(
            Rect::make(animation == SwipeLeft ? -kPageSide : kPageSide, 0, kPageSide, kPageSide));
    // The first block refers to this call's locals, so it must run before `animate` returns. The
    // completion comes later and therefore holds copies.
    platform::ViewAnimation::animate(
        kIncomingSeconds,
        [&] {
            if (animation == Back && outgoing)
                outgoing->view()->setFrame(Rect::make(kPageSide, 0, kPageSide, kPageSide));
            else
                incoming->setFrame(Rect::make(0, 0, kPageSide, kPageSide));
        },
        [swapSoon](bool) { swapSoon(); });
}

void OvEmbeddedViewController::doEndAnimations() {
    // Moving the pointer out first means that nothing called during the removal finds the old page
    // still listed as the primary one.
    if (auto old = std::move(_primaryViewController)) {
        old->view()->removeFromSuperview();
        old->willDealloc();
        // This empty task keeps the old page alive until the next turn, since the call that led
        // here may have come from within that page.
        platform::RunLoop::main().perform([old] {});
    }
    _primaryViewController = std::move(_incomingViewController);
    if (_primaryViewController)
        _primaryViewController->flashScrollIndicators();
}

void OvEmbeddedViewController::popViewWithAnimation(int animation) {
    if (urlHistoryCount() < 2)
        return;
    // With A, B and C in the history, C goes, B is copied and goes too, and `pushView` adds B
    // again, which leaves A and B. The copy is needed because the pointer refers to an entry that
    // is about to be removed.
    removeLastUrlHistoryItem();
    OvViewUrlHistory previous = *lastUrlHistoryItem();
    removeLastUrlHistoryItem();
    pushView(OvPageRecord::forUrl(previous._url, OvUIDescription::Tab), std::nullopt, animation);
    if (_incomingViewController)
        _incomingViewController->tableView().setContentOffset(previous._rowOffset);
}

void OvEmbeddedViewController::genericTableViewControllerFailedToLoadPage(
    OvGenericTableViewController&) {
    // On an iPad a failed page is left without an animation, and a failed first page stays, as
    // there is nothing to go back to. Elsewhere a failed first page is reported to the host, and a
    // later one slides away.
    if (OvPrivateSession::sharedInstance().isRunningOniPad()) {
        popViewWithAnimation(NoAnimation);
    } else if (urlHistoryCount() < 2) {
        if (_onFailedToLoadPage)
            _onFailedToLoadPage();
    } else {
        popViewWithAnimation(Back);
    }
}

// Like the two methods below, this speaks for the page already swapped in; one still sliding in
// does not count until `doEndAnimations`.
std::shared_ptr<OvUIDescription> OvEmbeddedViewController::currentDisplayedUiDescription() {
    return _primaryViewController ? _primaryViewController->currentUIDescription() : nullptr;
}

void OvEmbeddedViewController::clearTopTableSelection() {
    if (_primaryViewController)
        _primaryViewController->clearSelection();
}

void OvEmbeddedViewController::displayDialogWithUiDescription(
    const std::shared_ptr<OvAbstractServerData>& dialog, OvModalViewDelegate* delegate) {
    if (_primaryViewController)
        _primaryViewController->displayDialogWithUiDescription(dialog, delegate);
}

// Activations, links and buttons -----------------------------------------------------------

void OvEmbeddedViewController::activateGlobalNavUiAsGuest(bool, const std::string& tabId,
                                                          const std::optional<std::string>& url) {
    // Without a URL the history starts over, and the method calls itself once with the profile
    // page's URL, so the recursion ends there. If that URL cannot be had, the history is left
    // empty and no page is pushed.
    if (!url) {
        auto first = tabUrlStringForTabId("profile");
        emptyUrlHistory();
        if (!first)
            return;
        OvFetchManager::sharedInstance().clearUrlFromCache(*first);
        activateGlobalNavUiAsGuest(false, "profile", first);
        return;
    }
    std::shared_ptr<OvUIDescription> page;
    // A record held for the tabbed URL is used if it is a page description; the cast turns a
    // record of another kind into null, and a new description is made as if none had been found.
    if (auto tabbed = OvUrlString::urlStringUsingBaseUrl(*url, embeddedTabbedParams()))
        page = std::dynamic_pointer_cast<OvUIDescription>(
            OvFetchManager::sharedInstance().serverDataForURL(*tabbed));
    if (!page)
        page = std::make_shared<OvUIDescription>(*url, 10, 0, OvUIDescription::Tab);
    pushView(page, tabId, NoAnimation, false);
}

void OvEmbeddedViewController::userSignedInChange() {
    auto first = tabUrlStringForTabId("profile");
    const OvViewUrlHistory* top = lastUrlHistoryItem();
    // Its first page alone on show already came from the service after the switch.
    if (_signedInChangePending || (first && urlHistoryCount() == 1 && top && top->_url == *first))
        return;
    // On the next turn: the switch is reported from inside the page that announced it,
    // which the reopening replaces.
    _signedInChangePending = true;
    std::weak_ptr<bool> alive = _alive;
    platform::RunLoop::main().perform([this, alive] {
        if (!alive.lock())
            return;
        // Cleared before the reopening, so a switch reported while that runs can queue another
        // one. Until then, repeated reports lead to a single reopening.
        _signedInChangePending = false;
        activateGlobalNavUiAsGuest(false, "profile", std::nullopt);
    });
}

void OvEmbeddedViewController::activateBasicNavUiWithTab(bool,
                                                         const std::optional<std::string>& url) {
    auto target = url ? url : OvPageRecord::liteUrl("logout");
    auto& fetch = OvFetchManager::sharedInstance();
    // The clearing and stopping come before the activation: done after it, they would also hit the
    // data and the request of the page just opened.
    fetch.clearDataWithCompleteClean(true);
    fetch.stopFetching();
    OvLoginHandler::sharedInstance().setIsFirstUiActivationToday(true);
    emptyUrlHistory();
    if (!target)
        return;
    fetch.clearUrlFromCache(*target);
    activateGlobalNavUiAsGuest(false, "profile", target);
}

void OvEmbeddedViewController::listItemSelectedNotification(const platform::Notification& n) {
    if (!isIntendedRecipientOfNotification(n))
        return;
    const Value& link = n.userInfo["url"];
    // A link that holds "https:" twice, such as one carrying another address in its query, is
    // passed on unchanged, and so is a link without it. The same happens when the parameter cannot
    // be added because the link has more than one "?".
    if (link.isString() && embeddedCount(link.stringValue(), "https:") == 1) {
        if (auto tabbed =
                OvUrlString::urlStringUsingBaseUrl(link.stringValue(), embeddedTabbedParams())) {
            // The notification is shared with other observers and arrives as const, so the longer
            // URL goes into a copy.
            platform::Notification changed = n;
            changed.userInfo.set("url", *tabbed);
            dispatcher().dispatch(changed);
            return;
        }
    }
    dispatcher().dispatch(n);
}

void OvEmbeddedViewController::skinnedViewButtonPressedWithId(
    OvSkinnedView& view, const std::string& itemId, const std::string& itemType,
    const std::optional<std::string>& themeUrl) {
    if (itemType != "tab") {
        // The only other button handled is the back button, and only when an earlier page exists.
        if (itemId == "backbutton" && urlHistoryCount() >= 2)
            popViewWithAnimation(NoAnimation);
        return;
    }
    // Pressing the selected tab does nothing on its first page, but from a deeper page it starts
    // the tab over.
    if (itemId == _selectedTabId && urlHistoryCount() == 1)
        return;
    view.setNeedsDisplay();
    _selectedTabId = itemId;
    emptyUrlHistory();
    emptyFormModelHeap();
    OvDataStore::sharedInstance().logUsageDataForTabActivated(itemId);
    // The page opens on the next turn of the run loop, as one handed back from a helper
    // thread would.
    _backgroundThreadRunning = true;
    std::weak_ptr<bool> alive = _alive;
    // Copied, because the caller's `themeUrl` may be gone by the time the task runs.
    std::string path = themeUrl.value_or("");
    platform::RunLoop::main().perform([this, alive, path] {
        if (alive.expired())
            return;
        auto base = OvServiceSettings::liteBaseUrl();
        auto url = base ? OvUrlString::urlStringUsingDomain(*base, path, embeddedTabbedParams())
                        : std::nullopt;
        // The history was emptied above, so the animated switch is used only if another page was
        // pushed before this turn. Without a URL no page opens, but the running flag is still
        // cleared below.
        if (url)
            pushView(OvPageRecord::forUrl(*url, OvUIDescription::Tab), std::nullopt,
                     urlHistoryCount() > 0 ? TabSwitch : NoAnimation);
        OvPrivateSession::sharedInstance().updateOstranaLastViewedTimestamp();
        _backgroundThreadRunning = false;
    });
}

void OvEmbeddedViewController::fetchUpdateNotification(const platform::Notification& n) {
    // Updates for other pages, and those with a status other than 1, are ignored. A current page
    // without a URL matches nothing.
    if (!_currentUIDescription || !n.userInfo["url"].isString() ||
        n.userInfo["url"].stringValue() != _currentUIDescription->url() ||
        n.userInfo["status"].intValue() != 1)
        return;
    if (auto page = std::dynamic_pointer_cast<OvUIDescription>(
            OvFetchManager::sharedInstance().serverDataForURL(n.userInfo["url"].stringValue())))
        _currentUIDescription = page; // the page controllers redraw themselves from it
}

// Rotation and the end ---------------------------------------------------------------------

void OvEmbeddedViewController::willRotate() {
    // Tested first, because asking for the view would load it just to hide it.
    if (isViewLoaded())
        view()->setHidden(true);
}

void OvEmbeddedViewController::didRotate() {
    if (!isViewLoaded())
        return;
    view()->setHidden(false);
    // The page on show exists once and moves to the area that is now visible. It goes in at the
    // bottom, so it does not cover a page already lying in that area.
    bool wide = OvPageRecord::landscape();
    _landscapePullTabView->setHidden(!wide);
    _portraitPullTabView->setHidden(wide);
    if (_primaryViewController) {
        auto* area = visiblePageArea();
        area->insertSubview(_primaryViewController->view(), 0);
    }
}

void OvEmbeddedViewController::doDeactivation() {
    if (_primaryViewController) {
        _primaryViewController->view()->removeFromSuperview();
        _primaryViewController->willDealloc();
        // Kept alive until the next turn, as in `doEndAnimations`, in case the page itself asked
        // for the deactivation.
        auto old = std::move(_primaryViewController);
        platform::RunLoop::main().perform([old] {});
    }
    cleanUp();
    // The host may destroy this controller from within the call. Calling a copy keeps the running
    // function alive, and nothing after it touches a member.
    if (auto told = _onDeactivated)
        told();
}

void OvEmbeddedViewController::cleanUp() {
    // Observers go first, so no notification reaches a controller that is half taken down. The
    // swapped-in page is not handled here; `doDeactivation` removes it before calling this.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    _currentUIDescription.reset();
    _parentView = nullptr;
    if (_incomingViewController) {
        _incomingViewController->view()->removeFromSuperview();
        _incomingViewController->willDealloc();
        _incomingViewController.reset();
    }
    // The areas are null when the view was never loaded.
    for (auto* area : {_landscapePullTabView.get(), _portraitPullTabView.get()})
        if (area)
            area->removeFromSuperview();
}
