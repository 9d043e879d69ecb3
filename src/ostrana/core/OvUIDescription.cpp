/*
 * Reads a page's JSON document through typed lookups, edits its item lists in place, and queues
 * the pages and images it names for fetching. The lookups build on each other: an element is found
 * through its group, and its type, link or image through the element, so a failure at one step
 * travels down as an empty value instead of needing a check at each. Prefetching works in two
 * passes, first collecting addresses from the document, then going to the shared fetch manager,
 * which is asked for a known record before a new one is made.
 */
#include "ostrana/core/OvUIDescription.h"

#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvImageData.h"

#include <cstdlib>

using platform::Value;

namespace {

constexpr int kDecodedPagePriority = 10000;

// One shared empty value, so that methods returning a reference have something lasting to refer to
// when the document holds nothing suitable.
const Value& none() {
    static const Value nothing;
    return nothing;
}

// The match is case-sensitive and ignores word boundaries: "immutable" would also count as
// "mutable". A new word must therefore not contain an existing one unless it is meant to imply it.
bool containsWord(const Value& words, std::string_view word) {
    return words.isString() && words.stringValue().find(word) != std::string::npos;
}

// Only a real string counts; a number is not turned into text, so a numeric "title" reads as
// absent.
std::optional<std::string> stringOf(const Value& value) {
    if (!value.isString())
        return std::nullopt;
    return value.stringValue();
}

/// A number, or a string that reads whole as an integer ("5", " 7"); none otherwise.
std::optional<int> integerOf(const Value& value) {
    if (value.isNumber())
        return value.intValue();
    if (!value.isString())
        return std::nullopt;
    std::string text = value.stringValue();
    char* end = nullptr;
    long number = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str())
        return std::nullopt;
    return static_cast<int>(number);
}

bool isActivateLink(const std::string& href) {
    return href == "ostrana://activateui" || href == "ostrana://activateuiasguest" ||
           href.find("ostrana-activateui://") != std::string::npos ||
           href.find("ostrana-activateuiasguest://") != std::string::npos;
}

} // namespace

OvUIDescription::OvUIDescription(std::optional<std::string> url, int priority, int subPriority,
                                 int viewType) {
    setDataType(static_cast<int>(ServerDataType::UiDescription));
    setUrl(std::move(url));
    setFetchPriority(priority + subPriority);
    setUiViewType(viewType);
    setTimeStamp(std::nullopt);
}

OvUIDescription::OvUIDescription() {
    setDataType(static_cast<int>(ServerDataType::UiDescription));
    setFetchPriority(kDecodedPagePriority);
    setUiViewType(Page);
}

// Groups and elements ---------------------------------------------------------------------

const Value& OvUIDescription::group(int index) const {
    if (index < 0)
        return none();
    // The single type check at the end covers a missing "groups", an index past its end and an
    // entry that is not an object.
    const Value& found = mainDataDictionary()["groups"][index];
    return found.isDictionary() ? found : none();
}

int OvUIDescription::numberOfGroups() const {
    const Value& groups = mainDataDictionary()["groups"];
    return groups.isArray() ? static_cast<int>(groups.count()) : 0;
}

std::optional<std::string> OvUIDescription::titleForGroup(int index) const {
    return stringOf(group(index)["title"]);
}

int OvUIDescription::itemsInGroup(int index) const {
    const Value& items = group(index)["items"];
    return items.isArray() ? static_cast<int>(items.count()) : 0;
}

// Both indexes count from 0, the item's first and the group's second. A bad group needs no check
// of its own here, since `group` then answers the empty value, which has no items.
const Value& OvUIDescription::elementForItem(int item, int index) const {
    if (item < 0)
        return none();
    const Value& element = group(index)["items"][item];
    return element.isDictionary() ? element : none();
}

std::optional<std::string> OvUIDescription::elementTypeForItem(int item, int index) const {
    return stringOf(elementForItem(item, index)["type"]);
}

// Walks down to the stored array itself, because the callers change it and the shared empty value
// of the read-only lookups must never be edited. Null means that some step was missing or of
// another type. The pointer is good only until the document is next replaced or restructured, so
// use it at once and do not keep it.
Value::Array* OvUIDescription::mutableItems(int index) {
    auto* data = mainDataDictionary().dictionaryValue();
    if (!data || index < 0)
        return nullptr;
    auto groups = data->find("groups");
    auto* groupList = groups == data->end() ? nullptr : groups->second.arrayValue();
    if (!groupList || static_cast<std::size_t>(index) >= groupList->size())
        return nullptr;
    auto* groupObject = (*groupList)[static_cast<std::size_t>(index)].dictionaryValue();
    if (!groupObject)
        return nullptr;
    auto items = groupObject->find("items");
    return items == groupObject->end() ? nullptr : items->second.arrayValue();
}

