// The page table against the local service: loading, the no-connection dialog, yes/no
// confirmations, the refresh of mutable pages, the element filter, form selections and
// redirect elements that wait for the player, and rows drawn while the table is dragged.
#include "PageTestSupport.h"

#include "ostrana/ui/OvTabLoadingView.h"
#include "platform/foundation/Json.h"
#include "platform/present/OffscreenCanvas.h"

using pagetest::PageFixture;
using platform::Value;
using testsupport::LocalService;

namespace {

// The extra text is raw JSON members without a leading comma, and nothing is escaped, so a quote
// in the text would break the page.
std::string row(const std::string& text, const std::string& extra = "") {
    return R"({"type": "list_item", "text": ")" + text + "\"" +
           (extra.empty() ? "" : ", " + extra) + "}";
}

// Puts the rows in a single group titled "Friends", which gives the table a header above row 0.
// The extra members go to the page itself, beside its groups, which is where "cache" belongs.
std::string page(const std::string& title, const std::vector<std::string>& rows,
                 const std::string& extra = "") {
    std::string items;
    for (const auto& r : rows)
        items += (items.empty() ? "" : ", ") + r;
    return R"({"title": ")" + title +
           R"(", "uitype": "plaintable", "groups": [{"title": "Friends", "items": [)" + items +
           "]}]" + (extra.empty() ? "" : ", " + extra) + "}";
}

// Reads the text from the element the cell was skinned with, so it shows which data the cell
// holds. A row without a skinned cell gives a marker text, and the comparison fails readably
// instead of crashing on a null pointer.
std::string textOfRow(OvGenericTableViewController& controller, int r) {
    auto* cell = dynamic_cast<OvSkinnedTableViewCell*>(controller.tableView().cellForRow({0, r}));
    if (!cell || !cell->skinnedView())
        return "(no cell)";
    return (*cell->skinnedView()->uiElement())["text"].stringValue();
}

} // namespace

TEST(PageTable, APageLoadsThroughTheFetchManagerIntoSkinnedRows) {
    PageFixture f;
    // Scripted by hand because the answer needs a delay: the 0.2 seconds leave time to look at the
    // page before its data is there.
    f.local.service().script(
        {.path = "/lite/friends.ouid",
         .body = socialtest::pageEnvelope(page("Friends", {row("Ann"), row("Bo")})),
         .delaySeconds = 0.2});
    std::string url = f.local.url("lite/friends.ouid");
    f.container.pushView(std::make_shared<OvUIDescription>(url, 10, 0), std::nullopt, 1);
    // With no page to slide over, the first one pushed is the top page at once, even though an
    // animation code was given.
    auto& controller = *f.container.topPageController();
    EXPECT_TRUE(controller.tabLoadingView()) << "the loading view shows while the page is fetched";
    EXPECT_EQ(controller.tableView().numberOfSections(), 1) << "one empty section without data";
    EXPECT_EQ(controller.tableView().numberOfRows(0), 0);

    // The wait is in real time, for the service. No step of the manual clock is needed for the
    // rows to replace the loading view.
    ASSERT_TRUE(LocalService::waitUntil(
        [&] { return controller.currentUIDescription()->dataAvailable(); }));
    EXPECT_FALSE(controller.tabLoadingView());
    auto& table = controller.tableView();
    ASSERT_EQ(table.numberOfRows(0), 2);
    EXPECT_EQ(textOfRow(controller, 0), "Ann");
    EXPECT_EQ(textOfRow(controller, 1), "Bo");
    // The row's height is its skin's background item; the table fills the container.
    EXPECT_EQ(table.rectForRow({0, 1}).height(), 56);
    // Row 0 lies between the header and this row, so row 1 starts one row height of 56 below the
    // header's end.
    EXPECT_EQ(table.rectForRow({0, 1}).minY(), table.rectForHeader(0).maxY() + 56);
    EXPECT_EQ(table.frame(), f.container.view()->bounds());
    EXPECT_EQ(socialtest::requestsFor(f.local, "/lite/friends.ouid"), 1u);
}

