/*
 * Places two skinned views, one per orientation, in a container over the game's window and slides
 * them between four states along one screen edge. changeState picks the next state, changeStateTo
 * moves both views by the difference between the new and the old offset, and
 * pullTabStateChangeComplete acts on the animation's name once the slide ends. The shared
 * `_offset` is the displacement the views already carry, so code that moves them has to keep it in
 * step. buildView must run once after construction; cleanUp takes its observers and views away
 * again.
 */
#include "ostrana/ui/OvPullTabViewController.h"

#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvUIDescription.h"
#include "ostrana/ui/OvGenericTableView.h"
#include "ostrana/ui/OvGenericTableViewController.h"
#include "ostrana/ui/OvModalViewController.h"
#include "ostrana/ui/OvPullTabView.h"
#include "ostrana/ui/OvTextField.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewAnimation.h"

#include <algorithm>

using platform::AffineTransform;
using platform::Point;
using platform::Rect;
using platform::Value;

namespace {

// A missing or non-numeric theme entry counts as 0, so an incomplete layout gives zero sizes and
// moves instead of an error.
double pullTabNumber(const Value& value) {
    return value.isNumber() ? value.realValue() : 0;
}

} // namespace

std::shared_ptr<OvPullTabViewController> OvPullTabViewController::initWithDelegate(
    const std::string& landscapeSkinName, const std::string& portraitSkinName,
    platform::View& parentView, int edge, int initialState, OvSkinnedView::Skin frameData,
    OvSkinnedView::Skin configData, bool twoStageMode) {
    auto tab = std::make_shared<OvPullTabViewController>(
        landscapeSkinName, portraitSkinName, parentView, edge, initialState, std::move(frameData),
        std::move(configData));
    // Set before buildView, which may already start the slide out and then needs the mode to work
    // out the offset of full visibility.
    tab->setTwoStageMode(twoStageMode);
    tab->buildView(parentView);
    return tab;
}

// Stores the settings and reads the data store; no view, skin or observer exists until buildView.
// The parent view is therefore unused here, and the banner rotator just gets a reference to this
// controller.
OvPullTabViewController::OvPullTabViewController(const std::string& landscapeSkinName,
                                                 const std::string& portraitSkinName,
                                                 platform::View&, int edge, int initialState,
                                                 OvSkinnedView::Skin frameData,
                                                 OvSkinnedView::Skin configData)
    : _fromEdge(edge), _initialState(initialState), _portraitPullTabLaunchString(portraitSkinName),
      _landscapePullTabLaunchString(landscapeSkinName), _frameData(std::move(frameData)),
      _configData(std::move(configData)),
      _banners(std::make_unique<OvPullTabBannerRotator>(*this)) {
    pagesHaveBackBar = true;
    pageViewType = OvUIDescription::Tab;
    auto& store = OvDataStore::sharedInstance();
    _minsSinceInstall = std::to_string(store.minsSinceAppInstallDate());
    _lastBannerId = store.lastBannerId();
}

// Tears down without queuing a release on the run loop. When doDeactivation has already run, the
// page and view pointers are empty and both calls pass over them.
OvPullTabViewController::~OvPullTabViewController() {
    *_alive = false;
    platform::RunLoop::main().cancelPerforms(this);
    removePrimaryView(false);
    cleanUp();
}

bool OvPullTabViewController::isPad() const {
    return OvPrivateSession::sharedInstance().isRunningOniPad();
}

// Orientations other than 3 and 4 count as portrait, so an unknown value such as 0 still selects
// one of the two views.
bool OvPullTabViewController::isPortrait() const {
    int orientation = OvPrivateSession::sharedInstance().currentDeviceOrientation();
    return orientation != 3 && orientation != 4;
}

// Returns a reference, so the null value for a tab without config has to be static. Otherwise the
// reference points into `_configData` and is good only while that is held.
const Value& OvPullTabViewController::deviceConfig() const {
    static const Value none;
    return _configData ? (*_configData)[isPad() ? "iPad" : "iPhone"] : none;
}

// Building --------------------------------------------------------------------------------

