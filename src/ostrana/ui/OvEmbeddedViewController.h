#pragma once

#include "ostrana/ui/OvNavControllerBase.h"
#include "ostrana/ui/OvSkinnedViewDelegate.h"
#include "platform/graphics/Rect.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class OvGenericTableViewController;

/// Shows the social pages inside a rectangle of a host's view: the pages are laid out in a
/// 320 × 320 page area (one for each orientation family, only the current one visible)
/// that is scaled onto the rectangle. Pages stack as in the other containers; links to the
/// service get "inTabbedView=1" so that the service serves its embedded pages. Its first
/// tab is "profile" ("profile.ouid").
///
/// Made by the session's embedded activation, which hears `onDeactivated` and lets go of
/// it then. Main thread only.
class OvEmbeddedViewController : public OvNavControllerBase, public OvSkinnedViewDelegate {
public:
    static constexpr double kPageSide = 320;
    static constexpr double kIncomingSeconds = 0.4;

    /// `parentView` (not owned) receives the container's view at once.
    OvEmbeddedViewController(std::function<void()> onDeactivated,
                             std::function<void()> onFailedToLoadPage, const platform::Rect& frame,
                             platform::View* parentView, std::optional<std::string> launchUrl);
    ~OvEmbeddedViewController() override;

    void loadView() override;
    /// Removes the page, cleans up and tells the session (which lets go).
    void doDeactivation();

    // The container protocol.
    void activateGlobalNavUiAsGuest(bool asGuest, const std::string& tabId,
                                    const std::optional<std::string>& url) override;
    void activateBasicNavUiWithTab(bool tab, const std::optional<std::string>& url) override;
    /// Another player signed in ("ostranauserchange" with "switched"): back to the first
    /// tab's page, fetched afresh, on the next turn; nothing when that page alone is on
    /// show already.
    void userSignedInChange();
    using OvMainNavControllerInterface::pushView;
    void pushView(const std::shared_ptr<OvUIDescription>& page,
                  const std::optional<std::string>& tabId, int animation,
                  bool noStackPush) override;
    void popViewWithAnimation(int animation) override;
    void genericTableViewControllerFailedToLoadPage(OvGenericTableViewController& page) override;
    bool answersGotBackNav() const override { return true; }
    void genericTableViewControllerGotBackNav() override { popViewWithAnimation(Back); }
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
    void listItemSelectedNotification(const platform::Notification& notification) override;

    void skinnedViewButtonPressedWithId(OvSkinnedView& view, const std::string& itemId,
                                        const std::string& itemType,
                                        const std::optional<std::string>& themeUrl) override;
    void fetchUpdateNotification(const platform::Notification& notification);
    void willRotate();
    void didRotate();

    /// A game configuration whose global leaderboard replaces "leaderboard.ouid".
    std::optional<std::string> _leaderboardId;

    // What it shows.
    platform::View* landscapePageArea() const { return _landscapePullTabView.get(); }
    platform::View* portraitPageArea() const { return _portraitPullTabView.get(); }
    /// The page area of the current orientation.
    platform::View* visiblePageArea() const;
    OvGenericTableViewController* primaryPage() const { return _primaryViewController.get(); }
    const std::string& selectedTabId() const { return _selectedTabId; }
    const platform::Rect& launchFrame() const { return _launchFrame; }

private:
    void doEndAnimations();
    void cleanUp();

    std::function<void()> _onDeactivated;
    std::function<void()> _onFailedToLoadPage;
    platform::View* _parentView = nullptr; // not owned
    std::optional<std::string> _launchUrlString;
    platform::Rect _launchFrame;
    std::shared_ptr<platform::View> _landscapePullTabView;
    std::shared_ptr<platform::View> _portraitPullTabView;
    std::shared_ptr<OvGenericTableViewController> _primaryViewController;
    std::shared_ptr<OvGenericTableViewController> _incomingViewController;
    std::shared_ptr<OvUIDescription> _currentUIDescription;
    std::string _selectedTabId;
    bool _backgroundThreadRunning = false;
    bool _signedInChangePending = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
