/*
 * Covers a page document both as a reader of JSON and as a source of prefetches. The first tests
 * build pages from literal JSON and check that wrong-typed, missing or out-of-range parts read as
 * absent instead of failing. The later ones start a session against a local service whose answers
 * are delayed, so that records stay in the shared fetch manager's queue and their priorities and
 * attempt counts can be looked at. Those tests end by stopping the manager, because delayed
 * transfers may still be running.
 */
#include "FetchTestSupport.h"
#include "SocialTestSupport.h"

#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvImageData.h"
#include "ostrana/core/OvUIDescription.h"
#include "platform/foundation/Json.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

using platform::Value;
using testsupport::LocalService;

namespace {

// An empty url makes a page without one. If the JSON does not parse, the test is marked as failed
// and the page comes back without data, so callers still get a usable pointer.
std::shared_ptr<OvUIDescription> pageWith(const std::string& json, std::string url = "") {
    auto page = std::make_shared<OvUIDescription>(
        url.empty() ? std::nullopt : std::optional<std::string>(url), 10, 0);
    auto data = platform::Json::parse(json);
    EXPECT_TRUE(data) << json;
    if (data)
        page->setMainDataDictionary(*data);
    return page;
}

// Gives -1 when the manager has no record for the URL, which cannot be mistaken for the priorities
// used here, as those are all positive.
int priorityOf(const std::string& url) {
    auto record = OvFetchManager::sharedInstance().serverDataForURL(url);
    return record ? record->fetchPriority() : -1;
}

} // namespace

TEST(PageDocument, MadeForAUrlCarriesItsPrioritiesViewTypeAndNoTimeStamp) {
    testsupport::TestHost test;
    // The priority is the sum of base and sub-priority, 100 + 5 = 105. Tab reads as view type 2,
    // and a page made without a view type reads as 1.
    OvUIDescription page(std::string("https://example.invalid/lite/profile.ouid"), 100, 5,
                         OvUIDescription::Tab);
    EXPECT_EQ(page.fetchPriority(), 105);
    EXPECT_EQ(page.uiViewType(), 2);
    EXPECT_EQ(page.dataType(), static_cast<int>(ServerDataType::UiDescription));
    EXPECT_FALSE(page.timeStamp());
    EXPECT_FALSE(page.dataAvailable());
    OvUIDescription plain(std::string("https://example.invalid/lite/a.ouid"), 10, 0);
    EXPECT_EQ(plain.uiViewType(), 1);
}

TEST(PageDocument, AnEnvelopeOfAPageReadsAsAPageDocument) {
    testsupport::TestHost test;
    // The meta type decides which class is made, and the cast below proves it. The record belongs
    // to the result, so the raw page pointer is good only while that result lives.
    auto read = OvAbstractServerData::serverDataFromJSONData(
        R"({"meta": {"type": "uidesc", "timestamp": 1}, "data": {"cache": "basedata"}})",
        OvAbstractServerData::EnvelopeOrigin::Network);
    auto* page = dynamic_cast<OvUIDescription*>(read.record.get());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isCacheControlInitial());
    // The envelope names no priority, so this is the value that a page gets when it is read this
    // way.
    EXPECT_EQ(page->fetchPriority(), 10000);
    EXPECT_EQ(page->uiViewType(), 1);
}