void OvPullTabViewController::buildView(platform::View& parentView) {
    // The window of this edition does not rotate under the interface: the container takes
    // the window's own bounds and needs no turning transform.
    _container = std::make_shared<OvPullTabView>(parentView.bounds());
    _container->setBackgroundColor(platform::Color::clear());
    setView(_container);
    auto& center = platform::NotificationCenter::defaultCenter();
    auto* session = &OvPrivateSession::sharedInstance();
    center.addObserver(
        this, OvPrivateSession::kOrientationWillChangeNotification,
        [this](const platform::Notification&) { willRotate(); }, session);
    center.addObserver(
        this, OvPrivateSession::kOrientationDidChangeNotification,
        [this](const platform::Notification&) { didRotate(); }, session);
    center.addObserver(this, OvSkinnedView::kKeyboardWillAppearNotification,
                       [this](const platform::Notification& n) { keyboardWillAppear(n); });
    center.addObserver(this, OvSkinnedView::kKeyboardWillDisappearNotification,
                       [this](const platform::Notification& n) { keyboardWillDisappear(n); });
    center.addObserver(this, kTableLinkNotification, [this](const platform::Notification& n) {
        listItemSelectedNotification(n);
    });
    observeFetches();
    parentView.addSubview(_container);

    // The suffix must be settled before the skins are looked up. On an iPad whose theme lists
    // "tabletbanners", a launch string "x" asks for the skin "x_ipad" and the overlay
    // "x_overlay_ipad"; otherwise for "x" and "x_overlay".
    bool tabletBanners = isPad() && OvTheming::sharedInstance().themeCapsString().value_or("").find(
                                        "tabletbanners") != std::string::npos;
    _overlaySuffix = tabletBanners ? "_ipad" : "";
    usePullTabWithPortraitSkin(_portraitPullTabLaunchString + _overlaySuffix,
                               _landscapePullTabLaunchString + _overlaySuffix);
    // Comes after the tab views are made, because the overlay images become their subviews.
    attachOverlay();

    // The first "tab" item of the portrait skin stands for the tab in both orientations. The
    // pointer leads into `_portraitSkin`, so that skin has to stay loaded while it is used.
    // Without such an item the tab stays off screen with nothing selected.
    const Value* firstTab = nullptr;
    if (_portraitSkin)
        if (const auto* items = (*_portraitSkin)["items"].arrayValue())
            for (const auto& item : *items)
                if (item["type"].stringValue() == "tab") {
                    firstTab = &item;
                    break;
                }
    if (!firstTab) {
        platform::Log::format("%s Failed to find Ostrana tab overlay data in theme",
                              OvTheming::kErrorPrefix);
        return;
    }
    _selectedTabId = (*firstTab)["id"].stringValue();
    // The two states that show a page open its address first and leave the slide for later; with
    // any other initial state the slide can begin at once.
    if (_initialState == News || _initialState == FullVisibility)
        doOpenUrlOnTab((*firstTab)["href"].stringValue());
    else
        showPullTab();
    OvDataStore::sharedInstance().logUsageDataForTabActivated(*_selectedTabId);
}

// Takes the earlier registration off before adding the new one, so that a repeated call does not
// leave two observers handling the same notice.
void OvPullTabViewController::observeFetches() {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this, "");
    center.addObserver(
        this, "",
        [this](const platform::Notification& n) {
            // Remembered addresses get the first look at a notice; fetchUpdateNotification sees
            // just those that this call did not handle.
            if (handleRememberedUrlCompletion(n, rememberedUrlsChallengeFirst()))
                return;
            fetchUpdateNotification(n);
        },
        &OvFetchManager::sharedInstance());
}

void OvPullTabViewController::usePullTabWithPortraitSkin(const std::string& portrait,
                                                         const std::string& landscape) {
    for (auto* view : {&_portraitPullTabView, &_landscapePullTabView})
        if (*view) {
            (*view)->setDelegate(nullptr);
            (*view)->removeFromSuperview();
            view->reset();
        }
    auto& theme = OvTheming::sharedInstance();
    _portraitSkin = theme.getSkinDescription(portrait, false);
    _landscapeSkin = theme.getSkinDescription(landscape, false);
    if (!_portraitSkin)
        platform::Log::format("%s Unable to find Ostrana tab overlay portrait skin in theme",
                              OvTheming::kErrorPrefix);
    if (!_landscapeSkin)
        platform::Log::format("%s Unable to find Ostrana tab overlay landscape skin in theme",
                              OvTheming::kErrorPrefix);
    // Both skins are needed: if one is missing, neither view is made and both pointers stay null.
    // That is why the loops over the two views test each pointer.
    if (!_portraitSkin || !_landscapeSkin)
        return;
    auto element = std::make_shared<Value>(Value::dictionary());
    // The landscape view takes the frame of orientation 3 and the portrait view that of
    // orientation 1. Orientation 4 shows the same landscape view, so it uses the frame made for 3.
    _landscapePullTabView = OvSkinnedView::initWithUIElement(element, _landscapeSkin,
                                                             rectForOrientation(3), nullptr, true);
    _portraitPullTabView = OvSkinnedView::initWithUIElement(element, _portraitSkin,
                                                            rectForOrientation(1), nullptr, true);
    for (auto* view : {_landscapePullTabView.get(), _portraitPullTabView.get()}) {
        view->set_badgesEnabled(true);
        view->setDelegate(this);
    }
    _container->addSubview(_portraitPullTabView);
    _container->addSubview(_landscapePullTabView);
    // Both views stay in the container and one is hidden, so a rotation has to swap the flags and
    // move the page, not rebuild the skins.
    bool portraitNow = isPortrait();
    _landscapePullTabView->setHidden(portraitNow);
    _portraitPullTabView->setHidden(!portraitNow);
    _portraitPullTabView->setNeedsDisplay();
    _landscapePullTabView->setNeedsDisplay();
}

