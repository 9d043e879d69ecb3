#pragma once

#include "ostrana/core/OvPullTab.h"
#include "ostrana/ui/OvNavControllerBase.h"
#include "ostrana/ui/OvPullTabBannerRotator.h"
#include "ostrana/ui/OvSkinnedView.h"
#include "ostrana/ui/OvSkinnedViewDelegate.h"
#include "platform/graphics/AffineTransform.h"

#include <memory>
#include <optional>
#include <string>

class OvPullTabView;
namespace platform {
class ImageView;
} // namespace platform

/// The social network's pull tab: a themed tab hanging from one edge of the screen over the
/// game, which a tap pulls out to show one rotating news banner or a whole page, and which
/// slides away when the game leaves its menus.
///
/// Every position is theme data: the tab views stand in the overlay-position frames (the
/// hidden position) and each state moves them out of the edge by the state's translation.
/// A state change takes effect at once and then animates, so a change made while another
/// runs starts from the new state. Deactivation slides the tab out and only then reports
/// `onDeactivated`; until then the session still counts the interface as active.
///
/// Pages opened in the tab are pushed on the navigation base's history and drawn by page
/// tables inside the tab view (OvPullTabViewControllerPages.cpp); the banners of the news
/// state rotate through `OvPullTabBannerRotator`. Main thread only.
class OvPullTabViewController : public OvNavControllerBase,
                                public OvPullTab,
                                public OvSkinnedViewDelegate {
public:
    enum PullTabState : int { Offscreen = 0, TabVisible = 1, News = 2, FullVisibility = 3 };
    enum ScreenEdge : int { Bottom = 0, Right = 1, Top = 2, Left = 3 };

    static constexpr double kDeactivateDuration = 0.15;
    static constexpr double kResetDuration = 0.15;
    static constexpr double kPageSlideDuration = 0.4;
    static constexpr double kKeyboardDuration = 0.3;
    static constexpr double kResizeDuration = 0.1;

    /// Builds the tab in `parentView` (not owned; the top window) from the two tab-set skin
    /// names, the overlay-position skin and the "pulltab/config" skin. With the initial
    /// state `TabVisible` the tab is already sliding in when this returns; with `News` or
    /// `FullVisibility` it shows once its first page is ready. Two-stage mode is given here,
    /// before the build opens the first page.
    static std::shared_ptr<OvPullTabViewController>
    initWithDelegate(const std::string& landscapeSkinName, const std::string& portraitSkinName,
                     platform::View& parentView, int edge, int initialState,
                     OvSkinnedView::Skin frameData, OvSkinnedView::Skin configData,
                     bool twoStageMode = false);
    OvPullTabViewController(const std::string& landscapeSkinName,
                            const std::string& portraitSkinName, platform::View& parentView,
                            int edge, int initialState, OvSkinnedView::Skin frameData,
                            OvSkinnedView::Skin configData);
    ~OvPullTabViewController() override;

    // What the session asks.
    void setTwoStageMode(bool twoStage) { _twoStageMode = twoStage; }
    bool twoStageMode() const { return _twoStageMode; }
    void setLeaderboardId(std::optional<std::string> id) { _leaderboardId = std::move(id); }
    void deactivateWithAnimation(bool animated) override;
    void resetOstranaPullTabState();

    // Position.
    int state() const { return _state; }
    int initialState() const { return _initialState; }
    int edge() const { return _fromEdge; }
    platform::Point offset() const { return _offset; }
    bool deactivateOnShow() const { return _deactivateOnShow; }
    /// The name of the tab's newest movement ("pull_expand_1", "deactivate", …).
    const std::string& lastAnimationName() const { return _lastAnimationName; }
    double lastAnimationDuration() const { return _lastAnimationDuration; }

    /// The tap cycle: the next state from the current one (see the table in the source).
    void changeState();
    void changeStateTo(int state, double duration, const std::string& animationName);
    /// From `Offscreen` to the initial state (or away, when a deactivation waits).
    void showPullTab();
    platform::Point offsetForState(int state);
    /// The page view's rest (true) or off-stage (false) position. At home (bottom and top
    /// edges in portrait, side edges in landscape) the page rests behind the handle and
    /// leaves across the panel; a two-stage tab turned across its edge squeezes its page
    /// (to 0.9 of its height, or 0.92 of its width) into the content's size.
    platform::AffineTransform transformForAnimation(bool rest) const;
    /// Whether the device stands across the tab's edge (bottom and top edges in landscape,
    /// side edges in portrait).
    bool isAcrossEdge() const;
    platform::Rect contentRectFromThemeFile() const;
    double borderAndTabSizeFromThemeFile() const;
    double translation(const std::string& name) const;
    /// The tab view frame of an orientation from the overlay-position skin; zero when absent.
    platform::Rect rectForOrientation(int orientation) const;
    void closeKeyboard();
    void setBackButtonDisabled(bool disabled, bool lazy);
    void removePrimaryView(bool releaseLater = true);
    /// Takes the tab down at once, without a slide.
    void doDeactivationForCleanup() { deactivateWithAnimation(false); }

    // Views.
    OvPullTabView* pullTabView() const { return _container.get(); }
    OvSkinnedView* portraitPullTabView() const { return _portraitPullTabView.get(); }
    OvSkinnedView* landscapePullTabView() const { return _landscapePullTabView.get(); }
    /// The tab view of the current orientation; null without one.
    OvSkinnedView* shownPullTabView() const;
    platform::ImageView* overlay(bool portrait) const;
    platform::Point keyboardViewOffset() const { return _keyboardViewOffset; }
    double keyboardSquishAmount() const { return _keyboardSquishAmount; }

    // Rotation and the keyboard.
    void willRotate();
    void didRotate();
    void keyboardWillAppear(const platform::Notification& notification);
    void keyboardWillDisappear(const platform::Notification& notification);

    // The tab views' delegate.
    void skinnedViewButtonPressedWithId(OvSkinnedView& view, const std::string& itemId,
                                        const std::string& itemType,
                                        const std::optional<std::string>& themeUrl) override;
    bool answersNormalImageForTabOrButton() const override { return true; }
    std::optional<std::string> normalImageForTabOrButton(const platform::Value& item,
                                                         const std::string& itemId) override;
    bool answersDepressedImageForTabOrButton() const override { return true; }
    std::optional<std::string> depressedImageForTabOrButton(const platform::Value&,
                                                            const std::string&) override {
        return std::nullopt;
    }

    // Pages in the tab.
    const std::optional<std::string>& selectedTabId() const { return _selectedTabId; }
    const std::shared_ptr<OvUIDescription>& currentUIDescription() const {
        return _currentUIDescription;
    }
    OvGenericTableViewController* primaryViewController() const { return _primary.get(); }
    OvGenericTableViewController* incomingViewController() const { return _incoming.get(); }
    /// Opens a tab's page path ("newsfeed.ouid") under the lite base URL, after the
    /// caller's call has returned.
    void doOpenUrlOnTab(const std::string& path);
    /// The query of a tab page: the news feed's sizes and counters, else "inTabbedView".
    platform::Value paramDictionary(const std::string& path);
    bool backButtonPressed() const { return _backButtonPressed; }

    // The social-login callbacks: a sign-in finished elsewhere asks for a page again. Each
    // page replaces the top of the history (OvPullTabViewControllerSocialLogin.cpp).
    /// Shows the page on show afresh; nothing without one.
    void twitterSessionRequiredPageRefresh();
    void facebookSessionRequiredPageRefresh();
    /// Drops the URL from the cache and shows it afresh over the page on show; nothing
    /// without one.
    void twitterSessionRequiredPageRefreshWithUrl(const std::string& url);
    void facebookSessionRequiredPageRefreshWithUrl(const std::string& url);
    /// Queues the page that follows a sign-in and shows it.
    void twitterUserLogin(const std::string& url);
    void facebookUserLogin(const std::string& url);
    OvPullTabBannerRotator& banners() { return *_banners; }

    // Guest activation and sign-in changes (OvPullTabViewControllerSignIn.cpp).
    /// With a URL: its page (the cached tab form when there is one) is pushed on the tab
    /// id over the history. Without: the first tab's page, fetched afresh, after the
    /// history is emptied.
    void activateGlobalNavUiAsGuest(bool asGuest, const std::string& tabId,
                                    const std::optional<std::string>& url) override;
    /// Forgets everything fetched, marks the next activation as the day's first and shows
    /// the page (the service's "logout" by default) afresh on the first tab.
    void activateBasicNavUiWithTab(bool tab, const std::optional<std::string>& url) override;
    /// Another player signed in: the selected tab (else the first) goes back to its page,
    /// fetched afresh, on the next turn. Nothing when that page alone is on show already,
    /// so a first page that itself reports the switch is not fetched round and round.
    void userSignedInChange() override;

    // The container protocol.
    using OvNavControllerBase::pushView;
    void pushView(const std::shared_ptr<OvUIDescription>& page,
                  const std::optional<std::string>& tabId, int animation,
                  bool noStackPush) override;
    void popViewWithAnimation(int animation) override;
    void listItemSelectedNotification(const platform::Notification& notification) override;
    void fetchUpdateNotification(const platform::Notification& notification);
    void genericTableViewControllerFailedToLoadPage(OvGenericTableViewController& page) override;
    void loadUiDescription() override;
    std::shared_ptr<OvUIDescription> currentDisplayedUiDescription() override;
    OvGenericTableViewController* pageControllerOnTop() const override {
        return _incoming ? _incoming.get() : _primary.get();
    }
    void clearTopTableSelection() override;
    void displayDialogWithUiDescription(const std::shared_ptr<OvAbstractServerData>& dialog,
                                        OvModalViewDelegate* delegate) override;
    bool answersPrefetch() const override { return true; }
    void prefetchUrlLoaded() override;
    void noPrefetchUrlsToLoad() override { prefetchUrlLoaded(); }
    bool answersGotBackNav() const override { return true; }
    void genericTableViewControllerGotBackNav() override;
    bool isPullTab() const override { return true; }
    void genericTableViewControllerScrollViewWillBeginDragging(platform::ScrollView&) override;
    void genericTableViewControllerScrollViewDidEndDragging(platform::ScrollView&, bool) override;
    void genericTableViewControllerScrollViewDidEndDecelerating(platform::ScrollView&) override;

private:
    friend class OvPullTabBannerRotator;

    void buildView(platform::View& parentView);
    void usePullTabWithPortraitSkin(const std::string& portrait, const std::string& landscape);
    void attachOverlay();
    void pullTabStateChangeComplete(const std::string& name);
    void doDeactivation();
    void cleanUp();
    bool isPortrait() const;
    /// Whether the full panel and its page stand as in the home orientation: always, but
    /// for a two-stage tab turned across its edge.
    bool pageRestsAsAtHome() const;
    bool isPad() const;
    const platform::Value& deviceConfig() const;
    void translateTabViews(platform::Point by);
    double keyboardSquishAmountForTableView() const;
    void doDoOpenUrlOnTab(const std::string& path);
    void doEndAnimations();
    std::shared_ptr<platform::View> pageView() const;
    void observeFetches();
    void socialLoginRefreshWithUrl(const std::string& url, int viewType);
    void socialLoginShowPage(const std::string& url, int viewType);
    /// The tab item of the portrait skin with the id; the first tab item without one.
    const platform::Value* findTabItemForId(const std::optional<std::string>& id) const;

    int _fromEdge = Bottom;
    int _state = Offscreen;
    int _initialState = TabVisible;
    bool _twoStageMode = false;
    bool _deactivateOnShow = false;
    bool _deactivating = false;
    bool _reported = false;
    platform::Point _offset;
    std::string _lastAnimationName;
    double _lastAnimationDuration = 0;

    std::string _portraitPullTabLaunchString;
    std::string _landscapePullTabLaunchString;
    std::string _overlaySuffix;
    OvSkinnedView::Skin _frameData;
    OvSkinnedView::Skin _configData;
    OvSkinnedView::Skin _portraitSkin;
    OvSkinnedView::Skin _landscapeSkin;
    std::shared_ptr<OvPullTabView> _container;
    std::shared_ptr<OvSkinnedView> _portraitPullTabView;
    std::shared_ptr<OvSkinnedView> _landscapePullTabView;
    std::shared_ptr<platform::ImageView> _portraitOverlay;
    std::shared_ptr<platform::ImageView> _landscapeOverlay;

    platform::Point _keyboardViewOffset;
    double _keyboardSquishAmount = 0;
    OvSkinnedView* _currentEditingItem = nullptr; // not owned

    std::shared_ptr<OvGenericTableViewController> _primary;
    std::shared_ptr<OvGenericTableViewController> _incoming;
    std::shared_ptr<OvUIDescription> _currentUIDescription;
    std::optional<std::string> _selectedTabId;
    std::optional<std::string> _leaderboardId;
    bool _backButtonPressed = false;
    bool _signedInChangePending = false;
    std::string _minsSinceInstall;
    std::optional<std::string> _lastBannerId;
    std::unique_ptr<OvPullTabBannerRotator> _banners;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