TEST(PageDocument, CacheWordsAreFoundAnywhereInTheirString) {
    testsupport::TestHost test;
    struct Case {
        const char* cache;
        bool initial, isMutable, globalNav, playerData, switchedUser, noCache, useRedirect, retain;
    };
    // Words are matched as substrings with case respected, so separators do not matter and
    // "xxswitched_userxx" counts while "BASEDATA" does not. "no_cache" makes a page mutable as
    // well, without the word "mutable".
    const Case cases[] = {
        {"mutable,basedata", true, true, false, false, false, false, false, false},
        {"no_cache", false, true, false, false, false, true, false, false},
        {"update_global_nav update_user_data", false, false, true, true, false, false, false,
         false},
        {"xxswitched_userxx;stack_use_redirect|retainpostdata", false, false, false, false, true,
         false, true, true},
        {"", false, false, false, false, false, false, false, false},
        {"BASEDATA", false, false, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        // The word is pasted between quotes unescaped, so a new case must not hold a quote or a
        // backslash.
        auto page = pageWith(std::string(R"({"cache": ")") + c.cache + "\"}");
        SCOPED_TRACE(c.cache);
        EXPECT_EQ(page->isCacheControlInitial(), c.initial);
        EXPECT_EQ(page->isCacheControlMutable(), c.isMutable);
        EXPECT_EQ(page->isCacheControlUpdateGlobalNav(), c.globalNav);
        EXPECT_EQ(page->isCacheControlUpdatePlayerData(), c.playerData);
        EXPECT_EQ(page->isCacheControlSwitchedUser(), c.switchedUser);
        EXPECT_EQ(page->isCacheControlNoCache(), c.noCache);
        EXPECT_EQ(page->isCacheControlViewStackUseRedirect(), c.useRedirect);
        EXPECT_EQ(page->isCacheControlRetainPostData(), c.retain);
    }
}

TEST(PageDocument, APageWithoutCacheOrWithoutDataOrWithAWrongTypedCacheAnswersNo) {
    testsupport::TestHost test;
    // The cache words stand in the title here, which shows that the cache entry alone is searched.
    auto withoutCache = pageWith(R"({"title": "basedata mutable no_cache"})");
    // A number for cache and an array for uicontrol are both ignored, even though the array holds
    // the word "closed".
    auto numberCache = pageWith(R"({"cache": 5, "uicontrol": ["closed"]})");
    // This page has no data at all, so the getters must cope with a missing dictionary as well as
    // with missing keys.
    OvUIDescription empty(std::string("https://example.invalid/x.ouid"), 10, 0);
    for (const OvUIDescription* page : {withoutCache.get(), numberCache.get(), &empty}) {
        EXPECT_FALSE(page->isCacheControlInitial());
        EXPECT_FALSE(page->isCacheControlMutable());
        EXPECT_FALSE(page->isCacheControlNoCache());
        EXPECT_FALSE(page->isCacheControlSwitchedUser());
        EXPECT_FALSE(page->isUIControlClosed());
        EXPECT_FALSE(page->isUIControlOpen());
        EXPECT_EQ(page->numberOfGroups(), 0);
        EXPECT_FALSE(page->hasEventDictionary());
        EXPECT_TRUE(page->flatUIElement().isNone());
    }
}

TEST(PageDocument, ControlWordsTitleTypeEventAndFlatElement) {
    testsupport::TestHost test;
    auto page = pageWith(R"({"uicontrol": "open", "title": "News", "uitype": "groupedtable",
                             "event": {"kind": "level"}, "uidata": {"type": "dialog"},
                             "tabs": [{"type": "tab", "href": "a.ouid"}, "not an object"]})");
    EXPECT_TRUE(page->isUIControlOpen());
    EXPECT_FALSE(page->isUIControlClosed());
    EXPECT_EQ(page->viewTitle(), "News");
    EXPECT_EQ(page->uiType(), OvUIDescription::UiType::GroupedTable);
    EXPECT_EQ(page->uiTypeAsTableViewStyle(), OvUIDescription::TableStyle::Grouped);
    EXPECT_TRUE(page->hasEventDictionary());
    EXPECT_EQ(page->eventDictionary()["kind"].stringValue(), "level");
    EXPECT_EQ(page->flatUIElement()["type"].stringValue(), "dialog");
    // The count includes the string among the tabs, so indexes keep matching the array. Asking for
    // that tab gives none, and a caller looping over the count must expect this.
    EXPECT_EQ(page->numberOfTabs(), 2);
    EXPECT_EQ(page->elementForTab(0)["href"].stringValue(), "a.ouid");
    EXPECT_TRUE(page->elementForTab(1).isNone()) << "a tab that is not an object is absent";

    struct Case {
        const char* word;
        OvUIDescription::UiType type;
        OvUIDescription::TableStyle style;
    };
    // Words must match in case, and an unknown word or a number gives Unknown. Plain is the style
    // for every type in this list, including Unknown; the grouped style was seen above for
    // "groupedtable".
    const Case cases[] = {
        {"\"plaintable\"", OvUIDescription::UiType::PlainTable, OvUIDescription::TableStyle::Plain},
        {"\"toplevel\"", OvUIDescription::UiType::TopLevel, OvUIDescription::TableStyle::Plain},
        {"\"GroupedTable\"", OvUIDescription::UiType::Unknown, OvUIDescription::TableStyle::Plain},
        {"\"banner\"", OvUIDescription::UiType::Unknown, OvUIDescription::TableStyle::Plain},
        {"1", OvUIDescription::UiType::Unknown, OvUIDescription::TableStyle::Plain},
    };
    for (const auto& c : cases) {
        // The words carry their own quotes, which lets the last case put a bare number into the
        // JSON.
        auto typed = pageWith(std::string(R"({"uitype": )") + c.word + "}");
        EXPECT_EQ(typed->uiType(), c.type) << c.word;
        EXPECT_EQ(typed->uiTypeAsTableViewStyle(), c.style) << c.word;
    }
    // A number as title and a string as event read as absent and are not converted.
    auto wrongTitle = pageWith(R"({"title": 7, "event": "not an object"})");
    EXPECT_FALSE(wrongTitle->viewTitle());
    EXPECT_FALSE(wrongTitle->hasEventDictionary());
}