void OvPullTabViewController::attachOverlay() {
    for (auto* overlay : {&_portraitOverlay, &_landscapeOverlay})
        if (*overlay) {
            (*overlay)->removeFromSuperview();
            overlay->reset();
        }
    auto& theme = OvTheming::sharedInstance();
    // An overlay is optional: a missing foreground item, image path, image or tab view leaves the
    // pointer empty. `item` points into the skin, which the local `skin` keeps alive until the
    // image view is made.
    auto attach = [&](const std::string& skinName, OvSkinnedView* tabView,
                      std::shared_ptr<platform::ImageView>& into) {
        auto skin = theme.getSkinDescription(skinName + "_overlay" + _overlaySuffix, false);
        const Value* item = OvTheming::itemForId("foreground", skin.get());
        if (!item || !tabView || !(*item)["themesrc"].isString())
            return;
        auto image = theme.getImageFromPath((*item)["themesrc"].stringValue());
        if (!image)
            return;
        into = platform::ImageView::make(OvTheming::dimensionsFromItem(item), image);
        tabView->addSubview(into);
    };
    attach(_portraitPullTabLaunchString, _portraitPullTabView.get(), _portraitOverlay);
    attach(_landscapePullTabLaunchString, _landscapePullTabView.get(), _landscapeOverlay);
}

platform::ImageView* OvPullTabViewController::overlay(bool portrait) const {
    return portrait ? _portraitOverlay.get() : _landscapeOverlay.get();
}

// Null when the skins could not be loaded, so callers have to check it or know that both views
// exist.
OvSkinnedView* OvPullTabViewController::shownPullTabView() const {
    return isPortrait() ? _portraitPullTabView.get() : _landscapePullTabView.get();
}

// Geometry --------------------------------------------------------------------------------

Rect OvPullTabViewController::rectForOrientation(int orientation) const {
    // Values other than 2, 3 and 4 fall to "portrait". The frame is then searched by that id in
    // the device's list; no frame data, no list or no matching id gives an empty rectangle.
    const char* name = orientation == 4   ? "landscaperight"
                       : orientation == 3 ? "landscapeleft"
                       : orientation == 2 ? "portraitup"
                                          : "portrait";
    auto& session = OvPrivateSession::sharedInstance();
    const char* list = session.isRunningOniPad()            ? "iPadFrames"
                       : session.isRunningOnRetina4Device() ? "iPhoneRetina4Frames"
                                                            : "iPhoneFrames";
    if (!_frameData)
        return {};
    if (const auto* frames = (*_frameData)[list].arrayValue())
        for (const auto& item : *frames)
            if (item["id"].stringValue() == name)
                return Rect::make(pullTabNumber(item["x"]), pullTabNumber(item["y"]),
                                  pullTabNumber(item["w"]), pullTabNumber(item["h"]));
    return {};
}

Rect OvPullTabViewController::contentRectFromThemeFile() const {
    const Value& config = deviceConfig();
    return Rect::make(0, 0, pullTabNumber(config["contentwidth"]),
                      pullTabNumber(config["contentheight"]));
}

// The strip that a panel shows beyond its content: a border of 10 and a tab of 30 give 40, which
// is added to a banner's height and to the page's moves.
double OvPullTabViewController::borderAndTabSizeFromThemeFile() const {
    const Value& config = deviceConfig();
    return pullTabNumber(config["bordersize"]) + pullTabNumber(config["tabsize"]);
}