TEST(PageTable, NothingToShowBringsTheNoConnectionDialogWhoseButtonGoesBack) {
    PageFixture f;
    std::string home = f.servePage("home.ouid", page("Home", {row("Start")}));
    f.open(home);
    // The request is answered, but with an empty body: there is no page in it to show, which the
    // player gets to see as a missing connection.
    f.local.service().script({.path = "/lite/gone.ouid", .body = ""});
    f.container.pushView(std::make_shared<OvUIDescription>(f.local.url("lite/gone.ouid"), 10, 0),
                         std::nullopt, 1);
    ASSERT_TRUE(f.container.incomingPageController()) << "the page slides in over the home page";
    auto& failing = *f.container.incomingPageController();
    ASSERT_TRUE(LocalService::waitUntil([&] { return failing.modalViewController() != nullptr; }));
    // The dialog's button follows the pending link like any confirmed one. This marker stands in
    // place of an address and means going back.
    EXPECT_EQ(failing.pendingConfirmedURLString(), OvGenericTableViewController::kGoBackMarker);
    auto* dialog = failing.modalViewController();
    ASSERT_TRUE(dialog->skinnedView());
    EXPECT_FALSE(dialog->usesFallback());
    EXPECT_EQ((*dialog->skinnedView()->uiElement())["title"].stringValue(), "Internet Unavailable");
    // The failed page entered the history when it was pushed, before its fetch was answered, so
    // leaving it means removing that entry.
    EXPECT_EQ(f.historyCount(), 2u);

    f.host.advance(0.5); // popped in
    f.tapItem(*dialog->skinnedView(), "okbutton");
    f.host.advance(0.5); // popped out
    EXPECT_EQ(f.historyCount(), 1u);
    EXPECT_EQ(f.topUrl(), home) << "the page that failed is left for the one before";
}