TEST(PageDocument, GroupsAndItemsAreReadAndChangedInPlace) {
    testsupport::TestHost test;
    auto page = pageWith(R"({"groups": [
        {"title": "Friends", "items": [{"type": "row", "text": "a"}, {"type": "row", "text": "b"}]},
        {"title": "Empty"},
        "not a group",
        {"title": 3, "items": "not an array"}]})");
    // Malformed groups are counted too, so the string at index 2 keeps its place and the group
    // after it stays at index 3.
    ASSERT_EQ(page->numberOfGroups(), 4);
    EXPECT_EQ(page->titleForGroup(0), "Friends");
    EXPECT_EQ(page->itemsInGroup(0), 2);
    EXPECT_EQ(page->itemsInGroup(1), 0);
    EXPECT_EQ(page->itemsInGroup(2), 0);
    EXPECT_FALSE(page->titleForGroup(2));
    EXPECT_FALSE(page->titleForGroup(3));
    EXPECT_EQ(page->itemsInGroup(3), 0);
    // The item index comes first and the group second: (1, 0) is the second item of the first
    // group.
    EXPECT_EQ(page->elementTypeForItem(1, 0), "row");
    EXPECT_EQ(page->elementForItem(1, 0)["text"].stringValue(), "b");
    // The first lookup misses by its item, the second by its group. Both give none.
    EXPECT_TRUE(page->elementForItem(5, 0).isNone());
    EXPECT_TRUE(page->elementForItem(0, 9).isNone());

    // Removing closes the gap, so "b" moves from index 1 to index 0.
    page->removeElementForItem(0, 0);
    ASSERT_EQ(page->itemsInGroup(0), 1);
    EXPECT_EQ(page->elementForItem(0, 0)["text"].stringValue(), "b");
    // Group 0 holds one item, so index 1 is the end and an insert there appends: b, c. The next
    // insert at 0 pushes both back: z, b, c.
    page->insertElement(Value::dictionary().set("text", "c"), 1, 0);
    page->insertElement(Value::dictionary().set("text", "z"), 0, 0);
    ASSERT_EQ(page->itemsInGroup(0), 3);
    EXPECT_EQ(page->elementForItem(0, 0)["text"].stringValue(), "z");
    EXPECT_EQ(page->elementForItem(2, 0)["text"].stringValue(), "c");
    // Out of range and wrong-typed groups change nothing.
    page->insertElement(Value::dictionary(), 9, 0);
    // With three items the last index is 2, so 3 is the first index out of range for a removal.
    page->removeElementForItem(0, 3);
    page->insertElement(Value::dictionary(), 0, 7);
    EXPECT_EQ(page->itemsInGroup(0), 3);
}

