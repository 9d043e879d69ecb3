#pragma once

#include "ostrana/ui/OvLinkCommandDispatcher.h"
#include "ostrana/ui/OvMainNavControllerInterface.h"
#include "ostrana/ui/OvViewUrlHistory.h"
#include "platform/foundation/Notification.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ViewController.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Bitmap;
} // namespace platform

class OvBlockUIViewController;
class OvRedirectViewController;
class OvSMSViewController;

/// What every page container shares: the URL history of its stacked pages, the form values
/// of visited pages, the three URLs remembered until their fetch completes, and the link
/// dispatcher that hears the "tablelink" notification.
///
/// Its answers to the container protocol make a plain working container for whatever view
/// it is given: every page fills the page area (`pageArea`, the view's bounds unless a
/// container says otherwise). A push with code 0 replaces the page at once; any other code
/// slides the new page in over `kPageAnimationDuration` (1 and unknown codes from the
/// right, 2 from below, 3 from the left), except 4, which puts the new page beneath and
/// slides the page on screen off to the right. When the slide ends the old page goes and
/// the new one flashes its scroll indicators. Popping brings the previous page of the
/// history back at its scroll offset. Containers with frames of their own override
/// `rectForBeforeAnimation`/`rectForAfterAnimation` or `pageArea`, or all of
/// `showPageController`.
///
/// Both the history and the form values are capped (`kMaxHistory`, `kMaxFormModels`): past
/// the cap the oldest entries go, so a long session of links cannot grow them without end.
/// Main thread only.
class OvNavControllerBase : public platform::ViewController, public OvMainNavControllerInterface {
public:
    using FormModel = std::shared_ptr<platform::Value>;

    static constexpr std::size_t kMaxHistory = 50;
    static constexpr std::size_t kMaxFormModels = 50;
    static constexpr const char* kTableLinkNotification = "tablelink";
    /// How long a page takes to slide in or out.
    static constexpr double kPageAnimationDuration = 0.4;

    OvNavControllerBase();
    ~OvNavControllerBase() override;

    /// A plain view; starts hearing "tablelink" and the fetch manager's completions.
    void loadView() override;

    /// Dispatches a "tablelink" notification meant for this container.
    virtual void listItemSelectedNotification(const platform::Notification& notification);
    /// Page controllers: only those of this container. Skinned views: by their delegate (a
    /// page controller of this container, any other delegate yes, none no). Anything else: yes.
    bool isIntendedRecipientOfNotification(const platform::Notification& notification) const;

    // The form values of visited pages, by absolute URL.
    /// The page's form model, made empty when there is none (dropping the oldest past the cap).
    FormModel formModelForUrl(const std::string& url);
    /// The page's form model; null when there is none.
    FormModel existingFormModelForUrl(const std::string& url) const;
    void removeUrlStringFromFormModel(const std::string& url) override;
    void emptyFormModelHeap() { _formModelHeap.clear(); }
    std::size_t formModelCount() const { return _formModelHeap.size(); }

    // The URL history, oldest first.
    void addUrlHistoryItemWithUrl(const std::string& url);
    void updatePreviousUrlHistoryItemWithOffset(platform::Point offset);
    void removeLastUrlHistoryItem();
    const OvViewUrlHistory* lastUrlHistoryItem() const;
    void emptyUrlHistory() { _viewUrlStack.clear(); }
    std::size_t urlHistoryCount() const { return _viewUrlStack.size(); }
    const std::deque<OvViewUrlHistory>& viewUrlStack() const { return _viewUrlStack; }
    void updateurlHistoryForUrl(const std::string& url, const std::string& redirectUrl);

    // The remembered URLs.
    std::optional<std::string> _startChallengeUrl;
    std::optional<std::string> _earnVCRedirectUrl;
    std::optional<std::string> _createSmsUrl;
    /// Checks a fetch completion against the remembered URLs; true when it was one of them
    /// and nothing more is to be done with it. `challengeFirst`: the phone and tablet order.
    bool handleRememberedUrlCompletion(const platform::Notification& completion,
                                       bool challengeFirst);
    /// The phone and tablet containers check the challenge start first.
    virtual bool rememberedUrlsChallengeFirst() const { return false; }

    // Images for image submits.
    /// A new image of `size` made integral (each side rounded up), the source drawn into
    /// all of it; `quality` 1 takes the nearest pixel, any other value blends the four
    /// nearest. Null for no source or a size under one pixel or over `kMaxImageSide`.
    static std::shared_ptr<const platform::Bitmap>
    makeResizedImage(platform::Size size, const std::shared_ptr<const platform::Bitmap>& image,
                     int quality);
    /// The centred square with the shorter side's length; the image itself when it is
    /// square already, null for null.
    static std::shared_ptr<const platform::Bitmap>
    makeSquareImageFromImage(const std::shared_ptr<const platform::Bitmap>& image);
    static constexpr double kMaxImageSide = 4096;
    /// Queues the splash banner "advert_global.img" under the lite base URL for the
    /// permanent cache (priority 10, 0); nothing without a lite base URL.
    void requestSplashScreenBanner();

    // Social log-ins: each posts its notification with the container as object.
    void initiateFacebookLogin();
    void initiateFacebookLogout();
    void initiateFacebookPublish(platform::Value info);
    void initiateFacebookInvite(platform::Value info);
    void initiateTwitterLogin();
    void initiateTwitterLogout(const std::string& rest);
    void initiateTwitterProcessPin(const platform::Value& pin);

