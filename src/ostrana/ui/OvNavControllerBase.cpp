#include "ostrana/ui/OvNavControllerBase.h"

#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvUIDescription.h"
#include "ostrana/ui/OvAddressBookUtils.h"
#include "ostrana/ui/OvBlockUIViewController.h"
#include "ostrana/ui/OvGenericTableView.h"
#include "ostrana/ui/OvGenericTableViewController.h"
#include "ostrana/ui/OvRedirectViewController.h"
#include "ostrana/ui/OvSMSViewController.h"
#include "ostrana/ui/OvSkinnedView.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Url.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

using platform::Value;

OvNavControllerBase::OvNavControllerBase() : _dispatcher(*this) {
}

OvNavControllerBase::~OvNavControllerBase() {
    *_alive = false;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (_topPage)
        _topPage->willDealloc();
    if (_incoming)
        _incoming->willDealloc();
}

void OvNavControllerBase::loadView() {
    setView(platform::View::make());
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, kTableLinkNotification, [this](const platform::Notification& n) {
        listItemSelectedNotification(n);
    });
    // Every completion of the fetch manager: the remembered URLs come first.
    center.addObserver(
        this, "",
        [this](const platform::Notification& n) {
            handleRememberedUrlCompletion(n, rememberedUrlsChallengeFirst());
        },
        &OvFetchManager::sharedInstance());
}

void OvNavControllerBase::listItemSelectedNotification(const platform::Notification& notification) {
    if (isIntendedRecipientOfNotification(notification))
        _dispatcher.dispatch(notification);
}

bool OvNavControllerBase::isIntendedRecipientOfNotification(const platform::Notification& n) const {
    if (auto* page = OvGenericTableViewController::fromObject(n.object))
        return page->navController() == this;
    if (auto* skinned = OvSkinnedView::fromObject(n.object)) {
        auto* delegate = skinned->delegate();
        if (!delegate)
            return false;
        if (auto* page = dynamic_cast<OvGenericTableViewController*>(delegate))
            return page->navController() == this;
        return true;
    }
    return true;
}

// Form values ----------------------------------------------------------------------------

OvNavControllerBase::FormModel
OvNavControllerBase::existingFormModelForUrl(const std::string& url) const {
    for (const auto& [key, model] : _formModelHeap)
        if (key == url)
            return model;
    return nullptr;
}

OvNavControllerBase::FormModel OvNavControllerBase::formModelForUrl(const std::string& url) {
    if (auto model = existingFormModelForUrl(url))
        return model;
    auto model = std::make_shared<Value>(Value::dictionary());
    _formModelHeap.emplace_back(url, model);
    if (_formModelHeap.size() > kMaxFormModels)
        _formModelHeap.erase(_formModelHeap.begin());
    return model;
}

void OvNavControllerBase::removeUrlStringFromFormModel(const std::string& url) {
    std::erase_if(_formModelHeap, [&](const auto& entry) { return entry.first == url; });
}

// URL history ----------------------------------------------------------------------------

void OvNavControllerBase::addUrlHistoryItemWithUrl(const std::string& url) {
    _viewUrlStack.push_back({url, {0, 0}});
    if (_viewUrlStack.size() > kMaxHistory)
        _viewUrlStack.pop_front();
}

void OvNavControllerBase::updatePreviousUrlHistoryItemWithOffset(platform::Point offset) {
    if (!_viewUrlStack.empty())
        _viewUrlStack.back()._rowOffset = offset;
}

void OvNavControllerBase::removeLastUrlHistoryItem() {
    if (!_viewUrlStack.empty())
        _viewUrlStack.pop_back();
}

const OvViewUrlHistory* OvNavControllerBase::lastUrlHistoryItem() const {
    return _viewUrlStack.empty() ? nullptr : &_viewUrlStack.back();
}

void OvNavControllerBase::updateurlHistoryForUrl(const std::string& url,
                                                 const std::string& redirectUrl) {
    for (auto& entry : _viewUrlStack)
        if (entry._url == url)
            entry._url = redirectUrl;
}

// Remembered URLs ------------------------------------------------------------------------

