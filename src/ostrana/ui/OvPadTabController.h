#pragma once

#include "ostrana/ui/OvNavControllerBase.h"
#include "ostrana/ui/OvPopoverStack.h"
#include "ostrana/ui/OvSkinnedViewDelegate.h"
#include "platform/graphics/Rect.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class OvEventButton;
class OvGenericTableViewController;
class OvSkinnedView;
namespace platform {
class AlertView;
class Popover;
} // namespace platform

/// The tablet's container of the social pages: a tab bar drawn from the theme at the left
/// edge, each page in a popover whose arrow points at the bar's item for its tab. Pages
/// opened from a page replace the content of the popover (single-popover mode) and the
/// back button walks the URL history inside it.
///
/// While popovers are shown the container's view covers the window, with an intercept
/// button behind the popovers: a tap there closes them, and a tap that lands on the bar is
/// handed to the bar. Without popovers the view shrinks to the bar. The host hears once
/// when popovers come and once when they have all gone (`onPopoversActivated`).
///
/// Two looks as on the phone: global ("padnav_left") and basic ("padnav_basic_left", the
/// splash page on "splashtab"). Closing slides the bar out first
/// (`animatePadBarOutOfViewAndTell`). Main thread only.
class OvPadTabController : public OvNavControllerBase, public OvSkinnedViewDelegate {
public:
    static constexpr double kPopoverWidth = 320;
    static constexpr double kBarSlideSeconds = 0.3;
    /// How much of the anchor item is narrowed: the first popover, further ones.
    static constexpr double kAnchorShiftFirst = 5;
    static constexpr double kAnchorShiftStacked = 270;
    static constexpr double kSwipeSeconds = 0.5;
    /// Posted (object: the container) once a popover taken down by a rotation is back.
    static constexpr const char* kPopoverRecreatedNotification =
        "OvPopoverRecreatedPostOrientationChange";
    /// How long after a rotation the popover comes back.
    static constexpr double kRecreateDelaySeconds = 0.1;

    OvPadTabController(std::optional<std::string> tabId, std::optional<std::string> url,
                       int tabPosition, bool loginRequired);
    ~OvPadTabController() override;

    /// Asks the session to hide the interface. Unset: nothing closes.
    std::function<void()> onClose;
    /// The host hears that popovers are shown (true) or have all gone (false).
    std::function<void(bool)> onPopoversActivated;

    void loadView() override;
    bool rememberedUrlsChallengeFirst() const override { return true; }

    // Activation.
    void activateWithDefaultTabId(const std::string& tabId, const std::optional<std::string>& url,
                                  bool loginRequired) override;
    void activateGlobalNavUiAsGuest(bool asGuest, const std::string& tabId,
                                    const std::optional<std::string>& url) override;
    void activateBasicNavUiWithTab(bool tab, const std::optional<std::string>& url) override;
    void loadUiDescription() override;
    void useNavBarWithLeftSkin(const std::string& left);
    /// Slides the bar out to the left, then calls `done`.
    void animatePadBarOutOfViewAndTell(std::function<void()> done);
    /// 1 puts the bar at the left edge; 0 and 2 hide it, and with them no tab has a page.
    /// Other values are kept but leave the bar as it is.
    void setPadTabPosition(int position);
    int padTabPosition() const { return _currentPadTabPosition; }