TEST(PageDocument, ActivateUiCountsOnlyLinksWithTextOtherThanCancel) {
    testsupport::TestHost test;
    struct Case {
        const char* element;
        bool counts;
    };
    // Four link forms count, and the whole href must match, so "/more" behind a valid one is
    // refused. The text must be a string other than "Cancel"; a missing or numeric text does not
    // count.
    const Case cases[] = {
        {R"({"href": "ostrana://activateui", "text": "Join"})", true},
        {R"({"href": "ostrana://activateuiasguest", "text": "Later"})", true},
        {R"({"href": "x-ostrana-activateui://go", "text": "Go"})", true},
        {R"({"href": "ostrana-activateuiasguest://go", "text": "Go"})", true},
        {R"({"href": "ostrana://activateui", "text": "Cancel"})", false},
        {R"({"href": "ostrana://activateui"})", false},
        {R"({"href": "ostrana://activateui", "text": 4})", false},
        {R"({"href": "ostrana://activateui/more", "text": "Go"})", false},
        {R"({"text": "Join"})", false},
    };
    for (const auto& c : cases) {
        // A plain row stands before the tested element, so the search has to go past the first
        // item.
        auto page = pageWith(std::string(R"({"groups": [{"items": [{"type": "row"}, )") +
                             c.element + "]}]}");
        EXPECT_EQ(page->containsActivateUi(), c.counts) << c.element;
    }
}

TEST(PageDocument, TheRedirectElementIsTheFirstWithARedirectKey) {
    testsupport::TestHost test;
    // The key's presence decides and not its value, so "b" with a redirect of 0 wins over the
    // later "c" with true. The first group has no match, which makes the search go on to the
    // second.
    auto page = pageWith(R"({"groups": [{"items": [{"text": "a"}]},
                                        {"items": [{"text": "b", "redirect": 0},
                                                   {"text": "c", "redirect": true}]}]})");
    EXPECT_EQ(page->uiElementForRedirect()["text"].stringValue(), "b");
    EXPECT_TRUE(
        pageWith(R"({"groups": [{"items": [{"text": "a"}]}]})")->uiElementForRedirect().isNone());
}

TEST(PageDocument, LinkedPagesArePrefetchedAtTheBasePlusTheirSubPriority) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    // Held by the service, so the queue can be looked at while the transfers run.
    local.service().script({.path = "/lite/*", .body = "", .delaySeconds = 5});
    std::string a = local.url("lite/a.ouid"), b = local.url("lite/b.ouid"),
                c = local.url("lite/c.ouid");
    // Five items, two of them usable: "a" with a number and "b" with a number written as a string.
    // The others lack a prefetch, lack an href, or have a prefetch that cannot be read as a
    // number.
    auto page = pageWith(R"({"groups": [{"items": [
        {"href": ")" + a +
                         R"(", "prefetch": 5},
        {"href": ")" + b +
                         R"(", "prefetch": "7"},
        {"href": ")" + c +
                         R"("},
        {"prefetch": 2},
        {"href": ")" + c +
                         R"(", "prefetch": "soon"}]}]})");
    // The item's own number is added to the base, giving 100 + 5 = 105 for "a" and 100 + 7 = 107
    // for "b".
    page->queuePrefetchItemsWithBasePriority(100);
    EXPECT_EQ(priorityOf(a), 105);
    EXPECT_EQ(priorityOf(b), 107);
    EXPECT_EQ(priorityOf(c), -1) << "no prefetch, or one that is not a number";
    EXPECT_EQ(OvFetchManager::sharedInstance().fetchQueue().size(), 2u);
    auto queuedA = OvFetchManager::sharedInstance().serverDataForURL(a);
    ASSERT_TRUE(queuedA);
    EXPECT_EQ(queuedA->uiViewType(), 1);

    // A page fetched in this run is not queued again; a stale copy is queued itself.
    auto fresh = std::make_shared<OvUIDescription>(local.url("lite/fresh.ouid"), 10, 0);
    // Marks the record as fetched in this run. The stale one differs from it in this flag alone,
    // so the flag explains the different outcomes below.
    fresh->setFreshThisSession(true);
    auto stale = std::make_shared<OvUIDescription>(local.url("lite/stale.ouid"), 10, 0);
    auto& manager = OvFetchManager::sharedInstance();
    manager.queueServerData(fresh, 10, 0);
    manager.queueServerData(stale, 10, 0);
    auto linking = pageWith(R"({"groups": [{"items": [
        {"href": ")" + local.url("lite/fresh.ouid") +
                            R"(", "prefetch": 1},
        {"href": ")" + local.url("lite/stale.ouid") +
                            R"(", "prefetch": 3}]}]})");
    linking->queuePrefetchItemsWithBasePriority(100);
    // The fresh page keeps the 10 it was queued with, while the stale one moves to 100 + 3 = 103.
    EXPECT_EQ(fresh->fetchPriority(), 10);
    EXPECT_EQ(stale->fetchPriority(), 103);
    // The manager still holds the very same record, so an existing copy is queued again and not
    // replaced by a new object.
    EXPECT_EQ(manager.serverDataForURL(local.url("lite/stale.ouid")), stale);
    manager.stopFetching();
}

