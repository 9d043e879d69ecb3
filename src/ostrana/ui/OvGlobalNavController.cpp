/*
 * Builds the container's root view, picks one of two looks, and moves pages through two slots:
 * pushView places a new page in _incomingViewController, and finishPush makes it
 * _primaryViewController once its slide is over. loadView must settle the theme flags and set the
 * view before chooseLook runs, since frames, parents and the launch page depend on them.
 * _uiHasBeenActivated tells the looks apart and decides what the back button does at the root. Tab
 * taps, pops and notices lead back into pushView, which keeps the URL history in step with the
 * page shown. Deferred work that uses the controller checks _alive first.
 */
#include "ostrana/ui/OvGlobalNavController.h"

#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvLoginHandler.h"
#include "ostrana/ui/OvGenericTableView.h"
#include "ostrana/ui/OvGenericTableViewController.h"
#include "ostrana/ui/OvModalViewController.h"
#include "ostrana/ui/OvPageRecord.h"
#include "ostrana/ui/OvSkinnedView.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/net/Reachability.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewAnimation.h"

using platform::Rect;
using platform::Value;

namespace {

// The platform's default length of a view animation.
constexpr double kGlobalNavAnimationSeconds = 0.3;
// The page area's height while the keyboard is out.
constexpr double kGlobalNavShortLandscape = 159;
constexpr double kGlobalNavShortPortrait = 265;

// The bar and the page area share the 480-point side. Without a status-bar skin the bar takes 160
// points: in landscape x 0 to 160 with the page from 160, in portrait y 320 to 480 below the page.
// With one it is the last 45 points, 435 to 480.
Rect globalNavBarFrame(bool landscape, bool statusBarTheme) {
    if (statusBarTheme)
        return landscape ? Rect::make(435, 0, 45, 320) : Rect::make(0, 435, 320, 45);
    return landscape ? Rect::make(0, 0, 160, 320) : Rect::make(0, 320, 320, 160);
}

} // namespace

std::shared_ptr<OvGlobalNavController>
OvGlobalNavController::initWithDefaultTabId(std::optional<std::string> tabId,
                                            std::optional<std::string> url, bool loginRequired) {
    return std::make_shared<OvGlobalNavController>(std::move(tabId), std::move(url), loginRequired);
}

OvGlobalNavController::OvGlobalNavController(std::optional<std::string> tabId,
                                             std::optional<std::string> url, bool loginRequired)
    : _defaultTabId(std::move(tabId)) {
    // The launch URL waits in one of two slots until chooseLook or activateGlobalNavUiAsGuest
    // takes it. loginRequired keeps it for the signed-in look; otherwise the basic look may open
    // it directly.
    if (loginRequired) {
        _launchUrlStringMainNav = url;
    } else {
        _launchUrlStringBasicNav = url;
        // With no URL, or one containing "logout", the first-activation flag makes chooseLook
        // prefer the basic look even when a valid login cookie exists.
        if (!url || url->find("logout") != std::string::npos)
            OvLoginHandler::sharedInstance().setIsFirstUiActivationToday(true);
    }
    platform::NotificationCenter::defaultCenter().addObserver(
        this, platform::Reachability::kChangedNotification,
        [this](const platform::Notification&) { reachabilityChanged(); });
    OvDataStore::sharedInstance().logUsageDataForTabActivated(_defaultTabId.value_or(""));
}

OvGlobalNavController::~OvGlobalNavController() {
    *_alive = false;
    // The observers' lambdas hold a bare `this`, so their registrations must not outlive the
    // controller.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // Let go at once: the run loop may be going away itself.
    for (auto* page : {_primaryViewController.get(), _incomingViewController.get()})
        if (page) {
            page->view()->removeFromSuperview();
            page->willDealloc();
        }
    if (_modalViewController)
        _modalViewController->view()->removeFromSuperview();
}

void OvGlobalNavController::reachabilityChanged() {
    // The observer is registered in the constructor, so a change can arrive before loadView has
    // run. There is nothing to redraw then, and asking for the view here would load it too early.
    if (!isViewLoaded())
        return;
    // Everything the container draws itself: the bars may show whether the service is
    // reachable.
    for (auto* bar : {_portraitNavBarView.get(), _landscapeNavBarView.get(),
                      _portraitStatusBarView.get(), _landscapeStatusBarView.get(),
                      _portraitBasicNavBannerView.get(), _landscapeBasicNavBannerView.get()})
        if (bar)
            bar->setNeedsDisplay();
}