void OvUIDescription::removeElementForItem(int item, int index) {
    auto* items = mutableItems(index);
    if (items && item >= 0 && static_cast<std::size_t>(item) < items->size())
        items->erase(items->begin() + item);
}

void OvUIDescription::insertElement(Value element, int item, int index) {
    auto* items = mutableItems(index);
    // One position more is allowed than for removal: with 3 items, 3 appends and 4 is ignored,
    // while removal takes 0 to 2. An element that is refused is simply dropped, as it was passed
    // by value.
    if (items && item >= 0 && static_cast<std::size_t>(item) <= items->size())
        items->insert(items->begin() + item, std::move(element));
}

int OvUIDescription::numberOfTabs() const {
    const Value& tabs = mainDataDictionary()["tabs"];
    return tabs.isArray() ? static_cast<int>(tabs.count()) : 0;
}

const Value& OvUIDescription::elementForTab(int index) const {
    if (index < 0)
        return none();
    const Value& tab = mainDataDictionary()["tabs"][index];
    return tab.isDictionary() ? tab : none();
}

const Value& OvUIDescription::flatUIElement() const {
    const Value& element = mainDataDictionary()["uidata"];
    return element.isDictionary() ? element : none();
}

std::optional<std::string> OvUIDescription::viewTitle() const {
    return stringOf(mainDataDictionary()["title"]);
}

OvUIDescription::UiType OvUIDescription::uiType() const {
    auto word = stringOf(mainDataDictionary()["uitype"]);
    // An absent word is an empty optional, which equals none of the three literals and so falls
    // through to `Unknown`.
    if (word == "groupedtable")
        return UiType::GroupedTable;
    if (word == "plaintable")
        return UiType::PlainTable;
    if (word == "toplevel")
        return UiType::TopLevel;
    return UiType::Unknown;
}

OvUIDescription::TableStyle OvUIDescription::uiTypeAsTableViewStyle() const {
    // A top-level or unknown page is drawn in the plain style too.
    return uiType() == UiType::GroupedTable ? TableStyle::Grouped : TableStyle::Plain;
}

// Cache and control words -----------------------------------------------------------------

bool OvUIDescription::cacheWord(std::string_view word) const {
    return containsWord(mainDataDictionary()["cache"], word);
}

bool OvUIDescription::controlWord(std::string_view word) const {
    return containsWord(mainDataDictionary()["uicontrol"], word);
}

bool OvUIDescription::isCacheControlInitial() const {
    return cacheWord("basedata");
}
bool OvUIDescription::isCacheControlMutable() const {
    // "no_cache" implies mutable, but not the reverse: a page that says only "mutable" still
    // answers false to `isCacheControlNoCache`.
    return cacheWord("mutable") || cacheWord("no_cache");
}
bool OvUIDescription::isCacheControlUpdateGlobalNav() const {
    return cacheWord("update_global_nav");
}
bool OvUIDescription::isCacheControlUpdatePlayerData() const {
    return cacheWord("update_user_data");
}
bool OvUIDescription::isCacheControlSwitchedUser() const {
    return cacheWord("switched_user");
}
bool OvUIDescription::isCacheControlNoCache() const {
    return cacheWord("no_cache");
}
bool OvUIDescription::isCacheControlViewStackUseRedirect() const {
    return cacheWord("stack_use_redirect");
}
bool OvUIDescription::isCacheControlRetainPostData() const {
    return cacheWord("retainpostdata");
}
bool OvUIDescription::isUIControlClosed() const {
    return controlWord("closed");
}
bool OvUIDescription::isUIControlOpen() const {
    return controlWord("open");
}

bool OvUIDescription::hasEventDictionary() const {
    return mainDataDictionary()["event"].isDictionary();
}

const Value& OvUIDescription::eventDictionary() const {
    const Value& event = mainDataDictionary()["event"];
    return event.isDictionary() ? event : none();
}

bool OvUIDescription::containsActivateUi() const {
    for (int g = 0, groups = numberOfGroups(); g < groups; ++g)
        for (int i = 0, items = itemsInGroup(g); i < items; ++i) {
            const Value& element = elementForItem(i, g);
            auto href = stringOf(element["href"]);
            if (!href)
                continue;
            auto text = stringOf(element["text"]);
            // The text must be present as well as differ from "Cancel", so an activation link
            // without any text does not count.
            if (isActivateLink(*href) && text && *text != "Cancel")
                return true;
        }
    return false;
}

