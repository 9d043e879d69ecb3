// The pages inside the pull tab: opening a tab's page, pushing and popping pages with the
// navigation base's history, links followed inside the tab and the fetch notices of the
// tab's page.

#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvServiceSettings.h"
#include "ostrana/core/OvUIDescription.h"
#include "ostrana/core/OvUrlString.h"
#include "ostrana/ui/OvGenericTableView.h"
#include "ostrana/ui/OvGenericTableViewController.h"
#include "ostrana/ui/OvPullTabViewController.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewAnimation.h"

#include <cmath>

using platform::Value;

namespace {

constexpr const char* kPullTabNewsFeed = "newsfeed.ouid";

bool pullTabContains(const std::optional<std::string>& text, std::string_view part) {
    return text && text->find(part) != std::string::npos;
}

std::size_t pullTabOccurrences(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

bool pageHasBannerImage(const OvUIDescription& page, const std::string& url) {
    for (int item = 0; item < page.itemsInGroup(0); ++item)
        if (page.elementForItem(item, 0)["image"].stringValue() == url)
            return true;
    return false;
}

} // namespace

std::shared_ptr<platform::View> OvPullTabViewController::pageView() const {
    return _primary ? _primary->view() : nullptr;
}

// A press on the tab view ------------------------------------------------------------------

void OvPullTabViewController::skinnedViewButtonPressedWithId(
    OvSkinnedView& view, const std::string& itemId, const std::string& itemType,
    const std::optional<std::string>& themeUrl) {
    if (itemType != "tab") {
        if (itemId == "backbutton" && urlHistoryCount() >= 2)
            popViewWithAnimation(NoAnimation);
        return;
    }
    if (!_selectedTabId || *_selectedTabId == itemId || _state == TabVisible) {
        observeFetches();
        _banners->bannerTouchActivation = true;
        changeState();
    }
    if (_state == TabVisible || (_selectedTabId == itemId && urlHistoryCount() == 1))
        return;
    view.setNeedsDisplay();
    for (auto* tabView : {_portraitPullTabView.get(), _landscapePullTabView.get()})
        if (tabView)
            tabView->setDepressedButton(itemId);
    _selectedTabId = itemId;
    emptyUrlHistory();
    emptyFormModelHeap();
    doOpenUrlOnTab(themeUrl.value_or(""));
    OvDataStore::sharedInstance().logUsageDataForTabActivated(itemId);
}

// Opening a tab's page ---------------------------------------------------------------------

void OvPullTabViewController::doOpenUrlOnTab(const std::string& path) {
    // After the caller (a touch, an animation's end) has returned.
    std::weak_ptr<bool> alive = _alive;
    platform::RunLoop::main().perform([this, alive, path] {
        if (alive.lock())
            doDoOpenUrlOnTab(path);
    });
}

Value OvPullTabViewController::paramDictionary(const std::string& path) {
    Value params = Value::dictionary();
    if (path != kPullTabNewsFeed) {
        params.set("inTabbedView", "1");
        return params;
    }
    platform::Rect content = contentRectFromThemeFile();
    auto whole = [](double points) { return static_cast<long long>(std::trunc(points)); };
    bool tabletBanners = !_overlaySuffix.empty();
    auto& store = OvDataStore::sharedInstance();
    params.set("minHeight", "0");
    params.set("minWidth", tabletBanners ? std::to_string(whole(content.width())) : "0");
    params.set("maxHeight", std::to_string(2 * whole(content.height())));
    params.set("maxWidth", std::to_string(2 * whole(content.width())));
    params.set("minsSinceInstall", _minsSinceInstall);
    params.set("sessionNumber", std::to_string(store.appSessionCountSinceInstall()));
    params.set("optOut", store.userOptOut() ? "1" : "0");
    if (_lastBannerId)
        params.set("lastBannerId", *_lastBannerId);
    return params;
}

void OvPullTabViewController::doDoOpenUrlOnTab(const std::string& path) {
    auto lite = OvServiceSettings::liteBaseUrl();
    auto url =
        lite ? OvUrlString::urlStringUsingDomain(*lite, path, paramDictionary(path)) : std::nullopt;
    if (!url) {
        platform::Log::once("pull tab without service",
                            std::string(OvTheming::kErrorPrefix) +
                                "no service address is set; the pull tab has no page to show");
        doDeactivationForCleanup();
        return;
    }
    auto& fetch = OvFetchManager::sharedInstance();
    auto record = std::dynamic_pointer_cast<OvUIDescription>(fetch.serverDataForURL(*url));
    if (record && record->isCacheControlNoCache()) {
        fetch.clearUrlFromCache(*url);
        record.reset();
    }
    if (!record) {
        record = std::make_shared<OvUIDescription>(
            *url, OvGenericTableViewController::kPagePriority, 0, OvUIDescription::Tab);
    } else if (_initialState == TabVisible && record->isUIControlOpen()) {
        _initialState = _twoStageMode ? FullVisibility : News;
    } else if (_initialState != TabVisible && record->isUIControlClosed()) {
        _initialState = TabVisible;
    }
    pushView(record, std::nullopt, urlHistoryCount() == 0 ? NoAnimation : TabSwitch, false);
    OvPrivateSession::sharedInstance().updateOstranaLastViewedTimestamp();
}

// Push and pop -----------------------------------------------------------------------------

void OvPullTabViewController::pushView(const std::shared_ptr<OvUIDescription>& given,
                                       const std::optional<std::string>& tabId, int animation,
                                       bool noStackPush) {
    if (!given)
        return;
    auto page = given;
    auto lite = OvServiceSettings::liteBaseUrl();
    if (_leaderboardId && lite) {
        Value plain = Value::dictionary();
        plain.set("inTabbedView", "1");
        if (page->url() == OvUrlString::urlStringUsingDomain(*lite, "leaderboard.ouid", plain)) {
            Value global = Value::dictionary();
            global.set("gameConfigID", *_leaderboardId);
            global.set("inTabbedView", "1");
            page = std::make_shared<OvUIDescription>(
                OvUrlString::urlStringUsingDomain(*lite, "leaderboard_global.ouid", global),
                OvGenericTableViewController::kPagePriority, 0, OvUIDescription::Tab);
        }
    }
    for (auto* view : {_portraitPullTabView.get(), _landscapePullTabView.get()})
        if (view)
            view->setDepressedButton(tabId);
    _currentUIDescription = page;
    if (page->dataAvailable())
        _banners->setOverrides(
            OvPullTabBannerRotator::bannerOverridesFromCurrentUiDescription(*page));
    if (noStackPush && urlHistoryCount() > 0)
        removeLastUrlHistoryItem();
    if (animation != NoAnimation && animation != Back)
        updatePreviousUrlHistoryItemWithOffset(_primary ? _primary->tableView().contentOffset()
                                                        : platform::Point{});
    std::string url = page->url().value_or("");
    addUrlHistoryItemWithUrl(url);
    auto formModel = formModelForUrl(url);
    if (_incoming) {
        _incoming->willDealloc();
        _incoming->view()->removeFromSuperview();
        platform::RunLoop::main().perform([held = _incoming] {});
        _incoming.reset();
    }
    _incoming = OvGenericTableViewController::initWithUIDescription(
        page, formModel, this, std::nullopt, std::nullopt, urlHistoryCount() > 1);
    auto incoming = _incoming;
    if (!page->url() || pullTabContains(page->url(), kPullTabNewsFeed))
        _banners->disableNewsfeedScrolling(*incoming);
    if (const auto& overrides = _banners->overrides())
        for (const auto& item : *overrides)
            if (item.bannerType == "lite_banner" && item.height != 0)
                incoming->_rowHeightOverrides[{0, item.elementIndex}] = item.height;
    if (_state == Offscreen) {
        if (_twoStageMode) {
            // On the next turn: a deactivation waiting for the showing takes this tab away.
            prefetchUrlLoaded();
        } else {
            // The tab shows once the page's banner images are there (or it has none).
            incoming->setPrefetchImageUrls(true);
        }
    }
    OvSkinnedView* tabView = shownPullTabView();
    auto view = incoming->view();
    view->setFrame(contentRectFromThemeFile());
    incoming->tableView().setFrame(view->bounds());
    incoming->tableView().reloadData();
    view->setTransform(transformForAnimation(animation == Back));
    if (tabView) {
        auto shown = pageView();
        if (animation == Back && shown && shown->superview() == tabView)
            tabView->insertSubviewBelow(view, shown.get());
        else
            tabView->addSubview(view);
    }
    for (auto* overlay : {_portraitOverlay.get(), _landscapeOverlay.get()})
        if (overlay && overlay->superview())
            overlay->superview()->bringSubviewToFront(overlay);
    std::weak_ptr<bool> alive = _alive;
    if (animation == NoAnimation) {
        platform::RunLoop::main().perform([this, alive, incoming] {
            if (alive.lock() && _incoming == incoming)
                doEndAnimations();
        });
        return;
    }
    _lastAnimationName = "incomingview";
    _lastAnimationDuration = kPageSlideDuration;
    auto shown = pageView();
    platform::ViewAnimation::animate(
        kPageSlideDuration, 0, platform::ViewAnimation::kAllowUserInteraction,
        [&] {
            if (animation == Back) {
                if (shown)
                    shown->setTransform(transformForAnimation(false));
            } else {
                view->setTransform(transformForAnimation(true));
            }
        },
        [this, alive, incoming](bool) {
            if (alive.lock() && _incoming == incoming)
                doEndAnimations();
        });
}

void OvPullTabViewController::doEndAnimations() {
    auto incoming = std::exchange(_incoming, nullptr);
    if (!incoming)
        return;
    if (_primary) {
        _primary->willDealloc();
        _primary->view()->removeFromSuperview();
        platform::RunLoop::main().perform([held = _primary] {});
    }
    _primary = incoming;
    _primary->view()->setTransform(transformForAnimation(true));
    if (_state == News)
        _banners->setHeightAndTransformForBanner();
    _primary->flashScrollIndicators();
}

void OvPullTabViewController::popViewWithAnimation(int animation) {
    std::size_t before = urlHistoryCount();
    if (before < 2)
        return;
    removeLastUrlHistoryItem();
    if (urlHistoryCount() == 1)
        setBackButtonDisabled(true, true);
    OvViewUrlHistory previous = *lastUrlHistoryItem();
    auto page = std::dynamic_pointer_cast<OvUIDescription>(
        OvFetchManager::sharedInstance().serverDataForURL(previous._url));
    if (!page)
        page = std::make_shared<OvUIDescription>(
            previous._url, OvGenericTableViewController::kPagePriority, 0, OvUIDescription::Tab);
    removeLastUrlHistoryItem();
    pushView(page, std::nullopt, animation, false);
    auto* table = _incoming ? _incoming.get() : _primary.get();
    if (table)
        table->tableView().setContentOffset(previous._rowOffset);
    if (!_twoStageMode && before == 2)
        changeState();
}

void OvPullTabViewController::genericTableViewControllerGotBackNav() {
    _backButtonPressed = true;
    popViewWithAnimation(Back);
}

// Links and fetch notices ----------------------------------------------------------------

void OvPullTabViewController::listItemSelectedNotification(const platform::Notification& n) {
    if (!isIntendedRecipientOfNotification(n))
        return;
    Value info = n.userInfo;
    auto url = info["url"].isString() ? std::optional<std::string>(info["url"].stringValue())
                                      : std::nullopt;
    if (url && url->rfind("ostrana-affiliate://", 0) != 0 && url->rfind("itms://", 0) != 0 &&
        _state != FullVisibility)
        changeStateTo(FullVisibility, kPageSlideDuration, "pull_expand_2");
    if (url && pullTabOccurrences(*url, "https:") == 1) {
        Value params = Value::dictionary();
        params.set("inTabbedView", "1");
        if (auto tabbed = OvUrlString::urlStringUsingBaseUrl(*url, params)) {
            info.set("url", *tabbed);
            platform::Notification copy{n.name, n.object, std::move(info)};
            OvNavControllerBase::listItemSelectedNotification(copy);
            return;
        }
    }
    OvNavControllerBase::listItemSelectedNotification(n);
}

void OvPullTabViewController::fetchUpdateNotification(const platform::Notification& n) {
    if (!_currentUIDescription)
        return;
    const Value& info = n.userInfo;
    std::string url = info["url"].isString() ? info["url"].stringValue()
                                             : _currentUIDescription->url().value_or("");
    int status = info["status"].intValue(-1);
    bool failed = status == OvFetchManager::NotCached || status == OvFetchManager::Failed;
    if (url != _currentUIDescription->url().value_or("")) {
        // A banner image that cannot be had must not keep the tab from showing (or from
        // going, when a deactivation waits for the showing): its row shows a placeholder.
        if (failed && _state == Offscreen && pageHasBannerImage(*_currentUIDescription, url))
            prefetchUrlLoaded();
        return;
    }
    if (failed) {
        if (_twoStageMode) {
            changeStateTo(FullVisibility, kPageSlideDuration, "pull_expand_2");
        } else {
            std::weak_ptr<bool> alive = _alive;
            platform::RunLoop::main().perform([this, alive] {
                if (alive.lock())
                    doDeactivationForCleanup();
            });
        }
    } else if (status == OvFetchManager::Cached) {
        auto record = std::dynamic_pointer_cast<OvUIDescription>(
            OvFetchManager::sharedInstance().serverDataForURL(url));
        if (!record)
            return;
        _currentUIDescription = record;
        _banners->setOverrides(
            OvPullTabBannerRotator::bannerOverridesFromCurrentUiDescription(*record));
        auto element = std::make_shared<Value>(record->flatUIElement());
        for (auto* view : {_portraitPullTabView.get(), _landscapePullTabView.get()})
            if (view) {
                view->updateWithUIElement(element, nullptr, true);
                view->setNeedsDisplay();
            }
        if (_initialState == TabVisible && record->isUIControlOpen())
            _initialState = _twoStageMode ? FullVisibility : News;
        else if (_initialState != TabVisible && record->isUIControlClosed())
            _initialState = TabVisible;
    }
}

void OvPullTabViewController::genericTableViewControllerFailedToLoadPage(
    OvGenericTableViewController&) {
    if (isPad())
        popViewWithAnimation(NoAnimation);
    else if (urlHistoryCount() < 2)
        changeStateTo(TabVisible, 0.1, "pull_contract");
    else
        popViewWithAnimation(Back);
}

void OvPullTabViewController::prefetchUrlLoaded() {
    std::weak_ptr<bool> alive = _alive;
    platform::RunLoop::main().perform([this, alive] {
        if (alive.lock())
            showPullTab();
    });
}

void OvPullTabViewController::loadUiDescription() {
    if (_currentUIDescription)
        OvFetchManager::sharedInstance().queueServerData(_currentUIDescription, 400, 0);
}

std::shared_ptr<OvUIDescription> OvPullTabViewController::currentDisplayedUiDescription() {
    return _primary ? _primary->currentUIDescription() : nullptr;
}

void OvPullTabViewController::clearTopTableSelection() {
    if (_primary)
        _primary->clearSelection();
}

void OvPullTabViewController::displayDialogWithUiDescription(
    const std::shared_ptr<OvAbstractServerData>& dialog, OvModalViewDelegate* delegate) {
    if (_primary)
        _primary->displayDialogWithUiDescription(dialog, delegate);
}

void OvPullTabViewController::genericTableViewControllerScrollViewWillBeginDragging(
    platform::ScrollView&) {
    _banners->isDragging = true;
}

void OvPullTabViewController::genericTableViewControllerScrollViewDidEndDragging(
    platform::ScrollView&, bool) {
    _banners->isDragging = false;
}

void OvPullTabViewController::genericTableViewControllerScrollViewDidEndDecelerating(
    platform::ScrollView&) {
    _banners->isDragging = false;
}