bool OvGlobalNavController::landscape() {
    return OvPageRecord::landscape();
}

Rect OvGlobalNavController::pageAreaFrame() const {
    bool wide = landscape();
    // Only the height reacts to the keyboard. In landscape without a status-bar skin the frame is
    // (160, 0, 320, 320), and (160, 0, 320, 159) while the keyboard is out.
    double height =
        _keyboardIsOut ? (wide ? kGlobalNavShortLandscape : kGlobalNavShortPortrait) : kPageSide;
    double left = _statusBarTheme ? kStatusBarWidth : kLandscapeBarWidth;
    return Rect::make(wide ? left : 0, 0, kPageSide, height);
}

// The view and its looks ------------------------------------------------------------------

void OvGlobalNavController::loadView() {
    OvNavControllerBase::loadView();
    bool wide = landscape();
    auto main = platform::View::make(Rect::make(0, 0, wide ? 480 : 320, wide ? 320 : 480));
    main->setClipsToBounds(true);
    auto& theme = OvTheming::sharedInstance();
    // Decided before any bar or page is made: globalNavBarFrame, pageAreaFrame and the slide
    // frames all depend on this flag.
    _statusBarTheme = theme.statusBarSkinInTheme();
    _backgroundImage = theme.backgroundImageInTheme();
    if (_statusBarTheme) {
        // The background image under a clear view that holds the bars and pages.
        if (_backgroundImage)
            setBackgroundImageForView(*main);
        _containerView = platform::View::make(main->bounds());
        _containerView->setBackgroundColor(platform::Color::clear());
        main->addSubview(_containerView);
    } else {
        // Behind the pages: the theme's table colour (also in themes with a background
        // image, which draw no image view of their own here).
        main->setBackgroundColor(
            theme.getMasterConfigTableBackgroundColour().value_or(platform::Color::white()));
    }
    // Has to come before chooseLook. That pushes the launch page, and pushView loads the view
    // itself when there is none, which would enter loadView again.
    setView(main);

    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        this, "", [this](const platform::Notification& n) { fetchUpdateNotification(n); },
        &OvFetchManager::sharedInstance());
    center.addObserver(this, OvSkinnedView::kKeyboardWillAppearNotification,
                       [this](const platform::Notification& n) {
                           // The flag is set before the frame is worked out, because pageAreaFrame
                           // reads it. It also outlasts the page: a page pushed while the keyboard
                           // is out gets the short height in finishPush.
                           _keyboardIsOut = true;
                           if (_primaryViewController)
                               _primaryViewController->view()->setFrame(pageAreaFrame());
                           // The scroll follows the resize, so that the row is brought to the top
                           // of the shortened table. A notice lacking either number only resizes
                           // the page.
                           if (_primaryViewController && n.userInfo["row"].isNumber() &&
                               n.userInfo["section"].isNumber())
                               _primaryViewController->tableView().scrollToRow(
                                   {n.userInfo["section"].intValue(), n.userInfo["row"].intValue()},
                                   platform::TableView::ScrollPosition::Top, true);
                       });
    center.addObserver(this, OvSkinnedView::kKeyboardWillDisappearNotification,
                       [this](const platform::Notification&) {
                           _keyboardIsOut = false;
                           if (_primaryViewController)
                               _primaryViewController->view()->setFrame(pageAreaFrame());
                       });
    chooseLook();
}