TEST(PageTable, AConfirmationAsksFirstAndOnlyYesFollowsTheLink) {
    PageFixture f;
    std::string next = f.servePage("next.ouid", page("Next", {row("There")}));
    std::string home = f.servePage(
        "home.ouid", page("Home", {row("Go", R"("href": ")" + next +
                                                 R"(", "yesnoconfirm": "Leave this page?")")}));
    auto& controller = f.open(home);

    f.tapRow(0, 0);
    auto* dialog = controller.modalViewController();
    // Stops the test here if there is no dialog, as the lines below use its view.
    ASSERT_TRUE(dialog && dialog->skinnedView());
    EXPECT_EQ((*dialog->skinnedView()->uiElement())["body"].stringValue(), "Leave this page?");
    f.host.advance(0.5);
    f.tapItem(*dialog->skinnedView(), "button2"); // "No"
    f.host.advance(0.5);
    EXPECT_EQ(f.historyCount(), 1u);
    // Declining also clears the row's selection, so the row is not left highlighted and can be
    // tapped again.
    EXPECT_FALSE(controller.tableView().indexPathForSelectedRow());

    f.tapRow(0, 0);
    // The first dialog has been dismissed, so the pointer is fetched again before it is used.
    dialog = controller.modalViewController();
    ASSERT_TRUE(dialog && dialog->skinnedView());
    f.host.advance(0.5);
    f.tapItem(*dialog->skinnedView(), "button1"); // "Yes"
    f.host.advance(0.5);
    EXPECT_EQ(f.historyCount(), 2u);
    EXPECT_EQ(f.topUrl(), next);
}

TEST(PageTable, AMutablePageIsFetchedAgainOnceASecondAfterItIsShown) {
    PageFixture f;
    std::string url =
        f.servePage("news.ouid", page("News", {row("Today")}, R"("cache": "mutable")"));
    // The page is fetched once up front, so opening it needs no request and the second one can
    // come just from the refresh.
    f.prefetch(url);
    ASSERT_EQ(socialtest::requestsFor(f.local, "/lite/news.ouid"), 1u);
    auto& controller = f.open(url);
    EXPECT_TRUE(controller.isRefreshPending());
    // Just short of the second. The pause after it is real time, in which a request sent too early
    // would show up in the count.
    f.host.advance(0.9);
    LocalService::waitUntil([] { return false; }, 0.1);
    EXPECT_EQ(socialtest::requestsFor(f.local, "/lite/news.ouid"), 1u);
    // Brings the clock to 0.9 + 0.2 = 1.1 seconds, past the moment of the refresh. The request
    // itself then takes real time, hence the wait.
    f.host.advance(0.2);
    ASSERT_TRUE(LocalService::waitUntil(
        [&] { return socialtest::requestsFor(f.local, "/lite/news.ouid") == 2; }));
    EXPECT_FALSE(controller.isRefreshPending());
    // Three more seconds would hold several further refreshes if the timer repeated.
    f.host.advance(3);
    LocalService::waitUntil([] { return false; }, 0.2);
    EXPECT_EQ(socialtest::requestsFor(f.local, "/lite/news.ouid"), 2u) << "once, not every second";
}

TEST(PageTable, FollowingALinkBeforeTheRefreshCancelsIt) {
    PageFixture f;
    std::string next = f.servePage("next.ouid", page("Next", {row("There")}));
    std::string url =
        f.servePage("news.ouid", page("News", {row("Go", R"("href": ")" + next + "\"")},
                                      R"("cache": "mutable")"));
    f.prefetch(url);
    auto& controller = f.open(url);
    f.tapRow(0, 0);
    // Cancelled by the tap itself, before the clock has moved at all.
    EXPECT_FALSE(controller.isRefreshPending());
    f.host.advance(2);
    LocalService::waitUntil([] { return false; }, 0.2);
    // The prefetch is still the sole request for the page, two seconds after it was shown.
    EXPECT_EQ(socialtest::requestsFor(f.local, "/lite/news.ouid"), 1u);
    EXPECT_EQ(f.topUrl(), next);
}

TEST(PageTable, RowsThisDeviceCannotServeAreLeftOutAndWrongTypedValuesReadAsAbsent) {
    PageFixture f;
    // The first five of the eight rows are left out, by their form id or by their link, and the
    // one whose link has a path behind it goes too. The last two kept rows carry numbers where
    // strings belong: the filter must read these as absent and neither drop the row nor fail on
    // them.
    std::string url =
        f.servePage("mixed.ouid",
                    page("Mixed", {row("Camera", R"("formid": "imagesubmitcamera")"),
                                   row("Tweet", R"("href": "ostrana://twitterinvite")"),
                                   row("Game Center", R"("href": "ostrana://gamecenterlogin")"),
                                   row("Boards", R"("href": "ostrana://gamecenterleaderboards/x")"),
                                   row("Texts", R"("formid": "submitcontactsnumbers")"),
                                   row("Kept"), row("Number link", R"("href": 5, "flags": 7)"),
                                   row("Also kept", R"("formid": 12)")}));
    auto& controller = f.open(url);
    ASSERT_EQ(controller.tableView().numberOfRows(0), 3);
    EXPECT_EQ(textOfRow(controller, 0), "Kept");
    EXPECT_EQ(textOfRow(controller, 1), "Number link");
    EXPECT_EQ(textOfRow(controller, 2), "Also kept");
    f.tapRow(0, 1); // a link that is a number is no link
    f.host.advance(0.1);
    EXPECT_EQ(f.historyCount(), 1u);
}

TEST(PageTable, SelectItemTogglesItsFormValueAndSelectAllTurnsOnlyNumbersOn) {
    PageFixture f;
    std::string url = f.servePage(
        "pick.ouid", page("Pick", {row("Ann", R"("href": "ostrana://selectitem", "formid": "ann")"),
                                   row("All", R"("href": "ostrana://selectall")")}));
    auto& controller = f.open(url);
    // A reference to the values the container holds for this address, so what the taps change can
    // be read here directly.
    auto& form = *controller.formModel();
    f.tapRow(0, 0);
    // The default of -1 tells a missing value from a stored 0, which the second tap leaves behind.
    EXPECT_EQ(form["ann"].intValue(-1), 1) << "a missing value becomes 1";
    EXPECT_FALSE(controller.tableView().indexPathForSelectedRow());
    f.tapRow(0, 0);
    EXPECT_EQ(form["ann"].intValue(-1), 0);
    // Before select-all there are three kinds of value: ann switched off by a tap, bo at 0 without
    // a row of its own, and a text.
    form.set("bo", 0);
    form.set("note", "text");
    f.tapRow(0, 1);
    f.host.advance(0);
    // Both numbers go from 0 to 1, also the one that no row on the page stands for, and the text
    // is left alone.
    EXPECT_EQ(form["ann"].intValue(-1), 1);
    EXPECT_EQ(form["bo"].intValue(-1), 1);
    EXPECT_EQ(form["note"].stringValue(), "text");
    EXPECT_EQ(f.container.existingFormModelForUrl(url).get(), &form)
        << "the values live in the container's heap, beyond the page";
}

TEST(PageTable, ARedirectElementWaitsForThePlayersTap) {
    PageFixture f;
    std::string target = f.servePage("target.ouid", page("Target", {row("Here")}));
    std::string url = f.servePage(
        "hop.ouid", page("Hop", {row("Continue", R"("redirect": 1, "href": ")" + target + "\"")}));
    auto& controller = f.open(url);
    // Time passes on both clocks, the manual one for anything scheduled and the real one for the
    // service, to show that neither sets off the link.
    f.host.advance(2);
    LocalService::waitUntil([] { return false; }, 0.1);
    EXPECT_EQ(f.historyCount(), 1u) << "nothing is followed on its own";
    // The element is remembered but not acted on; the tap below is what follows its link.
    EXPECT_TRUE(controller.pendingRedirectElement().isDictionary());
    f.tapRow(0, 0);
    f.host.advance(0.1);
    EXPECT_EQ(f.historyCount(), 2u);
    EXPECT_EQ(f.topUrl(), target);
}

TEST(PageTable, PoppingBringsThePreviousPageBackAtItsScrollOffset) {
    PageFixture f;
    std::vector<std::string> rows;
    for (int i = 0; i < 30; ++i)
        rows.push_back(row("Row " + std::to_string(i)));
    std::string longPage = f.servePage("long.ouid", page("Long", rows));
    std::string next = f.servePage("next.ouid", page("Next", {row("There")}));
    auto& first = f.open(longPage);
    // Thirty rows of 56 points make 1680, far more than the phone's 320, so 400 is a place the
    // table can rest at.
    first.tableView().setContentOffset({0, 400});
    f.open(next);
    // The offset is saved in the history entry when the next page is pushed. It has to be kept
    // there, because the container lets go of a covered page's controller and the page that
    // returns takes its offset from the entry.
    EXPECT_EQ(f.container.viewUrlStack().front()._rowOffset.y, 400);
    f.container.popViewWithAnimation(OvMainNavControllerInterface::Back);
    EXPECT_EQ(f.topUrl(), longPage);
    ASSERT_TRUE(f.container.incomingPageController()) << "beneath the page that slides away";
    EXPECT_EQ(f.container.incomingPageController()->tableView().contentOffset().y, 400);
    f.finishSlide();
    // Checked again after the slide, as the layout at its end must not send the table back to the
    // top.
    EXPECT_EQ(f.container.topPageController()->tableView().contentOffset().y, 400);
    EXPECT_EQ(f.historyCount(), 1u);
    f.container.popViewWithAnimation(OvMainNavControllerInterface::Back);
    EXPECT_EQ(f.historyCount(), 1u) << "with one entry nothing happens";
}

TEST(PageTable, TheHistoryAndTheFormHeapDropTheirOldestPastTheirCaps) {
    PageFixture f;
    auto& manager = OvFetchManager::sharedInstance();
    // Keeps earlier fetches out of the way; this test is about the container's own lists and needs
    // no answers from the service.
    manager.stopFetching();
    // Five pushes more than the history holds. The names count from p0, so p0 to p4 fall out and
    // p5 is the oldest entry left.
    for (std::size_t i = 0; i < OvNavControllerBase::kMaxHistory + 5; ++i)
        f.container.pushView(std::make_shared<OvUIDescription>(
                                 f.local.url("lite/p" + std::to_string(i) + ".ouid"), 10, 0),
                             std::nullopt, 1);
    // Drops the fetches that the pushes have started, for addresses the service has no page for.
    manager.stopFetching();
    EXPECT_EQ(f.historyCount(), OvNavControllerBase::kMaxHistory);
    EXPECT_EQ(f.container.viewUrlStack().front()._url, f.local.url("lite/p5.ouid"));
    // The form values have a cap of their own, and it too gives up the oldest first: the values
    // for p0 are gone while those for p54 are still there.
    EXPECT_EQ(f.container.formModelCount(), OvNavControllerBase::kMaxFormModels);
    EXPECT_FALSE(f.container.existingFormModelForUrl(f.local.url("lite/p0.ouid")));
    EXPECT_TRUE(f.container.existingFormModelForUrl(f.local.url("lite/p54.ouid")));
}

TEST(PageTable, AnAnsweredFormPostForgetsTheFormUnlessTheAnswerSaysToKeepIt) {
    struct Case {
        const char* cache;
        bool kept;
    };
    // A new fixture on each turn, so neither the form values nor the scripted answers of one case
    // reach the other.
    for (const Case c : {Case{"", false}, Case{"retainpostdata", true}}) {
        PageFixture f;
        std::string answer = f.local.url("lite/sent.ouid");
        // Scripted for POST, so it is the sending of the form that gets this answer. The cache
        // member in the answer decides what happens to the form's values.
        f.local.service().script(
            {.method = "POST",
             .path = "/lite/sent.ouid",
             .body = socialtest::pageEnvelope(
                 page("Sent", {row("Thanks")}, std::string(R"("cache": ")") + c.cache + "\""))});
        std::string form = f.servePage(
            "form.ouid",
            page("Form", {row("Send", R"("href": ")" + answer + R"(", "formid": "submit")")}));
        auto& controller = f.open(form);
        // Gives the form a value to keep or to lose.
        controller.formModel()->set("name", "Ann");
        f.tapRow(0, 0);
        f.host.advance(0.02);
        ASSERT_EQ(f.topUrl(), answer);
        EXPECT_EQ(f.historyCount(), 1u) << "a form post replaces the form's page";
        // The form's values are dealt with when the answer is in, not when the form is sent, so
        // the check has to come after this wait.
        ASSERT_TRUE(LocalService::waitUntil(
            [&] { return f.container.currentDisplayedUiDescription()->dataAvailable(); }));
        // Looked up by the address of the form and not of the answer; a null pointer means that
        // the values were forgotten.
        EXPECT_EQ(f.container.existingFormModelForUrl(form) != nullptr, c.kept) << c.cache;
    }
}

// Rows that come into sight while a finger drags the table are drawn at once, as they will
// look at rest: the picture in the middle of a drag is the picture of the same offset after
// it (but for the scroll indicator along the right edge, which shows only while dragging).
TEST(PageTable, RowsThatScrollIntoSightDuringADragAreDrawnAtOnce) {
    PageFixture f(platform::Screen::tablet());
    // The texts count from 1 and the table's rows from 0, which is why row r is expected to read
    // "Row r + 1" further down.
    std::vector<std::string> rows;
    for (int i = 1; i <= 20; ++i)
        rows.push_back(row("Row " + std::to_string(i)));
    auto& controller = f.open(f.servePage("long.ouid", page("Long", rows)));
    auto& table = controller.tableView();
    platform::Size size = f.host.window().bounds().size;
    // Each picture gets a canvas of its own and is returned by value, so the bytes outlive the
    // canvas and the two pictures do not share a buffer.
    auto picture = [&] {
        platform::OffscreenCanvas canvas(size);
        canvas.draw(f.host.window());
        return canvas.rgba();
    };

    platform::Point from = table.convertPointTo({200, 600}, nullptr);
    platform::Point to{from.x, from.y - 300};
    // The last argument leaves the finger on the screen, and the returned number is needed to lift
    // that same finger later.
    int finger = f.host.drag(from, to, 10, 0.3, false);
    ASSERT_TRUE(table.isDragging());
    // The finger went up by 300 points and the content followed all the way. The picture at rest
    // is taken at this same offset, or the comparison would mean nothing.
    ASSERT_EQ(table.contentOffset().y, 300);
    auto midDrag = picture();
    f.host.window().touchUp(finger, to);
    // Lets any movement after the lift die down before the offset is set back to exactly 300; the
    // table may have coasted on.
    f.host.advance(3);
    table.setContentOffset({0, 300});
    f.host.advance(1);
    // Makes sure the picture at rest is a sound model to compare with: the rows have cells, and
    // each holds its own text and not that of a reused one.
    for (int r = 5; r < 18; ++r)
        EXPECT_EQ(textOfRow(controller, r), "Row " + std::to_string(r + 1));
    auto atRest = picture();

    auto width = static_cast<int>(size.width), height = static_cast<int>(size.height);
    int differing = 0, firstDifferingRow = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width - 10; ++x) {
            // Four bytes per pixel, rows from the top without gaps: in a picture 100 wide, x = 3
            // and y = 2 start at byte (2 * 100 + 3) * 4 = 812.
            std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
            // Compares all four bytes of the pixel for equality, without tolerance, as both
            // pictures come from the same canvas code.
            if (!std::equal(&midDrag[at], &midDrag[at] + 4, &atRest[at])) {
                ++differing;
                // Just the first differing line is kept. It goes into the failure message and
                // shows which row to look at.
                if (firstDifferingRow < 0)
                    firstDifferingRow = y;
            }
        }
    EXPECT_EQ(differing, 0) << "the first differs at y = " << firstDifferingRow;
}
