#include "ostrana/ui/OvPadTabController.h"

#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvLoginHandler.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/ui/OvEventButton.h"
#include "ostrana/ui/OvGenericTableView.h"
#include "ostrana/ui/OvGenericTableViewController.h"
#include "ostrana/ui/OvPageRecord.h"
#include "ostrana/ui/OvSkinnedView.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ViewAnimation.h"

#include <algorithm>
#include <cmath>

using platform::Rect;
using platform::Value;

OvPadTabController::OvPadTabController(std::optional<std::string> tabId,
                                       std::optional<std::string> url, int tabPosition,
                                       bool loginRequired)
    : _defaultTabId(std::move(tabId)), _currentPadTabPosition(tabPosition) {
    if (_defaultTabId)
        OvDataStore::sharedInstance().logUsageDataForTabActivated(*_defaultTabId);
    if (loginRequired) {
        _launchUrlStringMainNav = url;
    } else {
        _launchUrlStringBasicNav = url;
        if (!url || url->find("logout") != std::string::npos)
            OvLoginHandler::sharedInstance().setIsFirstUiActivationToday(true);
    }
}

OvPadTabController::~OvPadTabController() {
    *_alive = false;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    _stack.clearAll(false); // at once: the run loop may be going away itself
    if (_noticeAlert)
        _noticeAlert->removeFromSuperview();
}

// The view --------------------------------------------------------------------------------

void OvPadTabController::loadView() {
    OvNavControllerBase::loadView();
    setView(platform::View::make());
    _bigButton = std::make_shared<OvEventButton>();
    _bigButton->addTarget(platform::ControlEvent::TouchUpInside,
                          [this](platform::Button&) { doBigButton(); });
    view()->addSubview(_bigButton);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, "", [this](const platform::Notification& n) { fetchUpdateNotification(n); },
        &OvFetchManager::sharedInstance());

    auto& login = OvLoginHandler::sharedInstance();
    bool global = (!login.isFirstUiActivationToday() && login.hasValidLoginCookie()) ||
                  OvPageRecord::reachabilityStatus() == 0;
    std::optional<std::string> launch;
    if (global) {
        _uiHasBeenActivated = true;
        useNavBarWithLeftSkin("padnav_left");
        if (auto caps = OvTheming::sharedInstance().themeCapsString())
            OvFetchManager::attemptToPrefetchTabs(*caps);
        if (_launchUrlStringMainNav)
            launch = std::exchange(_launchUrlStringMainNav, std::nullopt);
        else if (_launchUrlStringBasicNav)
            launch = std::exchange(_launchUrlStringBasicNav, std::nullopt);
        else if (_defaultTabId)
            launch = tabUrlStringForTabId(*_defaultTabId);
        loadUiDescription();
    } else {
        login.setIsFirstUiActivationToday(false);
        useNavBarWithLeftSkin("padnav_basic_left");
        if (_launchUrlStringBasicNav) {
            launch = std::exchange(_launchUrlStringBasicNav, std::nullopt);
        } else {
            if (!_launchUrlStringMainNav && _defaultTabId) {
                auto& theme = OvTheming::sharedInstance();
                _launchUrlStringMainNav = tabUrlStringForTabId(
                    *_defaultTabId, theme.getSkinDescription("padnav_left").get());
                if (!_launchUrlStringMainNav)
                    _launchUrlStringMainNav = tabUrlStringForTabId(
                        *_defaultTabId, theme.getSkinDescription("padnav_bottom", false).get());
            }
            launch = OvPageRecord::liteUrl("splash.ouid");
        }
    }
    if (launch && _defaultTabId)
        _pendingUIDescription = OvPageRecord::forUrl(*launch);
    _isFirstPageOfSession = true;
    // The launch page opens on the next turn, once the session has put the view up.
    if (_pendingUIDescription) {
        std::weak_ptr<bool> alive = _alive;
        platform::RunLoop::main().perform([this, alive] {
            if (alive.expired() || !_pendingUIDescription || !_defaultTabId)
                return;
            pushView(std::exchange(_pendingUIDescription, nullptr), _defaultTabId, NoAnimation);
        });
    }
}