const Value& OvUIDescription::uiElementForRedirect() const {
    for (int g = 0, groups = numberOfGroups(); g < groups; ++g)
        for (int i = 0, items = itemsInGroup(g); i < items; ++i) {
            const Value& element = elementForItem(i, g);
            // The key's presence decides, whatever its value, so the caller must check the value's
            // type itself. The result refers into this page's document.
            if (element.contains("redirect"))
                return element;
        }
    return none();
}

// Prefetching -----------------------------------------------------------------------------

void OvUIDescription::queuePrefetchItemsWithBasePriority(int base) {
    auto& manager = OvFetchManager::sharedInstance();
    // Queueing may run transfers that change this page's own groups: read them first.
    std::vector<std::pair<std::string, int>> links;
    for (int g = 0, groups = numberOfGroups(); g < groups; ++g)
        for (int i = 0, items = itemsInGroup(g); i < items; ++i) {
            const Value& element = elementForItem(i, g);
            auto href = stringOf(element["href"]);
            auto sub = integerOf(element["prefetch"]);
            // This tests presence, not value: a "prefetch" of 0 still queues the link, at the base
            // priority itself.
            if (href && sub)
                links.emplace_back(*href, *sub);
        }
    for (const auto& [href, sub] : links) {
        // A known record that is not fresh is queued again as it is; only an unknown address gets
        // a new page object. With base 100 and a "prefetch" of 5, that page is built with priority
        // 105, while the manager is handed 100 and 5 separately.
        if (auto record = manager.serverDataForURL(href)) {
            if (!record->freshThisSession())
                manager.queueServerData(record, base, sub);
            continue;
        }
        manager.queueServerData(std::make_shared<OvUIDescription>(href, base, sub, Page), base,
                                sub);
    }
}

std::optional<std::vector<std::string>> OvUIDescription::queuePrefetchImageUrls() {
    if (!dataAvailable())
        return std::nullopt;
    std::vector<std::pair<std::string, int>> images;
    for (int g = 0, groups = numberOfGroups(); g < groups; ++g) {
        // The counter restarts in each group, so the first banners of two groups share priority
        // 400. For images A (new), B (fresh) and C (new) in one group, the indexes are 0, 1 and 1:
        // B does not advance the counter and is later turned down, leaving A at 400 and C at 401.
        int counter = 0;
        for (int i = 0, items = itemsInGroup(g); i < items; ++i) {
            auto type = elementTypeForItem(i, g);
            if (type != "banner" && type != "lite_banner")
                continue;
            auto image = stringOf(elementForItem(i, g)["image"]);
            if (!image || *image == "blank")
                continue;
            images.emplace_back(*image, counter);
            // Only what is queued advances the counter; fresh images are looked up here so
            // that they do not either.
            auto known = OvFetchManager::sharedInstance().serverDataForURL(*image);
            if (!known || !known->freshThisSession())
                ++counter;
        }
    }
    std::vector<std::string> queued;
    queued.reserve(2);
    // Freshness is judged again here, since queueing an earlier image may have changed it. An
    // image whose transfer is already under way also answers true, so the returned list can name
    // addresses that this call did not queue.
    for (const auto& [image, index] : images)
        if (prefetchImageUrl(image, index))
            queued.push_back(image);
    return queued;
}

void OvUIDescription::queuePrefetchImageUrlByRowIndex(int row) {
    auto image = stringOf(elementForItem(row, 0)["image"]);
    if (image) {
        auto queued = OvFetchManager::sharedInstance().queuedServerDataForURL(*image);
        // Stricter than the check in `prefetchImageUrl`: with an attempt count of 2 and no
        // transfer running, that method queues the image again, while this one leaves it alone.
        if (queued && (queued->networkOpInProgress() || queued->networkOpAttemptCount() > 0))
            return;
    }
    // A row without an image comes here as none and is turned down by the callee.
    prefetchImageUrl(image, 0);
}

bool OvUIDescription::prefetchImageUrl(const std::optional<std::string>& url, int priorityIndex) {
    if (!url || *url == "blank")
        return false;
    auto& manager = OvFetchManager::sharedInstance();
    auto record = manager.serverDataForURL(*url);
    // This check comes before the one on the queue, so an image already received answers false
    // even if it is still queued.
    if (record && record->freshThisSession())
        return false;
    if (auto queued = manager.queuedServerDataForURL(*url);
        queued && (queued->networkOpInProgress() || queued->networkOpAttemptCount() == 1))
        return true;
    // A stale record is reused, so one address does not end up with two image records.
    if (!record)
        record = std::make_shared<OvImageData>(*url);
    manager.queueServerData(record, kImagePriority, priorityIndex);
    return true;
}
