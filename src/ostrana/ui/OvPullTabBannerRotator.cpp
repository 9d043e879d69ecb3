/*
 * Steps through the banner rows of a pull tab's news page, fitting the panel to the height of each
 * row. A step moves currentBannerRow on, resizes and scrolls, then schedules the next step after
 * the new row's delay, which may come from the page's overrides. All delayed calls are registered
 * under this object and cancelled before a new one is made, so at most one is pending. The cycle
 * ends when the tab leaves the News state or endBannerScroll is called.
 */
#include "ostrana/ui/OvPullTabBannerRotator.h"

#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvUIDescription.h"
#include "ostrana/ui/OvGenericTableView.h"
#include "ostrana/ui/OvGenericTableViewController.h"
#include "ostrana/ui/OvPullTabViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ViewAnimation.h"

using platform::Value;

OvPullTabBannerRotator::~OvPullTabBannerRotator() {
    // The pending block captures this object, so it must not outlive it.
    endBannerScroll();
}

std::optional<std::vector<OvPullTabBannerRotator::Override>>
OvPullTabBannerRotator::bannerOverridesFromCurrentUiDescription(const OvUIDescription& page) {
    // No value means that the page is not the newsfeed; a newsfeed without matching banners gives
    // an empty list instead.
    if (page.url().value_or("").find("newsfeed.ouid") == std::string::npos)
        return std::nullopt;
    std::vector<Override> overrides;
    for (int item = 0; item < page.itemsInGroup(0); ++item) {
        const Value& element = page.elementForItem(item, 0);
        std::string type = element["type"].stringValue();
        if (type != "lite_banner" && type != "banner")
            continue;
        if (!element.contains("height") && !element.contains("delay"))
            continue;
        Override entry;
        // The index within group 0, which bannerItemDelay compares with currentBannerRow.
        entry.elementIndex = item;
        // Half the given height is stored: 120 becomes 60.
        entry.height = element["height"].realValue() / 2;
        entry.delay = element["delay"].realValue();
        entry.bannerType = type;
        if (type == "lite_banner") {
            std::string image = element["image"].stringValue();
            static constexpr std::string_view kMarker = "liteBannerId=";
            // The id is all the text after the marker: an image ending in "liteBannerId=42" gives
            // "42".
            if (auto at = image.find(kMarker); at != std::string::npos)
                entry.bannerId = image.substr(at + kMarker.size());
        }
        overrides.push_back(std::move(entry));
    }
    return overrides;
}

double OvPullTabBannerRotator::bannerItemDelay() const {
    // An override with a delay of 0, such as one that sets just a height, falls through to the
    // default.
    if (_bannerOverrides)
        for (const auto& entry : *_bannerOverrides)
            if (entry.elementIndex == currentBannerRow && entry.delay != 0)
                return entry.delay;
    return kDefaultDelay;
}

void OvPullTabBannerRotator::start() {
    // A single lite banner has nothing to rotate to. Its id is recorded however the tab was
    // opened, but a tab opened by touch still goes on to the normal cycle below.
    if (_bannerOverrides && _bannerOverrides->size() == 1 &&
        _bannerOverrides->front().bannerType == "lite_banner") {
        const Override& lite = _bannerOverrides->front();
        if (lite.bannerId) {
            auto& store = OvDataStore::sharedInstance();
            if (store.lastBannerId() != lite.bannerId)
                store.setLastBannerId(*lite.bannerId);
        }
        if (!bannerTouchActivation) {
            // The tab opened by itself: the one banner shows once, then the tab closes.
            setHeightAndTransformForBanner();
            // Also drops a step left from an earlier cycle, which would otherwise run before the
            // tab closes.
            platform::RunLoop::main().cancelPerforms(this);
            platform::RunLoop::main().performAfterDelay(
                this, bannerItemDelay(), [this] { _tab.resetOstranaPullTabState(); });
            return;
        }
    }
    initBannerScroll();
}

void OvPullTabBannerRotator::initBannerScroll() {
    platform::RunLoop::main().cancelPerforms(this);
    setHeightAndTransformForBanner();
    scheduleStep();
}

void OvPullTabBannerRotator::endBannerScroll() {
    platform::RunLoop::main().cancelPerforms(this);
}

void OvPullTabBannerRotator::scheduleStep() {
    platform::RunLoop::main().cancelPerforms(this);
    // The delay is read now, for the current row, so currentBannerRow must be updated before this
    // call.
    platform::RunLoop::main().performAfterDelay(this, bannerItemDelay(),
                                                [this] { doBannerScroll(); });
}

OvGenericTableViewController* OvPullTabBannerRotator::rowsController() const {
    // While another page is coming in, the row height is taken from that page rather than the one
    // it replaces.
    return _tab._incoming ? _tab._incoming.get() : _tab._primary.get();
}

