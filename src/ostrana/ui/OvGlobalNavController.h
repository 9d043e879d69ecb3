#pragma once

#include "ostrana/ui/OvModalViewDelegate.h"
#include "ostrana/ui/OvNavControllerBase.h"
#include "ostrana/ui/OvSkinnedViewDelegate.h"
#include "platform/graphics/Rect.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class OvGenericTableViewController;
class OvModalViewController;
class OvSkinnedView;
namespace platform {
class ImageView;
} // namespace platform

/// The phone's full-screen container of the social pages: a 480 × 320 (or 320 × 480) view
/// with a navigation bar drawn from the theme (tabs, back, close) beside a 320 × 320 page
/// area in which pages replace each other with slide animations.
///
/// Two looks: the global navigation (signed in, or no network) with the skins
/// "globalnav_portrait"/"globalnav_landscape" and the bar page "globalnav.ouid" whose
/// element fills the bars, and the basic navigation with "basicnav_…" and the splash page
/// "splash.ouid". The back button walks the URL history; at the root of the basic look it
/// closes, as the close button does, through `onClose` (the session's close).
///
/// A theme with a status-bar skin (our theme has none) draws the container differently
/// (OvGlobalNavControllerStatusBars.cpp): bars and pages lie in a container view over the
/// background image; a status bar of the look (on the left, 115 wide, in landscape; below
/// the page area, 115 high in the signed-in look and 160 in the basic look, in portrait)
/// carries the back button; the navigation bar becomes a 45-point strip at the far edge,
/// shown only in the signed-in look, where the basic look lays its banners; and the page
/// area begins at 115. Main thread only.
class OvGlobalNavController : public OvNavControllerBase,
                              public OvSkinnedViewDelegate,
                              public OvModalViewDelegate {
public:
    /// A page area of 320 × 320; the landscape bar's width (where the page area begins),
    /// and the landscape status bar's width in themes with a status-bar skin.
    static constexpr double kPageSide = 320;
    static constexpr double kLandscapeBarWidth = 160;
    static constexpr double kStatusBarWidth = 115;

    static std::shared_ptr<OvGlobalNavController>
    initWithDefaultTabId(std::optional<std::string> tabId, std::optional<std::string> url = {},
                         bool loginRequired = true);
    OvGlobalNavController(std::optional<std::string> tabId, std::optional<std::string> url,
                          bool loginRequired);
    ~OvGlobalNavController() override;

    /// Asks the session to hide the interface (the close and back buttons, a failing first
    /// page). Unset: nothing closes.
    std::function<void()> onClose;

    void loadView() override;
    bool rememberedUrlsChallengeFirst() const override { return true; }

    // The container protocol.
    void activateGlobalNavUiAsGuest(bool asGuest, const std::string& tabId,
                                    const std::optional<std::string>& url) override;
    void activateBasicNavUiWithTab(bool tab, const std::optional<std::string>& url) override;
    using OvMainNavControllerInterface::pushView;
    void pushView(const std::shared_ptr<OvUIDescription>& page,
                  const std::optional<std::string>& tabId, int animation,
                  bool noStackPush) override;
    void popViewWithAnimation(int animation) override;
    void genericTableViewControllerFailedToLoadPage(OvGenericTableViewController& page) override;
    void loadUiDescription() override;
    std::shared_ptr<OvUIDescription> currentDisplayedUiDescription() override;
    OvGenericTableViewController* pageControllerOnTop() const override {
        return _incomingViewController ? _incomingViewController.get()
                                       : _primaryViewController.get();
    }
    void clearTopTableSelection() override;
    void displayDialogWithUiDescription(const std::shared_ptr<OvAbstractServerData>& dialog,
                                        OvModalViewDelegate* delegate) override;
    std::optional<std::string> tabUrlStringForTabId(const std::string& tabId) override;
    std::optional<std::string> defaultTabUrlString() { return tabUrl(_defaultTabId, nullptr); }

    // The social-login callbacks: a sign-in finished elsewhere asks for a page again. Each
    // page replaces the top of the history; nothing happens without a primary page.
    /// Shows the primary page afresh.
    void twitterSessionRequiredPageRefresh();
    void facebookSessionRequiredPageRefresh() { twitterSessionRequiredPageRefresh(); }
    /// Drops the URL from the cache and shows it afresh.
    void twitterSessionRequiredPageRefreshWithUrl(const std::string& url);
    void facebookSessionRequiredPageRefreshWithUrl(const std::string& url) {
        twitterSessionRequiredPageRefreshWithUrl(url);
    }
    /// Queues the page that follows a sign-in and shows it.
    void twitterUserLogin(const std::string& url);
    void facebookUserLogin(const std::string& url) { twitterUserLogin(url); }

    /// A notice of a push message: a two-button dialog; "OK" opens the URL on the tab.
    void displayIncomingPushNotice(const std::string& notice, const std::string& url,
                                   const std::optional<std::string>& tabId) override;

    // Bars and geometry.
    void useNavBarWithPortraitSkin(const std::string& portrait, const std::string& landscape);
    /// The status bars of a theme with a status-bar skin: the portrait one at `portraitRect`,
    /// the landscape one at (0, 0, 115, 320).
    void useStatusBarWithPortraitSkin(const std::string& portrait,
                                      const platform::Rect& portraitRect,
                                      const std::string& landscape);
    /// The basic look's banners over the navigation strip of a theme with a status-bar skin.
    void useLandscapeBasicNavBannerWithPortraitSkin(const std::string& portrait,
                                                    const std::string& landscape);
    /// An image view with the theme's background filling `view`, kept as the image view.
    void setBackgroundImageForView(platform::View& view);
    void setBackButtonDisabled(bool disabled, bool lazy);
    /// Start and end frames of a page animation (kinds 0 none, 1 from the right, 2 from
    /// below, 3 from the left, 4 back; any other as 1). With a status-bar skin the page
    /// area begins at 115 in landscape.
    static platform::Rect rectForBeforeAnimation(int kind, bool landscape,
                                                 bool statusBarTheme = false);
    static platform::Rect rectForAfterAnimation(int kind, bool landscape,
                                                bool statusBarTheme = false);
    // Rotation (the session passes its rotations on): the dialog hears the start; at the end
    // the view takes the orientation's size, the bar of the orientation shows and the page
    // area moves beside or above it, keeping the page's scroll offset and the short area
    // while the keyboard is out.
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                          double duration) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation previous) override;

    // Delegates.
    void skinnedViewButtonPressedWithId(OvSkinnedView& view, const std::string& itemId,
                                        const std::string& itemType,
                                        const std::optional<std::string>& themeUrl) override;
    void modalViewControllerButtonPressedWithId(OvModalViewController& dialog,
                                                const std::string& buttonId) override;
    void fetchUpdateNotification(const platform::Notification& notification);
    /// The reachability monitor's change notice: the bars draw again.
    void reachabilityChanged();

    // What it shows.
    bool isGlobalLook() const { return _uiHasBeenActivated; }
    bool isFirstPageOfSession() const { return _isFirstPageOfSession; }
    OvGenericTableViewController* primaryPage() const { return _primaryViewController.get(); }
    OvGenericTableViewController* incomingPage() const { return _incomingViewController.get(); }
    OvSkinnedView* portraitNavBar() const { return _portraitNavBarView.get(); }
    OvSkinnedView* landscapeNavBar() const { return _landscapeNavBarView.get(); }
    /// The bar of the current orientation.
    OvSkinnedView* visibleNavBar() const;
    // Themes with a status-bar skin.
    bool isStatusBarTheme() const { return _statusBarTheme; }
    OvSkinnedView* portraitStatusBar() const { return _portraitStatusBarView.get(); }
    OvSkinnedView* landscapeStatusBar() const { return _landscapeStatusBarView.get(); }
    OvSkinnedView* portraitBasicNavBanner() const { return _portraitBasicNavBannerView.get(); }
    OvSkinnedView* landscapeBasicNavBanner() const { return _landscapeBasicNavBannerView.get(); }
    /// Holds bars and pages in a theme with a status-bar skin; null otherwise.
    platform::View* containerView() const { return _containerView.get(); }
    platform::ImageView* backgroundImageView() const { return _imageView.get(); }
    const std::shared_ptr<OvUIDescription>& navBarPage() const { return _currentUIDescription; }
    OvModalViewController* noticeDialog() const { return _modalViewController.get(); }
    const std::optional<std::string>& selectedTabId() const { return _selectedTabId; }
    bool keyboardIsOut() const { return _keyboardIsOut; }
    /// The page the signed-in look opens first, while it waits.
    const std::optional<std::string>& launchUrlStringMainNav() const {
        return _launchUrlStringMainNav;
    }