Rect OvPadTabController::hostBounds() {
    if (auto* host = isViewLoaded() ? view()->superview() : nullptr)
        return host->bounds();
    return Rect::make(0, 0, 1024, 768);
}

namespace {

constexpr double kPadPortraitWidth = 768;
constexpr double kPadPortraitHeight = 1024;

// The collapsed bar's place by orientation and look, as the top-left corner of the frame
// of a bar view turned with the device in a portrait window (768 x 1024). Made for bars
// 92 (or, with status bars, 100) points wide, 626 high signed in and 353 signed out: for
// those, every corner puts the bar in the screen's top-left corner.
platform::Point padCollapsedCorner(int orientation, bool global, bool statusBars,
                                   platform::Size bar) {
    switch (orientation) {
    case 2:
        return global ? platform::Point{statusBars ? 668.0 : 676.0, 398}
                      : platform::Point{kPadPortraitWidth - bar.width,
                                        kPadPortraitHeight - bar.height};
    case 3:
        return global ? platform::Point{142, 0} : platform::Point{415, 0};
    case 4:
        return global ? platform::Point{0, statusBars ? 924.0 : 932.0}
                      : platform::Point{0, kPadPortraitHeight - bar.width};
    default:
        return {0, 0};
    }
}

// Where a bar of `bar`'s size whose turned frame has that corner stands on the screen, in
// the coordinates of the interface's orientation: turned a quarter clockwise (3), the
// window's top edge is the screen's left; a quarter back (4), its left edge is the
// screen's top; a half turn (2) swaps both.
Rect padCornerOnScreen(platform::Point corner, int orientation, platform::Size bar) {
    switch (orientation) {
    case 2:
        return Rect::make(kPadPortraitWidth - corner.x - bar.width,
                          kPadPortraitHeight - corner.y - bar.height, bar.width, bar.height);
    case 3:
        return Rect::make(corner.y, kPadPortraitWidth - corner.x - bar.height, bar.width,
                          bar.height);
    case 4:
        return Rect::make(kPadPortraitHeight - corner.y - bar.width, corner.x, bar.width,
                          bar.height);
    default:
        return Rect::make(corner.x, corner.y, bar.width, bar.height);
    }
}

} // namespace

// Collapsed, the view is the bar, where the look and the orientation put it. This window
// stands in the interface's own orientation, so the corners laid out for a turned view are
// turned back into places on screen. A bar wider or taller than the one they were made for
// can be put partly off the window that way (ours, 100 wide in a theme without status
// bars, 8 points off the left edge in orientations 2 and 4): it is kept on the window.
Rect OvPadTabController::collapsedBarFrame() {
    platform::Size bar = _leftBarView ? _leftBarView->sizeThatFits() : platform::Size{};
    int orientation = OvPrivateSession::sharedInstance().currentDeviceOrientation();
    bool statusBars = OvTheming::sharedInstance().statusBarSkinInTheme();
    Rect place = padCornerOnScreen(
        padCollapsedCorner(orientation, _uiHasBeenActivated, statusBars, bar), orientation, bar);
    Rect host = hostBounds();
    double x = std::clamp(place.minX(), 0.0, std::max(0.0, host.width() - bar.width));
    double y = std::clamp(place.minY(), 0.0, std::max(0.0, host.height() - bar.height));
    return Rect::make(x, y, bar.width, bar.height);
}

void OvPadTabController::updateMainViewShouldIntercept(bool intercept, bool opaque) {
    _intercepting = intercept;
    if (intercept) {
        // The whole window, with the bar in its top-left corner.
        view()->setFrame(hostBounds());
        if (_leftBarView) {
            platform::Size bar = _leftBarView->sizeThatFits();
            _leftBarView->setFrame(Rect::make(0, 0, bar.width, bar.height));
        }
        _bigButton->setFrame(view()->bounds());
    } else {
        view()->setFrame(collapsedBarFrame());
        if (_leftBarView)
            _leftBarView->setFrame(view()->bounds());
        _bigButton->setFrame(view()->bounds());
    }
    _bigButton->setBackgroundColor(opaque ? platform::Color{0, 0, 0, 0.3}
                                          : platform::Color{0, 0, 0, 0});
    view()->sendSubviewToBack(_bigButton.get());
    if (_leftBarView)
        view()->bringSubviewToFront(_leftBarView.get());
}