double OvPullTabViewController::translation(const std::string& name) const {
    return pullTabNumber(deviceConfig()["translations"][name]);
}

// Works out one distance `v` for the state, then turns it into a vector for the edge. It changes
// nothing, so it can be asked before the state itself is set.
Point OvPullTabViewController::offsetForState(int state) {
    double v = 0;
    double bt = borderAndTabSizeFromThemeFile();
    switch (state) {
    case Offscreen:
        v = translation("offscreen");
        break;
    case TabVisible:
        v = translation("tabvisible");
        break;
    case News:
        // With a row ready, its height plus border and tab counts, unless it reaches the full
        // position: with a full position of 300 and a strip of 40, a row of 100 gives 140 and a
        // row of 300 gives 300. Before that, the theme's "news" distance serves, or the row height
        // if the feed set overrides.
        if (_primary && _primary->rowReadyForDisplay()) {
            double h = _banners->getHeightOfCurrentRow();
            double full = translation("fullvisibility");
            v = h < full ? h + bt : full;
        } else if (!_banners->overrides()) {
            v = translation("news");
        } else {
            v = _banners->getHeightOfCurrentRow() + bt;
        }
        break;
    case FullVisibility:
        // Turned across its edge, a two-stage panel shows the content's height (its page
        // squeezed to fit, see `transformForAnimation`); a one-stage panel stands as at home.
        v = pageRestsAsAtHome() ? translation("fullvisibility")
                                : contentRectFromThemeFile().height();
        break;
    default:
        break;
    }
    // The vector is to be subtracted by whoever moves the views. A distance of 140 at the bottom
    // edge gives (0, 140), so the views move by (0, -140), up into the window; at the left edge it
    // gives (-140, 0) and they move right.
    switch (_fromEdge) {
    case Right:
        return {v, 0};
    case Top:
        return {0, -v};
    case Left:
        return {-v, 0};
    default:
        return {0, v};
    }
}

bool OvPullTabViewController::isAcrossEdge() const {
    // The bottom and top edges are at home in portrait, the side edges in landscape.
    bool sideEdge = _fromEdge == Right || _fromEdge == Left;
    // Right edge in portrait: true == true, so it is across. Bottom edge in portrait: false ==
    // true, so it is at home.
    return sideEdge == isPortrait();
}

bool OvPullTabViewController::pageRestsAsAtHome() const {
    // A one-stage tab turned across its edge keeps its home positions. Turned positions of
    // its own would raise the panel by the content's height and rest the page a further
    // content height out, where it waits off stage: the panel would open with its page
    // wholly beyond the window's edge (the game's own tab, bottom edge in landscape, would
    // open an empty panel for every link).
    return !isAcrossEdge() || !_twoStageMode;
}

// Gives the page's transform within the tab view: its place on stage when `rest` is true, else the
// place beyond the edge where it waits. At the bottom edge at home, with content 400 high and a
// strip of 40, the page rests 40 down and waits 440 down. Top and left pages rest at the view's
// origin.
AffineTransform OvPullTabViewController::transformForAnimation(bool rest) const {
    Rect content = contentRectFromThemeFile();
    double cw = content.width(), ch = content.height();
    double bt = borderAndTabSizeFromThemeFile();
    auto move = AffineTransform::makeTranslation;
    // A squeeze about the view's centre, then a move.
    auto squeeze = [](double sx, double sy, double x, double y) {
        return AffineTransform::concat(AffineTransform::makeScale(sx, sy),
                                       AffineTransform::makeTranslation(x, y));
    };
    // The margins the squeezes leave, worked out in single precision (0.10000002 and
    // 0.07999998).
    const double acrossMargin = static_cast<double>(1.0f - 0.9f);
    const double sideMargin = static_cast<double>(1.0f - 0.92f);
    bool home = pageRestsAsAtHome();
    switch (_fromEdge) {
    case Bottom:
        if (home)
            return rest ? move(0, bt) : move(0, ch + bt);
        // A centred squeeze to 0.9 of a height of 400 leaves about 20 free at each end; moving the
        // page by half the margin, about 20, brings its lower end back to where the unsqueezed
        // page ended. The top edge mirrors this with a negative move.
        return rest ? squeeze(1, 0.9, 0, acrossMargin * ch / 2) : squeeze(1, 0.9, 0, ch);
    case Top:
        if (home)
            return rest ? AffineTransform::identity() : move(0, -(ch + bt));
        return rest ? squeeze(1, 0.9, 0, -acrossMargin * ch / 2) : squeeze(1, 0.9, 0, -ch);
    case Right:
        if (home)
            return rest ? move(bt, 0) : move(cw + bt, 0);
        // For a width of 500 the page becomes 460 wide and rests about 30 to the right: 0.08 of
        // 500, less 10. The left edge has its own constant and rests about 35 to the left.
        return rest ? squeeze(0.92, 1, sideMargin * cw - 10, 0) : squeeze(0.92, 1, cw, 0);
    case Left:
        if (home)
            return rest ? AffineTransform::identity() : move(-(cw + bt), 0);
        return rest ? squeeze(0.92, 1, 5 - sideMargin * cw, 0) : squeeze(0.92, 1, -cw, 0);
    default:
        return AffineTransform::identity();
    }
}