bool OvNavControllerBase::handleRememberedUrlCompletion(const platform::Notification& completion,
                                                        bool challengeFirst) {
    std::string url;
    if (completion.userInfo["url"].isString())
        url = completion.userInfo["url"].stringValue();
    else if (auto page = currentDisplayedUiDescription())
        url = page->url().value_or("");
    if (url.empty() ||
        (_earnVCRedirectUrl != url && _createSmsUrl != url && _startChallengeUrl != url))
        return false;
    auto record = OvFetchManager::sharedInstance().serverDataForURL(url);
    const Value empty;
    const Value& data = record ? record->mainDataDictionary() : empty;

    auto earn = [&] {
        if (_earnVCRedirectUrl != url)
            return false;
        _earnVCRedirectUrl.reset();
        if (data["ostrana-affiliate"].isString())
            initiateAffiliateRedirect(data["ostrana-affiliate"].stringValue());
        return true;
    };
    auto sms = [&] {
        if (_createSmsUrl != url)
            return false;
        _createSmsUrl.reset();
        const Value& create = data["createsms"];
        if (!create.isDictionary() || !create["recipients"].isArray())
            return false;
        std::vector<std::string> recipients;
        for (const Value& r : *create["recipients"].arrayValue())
            if (r.isString())
                recipients.push_back(r.stringValue());
        initiateSendSMSMessage(create["sms-text"].stringValue(), recipients);
        return true;
    };
    auto challenge = [&] {
        if (_startChallengeUrl != url)
            return false;
        _startChallengeUrl.reset();
        if (data.isDictionary() && data.count() > 0)
            return false;
        if (auto& confirmed = OvLinkCommandDispatcher::services().challengeStartConfirmed)
            confirmed();
        return true;
    };
    if (challengeFirst)
        return challenge() || earn() || sms();
    return earn() || sms() || challenge();
}

// Social log-ins --------------------------------------------------------------------------

namespace {
void postLogin(const OvNavControllerBase* container, const char* name, Value info = {}) {
    platform::NotificationCenter::defaultCenter().post(name, container, std::move(info));
}
} // namespace

void OvNavControllerBase::initiateFacebookLogin() {
    postLogin(this, "OstranaFBLogin");
}
void OvNavControllerBase::initiateFacebookLogout() {
    postLogin(this, "OstranaFBLogout");
}
void OvNavControllerBase::initiateFacebookPublish(Value info) {
    postLogin(this, "OstranaFBPublish", std::move(info));
}
void OvNavControllerBase::initiateFacebookInvite(Value info) {
    postLogin(this, "OstranaFBInvite", std::move(info));
}
void OvNavControllerBase::initiateTwitterLogin() {
    postLogin(this, "OstranaTwitterLogin");
}
void OvNavControllerBase::initiateTwitterLogout(const std::string&) {
    postLogin(this, "OstranaTwitterLogout");
}
void OvNavControllerBase::initiateTwitterProcessPin(const Value& pin) {
    Value info = Value::dictionary();
    info.set("pin", pin);
    postLogin(this, "OstranaTwitterProcessPin", std::move(info));
}

// The container protocol -----------------------------------------------------------------

void OvNavControllerBase::activateGlobalNavUiAsGuest(bool, const std::string&,
                                                     const std::optional<std::string>& url) {
    emptyUrlHistory();
    if (url)
        pushView(std::make_shared<OvUIDescription>(*url, 10, 0, pageViewType), std::nullopt,
                 NoAnimation, false);
}

void OvNavControllerBase::activateBasicNavUiWithTab(bool, const std::optional<std::string>& url) {
    emptyUrlHistory();
    if (url)
        pushView(std::make_shared<OvUIDescription>(*url, 10, 0, pageViewType), std::nullopt,
                 NoAnimation, false);
}

void OvNavControllerBase::pushView(const std::shared_ptr<OvUIDescription>& page,
                                   const std::optional<std::string>&, int animation,
                                   bool noStackPush) {
    if (!page)
        return;
    if (noStackPush && !_viewUrlStack.empty())
        removeLastUrlHistoryItem();
    if (animation != NoAnimation && animation != Back && shownPage())
        updatePreviousUrlHistoryItemWithOffset(shownPage()->tableView().contentOffset());
    std::string url = page->url().value_or("");
    addUrlHistoryItemWithUrl(url);
    auto formModel = formModelForUrl(url);
    auto controller = OvGenericTableViewController::initWithUIDescription(
        page, formModel, this, progressSkin, progressSkinNoBack,
        pagesHaveBackBar && _viewUrlStack.size() > 1);
    showPageController(controller, animation);
}