void OvGlobalNavController::chooseLook() {
    auto& login = OvLoginHandler::sharedInstance();
    // The signed-in look needs both a valid cookie and a cleared first-activation flag, unless the
    // reachability status is 0, which is enough alone. For example, with the flag set, a valid
    // cookie and status 1 the basic look is chosen.
    bool global = (!login.isFirstUiActivationToday() && login.hasValidLoginCookie()) ||
                  OvPageRecord::reachabilityStatus() == 0;
    std::optional<std::string> launch;
    if (global) {
        // Set before the push below, because pushView reads it to mark the tab in a status-bar
        // theme and to disable the back button at the root.
        _uiHasBeenActivated = true;
        // The skins must be in place before the launch URL is chosen: defaultTabUrlString looks
        // its tab up in _navBarPortraitSkin.
        useNavBarWithPortraitSkin("globalnav_portrait", "globalnav_landscape");
        if (_statusBarTheme)
            showStatusBarLook(true);
        showBackgroundImage();
        if (auto caps = OvTheming::sharedInstance().themeCapsString())
            OvFetchManager::attemptToPrefetchTabs(*caps);
        if (_launchUrlStringMainNav)
            launch = std::exchange(_launchUrlStringMainNav, std::nullopt);
        else if (_launchUrlStringBasicNav)
            launch = std::exchange(_launchUrlStringBasicNav, std::nullopt);
        else
            launch = defaultTabUrlString();
        loadUiDescription();
    } else {
        // The flag counts for one choice only; the next chooseLook can pick the signed-in look if
        // the cookie is valid.
        login.setIsFirstUiActivationToday(false);
        if (_statusBarTheme)
            showStatusBarLook(false);
        else
            useNavBarWithPortraitSkin("basicnav_portrait", "basicnav_landscape");
        showBackgroundImage();
        // Taking the URL out of its slot keeps a later change of look from opening it a second
        // time.
        if (_launchUrlStringBasicNav) {
            launch = std::exchange(_launchUrlStringBasicNav, std::nullopt);
        } else {
            // The page for after sign-in is worked out now and kept for
            // activateGlobalNavUiAsGuest. The tab is looked up in the signed-in skins, since the
            // basic bar on screen may not have it; the landscape skin is tried when the portrait
            // one gives no URL.
            if (!_launchUrlStringMainNav) {
                auto& theme = OvTheming::sharedInstance();
                _launchUrlStringMainNav =
                    tabUrl(_defaultTabId, theme.getSkinDescription("globalnav_portrait").get());
                if (!_launchUrlStringMainNav)
                    _launchUrlStringMainNav = tabUrl(
                        _defaultTabId, theme.getSkinDescription("globalnav_landscape").get());
            }
            launch = OvPageRecord::liteUrl("splash.ouid");
        }
    }
    if (launch)
        pushView(OvPageRecord::forUrl(*launch), _defaultTabId, NoAnimation);
    // Must follow the push, because pushView clears the flag. It stays true until the next push,
    // and while it is true a page that fails to load closes the interface instead of going back.
    _isFirstPageOfSession = true;
}

void OvGlobalNavController::useNavBarWithPortraitSkin(const std::string& portrait,
                                                      const std::string& landscapeSkin) {
    // The bars need an element even before the bar page has arrived, so they start with an empty
    // dictionary and fetchUpdateNotification fills them later.
    std::shared_ptr<Value> element;
    if (_currentUIDescription && _currentUIDescription->dataAvailable())
        element = std::make_shared<Value>(_currentUIDescription->flatUIElement());
    else
        element = std::make_shared<Value>(Value::dictionary());
    for (auto* bar : {_portraitNavBarView.get(), _landscapeNavBarView.get()})
        if (bar)
            bar->removeFromSuperview();
    removeBasicNavBanners();
    // The status bars go too, so a caller that wants them must call showStatusBarLook after this
    // method, as chooseLook and activateGlobalNavUiAsGuest do.
    if (_statusBarTheme) {
        for (auto* bar : {_portraitStatusBarView.get(), _landscapeStatusBarView.get()})
            if (bar)
                bar->removeFromSuperview();
        _portraitStatusBarView.reset();
        _landscapeStatusBarView.reset();
    }
    auto& theme = OvTheming::sharedInstance();
    // Kept beyond drawing: tabUrl and pushView look up tab ids in the portrait skin, whatever the
    // orientation.
    _navBarPortraitSkin = theme.getSkinDescription(portrait);
    _navBarLandscapeSkin = theme.getSkinDescription(landscapeSkin);
    _portraitNavBarView = OvSkinnedView::initWithUIElement(
        element, _navBarPortraitSkin, globalNavBarFrame(false, _statusBarTheme), nullptr, true);
    _landscapeNavBarView = OvSkinnedView::initWithUIElement(
        element, _navBarLandscapeSkin, globalNavBarFrame(true, _statusBarTheme), nullptr, true);
    bool wide = landscape();
    for (auto* bar : {_portraitNavBarView.get(), _landscapeNavBarView.get()}) {
        bar->set_badgesEnabled(true);
        bar->setDelegate(this);
        bar->setDepressedButton(_defaultTabId);
    }
    barsAndPagesParent().addSubview(_portraitNavBarView);
    barsAndPagesParent().addSubview(_landscapeNavBarView);
    // Both bars stay in the view tree and get the same updates; only the hidden flags follow the
    // orientation.
    _landscapeNavBarView->setHidden(!wide);
    _portraitNavBarView->setHidden(wide);
}

