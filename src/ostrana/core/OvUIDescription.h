#pragma once

#include "ostrana/core/OvAbstractServerData.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A page of the service's interface: a JSON document carried as the "data" of a "uidesc"
/// envelope and served from a ".ouid" address under the lite base URL. The page table draws
/// its "groups" of elements; the containers and link commands act on its cache words
/// ("cache"), its controls ("uicontrol") and its links.
///
/// Document keys read here: "groups" (array of {"title", "items"}), "title", "uitype",
/// "uidata", "tabs", "cache", "uicontrol", "event". A value of another type than these
/// expect reads as absent: a "cache" that is not a string holds no words, a group that is
/// not an object has no title and no items, and so on. Index arguments outside the
/// document's arrays read as nothing and change nothing.
///
/// Cache and control words are found as substrings anywhere in their string, so any
/// separator serves ("mutable,basedata").
///
/// Main thread only.
class OvUIDescription : public OvAbstractServerData {
public:
    /// Where a page will be shown: a full-screen page, or a tab of the pull tab or the
    /// embedded view (whose requests say so in a header).
    enum UiViewType : int { Page = 1, Tab = 2 };
    /// The table style a page asks for in "uitype", compared exactly.
    enum class UiType : int { Unknown = 0, GroupedTable = 1, PlainTable = 2, TopLevel = 3 };
    enum class TableStyle { Plain, Grouped };

    /// Priority and sub-priority add up; `viewType` 1 or 2. Nothing else is set: the page
    /// has no time stamp until an envelope supplies one.
    OvUIDescription(std::optional<std::string> url, int priority, int subPriority,
                    int viewType = Page);
    /// An empty page of view type 1 at the priority of a page decoded from an envelope.
    OvUIDescription();
    const char* className() const override { return "OvUIDescription"; }

    // Groups and elements.
    int numberOfGroups() const;
    std::optional<std::string> titleForGroup(int group) const;
    int itemsInGroup(int group) const;
    /// The element object; a none value when there is none.
    const platform::Value& elementForItem(int item, int group) const;
    std::optional<std::string> elementTypeForItem(int item, int group) const;
    void removeElementForItem(int item, int group);
    /// Inserts before `item` (at the end when `item` is the count).
    void insertElement(platform::Value element, int item, int group);
    int numberOfTabs() const;
    const platform::Value& elementForTab(int index) const;
    /// The "uidata" object of a flat description.
    const platform::Value& flatUIElement() const;

    std::optional<std::string> viewTitle() const;
    UiType uiType() const;
    TableStyle uiTypeAsTableViewStyle() const;

    // Cache words.
    bool isCacheControlInitial() const;              // "basedata"
    bool isCacheControlMutable() const;              // "mutable", or "no_cache"
    bool isCacheControlUpdateGlobalNav() const;      // "update_global_nav"
    bool isCacheControlUpdatePlayerData() const;     // "update_user_data"
    bool isCacheControlSwitchedUser() const;         // "switched_user"
    bool isCacheControlNoCache() const;              // "no_cache"
    bool isCacheControlViewStackUseRedirect() const; // "stack_use_redirect"
    bool isCacheControlRetainPostData() const;       // "retainpostdata"
    bool isUIControlClosed() const;
    bool isUIControlOpen() const;

    bool hasEventDictionary() const;
    const platform::Value& eventDictionary() const;

    /// Some element with text other than "Cancel" links to the interface's activation.
    bool containsActivateUi() const;
    /// The first element (groups and items in order) with a "redirect" key; none when none.
    const platform::Value& uiElementForRedirect() const;

    // Prefetching through the fetch manager.

    /// Queues the page of every element that has both "prefetch" and "href", at `base` plus
    /// the element's "prefetch" (a number or a numeric string), unless a copy fetched in
    /// this run is at hand.
    void queuePrefetchItemsWithBasePriority(int base);
    /// Queues the images of the "banner" and "lite_banner" elements, at 400, 401, … within
    /// each group, and answers their URLs; none when the page has no data.
    std::optional<std::vector<std::string>> queuePrefetchImageUrls();
    /// The "image" of row `row` of group 0, at priority 400, for the news rotation passing
    /// over the row before it. That is no new request: an image whose transfers have begun
    /// (one runs, or it waits for its second, or it was given up after its two) is left as
    /// it is; only one still waiting for its first moves up.
    void queuePrefetchImageUrlByRowIndex(int row);
    /// Queues the image at 400 + `priorityIndex`; false for none, "blank", or an image
    /// already received in this run. An image whose transfers are under way (one runs, or
    /// its second is due) keeps them and answers true without being queued again: queueing
    /// would give it a fresh pair, so a page naming one picture twice, or asking for one a
    /// drawing has asked for, would add a third transfer. One given up after its two is
    /// queued again, a new request with a fresh pair.
    static bool prefetchImageUrl(const std::optional<std::string>& url, int priorityIndex);

    static constexpr int kImagePriority = 400;

private:
    bool cacheWord(std::string_view word) const;
    bool controlWord(std::string_view word) const;
    const platform::Value& group(int index) const;
    platform::Value::Array* mutableItems(int group);
};