void OvNavControllerBase::showPageController(
    const std::shared_ptr<OvGenericTableViewController>& page, int animation) {
    // A page still sliding in gives way to the newer one.
    if (auto dropped = std::exchange(_incoming, nullptr))
        letGoOfPage(dropped);
    auto& table = page->tableView();
    // Nothing on screen to slide over: the first page simply shows.
    if (animation == NoAnimation || !_topPage) {
        table.setFrame(pageArea());
        table.reloadData();
        view()->addSubview(page->view());
        _incoming = page;
        finishPageChange(page.get());
        return;
    }
    table.setFrame(rectForBeforeAnimation(animation));
    table.reloadData();
    _incoming = page;
    if (animation == Back)
        view()->insertSubviewBelow(page->view(), _topPage->view().get());
    else
        view()->addSubview(page->view());
    std::weak_ptr<bool> alive = _alive;
    OvGenericTableViewController* incoming = page.get();
    platform::Rect after = rectForAfterAnimation(animation);
    platform::View& moving = animation == Back ? *_topPage->view() : *page->view();
    platform::ViewAnimation::animate(
        kPageAnimationDuration, [&moving, after] { moving.setFrame(after); },
        [this, alive, incoming](bool) {
            if (!alive.expired())
                finishPageChange(incoming);
        });
}

void OvNavControllerBase::finishPageChange(OvGenericTableViewController* incoming) {
    if (!_incoming || _incoming.get() != incoming)
        return; // a newer push dropped it
    auto old = std::exchange(_topPage, std::move(_incoming));
    if (old)
        letGoOfPage(old);
    _topPage->view()->setFrame(pageArea());
    _topPage->flashScrollIndicators();
}

void OvNavControllerBase::letGoOfPage(std::shared_ptr<OvGenericTableViewController> page) {
    page->willDealloc();
    page->view()->removeFromSuperview();
    // Let go of it once whatever of it is running now (a dialog's answer, a timer) is over.
    platform::RunLoop::main().perform([page] {});
}

OvGenericTableViewController* OvNavControllerBase::shownPage() const {
    return _incoming ? _incoming.get() : _topPage.get();
}

platform::Rect OvNavControllerBase::pageArea() {
    return view()->bounds();
}

platform::Rect OvNavControllerBase::rectForBeforeAnimation(int animation) {
    platform::Rect area = pageArea();
    switch (animation) {
    case NoAnimation:
    case Back:
        return area;
    case TabSwitch:
        return area.offsetBy(0, area.height());
    case FromLeft:
        return area.offsetBy(-area.width(), 0);
    default:
        return area.offsetBy(area.width(), 0);
    }
}

platform::Rect OvNavControllerBase::rectForAfterAnimation(int animation) {
    platform::Rect area = pageArea();
    return animation == Back ? area.offsetBy(area.width(), 0) : area;
}

void OvNavControllerBase::layoutPages() {
    if (!_incoming && _topPage)
        _topPage->view()->setFrame(pageArea());
}

void OvNavControllerBase::popViewWithAnimation(int animation) {
    if (_viewUrlStack.size() < 2)
        return;
    removeLastUrlHistoryItem();
    OvViewUrlHistory previous = _viewUrlStack.back();
    auto page = std::dynamic_pointer_cast<OvUIDescription>(
        OvFetchManager::sharedInstance().serverDataForURL(previous._url));
    if (!page)
        page = std::make_shared<OvUIDescription>(previous._url, 10, 0, pageViewType);
    removeLastUrlHistoryItem();
    pushView(page, std::nullopt, animation, false);
    if (auto* shown = shownPage()) {
        shown->tableView().setContentOffset(previous._rowOffset);
        shown->tableView().layoutRows();
    }
}

void OvNavControllerBase::genericTableViewControllerFailedToLoadPage(
    OvGenericTableViewController&) {
    popViewWithAnimation(Back);
}

void OvNavControllerBase::initiateImagePickerWithType(int type, const std::string&,
                                                      const platform::Rect&, platform::View*) {
    // No picture picker exists on this desktop: pages never offer image submits here (the
    // page table removes them), so a link that asks anyway is only logged.
    platform::Log::write("Ostrana: no picture picker for source " + std::to_string(type));
}