private:
    static bool landscape();
    std::optional<std::string> tabUrl(const std::optional<std::string>& tabId,
                                      const platform::Value* skin);
    void setPrimaryViewControllerNil();
    void finishPush();
    void openTabPage(const std::string& themeUrl);
    void chooseLook();
    platform::Rect pageAreaFrame() const;
    /// Where bars and pages go: the container view in a theme with a status-bar skin.
    platform::View& barsAndPagesParent();
    /// The bars whose back button counts: the status bars or the navigation bars.
    std::pair<OvSkinnedView*, OvSkinnedView*> backButtonBars() const;
    void showStatusBarLook(bool global);
    void showBackgroundImage();
    void removeBasicNavBanners();
    void layOutBarsForOrientation();

    std::shared_ptr<OvSkinnedView> _portraitNavBarView;
    std::shared_ptr<OvSkinnedView> _landscapeNavBarView;
    std::shared_ptr<OvSkinnedView> _portraitStatusBarView;
    std::shared_ptr<OvSkinnedView> _landscapeStatusBarView;
    std::shared_ptr<OvSkinnedView> _portraitBasicNavBannerView;
    std::shared_ptr<OvSkinnedView> _landscapeBasicNavBannerView;
    std::shared_ptr<platform::View> _containerView;
    std::shared_ptr<platform::ImageView> _imageView;
    std::shared_ptr<const platform::Value> _navBarPortraitSkin;
    std::shared_ptr<const platform::Value> _navBarLandscapeSkin;
    std::shared_ptr<const platform::Value> _statusBarPortraitSkin;
    std::shared_ptr<const platform::Value> _statusBarLandscapeSkin;
    std::shared_ptr<const platform::Value> _navBannerBasicPortraitSkin;
    std::shared_ptr<const platform::Value> _navBannerBasicLandscapeSkin;
    std::shared_ptr<OvGenericTableViewController> _primaryViewController;
    std::shared_ptr<OvGenericTableViewController> _incomingViewController;
    std::shared_ptr<OvUIDescription> _currentUIDescription;
    std::shared_ptr<OvModalViewController> _modalViewController;
    std::optional<std::string> _defaultTabId;
    std::optional<std::string> _selectedTabId;
    std::optional<std::string> _launchUrlStringMainNav;
    std::optional<std::string> _launchUrlStringBasicNav;
    std::optional<std::string> _pendingUrlString;
    std::optional<std::string> _pendingTabId;
    bool _keyboardIsOut = false;
    bool _uiHasBeenActivated = false;
    bool _backgroundThreadRunning = false;
    bool _isFirstPageOfSession = false;
    // Whether the theme has the status-bar skins; decided when the view loads.
    bool _statusBarTheme = false;
    bool _backgroundImage = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