// The bar ---------------------------------------------------------------------------------

void OvPadTabController::useNavBarWithLeftSkin(const std::string& left) {
    std::shared_ptr<Value> element;
    if (_currentUIDescription && _currentUIDescription->dataAvailable())
        element = std::make_shared<Value>(_currentUIDescription->flatUIElement());
    else
        element = std::make_shared<Value>(Value::dictionary());
    _outgoingBarView = std::move(_leftBarView);
    _leftBarSkin = OvTheming::sharedInstance().getSkinDescription(left);
    _leftBarView = OvSkinnedView::initWithUIElement(element, _leftBarSkin, OvTheming::nullRect(),
                                                    nullptr, true);
    _leftBarView->set_badgesEnabled(true);
    _leftBarView->setDelegate(this);
    _leftBarView->setDepressedButton(_defaultTabId);
    view()->addSubview(_leftBarView);
    updateMainViewShouldIntercept(false, false);
    _leftBarView->setHidden(_currentPadTabPosition != 1);
    // The new bar slides in from the left edge as the old one slides out.
    double width = _leftBarView->sizeThatFits().width;
    Rect place = _leftBarView->frame();
    _leftBarView->setFrame(
        Rect::make(place.minX() - width, place.minY(), place.width(), place.height()));
    auto outgoing = _outgoingBarView;
    platform::ViewAnimation::animate(
        kBarSlideSeconds,
        [&] {
            _leftBarView->setFrame(place);
            if (outgoing) {
                Rect gone = outgoing->frame();
                gone.origin.x -= outgoing->sizeThatFits().width;
                outgoing->setFrame(gone);
            }
        },
        [outgoing](bool) {
            if (outgoing)
                outgoing->removeFromSuperview();
        });
    _outgoingBarView.reset();
}

void OvPadTabController::animatePadBarOutOfViewAndTell(std::function<void()> done) {
    if (!isViewLoaded() || !_leftBarView) {
        // Nothing to slide: the close goes on at once rather than never.
        if (done)
            done();
        return;
    }
    auto bar = _leftBarView;
    std::weak_ptr<bool> alive = _alive;
    platform::ViewAnimation::animate(
        kBarSlideSeconds,
        [&] {
            Rect frame = bar->frame();
            frame.origin.x -= bar->sizeThatFits().width;
            bar->setFrame(frame);
        },
        [done](bool) {
            if (done)
                platform::RunLoop::main().perform(done);
        });
}

bool OvPadTabController::isBarItem(const std::string& id) const {
    return _leftBarSkin && OvTheming::itemForId(id, _leftBarSkin.get()) != nullptr;
}

std::optional<std::string> OvPadTabController::tabUrlStringForTabId(const std::string& tabId,
                                                                    const Value* skin) {
    if (!skin)
        return std::nullopt;
    const Value* item = OvTheming::itemForId(tabId, skin);
    if (!item || !(*item)["href"].isString())
        return std::nullopt;
    return OvPageRecord::liteUrl((*item)["href"].stringValue());
}

std::optional<std::string> OvPadTabController::tabUrlStringForTabId(const std::string& tabId) {
    if (_currentPadTabPosition != 1)
        return std::nullopt;
    return tabUrlStringForTabId(tabId, _leftBarSkin.get());
}

void OvPadTabController::loadUiDescription() {
    OvPageRecord::loadGlobalNavPage(_currentUIDescription);
}

void OvPadTabController::setBackButtonDisabled(bool disabled, bool lazy) {
    if (!_leftBarView)
        return;
    bool already = _leftBarView->disabledItem() == std::optional<std::string>("backbutton");
    if (disabled ? (already && lazy) : (!already && lazy))
        return;
    _leftBarView->setDisabledItem(std::string(disabled ? "backbutton" : ""));
    _leftBarView->setNeedsDisplay();
}