OvSkinnedView* OvGlobalNavController::visibleNavBar() const {
    return landscape() ? _landscapeNavBarView.get() : _portraitNavBarView.get();
}

void OvGlobalNavController::loadUiDescription() {
    OvPageRecord::loadGlobalNavPage(_currentUIDescription);
}

void OvGlobalNavController::setBackButtonDisabled(bool disabled, bool lazy) {
    auto [portrait, landscapeBar] = backButtonBars();
    if (!portrait || !landscapeBar)
        return;
    // The portrait bar speaks for both, as the loop below changes them together.
    bool already = portrait->disabledItem() == std::optional<std::string>("backbutton");
    // A lazy call returns when the button is already in the wanted state. A call that is not lazy
    // sets and redraws both bars regardless.
    if (disabled ? (already && lazy) : (!already && lazy))
        return;
    for (auto* bar : {portrait, landscapeBar}) {
        bar->setDisabledItem(std::string(disabled ? "backbutton" : ""));
        bar->setNeedsDisplay();
    }
}

// Tabs ------------------------------------------------------------------------------------

std::optional<std::string> OvGlobalNavController::tabUrl(const std::optional<std::string>& tabId,
                                                         const Value* skin) {
    if (!tabId)
        return std::nullopt;
    // A null skin means the portrait skin now in use. An unknown tab, or one without a string
    // "href", gives no URL.
    const Value* item = OvTheming::itemForId(*tabId, skin ? skin : _navBarPortraitSkin.get());
    if (!item || !(*item)["href"].isString())
        return std::nullopt;
    return OvPageRecord::liteUrl((*item)["href"].stringValue());
}

std::optional<std::string> OvGlobalNavController::tabUrlStringForTabId(const std::string& tabId) {
    return tabUrl(tabId, nullptr);
}

// Pages -----------------------------------------------------------------------------------

Rect OvGlobalNavController::rectForBeforeAnimation(int kind, bool wide, bool statusBarTheme) {
    // The left edge of the page area: 0 in portrait, 160 in landscape, or 115 in landscape with a
    // status-bar skin.
    double left = wide ? (statusBarTheme ? kStatusBarWidth : kLandscapeBarWidth) : 0;
    switch (kind) {
    case NoAnimation:
    case Back:
        // A page coming back starts in its final place, because it is the old page above it that
        // moves.
        return Rect::make(left, 0, kPageSide, kPageSide);
    case TabSwitch:
        // From below the bar in landscape, whatever the theme.
        return Rect::make(wide ? 160 : 0, 320, kPageSide, kPageSide);
    case 3:
        // Just left of the page area: in landscape a 320-wide page at -160 ends at 160, where the
        // page area begins; in portrait one at -320 ends at 0.
        return Rect::make(wide ? -160 : -320, 0, kPageSide, kPageSide);
    default:
        return Rect::make(wide ? 480 : 320, 0, kPageSide, kPageSide);
    }
}

Rect OvGlobalNavController::rectForAfterAnimation(int kind, bool wide, bool statusBarTheme) {
    // For Back this is where the outgoing page ends, just past the right edge of the screen. For
    // the other kinds it is where the incoming page comes to rest.
    if (kind == Back)
        return Rect::make(wide ? 480 : 320, 0, kPageSide, kPageSide);
    double left = statusBarTheme ? kStatusBarWidth : kLandscapeBarWidth;
    return Rect::make(wide ? left : 0, 0, kPageSide, kPageSide);
}