TEST(PageDocument, BannerImagesArePrefetchedAt400OnInEachGroup) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    local.service().script({.path = "/images/*", .body = "", .delaySeconds = 5});
    auto image = [&](const char* name) { return local.url(std::string("images/") + name); };
    auto& manager = OvFetchManager::sharedInstance();
    auto seen = std::make_shared<OvImageData>(image("seen.png"));
    // Already fetched in this run, so the banner naming this image must neither queue it again nor
    // change its priority of 10.
    seen->setFreshThisSession(true);
    manager.queueServerData(seen, 10, 0);

    // Between the usable banners stand a row that is no banner, the word "blank", an image already
    // seen and a banner without an image. None of them may appear in the result or use up a
    // priority step.
    auto page = pageWith(R"({"groups": [
        {"items": [{"type": "banner", "image": ")" +
                         image("a.png") + R"("},
                   {"type": "row", "image": ")" +
                         image("row.png") + R"("},
                   {"type": "banner", "image": "blank"},
                   {"type": "lite_banner", "image": ")" +
                         image("seen.png") + R"("},
                   {"type": "lite_banner", "image": ")" +
                         image("b.png") + R"("}]},
        {"items": [{"type": "lite_banner", "image": ")" +
                         image("c.png") + R"("},
                   {"type": "banner"},
                   {"type": "banner", "image": ")" +
                         image("d.png") + R"("}]}]})");
    auto queued = page->queuePrefetchImageUrls();
    ASSERT_TRUE(queued);
    // The list follows page order across both groups and leaves out the seen image.
    EXPECT_EQ(*queued, (std::vector<std::string>{image("a.png"), image("b.png"), image("c.png"),
                                                 image("d.png")}));
    // The step counts the images queued within a group and not the rows. In group 0 the images are
    // at rows 0 and 4 but get 400 and 401, and group 1 starts at 400 again.
    EXPECT_EQ(priorityOf(image("a.png")), 400);
    EXPECT_EQ(priorityOf(image("b.png")), 401);
    EXPECT_EQ(priorityOf(image("c.png")), 400);
    EXPECT_EQ(priorityOf(image("d.png")), 401);
    EXPECT_EQ(priorityOf(image("row.png")), -1);
    EXPECT_EQ(seen->fetchPriority(), 10);
    EXPECT_EQ(manager.serverDataForURL(image("a.png"))->dataType(),
              static_cast<int>(ServerDataType::Image));

    OvUIDescription empty(local.url("lite/empty.ouid"), 10, 0);
    // A page without data returns no list at all, which differs from an empty list, so callers
    // must test the result before they use it.
    EXPECT_FALSE(empty.queuePrefetchImageUrls());
    EXPECT_FALSE(OvUIDescription::prefetchImageUrl(std::nullopt, 0));
    EXPECT_FALSE(OvUIDescription::prefetchImageUrl(std::string("blank"), 0));

    page->queuePrefetchImageUrlByRowIndex(0);
    EXPECT_EQ(priorityOf(image("a.png")), 400);
    // A prefetch by row asks for 400 without a step, so "b" would drop from 401 to 400 here if its
    // running transfer were not left as it is.
    page->queuePrefetchImageUrlByRowIndex(4);
    EXPECT_EQ(priorityOf(image("b.png")), 401) << "row 4 of group 0: its transfer runs";
    manager.stopFetching();
}