bool OvPullTabBannerRotator::canDoScroll() const {
    auto* page = _tab._primary.get();
    if (!page)
        return false;
    bool touching = page->tableView().isTouching();
    // Dragging and touching hold the rotation back only while the user may scroll; with
    // userScrollEnabled off they are ignored.
    return !(isDragging && userScrollEnabled) && !(touching && userScrollEnabled);
}

double OvPullTabBannerRotator::getHeightOfCurrentRow() const {
    auto* page = rowsController();
    if (page) {
        auto& table = page->tableView();
        if (table.numberOfSections() > 0 && currentBannerRow >= 0 &&
            currentBannerRow < table.numberOfRows(0))
            return table.rectForRow({0, currentBannerRow}).height();
    }
    // Used when there is no page or the table does not have the current row yet.
    return _tab.translation("fullvisibility");
}

void OvPullTabBannerRotator::setHeightAndTransformForBanner() {
    auto view = _tab.pageView();
    if (!view)
        return;
    platform::Rect content = _tab.contentRectFromThemeFile();
    double h = getHeightOfCurrentRow();
    // Reset first, so that the frame is set without the previous shift; the new shift is applied
    // on top at the end.
    view->setTransform(platform::AffineTransform::identity());
    view->setFrame(platform::Rect::make(content.minX(), content.minY(), content.width(), h));
    if (_tab._primary)
        _tab._primary->tableView().setFrame(view->bounds());
    // The one banner row sits right behind the tab handle (the window turns with the
    // interface, so the top edge's panel is laid out the same in either orientation).
    double t = _tab.edge() == OvPullTabViewController::Top ? content.height() - h
                                                           : _tab.borderAndTabSizeFromThemeFile();
    // Side tabs slide along x, the others along y. At the top edge, a content height of 300 and a
    // row of 120 give t = 180, which keeps the panel's lower edge where the full content would
    // end.
    bool side = _tab.edge() == OvPullTabViewController::Right ||
                _tab.edge() == OvPullTabViewController::Left;
    view->setTransform(side ? platform::AffineTransform::makeTranslation(t, 0)
                            : platform::AffineTransform::makeTranslation(0, t));
}

void OvPullTabBannerRotator::disableNewsfeedScrolling(OvGenericTableViewController& incoming) {
    // With this off, canDoScroll no longer waits for touches, so the rotation goes on under a
    // finger.
    userScrollEnabled = false;
    incoming.tableView().scrollEnabled = false;
}

void OvPullTabBannerRotator::doBannerScroll() {
    // Returning without scheduling ends the cycle; start or initBannerScroll has to begin it
    // again.
    if (_tab.state() != OvPullTabViewController::News)
        return;
    auto* page = _tab._primary.get();
    // When the player holds the page, the row stays and the step is tried again after the same
    // delay.
    if (canDoScroll() && page) {
        const auto& description = page->currentUIDescription();
        int n = description ? description->itemsInGroup(0) : 0;
        auto& table = page->tableView();
        // A row the player scrolled to counts as the one shown.
        if (table.numberOfSections() > 0 && table.numberOfRows(0) > 0)
            if (auto first = table.indexPathForRowAtPoint(table.contentOffset()))
                currentBannerRow = first->row;
        ++currentBannerRow;
        // With three rows, row 2 goes on to 3 and wraps to 0; an empty page also ends at 0.
        if (currentBannerRow >= n)
            currentBannerRow = 0;
        // Without a description n is 0, so this test also guards the pointer. With three rows, row
        // 1 prefetches row 2 and row 2 prefetches nothing.
        if (currentBannerRow + 1 < n)
            description->queuePrefetchImageUrlByRowIndex(currentBannerRow + 1);
        // If the row is not ready, the table stays put, and the next step reads the old row back
        // from its offset and so tries the same row again.
        if (page->rowReadyForDisplay()) {
            // The panel takes the new row's height before the table scrolls to it.
            setHeightAndTransformForBanner();
            table.scrollToRow({0, currentBannerRow}, platform::TableView::ScrollPosition::Top,
                              true);
            platform::Point target = _tab.offsetForState(OvPullTabViewController::News);
            // The tab's views move by the negated change in offset: a y offset going from 100 to
            // 140 shifts them by -40.
            platform::Point d{target.x - _tab._offset.x, target.y - _tab._offset.y};
            _tab._offset = target;
            _tab._lastAnimationName = "resize";
            _tab._lastAnimationDuration = OvPullTabViewController::kResizeDuration;
            platform::ViewAnimation::animate(OvPullTabViewController::kResizeDuration, [&] {
                _tab.translateTabViews({-d.x, -d.y});
            });
        }
    }
    scheduleStep();
}
