// Page documents (`OvUIDescription`): the input is the envelope of a page as the service
// sends it, or, when it is no page's envelope, the page's "data" alone. Whatever the bytes,
// every question a page table or container asks of the document has an answer: counts are
// never negative, an index past a count gives no element, and an element taken out and put
// back leaves the group as it was.

#include "FuzzSupport.h"
#include "ostrana/core/OvUIDescription.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

using fuzzsupport::require;
using platform::Value;

std::shared_ptr<OvUIDescription> pageOf(const std::string& text) {
    auto read = OvAbstractServerData::serverDataFromJSONData(
        text, OvAbstractServerData::EnvelopeOrigin::Network);
    if (auto page = std::dynamic_pointer_cast<OvUIDescription>(read.record))
        return page;
    auto data = platform::Json::parse(text);
    if (!data)
        return nullptr;
    auto page = std::make_shared<OvUIDescription>();
    page->setMainDataDictionary(std::move(*data));
    return page;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Log::Capture quiet;
    auto page = pageOf(std::string(reinterpret_cast<const char*>(data), size));
    if (!page)
        return 0;
    int groups = page->numberOfGroups();
    require(groups >= 0, "a negative number of groups");
    // Bounded: a page may hold any number of rows, a check needs only the first ones.
    for (int group = 0; group < std::min(groups, 8); ++group) {
        page->titleForGroup(group);
        int items = page->itemsInGroup(group);
        require(items >= 0, "a negative number of items");
        for (int item = 0; item < std::min(items, 16); ++item) {
            page->elementForItem(item, group);
            page->elementTypeForItem(item, group);
        }
        require(page->elementForItem(items, group).isNone(), "an element past the count");
        if (items > 0) {
            Value first = page->elementForItem(0, group);
            page->removeElementForItem(0, group);
            require(page->itemsInGroup(group) == items - 1, "removing did not take one out");
            page->insertElement(first, 0, group);
            require(page->itemsInGroup(group) == items, "inserting did not put one back");
            require(page->elementForItem(0, group) == first, "the element came back changed");
        }
    }
    require(page->itemsInGroup(groups) == 0, "items in a group past the count");
    int tabs = page->numberOfTabs();
    require(tabs >= 0, "a negative number of tabs");
    for (int tab = 0; tab < std::min(tabs, 8); ++tab)
        page->elementForTab(tab);
    page->flatUIElement();
    page->viewTitle();
    page->uiTypeAsTableViewStyle();
    page->isCacheControlInitial();
    page->isCacheControlMutable();
    page->isCacheControlSwitchedUser();
    page->isCacheControlViewStackUseRedirect();
    page->isUIControlClosed();
    page->isUIControlOpen();
    if (page->hasEventDictionary())
        require(page->eventDictionary().isDictionary(), "an event that is no dictionary");
    page->containsActivateUi();
    page->uiElementForRedirect();
    return 0;
}