// States ----------------------------------------------------------------------------------

void OvPullTabViewController::changeState() {
    auto& session = OvPrivateSession::sharedInstance();
    // Takes one step from the present state. A shown tab opens to News, or straight to
    // FullVisibility in two-stage mode, and an open one goes back. Off screen, the initial state
    // decides, and a value that is none of the three leaves the tab where it is.
    switch (_state) {
    case Offscreen:
        if (_initialState == TabVisible) {
            changeStateTo(TabVisible, 0.1, "pull_expand_0");
        } else if (_initialState == News) {
            session.disableAvoidBackgroundActivity();
            changeStateTo(News, 0.1, "pull_expand_1");
        } else if (_initialState == FullVisibility) {
            session.disableAvoidBackgroundActivity();
            changeStateTo(FullVisibility, 0.5, "pull_expand_2");
        }
        break;
    case TabVisible:
        session.disableAvoidBackgroundActivity();
        if (_twoStageMode) {
            changeStateTo(FullVisibility, 0.5, "pull_expand_2");
        } else {
            // Has to precede changeStateTo, since the News offset is worked out from the height of
            // the current row.
            _banners->currentBannerRow = 0;
            changeStateTo(News, 0.1, "pull_expand_1");
        }
        break;
    case News:
        // Stops the pending step first; otherwise it could scroll and resize the tab while it
        // contracts.
        _banners->endBannerScroll();
        changeStateTo(TabVisible, 0.1, "pull_contract");
        break;
    case FullVisibility:
        // Runs before the slide because it leaves the keyboard's shift in `_offset`; changeStateTo
        // then takes that shift out as part of its own move.
        closeKeyboard();
        // The flag is used up here, so one press of the back button leads to News once and the
        // next step from full visibility contracts to the tab.
        if (_backButtonPressed) {
            _backButtonPressed = false;
            changeStateTo(News, 0.5, "pull_contract_and_restart_scroll");
        } else {
            changeStateTo(TabVisible, 0.5, "pull_contract");
        }
        break;
    default:
        break;
    }
}

// Moves the hidden view along with the shown one, so that both match `_offset`. The tab views'
// transforms hold nothing but moves, so successive steps simply add up.
void OvPullTabViewController::translateTabViews(Point by) {
    for (auto* view : {_portraitPullTabView.get(), _landscapePullTabView.get()})
        if (view)
            view->setTransform(view->transform().translated(by.x, by.y));
}

void OvPullTabViewController::changeStateTo(int state, double duration,
                                            const std::string& animationName) {
    // The slide is relative. From an offset of (0, 30) to (0, 140) the difference is (0, 110) and
    // the views move by (0, -110). An `_offset` that did not match the views' real place would
    // carry its error into later slides.
    Point target = offsetForState(state);
    Point d{target.x - _offset.x, target.y - _offset.y};
    // Offset and state take their final values before the animation starts, so a call during the
    // slide reckons from its target, not from a position halfway.
    _offset = target;
    _state = state;
    _lastAnimationName = animationName;
    _lastAnimationDuration = duration;
    // The completion may come after the controller is gone. It holds a weak pointer and does
    // nothing once that can no longer be locked.
    std::weak_ptr<bool> alive = _alive;
    platform::ViewAnimation::animate(
        duration, 0, platform::ViewAnimation::kAllowUserInteraction,
        [&] {
            // This block uses the locals by reference, so it relies on being run before `animate`
            // returns. The page is brought to rest here for full visibility; in News the banner
            // rotator sets the page's transform.
            translateTabViews({-d.x, -d.y});
            if (animationName == "pull_expand_2")
                if (auto page = pageView())
                    page->setTransform(transformForAnimation(true));
        },
        [this, alive, animationName](bool) {
            if (alive.lock())
                pullTabStateChangeComplete(animationName);
        });
    // The selected tab's image depends on `_state`, so both views are drawn again after the
    // change.
    for (auto* view : {_portraitPullTabView.get(), _landscapePullTabView.get()})
        if (view)
            view->setNeedsDisplay();
}