void OvGlobalNavController::pushView(const std::shared_ptr<OvUIDescription>& page,
                                     const std::optional<std::string>& tabId, int animation,
                                     bool noStackPush) {
    if (!page)
        return;
    if (!isViewLoaded()) {
        // The launch page thus enters the history before the requested one, which then lands on
        // top of it.
        view(); // loading the view pushes the launch page first
    }
    _isFirstPageOfSession = false;
    // The navigation bars show tabs only where they are the bars: without a status-bar skin,
    // or in the signed-in look.
    if (tabId && _navBarPortraitSkin && (!_statusBarTheme || _uiHasBeenActivated)) {
        std::string tab = *tabId;
        auto isItem = [&](const std::string& id) {
            return OvTheming::itemForId(id, _navBarPortraitSkin.get()) != nullptr;
        };
        // A tab the bar lacks is replaced by one of two stand-bys. "splashtab" is used only if the
        // bar has it and has no "profiletab"; with neither present the choice is still
        // "profiletab".
        if (!isItem(tab))
            tab = isItem("profiletab") || !isItem("splashtab") ? "profiletab" : "splashtab";
        for (auto* bar : {_portraitNavBarView.get(), _landscapeNavBarView.get()})
            if (bar)
                bar->setDepressedButton(tab);
    }
    // Dropping the top entry before adding the new one makes the page replace the current one, so
    // the history does not grow.
    if (noStackPush && urlHistoryCount() > 0)
        removeLastUrlHistoryItem();
    // The outgoing page's scroll offset is stored before the new entry goes on, for
    // popViewWithAnimation to restore. NoAnimation and Back skip this.
    if (animation != NoAnimation && animation != Back && _primaryViewController)
        updatePreviousUrlHistoryItemWithOffset(_primaryViewController->tableView().contentOffset());
    std::string url = page->url().value_or("");
    addUrlHistoryItemWithUrl(url);
    // One entry in the signed-in look leaves nowhere to go, so the button is disabled, and lazily.
    // One entry in the basic look gives false for both arguments: the button is enabled and
    // redrawn, as it closes the interface there.
    bool oneEntry = _uiHasBeenActivated && urlHistoryCount() == 1;
    setBackButtonDisabled(oneEntry, oneEntry);
    auto formModel = formModelForUrl(url);

    // A page still sliding in gives way. It is let go of before its view leaves: leaving
    // stops its slide, whose end would otherwise make it the primary page there and then.
    if (auto dropped = std::exchange(_incomingViewController, nullptr)) {
        dropped->view()->removeFromSuperview();
        dropped->willDealloc();
    }
    _incomingViewController = OvGenericTableViewController::initWithUIDescription(
        page, formModel, this, std::nullopt, std::nullopt, false);
    bool wide = landscape();
    auto incoming = _incomingViewController->view();
    incoming->setFrame(rectForBeforeAnimation(animation, wide, _statusBarTheme));
    _incomingViewController->setPrefetchImageUrls(true);
    auto& parent = barsAndPagesParent();
    // Going back, the page lies under the old one and is uncovered as that slides off to the
    // right. Otherwise the new page slides in on top.
    if (animation == Back && _primaryViewController)
        parent.insertSubviewBelow(incoming, _primaryViewController->view().get());
    else
        parent.addSubview(incoming);
    // In a status-bar theme pages cross-fade as they slide: the page coming back fades in.
    if (_statusBarTheme && animation == Back)
        incoming->setAlpha(0);
    // The page was just added above the bars, so they are raised again and pages slide beneath
    // them.
    for (auto* bar : {_portraitNavBarView.get(), _landscapeNavBarView.get(),
                      _portraitStatusBarView.get(), _landscapeStatusBarView.get()})
        if (bar)
            parent.bringSubviewToFront(bar);
    _incomingViewController->tableView().reloadData();

    if (animation == NoAnimation) {
        finishPush();
        return;
    }
    // _alive is a member, so this weak copy expires with the controller. The completion tests it
    // before it touches any member through `this`.
    std::weak_ptr<bool> alive = _alive;
    auto primary = _primaryViewController;
    platform::ViewAnimation::animate(
        kGlobalNavAnimationSeconds,
        [&] {
            // This block captures locals by reference, so it must run before pushView returns. For
            // Back it moves the old page, otherwise the new one.
            if (animation == Back) {
                if (primary)
                    primary->view()->setFrame(rectForAfterAnimation(Back, wide, _statusBarTheme));
                if (_statusBarTheme)
                    incoming->setAlpha(1);
            } else {
                incoming->setFrame(rectForAfterAnimation(animation, wide, _statusBarTheme));
                if (_statusBarTheme && primary)
                    primary->view()->setAlpha(0);
            }
        },
        [this, alive](bool) {
            // Both slots must be filled. If this push has already finished, or its page was
            // dropped by a later one, the slot is empty and the completion does nothing.
            if (!alive.expired() && _primaryViewController && _incomingViewController)
                finishPush();
        });
    // With no old page to replace, the new one becomes primary at once. That empties the incoming
    // slot, so a later completion finds nothing left to do.
    if (!_primaryViewController)
        finishPush();
}