    /// The page controller on screen; null before the first push. While a page slides in
    /// it is still the one it covers (see `incomingPageController`).
    OvGenericTableViewController* topPageController() const { return _topPage.get(); }
    /// The page controller sliding in; null when no slide runs.
    OvGenericTableViewController* incomingPageController() const { return _incoming.get(); }
    /// The page controller on top: one sliding in over the page on show, else that page;
    /// null without either. A composer that fails at once answers while the page that asked
    /// for it is still sliding in, and its result belongs to that page.
    virtual OvGenericTableViewController* pageControllerOnTop() const { return shownPage(); }

    // Page frames, in the container's view.
    /// The area every page at rest fills: the view's bounds.
    virtual platform::Rect pageArea();
    /// Where a page pushed with `animation` starts: the page area itself for 0 and 4, else
    /// the area moved a width to the right (1 and unknown codes), a height down (2) or a
    /// width to the left (3).
    virtual platform::Rect rectForBeforeAnimation(int animation);
    /// Where the animated page ends: for 4 the page on screen leaves a width to the right,
    /// for any other code the new page comes to rest on the page area.
    virtual platform::Rect rectForAfterAnimation(int animation);
    /// Gives the pages at rest the page area again (after the container's view has changed
    /// size); a slide in progress keeps its frames.
    void layoutPages();
    OvLinkCommandDispatcher& dispatcher() { return _dispatcher; }
    /// The redirect follower while it runs.
    OvRedirectViewController* redirectFollower() const { return _redirect.get(); }
    OvSMSViewController* smsHelper() const { return _sms.get(); }
    OvBlockUIViewController* blockingOverlay() const { return _block.get(); }

    /// Whether pages of this container get a back bar when the history holds more than one.
    bool pagesHaveBackBar = false;
    std::optional<std::string> progressSkin;
    std::optional<std::string> progressSkinNoBack;
    /// The view type of records made for popped pages (1 page, 2 tab).
    int pageViewType = 1;

    // The container protocol, as a plain container answers it.
    void activateGlobalNavUiAsGuest(bool asGuest, const std::string& tabId,
                                    const std::optional<std::string>& url) override;
    void activateBasicNavUiWithTab(bool tab, const std::optional<std::string>& url) override;
    using OvMainNavControllerInterface::pushView;
    void pushView(const std::shared_ptr<OvUIDescription>& page,
                  const std::optional<std::string>& tabId, int animation,
                  bool noStackPush) override;
    void popViewWithAnimation(int animation) override;
    void genericTableViewControllerLoadedPage(OvGenericTableViewController&) override {}
    void genericTableViewControllerFailedToLoadPage(OvGenericTableViewController& page) override;
    void loadUiDescription() override {}
    void initiateImagePickerWithType(int type, const std::string& url, const platform::Rect& rect,
                                     platform::View* view) override;
    /// Opens the composer host; nothing while one runs.
    void initiateSendSMSMessage(const std::string& body,
                                const std::vector<std::string>& recipients) override;
    void initiateAffiliateRedirect(const std::string& url) override;
    std::shared_ptr<OvUIDescription> currentDisplayedUiDescription() override;
    void clearTopTableSelection() override;
    void blockUserInput(bool block) override;
    void displayDialogWithUiDescription(const std::shared_ptr<OvAbstractServerData>& dialog,
                                        OvModalViewDelegate* delegate) override;
    std::optional<std::string> tabUrlStringForTabId(const std::string&) override {
        return std::nullopt;
    }

    /// The follower has finished: it goes, and the top page's selection is cleared.
    void affiliateRedirectComplete();
    /// The text-message composer's result (0 cancelled, 1 sent, 2 failed); the helper goes.
    /// Over a page, the result is posted (JSON) to the page's address, or to its
    /// "createsms" → "sms-redirect-url": "smsSent" = {"result", "recipients"}, the
    /// contacts (mask `smsContactsMask`, left out when there are none) and the common form
    /// fields. The record (priority 10) replaces the top page at once; its page controller
    /// fetches it, which sends the post. An address that is not https gets nothing.
    virtual void SMSCompletedWithResult(int result);
    /// The contact fields the result carries: 13 (pictures and phone numbers) when the
    /// "createsms" "formId" holds "submitcontactsnumbers", else 15 (e-mail addresses too).
    static int smsContactsMask(const platform::Value& createSms);

protected:
    /// Shows a newly pushed page controller with the animation code (see the class comment).
    virtual void showPageController(const std::shared_ptr<OvGenericTableViewController>& page,
                                    int animation);
    /// The end of a push: the page on screen goes and `incoming` takes its place.
    void finishPageChange(OvGenericTableViewController* incoming);

private:
    void letGoOfPage(std::shared_ptr<OvGenericTableViewController> page);
    /// The page being shown: the one sliding in, else the one on screen.
    OvGenericTableViewController* shownPage() const;

    std::vector<std::pair<std::string, FormModel>> _formModelHeap; // oldest first
    std::deque<OvViewUrlHistory> _viewUrlStack;
    OvLinkCommandDispatcher _dispatcher;
    std::shared_ptr<OvGenericTableViewController> _topPage;
    std::shared_ptr<OvGenericTableViewController> _incoming;
    std::shared_ptr<OvRedirectViewController> _redirect;
    std::shared_ptr<OvSMSViewController> _sms;
    std::shared_ptr<OvBlockUIViewController> _block;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