// The name, not the state, decides what follows, because one state can be reached for different
// reasons: News starts its banners after an expansion but resumes them after the back button.
// Names without a branch, such as "pull_expand_0", need no further work.
void OvPullTabViewController::pullTabStateChangeComplete(const std::string& name) {
    if (name == "pull_expand_1") {
        _banners->start();
    } else if (name == "pull_contract") {
        _selectedTabId.reset();
    } else if (name == "pull_contract_and_restart_scroll") {
        _banners->initBannerScroll();
        _selectedTabId.reset();
    } else if (name == "deactivate") {
        // Deactivation may lead to this controller's release, so it waits for the next turn of the
        // run loop, when the animation's callback has returned.
        std::weak_ptr<bool> alive = _alive;
        platform::RunLoop::main().perform([this, alive] {
            if (alive.lock())
                doDeactivation();
        });
    }
}

// Acts just from the off-screen state, so a late or repeated call does not toggle a tab that is
// already out.
void OvPullTabViewController::showPullTab() {
    if (_state != Offscreen)
        return;
    // A deactivation asked for before anything was shown is carried out now, in place of the
    // slide.
    if (_deactivateOnShow) {
        doDeactivation();
        return;
    }
    changeState();
}

// Unlike changeState, goes to the tab position whatever the present state. The name
// "pull_contract" makes the completion clear the selected tab.
void OvPullTabViewController::resetOstranaPullTabState() {
    changeStateTo(TabVisible, kResetDuration, "pull_contract");
}

// Going away ------------------------------------------------------------------------------

void OvPullTabViewController::deactivateWithAnimation(bool animated) {
    // There are three ways out. A shown tab slides away and finishes in the animation's
    // completion; a tab still off screen without a page waits for showPullTab; otherwise, without
    // animation or with a page loaded off screen, it goes at once. `_deactivating` keeps a second
    // call from restarting the slide.
    if (_deactivating)
        return;
    if (_state != Offscreen && animated) {
        _deactivating = true;
        _banners->endBannerScroll();
        changeStateTo(Offscreen, kDeactivateDuration, "deactivate");
    } else if (_state == Offscreen && !_primary && !_incoming && animated) {
        _deactivateOnShow = true;
    } else {
        doDeactivation();
    }
}

void OvPullTabViewController::doDeactivation() {
    if (_reported)
        return;
    // Set before the teardown, so a further call made during it returns at once and the session
    // hears of the end a single time.
    _reported = true;
    // Every way here has left the page controllers' own calls (it is queued, or comes from
    // the session), so they go at once: the session may be going with the run loop.
    removePrimaryView(false);
    cleanUp();
    if (_container)
        _container->removeFromSuperview();
    // The session lets go of this controller inside the call: nothing may follow it.
    if (onDeactivated) {
        // The callback is moved to a local first: if the controller is destroyed inside the call,
        // the function being run is not destroyed with it.
        auto report = std::move(onDeactivated);
        report();
    }
}

// Empties both page slots, the shown page and one still coming in. Each page is told first, then
// leaves its superview, then loses this controller's reference.
void OvPullTabViewController::removePrimaryView(bool releaseLater) {
    for (auto* page : {&_primary, &_incoming})
        if (*page) {
            (*page)->willDealloc();
            (*page)->view()->removeFromSuperview();
            // Released once whatever of it runs now (a fetch notice, a timer) is over; a
            // tab that is itself going lets go at once, as the run loop may be gone too.
            if (releaseLater)
                platform::RunLoop::main().perform([held = *page] {});
            page->reset();
        }
    _currentUIDescription.reset();
}