    // Rotation (the session passes its rotations on). The popover is taken
    // down when a rotation starts and opened again on the same page after it ends.
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                          double duration) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation previous) override;
    void doRemoveLastPopoverForOrientationChange();
    void doOpenLastPopoverForOrientationChange(const std::optional<std::string>& url);
    const std::optional<std::string>& urlPostOrientation() const { return _urlPostOrientation; }

    // Pages.
    using OvMainNavControllerInterface::pushView;
    void pushView(const std::shared_ptr<OvUIDescription>& page,
                  const std::optional<std::string>& tabId, int animation,
                  bool noStackPush) override;
    void pushViewFromRect(const std::shared_ptr<OvUIDescription>& page,
                          const std::optional<std::string>& tabId, int animation,
                          platform::Rect anchor, platform::View* inView, bool noStackPush);
    /// A link that carries its row or view opens its popover anchored there.
    bool answersPushFromRect() const override { return true; }
    void pushViewFromRect(const std::shared_ptr<OvUIDescription>& page,
                          const std::optional<std::string>& tabId, const platform::Rect& rect,
                          platform::View& view, bool noStackPush) override;
    void popViewWithAnimation(int animation) override;
    void genericTableViewControllerLoadedPage(OvGenericTableViewController& page) override;
    void genericTableViewControllerFailedToLoadPage(OvGenericTableViewController& page) override;
    bool answersGotBackNav() const override { return true; }
    void genericTableViewControllerGotBackNav() override { popViewWithAnimation(NoAnimation); }
    bool answersGotTouchPoint() const override { return true; }
    void genericTableViewControllerGotTouchPoint(platform::Point point,
                                                 OvGenericTableViewController& page,
                                                 platform::View& view) override;
    std::shared_ptr<OvUIDescription> currentDisplayedUiDescription() override;
    /// The top popover's page controller (popovers change their content at once).
    OvGenericTableViewController* pageControllerOnTop() const override {
        return currentDisplayedGenericTableViewController();
    }
    OvGenericTableViewController* currentDisplayedGenericTableViewController() const;
    void clearTopTableSelection() override;
    void displayDialogWithUiDescription(const std::shared_ptr<OvAbstractServerData>& dialog,
                                        OvModalViewDelegate* delegate) override;
    std::optional<std::string> tabUrlStringForTabId(const std::string& tabId) override;
    std::optional<std::string> tabUrlStringForTabId(const std::string& tabId,
                                                    const platform::Value* skin);
    void setBackButtonDisabled(bool disabled, bool lazy);
    void displayIncomingPushNotice(const std::string& notice, const std::string& url,
                                   const std::optional<std::string>& tabId) override;

    // The social-login callbacks: a sign-in finished elsewhere asks for a page again. Each
    // page replaces the top of the history in the top popover.
    /// Shows the twitter settings page afresh.
    void twitterSessionRequiredPageRefresh();
    /// Shows the top popover's page afresh; nothing without one.
    void facebookSessionRequiredPageRefresh();
    /// Drops the URL from the cache and shows it afresh.
    void twitterSessionRequiredPageRefreshWithUrl(const std::string& url);
    void facebookSessionRequiredPageRefreshWithUrl(const std::string& url);
    /// Queues the page that follows a sign-in and shows it.
    void twitterUserLogin(const std::string& url);
    void facebookUserLogin(const std::string& url);

    // The popovers and the intercept view.
    void updateMainViewShouldIntercept(bool intercept, bool opaque);
    platform::Rect normalisedRectForRect(const platform::Rect& rect, platform::View* view) const;
    void rearrangePopoversWithForce(bool force, bool leaveGap);
    void clearLastPopover();
    void clearAllPopoversAndTellClient(bool tell);
    /// The intercept button was tapped.
    void doBigButton();
    void tellClientiPadPopoversActivated();
    void tellClientiPadPopoversDeactivated();

    void skinnedViewButtonPressedWithId(OvSkinnedView& view, const std::string& itemId,
                                        const std::string& itemType,
                                        const std::optional<std::string>& themeUrl) override;
    void fetchUpdateNotification(const platform::Notification& notification);

    // What it shows.
    const OvPopoverStack& popoverStack() const { return _stack; }
    OvPopoverStack& popoverStack() { return _stack; }
    OvSkinnedView* leftBar() const { return _leftBarView.get(); }
    OvEventButton* interceptButton() const { return _bigButton.get(); }
    bool isGlobalLook() const { return _uiHasBeenActivated; }
    bool popoversActivatedBuffer() const { return _popoversActivatedBuffer; }
    const std::optional<std::string>& selectedTabId() const { return _selectedTabId; }
    const std::optional<std::string>& defaultTabId() const { return _defaultTabId; }
    platform::AlertView* noticeAlert() const { return _noticeAlert.get(); }
    const std::shared_ptr<OvUIDescription>& tabBarPage() const { return _currentUIDescription; }

private:
    platform::Rect hostBounds();
    platform::Rect collapsedBarFrame();
    bool isBarItem(const std::string& id) const;
    void openLaunchPage(const std::optional<std::string>& url);
    void socialLoginRefreshWithUrl(const std::string& url);
    void socialLoginShowPage(const std::string& url);

    std::shared_ptr<OvSkinnedView> _leftBarView;
    std::shared_ptr<OvSkinnedView> _outgoingBarView;
    std::shared_ptr<const platform::Value> _leftBarSkin;
    std::shared_ptr<OvEventButton> _bigButton;
    OvPopoverStack _stack;
    platform::Popover* _lastPopoverAdded = nullptr; // not owned: the stack holds it
    std::shared_ptr<OvUIDescription> _currentUIDescription;
    std::shared_ptr<OvUIDescription> _pendingUIDescription;
    std::shared_ptr<platform::AlertView> _noticeAlert;
    std::optional<std::string> _defaultTabId;
    std::optional<std::string> _selectedTabId;
    std::optional<std::string> _launchUrlStringMainNav;
    std::optional<std::string> _launchUrlStringBasicNav;
    std::optional<std::string> _pendingUrlString;
    std::optional<std::string> _urlPostOrientation;
    int _currentPadTabPosition = 1;
    bool _recreatePopoverPostOrientation = false;
    bool _uiHasBeenActivated = false;
    bool _isFirstPageOfSession = false;
    bool _backgroundThreadRunning = false;
    bool _tabViewGotButton = false;
    bool _popoversActivatedBuffer = false;
    bool _intercepting = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