void OvGlobalNavController::finishPush() {
    setPrimaryViewControllerNil();
    _primaryViewController = std::move(_incomingViewController);
    if (_primaryViewController) {
        // The slide ended at the full 320 height; this applies the current orientation and the
        // short height if the keyboard is out.
        _primaryViewController->view()->setFrame(pageAreaFrame());
        // A page that came back with nothing to fade in over shows all the same.
        _primaryViewController->view()->setAlpha(1);
        _primaryViewController->flashScrollIndicators();
    }
}

void OvGlobalNavController::setPrimaryViewControllerNil() {
    // The member is emptied before the view leaves, so a slide completion that fires during the
    // removal finds no primary page and cannot enter finishPush again.
    auto old = std::move(_primaryViewController);
    if (!old)
        return;
    old->view()->removeFromSuperview();
    old->willDealloc();
    // Let go of it once whatever of it is running now (a tap's handler) is over.
    platform::RunLoop::main().perform([old] {});
}

void OvGlobalNavController::popViewWithAnimation(int animation) {
    // The root page cannot be popped; with fewer than two entries the call does nothing.
    if (urlHistoryCount() < 2)
        return;
    removeLastUrlHistoryItem();
    if (_uiHasBeenActivated && urlHistoryCount() == 1)
        setBackButtonDisabled(true, true);
    // Copied, because the entry is removed next and pushView adds it again. From [A, B], B is
    // dropped, then A, and pushing A leaves [A].
    OvViewUrlHistory previous = *lastUrlHistoryItem();
    removeLastUrlHistoryItem();
    pushView(OvPageRecord::forUrl(previous._url), std::nullopt, animation);
    // With NoAnimation the push has already made the page primary; during a slide it is still the
    // incoming one. Either way this is the page whose scroll offset must be restored.
    auto* page =
        _incomingViewController ? _incomingViewController.get() : _primaryViewController.get();
    if (page) {
        page->tableView().setContentOffset(previous._rowOffset);
        page->tableView().layoutRows();
    }
}

void OvGlobalNavController::genericTableViewControllerFailedToLoadPage(
    OvGenericTableViewController&) {
    // There is no earlier page to return to after a failed launch page, so the interface asks to
    // be closed.
    if (_isFirstPageOfSession) {
        if (onClose)
            onClose();
        return;
    }
    popViewWithAnimation(OvPrivateSession::sharedInstance().isRunningOniPad() ? NoAnimation : Back);
}

std::shared_ptr<OvUIDescription> OvGlobalNavController::currentDisplayedUiDescription() {
    // While a push is sliding in, this is still the page being replaced; pageControllerOnTop
    // prefers the incoming one.
    return _primaryViewController ? _primaryViewController->currentUIDescription() : nullptr;
}

void OvGlobalNavController::clearTopTableSelection() {
    if (_primaryViewController)
        _primaryViewController->clearSelection();
}

void OvGlobalNavController::displayDialogWithUiDescription(
    const std::shared_ptr<OvAbstractServerData>& dialog, OvModalViewDelegate* delegate) {
    if (_primaryViewController)
        _primaryViewController->displayDialogWithUiDescription(dialog, delegate);
}

// The two looks ---------------------------------------------------------------------------