void OvPullTabViewController::cleanUp() {
    // Comes first, while the text field being edited still exists and can give up the keyboard.
    closeKeyboard();
    platform::RunLoop::main().cancelPerforms(this);
    if (_banners)
        _banners->endBannerScroll();
    // The observers call into this controller through a bare `this`, so they have to go before it
    // does. The views below are then taken down without notices coming in between.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    _currentUIDescription.reset();
    for (auto* overlay : {&_portraitOverlay, &_landscapeOverlay})
        if (*overlay) {
            (*overlay)->removeFromSuperview();
            overlay->reset();
        }
    // The delegate is cleared before the reference is dropped, so a view that something else still
    // holds does not keep a pointer to this controller.
    for (auto* view : {&_portraitPullTabView, &_landscapePullTabView})
        if (*view) {
            (*view)->setDelegate(nullptr);
            (*view)->removeFromSuperview();
            view->reset();
        }
    _portraitSkin.reset();
    _landscapeSkin.reset();
    _selectedTabId.reset();
    _leaderboardId.reset();
    _frameData.reset();
    if (_banners)
        _banners->setOverrides(std::nullopt);
}

// Rotation and keyboard -------------------------------------------------------------------

void OvPullTabViewController::willRotate() {
    // The banner step is cancelled and the container hidden for the turn; didRotate undoes both.
    _banners->endBannerScroll();
    if (_container)
        _container->setHidden(true);
    // Forgets the keyboard's shift without moving anything back, as didRotate places the views
    // afresh. A later closeKeyboard then finds no shift and returns early.
    _keyboardViewOffset = {};
}

void OvPullTabViewController::didRotate() {
    if (!_container)
        return;
    _container->setHidden(false);
    bool portrait = isPortrait();
    if (_portraitPullTabView && _landscapePullTabView) {
        _landscapePullTabView->setHidden(portrait);
        _portraitPullTabView->setHidden(!portrait);
        // One page serves both orientations, so it has to move into the view now shown. Index 1
        // puts it above the first subview and below later ones such as the overlay.
        if (auto page = pageView()) {
            OvSkinnedView* shown = shownPullTabView();
            shown->insertSubview(page, 1);
        }
    }
    // Old moves are dropped, not adjusted, because the offset of a state can differ between
    // orientations. Without this reset the new offset would be added to the old one.
    for (auto* view : {_portraitPullTabView.get(), _landscapePullTabView.get()})
        if (view)
            view->setTransform(AffineTransform::identity());
    _offset = offsetForState(_state);
    translateTabViews({-_offset.x, -_offset.y});
    // In News the page follows the height of the current banner; in the other states it takes its
    // resting transform for the new orientation.
    if (_state == News)
        _banners->setHeightAndTransformForBanner();
    else if (auto page = pageView())
        page->setTransform(transformForAnimation(true));
    _banners->scheduleStep();
}

void OvPullTabViewController::keyboardWillAppear(const platform::Notification& notification) {
    if (_state != FullVisibility)
        return;
    // The notice's sender is the item being edited. It is kept so that closeKeyboard can reach its
    // text field, and it also marks the keyboard's shift as one to be undone.
    _currentEditingItem = OvSkinnedView::fromObject(notification.object);
    const Value& keyboard =
        deviceConfig()[isPortrait() ? "keyboard_portrait" : "keyboard_landscape"];
    const char* key = _fromEdge == Right  ? "offset_right"
                      : _fromEdge == Top  ? "offset_top"
                      : _fromEdge == Left ? "offset_left"
                                          : "offset_bottom";
    // The edge chooses the theme value, but the shift is vertical for all four. With an offset of
    // 100 the `_offset` grows from (0, 300) to (0, 400) and the views move up by 100.
    _keyboardViewOffset = {0, pullTabNumber(keyboard[key])};
    _offset = {_offset.x + _keyboardViewOffset.x, _offset.y + _keyboardViewOffset.y};
    // Measured before the animation moves the page, since it depends on where the page's lower end
    // lies now.
    _keyboardSquishAmount = keyboardSquishAmountForTableView();
    Point by = _keyboardViewOffset;
    double squish = _keyboardSquishAmount;
    _lastAnimationName = "keyboardDisplay";
    _lastAnimationDuration = kKeyboardDuration;
    platform::ViewAnimation::animate(kKeyboardDuration, 0,
                                     platform::ViewAnimation::kBeginFromCurrentState, [&] {
                                         translateTabViews({-by.x, -by.y});
                                         if (auto page = pageView()) {
                                             Rect frame = page->frame();
                                             frame.size.height -= squish;
                                             page->setFrame(frame);
                                         }
                                     });
    const Value& info = notification.userInfo;
    // The row is scrolled into view just when the notice names both row and section; a field
    // outside a table leaves the scroll position alone.
    if (_primary && info.contains("row") && info.contains("section"))
        _primary->tableView().scrollRectToVisible(
            _primary->tableView().rectForRow({info["section"].intValue(), info["row"].intValue()}),
            true);
}