// Queued again, an image would have a fresh pair of transfers. A prefetch leaves one whose
// transfer runs as it is; the news rotation passing over a row also leaves one given up
// after its two (only a page asking for it again is a new request), and moves up only an
// image still waiting for its first transfer, which then has the turn.
TEST(PageDocument, APrefetchGivesNoFreshTransfersToAnImageAlreadyTried) {
    testsupport::TestHost test;
    LocalService local(test);
    socialtest::Host host;
    socialtest::startSession(host, local);
    local.service().script({.path = "/lite/*", .body = "", .delaySeconds = 5});
    local.service().script({.path = "/images/running.png", .body = "", .delaySeconds = 5});
    // Each transfer of this image fails, so it soon reaches its limit of two and stays in the
    // queue as given up.
    local.service().script({.path = "/images/failing.png", .status = 500, .body = "{}"});
    auto url = [&](const char* name) { return local.url(std::string("images/") + name); };
    auto& manager = OvFetchManager::sharedInstance();
    // Looks the record up in the queue at each call, so the checks see the present state. The
    // result is used without a test for null, so the image must still be queued.
    auto image = [&](const char* name) { return manager.queuedServerDataForURL(url(name)); };

    // The three images start at 400 plus 1, 2 and 3. The different sums make it visible below
    // which records were moved.
    manager.queueServerData(std::make_shared<OvImageData>(url("running.png")), 400, 1);
    manager.queueServerData(std::make_shared<OvImageData>(url("failing.png")), 400, 2);
    // Waits for the second failure to be over. The pages queued next would otherwise compete with
    // an attempt still to come.
    ASSERT_TRUE(LocalService::waitUntil([&] {
        return image("failing.png")->networkOpAttemptCount() == 2 &&
               !image("failing.png")->networkOpInProgress();
    }));
    // Five pages fill the budget beside the running image; the third image waits its turn.
    for (int i = 0; i < 5; ++i)
        manager.queueServerData(std::make_shared<OvUIDescription>(
                                    local.url("lite/p" + std::to_string(i) + ".ouid"), 100, 0),
                                100, 0);
    manager.queueServerData(std::make_shared<OvImageData>(url("waiting.png")), 400, 3);
    // These two checks secure the starting point: one image with a running transfer and one that
    // has not had its first.
    ASSERT_TRUE(image("running.png")->networkOpInProgress());
    ASSERT_FALSE(image("waiting.png")->networkOpInProgress());

    // The running image is named in the first row and again in the last, so the test also covers a
    // duplicate within one page.
    auto page = pageWith(R"({"groups": [{"items": [
        {"type": "banner", "image": ")" +
                         url("running.png") + R"("},
        {"type": "banner", "image": ")" +
                         url("failing.png") + R"("},
        {"type": "banner", "image": ")" +
                         url("waiting.png") + R"("},
        {"type": "banner", "image": ")" +
                         url("running.png") + R"("}]}]})");
    // Passes over the rows one at a time, as the news rotation does, before the page as a whole is
    // asked for further down.
    for (int row = 0; row < 4; ++row)
        page->queuePrefetchImageUrlByRowIndex(row);
    EXPECT_EQ(image("running.png")->networkOpAttemptCount(), 1);
    // Still 400 + 1 from when it was queued, so neither of its two rows touched the record.
    EXPECT_EQ(image("running.png")->fetchPriority(), 401);
    EXPECT_EQ(image("failing.png")->networkOpAttemptCount(), 2) << "still given up";
    EXPECT_EQ(image("failing.png")->fetchPriority(), 402);
    // The waiting image went from 400 + 3 = 403 to 400, and its first transfer began at once
    // although the budget had been full.
    EXPECT_EQ(image("waiting.png")->fetchPriority(), 400);
    EXPECT_TRUE(image("waiting.png")->networkOpInProgress()) << "moved up, it has the turn";

    auto queued = page->queuePrefetchImageUrls();
    ASSERT_TRUE(queued);
    // The list names images whose transfer was left alone, and names a repeated one twice. It
    // tells what the page asked for and not how many transfers were started.
    EXPECT_EQ(*queued, (std::vector<std::string>{url("running.png"), url("failing.png"),
                                                 url("waiting.png"), url("running.png")}));
    EXPECT_EQ(image("running.png")->networkOpAttemptCount(), 1) << "named twice, left alone";
    EXPECT_TRUE(image("running.png")->networkOpInProgress());
    // Asking for the whole page counts as a new request, so the attempts go back to 0 and the
    // image may be tried twice more. Its priority becomes 400 + 1, as the second image of the
    // group.
    EXPECT_EQ(image("failing.png")->networkOpAttemptCount(), 0) << "asked for again";
    EXPECT_EQ(image("failing.png")->fetchPriority(), 401);
    // The second place in priority went to the failing image, and the waiting one keeps the 400
    // and the single attempt it had from the rotation.
    EXPECT_EQ(image("waiting.png")->fetchPriority(), 400);
    EXPECT_EQ(image("waiting.png")->networkOpAttemptCount(), 1);
    // The service's own count confirms the records: one request for the image named twice, and two
    // for the failing one, whose new pair has not begun.
    EXPECT_EQ(socialtest::requestsFor(local, "/images/running.png"), 1u);
    EXPECT_EQ(socialtest::requestsFor(local, "/images/failing.png"), 2u);
    manager.stopFetching();
}