void OvGlobalNavController::activateGlobalNavUiAsGuest(bool, const std::string&,
                                                       const std::optional<std::string>& url) {
    // If the view was not loaded yet, this runs chooseLook and pushes a launch page. The next two
    // calls drop the page and its history entry so that the new look starts afresh.
    view();
    setPrimaryViewControllerNil();
    removeLastUrlHistoryItem();
    useNavBarWithPortraitSkin("globalnav_portrait", "globalnav_landscape");
    if (_statusBarTheme)
        showStatusBarLook(true);
    if (_imageView)
        _imageView->setImage(OvTheming::sharedInstance().getBackgroundImageForTheme(true));
    // The default tab may be missing from the signed-in bar. It is replaced before it is used to
    // find the page and to mark the bar.
    if (_defaultTabId && !OvTheming::itemForId(*_defaultTabId, _navBarPortraitSkin.get()))
        _defaultTabId = "profiletab";
    std::optional<std::string> target;
    // A launch page that has been waiting wins over the URL passed in, and the default tab's page
    // comes last.
    if (_launchUrlStringMainNav)
        target = std::exchange(_launchUrlStringMainNav, std::nullopt);
    else if (url)
        target = url;
    else
        target = defaultTabUrlString();
    if (target && _defaultTabId)
        pushView(OvPageRecord::forUrl(*target), _defaultTabId, NoAnimation);
    _uiHasBeenActivated = true;
    // Coming from the basic look, pushView ran with _uiHasBeenActivated still false and enabled
    // the button, so it is disabled here without the lazy shortcut.
    setBackButtonDisabled(true, false);
    loadUiDescription();
}

void OvGlobalNavController::activateBasicNavUiWithTab(bool, const std::optional<std::string>& url) {
    view();
    setPrimaryViewControllerNil();
    removeLastUrlHistoryItem();
    auto& fetch = OvFetchManager::sharedInstance();
    fetch.clearDataWithCompleteClean(true);
    // Fetching stays off while the look changes; the timer at the end starts it again 0.1 seconds
    // later.
    fetch.stopFetching();
    if (_statusBarTheme) {
        showStatusBarLook(false);
        for (auto* bar : {_portraitNavBarView.get(), _landscapeNavBarView.get()})
            if (bar)
                bar->setHidden(true);
    } else {
        useNavBarWithPortraitSkin("basicnav_portrait", "basicnav_landscape");
    }
    if (_imageView)
        _imageView->setImage(OvTheming::sharedInstance().getBackgroundImageForTheme(false));
    auto target = url ? url : OvPageRecord::liteUrl("logout");
    if (target)
        pushView(OvPageRecord::forUrl(*target), _defaultTabId, NoAnimation);
    _uiHasBeenActivated = false;
    // Makes the next chooseLook prefer the basic look, even if a valid login cookie is there.
    OvLoginHandler::sharedInstance().setIsFirstUiActivationToday(true);
    // The reverse of the signed-in case: the push may have disabled the button under the old flag,
    // but at the root of the basic look it must work, as it closes the interface.
    setBackButtonDisabled(false, false);
    // The callback captures nothing of the controller, so it may fire after the controller is
    // gone.
    platform::Timer::schedule(
        0.1, false, [](platform::Timer&) { OvFetchManager::sharedInstance().startFetching(); });
}

// Buttons, notices and completions ---------------------------------------------------------

void OvGlobalNavController::skinnedViewButtonPressedWithId(
    OvSkinnedView& bar, const std::string& itemId, const std::string& itemType,
    const std::optional<std::string>& themeUrl) {
    // Taps on any bar button are dropped between a tab tap and openTabPage, so two tab pages
    // cannot be queued at once.
    if (_backgroundThreadRunning)
        return;
    if (itemType != "tab") {
        if (itemId == "backbutton") {
            // In the signed-in look a tap at the root reaches popViewWithAnimation, which does
            // nothing with one entry. In the basic look the same tap closes the interface.
            if (urlHistoryCount() > 1 || _uiHasBeenActivated)
                popViewWithAnimation(
                    OvPrivateSession::sharedInstance().isRunningOniPad() ? NoAnimation : Back);
            else if (onClose)
                onClose();
        } else if (itemId == "closebutton" && onClose) {
            onClose();
        }
        return;
    }
    // Tapping the selected tab does nothing at its root. With two or more entries it goes on and
    // opens the tab's first page again.
    if (_selectedTabId == itemId && urlHistoryCount() < 2)
        return;
    bar.setNeedsDisplay();
    for (auto* each : {_portraitNavBarView.get(), _landscapeNavBarView.get()})
        if (each)
            each->setDepressedButton(itemId);
    _selectedTabId = itemId;
    // The new tab starts with an empty history, so the back button cannot lead into the previous
    // tab's pages.
    emptyUrlHistory();
    emptyFormModelHeap();
    // The page opens on the run loop's next turn, as a page handed back from a helper thread
    // would; bar buttons wait for it.
    _backgroundThreadRunning = true;
    std::weak_ptr<bool> alive = _alive;
    // Copied, because the reference may no longer be valid when the run loop gets to the lambda.
    std::string path = themeUrl.value_or("");
    platform::RunLoop::main().perform([this, alive, path] {
        if (!alive.expired())
            openTabPage(path);
    });
    OvDataStore::sharedInstance().logUsageDataForTabActivated(itemId);
}