void OvNavControllerBase::initiateSendSMSMessage(const std::string& body,
                                                 const std::vector<std::string>& recipients) {
    // The running composer's result belongs to its own request; a second one would take its
    // place and answer the page with the wrong recipients.
    if (_sms) {
        platform::Log::write("Ostrana: a text message is being composed; another is not started");
        return;
    }
    std::weak_ptr<bool> alive = _alive;
    _sms = std::make_shared<OvSMSViewController>(
        [this, alive](int result) {
            if (!alive.expired())
                SMSCompletedWithResult(result);
        },
        body, recipients);
}

int OvNavControllerBase::smsContactsMask(const Value& createSms) {
    bool numbersOnly =
        createSms["formId"].stringValue().find("submitcontactsnumbers") != std::string::npos;
    return numbersOnly ? 13 : 15;
}

void OvNavControllerBase::SMSCompletedWithResult(int result) {
    auto helper = std::move(_sms);
    // Let go of the helper after the composer's callback has returned.
    platform::RunLoop::main().perform([helper] {});
    auto* onTop = pageControllerOnTop();
    auto page = onTop ? onTop->currentUIDescription() : nullptr;
    if (!page || !page->url())
        return;
    // The page that asked for the message learns how it went, or the address it names.
    const Value& createSms = page->mainDataDictionary()["createsms"];
    std::string target = *page->url();
    if (createSms["sms-redirect-url"].isString() &&
        !createSms["sms-redirect-url"].stringValue().empty())
        target = createSms["sms-redirect-url"].stringValue();
    // The post may carry the player's contacts: like every form, only over https.
    auto parsed = platform::Url::parse(target);
    if (!parsed || !parsed->isHttps()) {
        platform::Log::write("Ostrana: a text-message result for an address that is not https "
                             "is not posted");
        return;
    }
    Value body = Value::dictionary();
    Value contacts = OvAddressBookUtils::getArrayOfContactsWith(smsContactsMask(createSms), 4);
    if (contacts.count() > 0)
        body.set("contacts", std::move(contacts));
    Value sent = Value::dictionary();
    sent.set("result", result);
    Value recipients = Value::array();
    if (helper)
        for (const auto& recipient : helper->recipients())
            recipients.append(recipient);
    sent.set("recipients", std::move(recipients));
    body.set("smsSent", std::move(sent));
    OvLinkCommandDispatcher::addCommonFieldsToFormModel(body);
    std::string json = platform::Json::serialize(body);
    auto record = std::make_shared<OvUIDescription>(target, 10, 0, OvUIDescription::Page);
    record->setPostData(OvAbstractServerData::Data(json.begin(), json.end()));
    // Not queued here: the page controller of the pushed record fetches it, which posts.
    OvFetchManager::sharedInstance().clearUrlFromCache(target);
    pushView(record, std::nullopt, NoAnimation, true);
}

void OvNavControllerBase::initiateAffiliateRedirect(const std::string& url) {
    if (_redirect)
        return;
    std::weak_ptr<bool> alive = _alive;
    _redirect = OvRedirectViewController::initWithDelegateAndRedirectUrl(
        [this, alive] {
            if (!alive.expired())
                affiliateRedirectComplete();
        },
        url);
    if (auto* top = OvPrivateSession::sharedInstance().getTopApplicationWindow()) {
        top->addSubview(_redirect->view());
        top->bringSubviewToFront(_redirect->view().get());
    } else {
        _redirect->view(); // builds the overlay, which starts the first hop
    }
}

void OvNavControllerBase::affiliateRedirectComplete() {
    auto follower = std::move(_redirect);
    clearTopTableSelection();
    platform::RunLoop::main().perform([follower] {});
}

std::shared_ptr<OvUIDescription> OvNavControllerBase::currentDisplayedUiDescription() {
    auto* shown = shownPage();
    return shown ? shown->currentUIDescription() : nullptr;
}

void OvNavControllerBase::clearTopTableSelection() {
    if (auto* shown = shownPage())
        shown->clearSelection();
}

void OvNavControllerBase::blockUserInput(bool block) {
    if (!block) {
        _block.reset();
        return;
    }
    if (_block)
        return;
    _block = std::make_shared<OvBlockUIViewController>();
    if (auto* top = OvPrivateSession::sharedInstance().getTopApplicationWindow()) {
        top->addSubview(_block->view());
        top->bringSubviewToFront(_block->view().get());
    }
}

void OvNavControllerBase::displayDialogWithUiDescription(
    const std::shared_ptr<OvAbstractServerData>& dialog, OvModalViewDelegate* delegate) {
    if (auto* shown = shownPage())
        shown->displayDialogWithUiDescription(dialog, delegate);
}