// Reverses the move and the squeeze with the amounts stored when the keyboard came. After
// closeKeyboard there is no editing item, so the notice that follows it is passed over.
void OvPullTabViewController::keyboardWillDisappear(const platform::Notification&) {
    if (_state != FullVisibility || !_currentEditingItem)
        return;
    _currentEditingItem = nullptr;
    Point by = _keyboardViewOffset;
    _offset = {_offset.x - by.x, _offset.y - by.y};
    _keyboardViewOffset = {};
    double squish = _keyboardSquishAmount;
    _lastAnimationName = "keyboardDisplay";
    _lastAnimationDuration = kKeyboardDuration;
    platform::ViewAnimation::animate(kKeyboardDuration, [&] {
        translateTabViews(by);
        if (auto page = pageView()) {
            Rect frame = page->frame();
            frame.size.height += squish;
            page->setFrame(frame);
        }
    });
}

void OvPullTabViewController::closeKeyboard() {
    if (_keyboardViewOffset.x <= 0 && _keyboardViewOffset.y <= 0)
        return;
    // Shift and item are cleared before the field resigns, so the resulting notice does not move
    // the views as well. `_offset` keeps the shift: at (0, 400) with 100 from the keyboard, a
    // slide to (0, 30) moves the views down by the whole 370.
    _keyboardViewOffset = {};
    auto* item = std::exchange(_currentEditingItem, nullptr);
    if (item && item->textField())
        item->textField()->resignFirstResponder();
}

// Tells how much of the page's height the keyboard would still cover after the shift. On an iPad,
// or without a page, the page keeps its height.
double OvPullTabViewController::keyboardSquishAmountForTableView() const {
    auto page = pageView();
    if (isPad() || !page || !_container)
        return 0;
    const Value& keyboard =
        deviceConfig()[isPortrait() ? "keyboard_portrait" : "keyboard_landscape"];
    double height = pullTabNumber(keyboard["height"]);
    double offset = pullTabNumber(keyboard["offset"]);
    Rect bounds = page->bounds();
    // The middle of the page's lower edge, converted to window coordinates so that it can be
    // compared with the topmost view's bounds.
    Point bottom = page->convertPointTo(
        {bounds.minX() + bounds.width() / 2, bounds.minY() + bounds.height()}, nullptr);
    const platform::View* top =
        _container->superview() ? _container->superview() : _container.get();
    Rect window = top->bounds();
    // The gap between the page's lower end and the window's, in steps of 5. In a window 480 high,
    // a lower end at 442 still fits with 35 added but not with 40, so the gap is 35. A lower end
    // already outside gives -5.
    double gap = -5;
    if (window.contains(bottom)) {
        gap = 0;
        // Bounded by the window's height: each probe is 5 points further down.
        for (double probe = 5; probe <= window.height() + 5; probe += 5) {
            if (!window.contains(Point{bottom.x, bottom.y + probe}))
                break;
            gap = probe;
        }
    }
    // A keyboard of 216, a gap of 35 and an offset of 100 give 81. The result stays between 0 and
    // height less offset; the inner max keeps that upper bound from falling below 0, which
    // std::clamp does not allow.
    return std::clamp(height - gap - offset, 0.0, std::max(0.0, height - offset));
}

// Tab images and the back button ------------------------------------------------------------

std::optional<std::string>
OvPullTabViewController::normalImageForTabOrButton(const Value& item, const std::string& itemId) {
    auto text = [](const Value& v) {
        return v.isString() ? std::optional<std::string>(v.stringValue()) : std::nullopt;
    };
    // The selected tab shows what a press would do: expand while just the tab is visible, contract
    // in the other states. If the theme lacks that image the result is empty; it does not fall
    // back to "image".
    if (_selectedTabId && itemId == *_selectedTabId)
        return text(item[_state == TabVisible ? "expandimage" : "contractimage"]);
    return text(item["image"]);
}

void OvPullTabViewController::setBackButtonDisabled(bool disabled, bool lazy) {
    std::string want = disabled ? "backbutton" : "";
    // The portrait view can answer for both, as the loop below gives both the same value. Without
    // `lazy` they are set and drawn again even if nothing changed.
    if (lazy && _portraitPullTabView && _portraitPullTabView->disabledItem().value_or("") == want)
        return;
    for (auto* view : {_portraitPullTabView.get(), _landscapePullTabView.get()})
        if (view) {
            view->setDisabledItem(want);
            view->setNeedsDisplay();
        }
}