void OvGlobalNavController::openTabPage(const std::string& themeUrl) {
    // The slide starts from the bar's side: from the left in landscape, from below in portrait.
    // Status-bar themes use Link, from the right. No tab id is passed, as the tap has already
    // marked the bars.
    if (auto url = OvPageRecord::liteUrl(themeUrl))
        pushView(OvPageRecord::forUrl(*url), std::nullopt,
                 _statusBarTheme ? Link : (landscape() ? 3 : TabSwitch));
    // Cleared even when there is no URL to open; otherwise the bars would go on ignoring taps.
    _backgroundThreadRunning = false;
}

void OvGlobalNavController::displayIncomingPushNotice(const std::string& notice,
                                                      const std::string& url,
                                                      const std::optional<std::string>& tabId) {
    // The target is held until the dialog is answered. A second notice overwrites it and takes the
    // first dialog off the screen, so only the latest can be opened.
    _pendingTabId = tabId;
    _pendingUrlString = url;
    auto description = OvTheming::sharedInstance().uiDescriptionForTwoButtonDialogWithTitle(
        "Incoming Notification", notice, "OK", "Cancel");
    if (_modalViewController)
        _modalViewController->view()->removeFromSuperview();
    _modalViewController =
        OvModalViewController::initWithUIDescription(description, *view(), false, false, false);
    if (_modalViewController)
        _modalViewController->setDelegate(this);
}

void OvGlobalNavController::modalViewControllerButtonPressedWithId(OvModalViewController& dialog,
                                                                   const std::string& buttonId) {
    if (buttonId == "button1" && _pendingUrlString)
        pushView(OvPageRecord::forUrl(*_pendingUrlString), _pendingTabId, TabSwitch);
    // Cleared whichever button was pressed, so a cancelled notice leaves no target behind.
    _pendingTabId.reset();
    _pendingUrlString.reset();
    dialog.view()->removeFromSuperview();
    // Only the current dialog is let go, not a newer one that has taken its place. It is released
    // on a later run loop turn because this call may come from the dialog's own button handler.
    if (_modalViewController.get() == &dialog) {
        auto gone = std::move(_modalViewController);
        platform::RunLoop::main().perform([gone] {});
    }
}

void OvGlobalNavController::fetchUpdateNotification(const platform::Notification& n) {
    std::string url;
    if (n.userInfo["url"].isString())
        url = n.userInfo["url"].stringValue();
    else if (_currentUIDescription)
        url = _currentUIDescription->url().value_or("");
    auto& fetch = OvFetchManager::sharedInstance();
    // Only a notice about the bar page with status 1 refreshes the bars; updates for other URLs
    // pass by.
    if (_currentUIDescription && url == _currentUIDescription->url() &&
        n.userInfo["status"].intValue() == 1) {
        if (auto page = std::dynamic_pointer_cast<OvUIDescription>(fetch.serverDataForURL(url))) {
            // Kept as well as drawn, so that bars rebuilt later by useNavBarWithPortraitSkin start
            // with the new element.
            _currentUIDescription = page;
            auto element = std::make_shared<Value>(page->flatUIElement());
            for (auto* bar : {_portraitNavBarView.get(), _landscapeNavBarView.get(),
                              _portraitStatusBarView.get(), _landscapeStatusBarView.get()})
                if (bar) {
                    bar->updateWithUIElement(element, nullptr, true);
                    bar->setNeedsDisplay();
                }
        }
    }
    // Separate from the bar update: any URL's history entry can be changed to its redirect target,
    // provided the fetch manager holds its page and that page asks for it.
    if (n.userInfo["redirecturl"].isString())
        if (auto page = std::dynamic_pointer_cast<OvUIDescription>(fetch.serverDataForURL(url));
            page && page->isCacheControlViewStackUseRedirect())
            updateurlHistoryForUrl(url, n.userInfo["redirecturl"].stringValue());
}
