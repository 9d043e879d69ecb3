#pragma once

#include "platform/foundation/Value.h"
#include "platform/graphics/Rect.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class OvAbstractServerData;
class OvGenericTableViewController;
class OvModalViewDelegate;
class OvUIDescription;

namespace platform {
class ScrollView;
class View;
} // namespace platform

/// What page controllers, the link dispatcher and the session call on a page container.
/// The operations a container may leave unanswered say so with an `answers…` partner that
/// is false by default.
class OvMainNavControllerInterface {
public:
    /// How a pushed or popped page comes in.
    enum Animation : int {
        NoAnimation = 0,
        Link = 1,
        TabSwitch = 2,
        FromLeft = 3,
        Back = 4,
        SwipeLeft = 5
    };

    virtual ~OvMainNavControllerInterface() = default;

    /// Starts the container on a tab (only the tablet container acts on it).
    virtual void activateWithDefaultTabId(const std::string& tabId,
                                          const std::optional<std::string>& url,
                                          bool loginRequired) {
        (void)tabId, (void)url, (void)loginRequired;
    }
    /// The signed-in navigation, opening `url` (none: the first tab's own page).
    virtual void activateGlobalNavUiAsGuest(bool asGuest, const std::string& tabId,
                                            const std::optional<std::string>& url) = 0;
    /// Back to the signed-out navigation, opening `url` when given.
    virtual void activateBasicNavUiWithTab(bool tab, const std::optional<std::string>& url) = 0;

    virtual void pushView(const std::shared_ptr<OvUIDescription>& page,
                          const std::optional<std::string>& tabId, int animation,
                          bool noStackPush) = 0;
    void pushView(const std::shared_ptr<OvUIDescription>& page,
                  const std::optional<std::string>& tabId, int animation) {
        pushView(page, tabId, animation, false);
    }
    virtual void popViewWithAnimation(int animation) = 0;
    /// Shows a page anchored at a rectangle of a view (a tablet popover's arrow points at
    /// it). The link dispatcher uses it for links that carry their row or view when the
    /// container answers it.
    virtual bool answersPushFromRect() const { return false; }
    virtual void pushViewFromRect(const std::shared_ptr<OvUIDescription>& page,
                                  const std::optional<std::string>& tabId,
                                  const platform::Rect& rect, platform::View& view,
                                  bool noStackPush) {
        (void)page, (void)tabId, (void)rect, (void)view, (void)noStackPush;
    }
    /// A push notice arrived: its text, the page it leads to and the tab to open it on.
    /// The plain container, the pull tab and the embedded container let it pass.
    virtual void displayIncomingPushNotice(const std::string& notice, const std::string& url,
                                           const std::optional<std::string>& tabId) {
        (void)notice, (void)url, (void)tabId;
    }

    virtual void genericTableViewControllerLoadedPage(OvGenericTableViewController& page) = 0;
    virtual void genericTableViewControllerFailedToLoadPage(OvGenericTableViewController& page) = 0;
    /// Fetch the container's own description (its navigation or tab bar page) again.
    virtual void loadUiDescription() = 0;

    /// 0 photo library, 1 camera, 2 saved photos album; the picked image is posted to `url`.
    virtual void initiateImagePickerWithType(int type, const std::string& url,
                                             const platform::Rect& rect, platform::View* view) = 0;
    virtual void initiateSendSMSMessage(const std::string& body,
                                        const std::vector<std::string>& recipients) = 0;
    virtual void initiateAffiliateRedirect(const std::string& url) = 0;

    virtual std::shared_ptr<OvUIDescription> currentDisplayedUiDescription() = 0;
    virtual void clearTopTableSelection() = 0;
    virtual void blockUserInput(bool block) = 0;
    virtual void displayDialogWithUiDescription(const std::shared_ptr<OvAbstractServerData>& dialog,
                                                OvModalViewDelegate* delegate) = 0;
    virtual std::optional<std::string> tabUrlStringForTabId(const std::string& tabId) = 0;
    /// Forgets the form values of a page (its post has been answered).
    virtual void removeUrlStringFromFormModel(const std::string& url) = 0;

    // Optional operations.
    virtual bool answersGotTouchPoint() const { return false; }
    virtual void genericTableViewControllerGotTouchPoint(platform::Point,
                                                         OvGenericTableViewController&,
                                                         platform::View&) {}
    virtual bool answersGotBackNav() const { return false; }
    virtual void genericTableViewControllerGotBackNav() {}
    virtual bool answersPrefetch() const { return false; }
    virtual void prefetchUrlLoaded() {}
    virtual void noPrefetchUrlsToLoad() {}
    /// The pull tab hears its pages' scrolling; other containers do not.
    virtual bool isPullTab() const { return false; }
    virtual void genericTableViewControllerScrollViewWillBeginDragging(platform::ScrollView&) {}
    virtual void genericTableViewControllerScrollViewDidEndDragging(platform::ScrollView&, bool) {}
    virtual void genericTableViewControllerScrollViewDidEndDecelerating(platform::ScrollView&) {}
    /// The pull tab's banner overrides of a page: a list of dictionaries with
    /// "elementIndex" and "height" (among others), or none. Asked only of the pull tab.
    virtual std::optional<platform::Value>
    bannerOverridesFromCurrentUiDescription(const OvUIDescription& page) {
        (void)page;
        return std::nullopt;
    }
    /// Keeps a loaded page's banner overrides (the pull tab's `_bannerOverrides`).
    virtual void setBannerOverrides(platform::Value overrides) { (void)overrides; }
};
