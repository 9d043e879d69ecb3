// The navigation base's page changes on the manual clock: where a pushed page starts for
// each animation code and where it comes to rest, the back slide beneath the page on
// screen, a push that overtakes a slide, the scroll indicators' flash at the end, a base
// that fills a view of its own size; and, on the tablet, swipes back through a page and a
// touch on a page's dimming layer.
#include "PageTestSupport.h"

#include "ostrana/ui/OvEventButton.h"

#include <algorithm>

using pagetest::PageFixture;
using platform::Point;
using platform::Rect;

namespace {

// A page of `rows` list rows under /lite/<name>.ouid.
std::string slidePage(PageFixture& f, const std::string& name, int rows) {
    std::string items;
    // The separator goes in front of each row but the first, so the joined list has no stray
    // comma. Row texts count from 0: two rows read "Row 0" and "Row 1".
    for (int i = 0; i < rows; ++i)
        items += std::string(items.empty() ? "" : ", ") + R"({"type": "list_item", "text": "Row )" +
                 std::to_string(i) + "\"}";
    // The name serves both as the path and as the title. The returned address is what the tests
    // push and later compare with the history.
    return f.servePage(name + ".ouid", R"({"title": ")" + name +
                                           R"(", "uitype": "plaintable", "groups": [{"items": [)" +
                                           items + "]}]}");
}

// Reads where the view is drawn at this moment of the clock. The view's own frame won't do for
// that: once a slide has begun it already holds the resting place, while the presentation layer is
// still on its way there.
Point slidePresentedCenter(const platform::View& view) {
    return view.layer()->presentation().position;
}

// Subviews are ordered from back to front, so a smaller index means further beneath. A view that
// is not a child of the parent gets the number of subviews, one past the last index.
std::size_t slideIndexOf(const platform::View& parent, const platform::View* child) {
    const auto& views = parent.subviews();
    auto found = std::find_if(views.begin(), views.end(),
                              [&](const auto& view) { return view.get() == child; });
    return static_cast<std::size_t>(found - views.begin());
}

} // namespace

// The turns form a chain: the page that came in on one turn is the page on screen for the next, so
// the same address is pushed once for each case on top of the home page.
TEST(PageSlide, EachCodeStartsThePageWhereItSaysAndEndsItOnThePageArea) {
    struct Case {
        int animation;
        // The resting centre is (240, 160). A start from the right adds one width, 240 + 480 =
        // 720; one from the left takes it away, 240 - 480 = -240; one from below adds one height,
        // 160 + 320 = 480.
        Point start; // centre of the incoming page when the slide starts (phone: 480 × 320)
    };
    const Case cases[] = {
        {OvMainNavControllerInterface::Link, {720, 160}},      // from the right
        {OvMainNavControllerInterface::TabSwitch, {240, 480}}, // from below
        {OvMainNavControllerInterface::FromLeft, {-240, 160}}, // from the left
        {OvMainNavControllerInterface::SwipeLeft, {720, 160}}, // any other code: from the right
        {9, {720, 160}},
    };
    PageFixture f;
    Rect area = f.container.view()->bounds();
    // The start points in the table are worked out for this area, so the test stops here if the
    // container has another size.
    ASSERT_EQ(area, Rect::make(0, 0, 480, 320));
    f.open(slidePage(f, "home", 3));
    std::string next = slidePage(f, "next", 30);
    f.prefetch(next); // so that every push has the rows at once
    for (const Case& c : cases) {
        SCOPED_TRACE(c.animation);
        // The view is held by a shared pointer so that it can still be asked for its superview
        // after the slide. The controller is held weakly, or the test itself would keep it alive
        // and its release could not be seen.
        auto* shown = f.container.topPageController();
        auto shownView = shown->view();
        std::weak_ptr<platform::ViewController> shownAlive = shown->shared_from_this();
        f.container.pushView(std::dynamic_pointer_cast<OvUIDescription>(
                                 OvFetchManager::sharedInstance().serverDataForURL(next)),
                             std::nullopt, c.animation);
        // During a slide the container has two page controllers: the top one stays the covered
        // page until the slide ends, and the incoming one is the page on the move. At the end the
        // incoming one becomes the top and its own slot is empty again.
        auto* incoming = f.container.incomingPageController();
        ASSERT_TRUE(incoming);
        EXPECT_EQ(f.container.topPageController(), shown) << "still on screen while it is covered";
        EXPECT_EQ(f.topUrl(), next) << "the page being shown is the new one";
        EXPECT_EQ(slidePresentedCenter(*incoming->view()), c.start);
        EXPECT_EQ(incoming->view()->frame(), area) << "its rest frame";
        EXPECT_EQ(f.container.view()->subviews().back().get(), incoming->view().get())
            << "over the page on screen";

        // Halfway the page must have left its start and not yet have arrived. The exact point is
        // left open, so the test does not depend on the slide's timing curve.
        f.host.advance(OvNavControllerBase::kPageAnimationDuration / 2);
        Point halfway = slidePresentedCenter(*incoming->view());
        EXPECT_NE(halfway, c.start);
        EXPECT_NE(halfway, area.center());
        EXPECT_EQ(f.container.topPageController(), shown);

        // The second half brings the clock to the full duration, which is when the container swaps
        // its controllers and takes the covered view away.
        f.host.advance(OvNavControllerBase::kPageAnimationDuration / 2);
        EXPECT_EQ(f.container.topPageController(), incoming);
        EXPECT_FALSE(f.container.incomingPageController());
        EXPECT_EQ(slidePresentedCenter(*incoming->view()), area.center());
        EXPECT_FALSE(shownView->superview()) << "the covered page has gone";
        // Thirty rows do not fit: the new page shows where the player is in it.
        auto* bar = incoming->tableView().verticalScrollIndicator();
        ASSERT_TRUE(bar);
        // The two checks read different values: alpha is already at the end of the fade, while the
        // presentation layer gives what is drawn now, the full indicator.
        EXPECT_EQ(bar->alpha(), 0) << "the indicator fades out after its flash";
        EXPECT_EQ(bar->layer()->presentation().opacity, 1) << "but shows now";
        // The slide's end may still hold the covered controller within the current turn, so its
        // release is checked after one more. The view kept in shownView does not count as a hold
        // on the controller.
        f.host.jump(0); // one turn of the run loop
        EXPECT_TRUE(shownAlive.expired()) << "and the container has let go of it";
    }
}

TEST(PageSlide, GoingBackPutsThePreviousPageBeneathAndSlidesTheShownPageAway) {
    PageFixture f;
    std::string home = slidePage(f, "home", 30);
    auto& first = f.open(home);
    // Thirty rows are far taller than the 320 points of the page, so 250 is an offset the table
    // can really rest at and be brought back to.
    first.tableView().setContentOffset({0, 250});
    auto& second = f.open(slidePage(f, "second", 3));
    ASSERT_EQ(f.container.topPageController(), &second);
    // Keeps the view alive past the pop, so its place and its removal can be checked when the
    // container has finished with the page.
    auto secondView = second.view();

    f.container.popViewWithAnimation(OvMainNavControllerInterface::Back);
    auto* back = f.container.incomingPageController();
    ASSERT_TRUE(back);
    // The history has already stepped back although the slide has only begun. What is on screen
    // catches up when the slide ends.
    EXPECT_EQ(f.topUrl(), home);
    EXPECT_EQ(back->tableView().contentOffset().y, 250) << "where the player left it";
    auto& parent = *f.container.view();
    // The page that comes back has to be lower in the stack; above the other it would hide the
    // page that slides away.
    EXPECT_LT(slideIndexOf(parent, back->view().get()), slideIndexOf(parent, secondView.get()))
        << "beneath the page on screen";
    EXPECT_EQ(slidePresentedCenter(*back->view()), (Point{240, 160})) << "already in place";
    // Drawn position and frame differ here: the leaving page is still drawn in the middle, but its
    // frame is already the end of the slide, one width of 480 to the right.
    EXPECT_EQ(slidePresentedCenter(*secondView), (Point{240, 160}));
    EXPECT_EQ(secondView->frame(), Rect::make(480, 0, 480, 320)) << "leaving to the right";

    f.host.advance(OvNavControllerBase::kPageAnimationDuration);
    EXPECT_EQ(f.container.topPageController(), back);
    EXPECT_FALSE(secondView->superview());
    EXPECT_EQ(f.historyCount(), 1u);
}

TEST(PageSlide, APushDuringASlideDropsThePageStillComingIn) {
    PageFixture f;
    auto& home = f.open(slidePage(f, "home", 3));
    std::string b = slidePage(f, "b", 3);
    std::string c = slidePage(f, "c", 3);
    // Nothing is prefetched here. The slide and the history do not wait for a page's rows, so
    // descriptions that hold just an address are enough.
    f.container.pushView(std::make_shared<OvUIDescription>(b, 10, 0), std::nullopt, 1);
    auto* dropped = f.container.incomingPageController();
    ASSERT_TRUE(dropped);
    auto droppedView = dropped->view();
    // This must stay shorter than the slide. Had the slide ended, b would be the top page and the
    // check below that home is still on top would fail.
    f.host.advance(0.1);
    f.container.pushView(std::make_shared<OvUIDescription>(c, 10, 0), std::nullopt, 1);
    EXPECT_FALSE(droppedView->superview());
    auto* incoming = f.container.incomingPageController();
    ASSERT_TRUE(incoming);
    EXPECT_NE(incoming->view(), droppedView);
    // The second push does not wait for b to arrive: c now slides over home, the page that was at
    // rest.
    EXPECT_EQ(f.container.topPageController(), &home);

    f.host.advance(OvNavControllerBase::kPageAnimationDuration);
    EXPECT_EQ(f.container.topPageController(), incoming);
    EXPECT_EQ(f.topUrl(), c);
    EXPECT_EQ(f.historyCount(), 3u) << "both links are in the history";
    // Home was covered and b was dropped, so a second view here would mean that one of them had
    // been left behind.
    EXPECT_EQ(f.container.view()->subviews().size(), 1u) << "one page left on screen";
}

TEST(PageSlide, WithoutAnimationThePageIsReplacedAtOnce) {
    PageFixture f;
    auto& home = f.open(slidePage(f, "home", 3));
    auto homeView = home.view();
    f.container.pushView(std::make_shared<OvUIDescription>(slidePage(f, "next", 3), 10, 0),
                         std::nullopt, OvMainNavControllerInterface::NoAnimation);
    // No slide means no incoming page: the new controller is the top one as soon as the push
    // returns, with no step of the clock in between.
    EXPECT_FALSE(f.container.incomingPageController());
    ASSERT_NE(f.container.topPageController(), &home);
    EXPECT_EQ(f.container.topPageController()->view()->frame(), f.container.view()->bounds());
    EXPECT_FALSE(homeView->superview());
}

TEST(PageSlide, TheBaseFillsWhateverViewItIsGivenAndFollowsItsSize) {
    PageFixture f;
    // A host (a pull tab, say) gives the container a content area of its own.
    f.container.view()->setFrame(Rect::make(30, 40, 300, 200));
    f.open(slidePage(f, "home", 3));
    f.container.pushView(std::make_shared<OvUIDescription>(slidePage(f, "next", 3), 10, 0),
                         std::nullopt, 1);
    auto* incoming = f.container.incomingPageController();
    ASSERT_TRUE(incoming);
    // The centre of a 300 × 200 area is (150, 100), and one width more gives 150 + 300 = 450. The
    // container's own origin of (30, 40) plays no part, as pages are placed in its coordinates.
    EXPECT_EQ(slidePresentedCenter(*incoming->view()), (Point{450, 100}))
        << "one content width to the right";
    f.finishSlide();
    EXPECT_EQ(incoming->view()->frame(), Rect::make(0, 0, 300, 200));

    f.container.view()->setFrame(Rect::make(0, 0, 440, 240));
    // The new frame has to be set first, because the pages are laid out to the bounds the
    // container has at the time of this call.
    f.container.layoutPages();
    EXPECT_EQ(incoming->view()->frame(), Rect::make(0, 0, 440, 240));
}

TEST(PageSlide, OnTheTabletSwipesOnAPageGoBack) {
    PageFixture f(platform::Screen::tablet());
    std::string home = slidePage(f, "home", 3);
    std::string second = slidePage(f, "second", 3);
    std::string third = slidePage(f, "third", 3);
    f.open(home);
    f.open(second);
    auto& page = f.open(third);
    ASSERT_EQ(f.historyCount(), 3u);
    // Drags are given in window coordinates, and converting to a null view yields those.
    Point middle = page.tableView().convertPointTo(page.tableView().bounds().center(), nullptr);

    // A right swipe goes back with the back slide: the page on screen leaves to the right.
    f.host.drag(middle, {middle.x + 200, middle.y}, 5, 0.2);
    auto* back = f.container.incomingPageController();
    ASSERT_TRUE(back);
    EXPECT_EQ(f.topUrl(), second);
    // The frame already holds the end of the slide, so it can be checked without moving the clock.
    EXPECT_EQ(page.view()->frame().minX(), f.container.view()->bounds().width())
        << "the page on screen leaves to the right";
    f.finishSlide();
    EXPECT_EQ(f.historyCount(), 2u);

    // A left swipe also goes back, with the page coming in from the right.
    auto& shown = *f.container.topPageController();
    // The page on screen is now another controller with a table of its own, so the point is worked
    // out afresh.
    middle = shown.tableView().convertPointTo(shown.tableView().bounds().center(), nullptr);
    f.host.drag(middle, {middle.x - 200, middle.y}, 5, 0.2);
    auto* incoming = f.container.incomingPageController();
    ASSERT_TRUE(incoming);
    EXPECT_EQ(f.topUrl(), home);
    // One and a half widths: half a width is the centre at rest, and one more puts the page just
    // off the right edge.
    EXPECT_EQ(slidePresentedCenter(*incoming->view()).x,
              f.container.view()->bounds().width() * 1.5);
    f.finishSlide();
    EXPECT_EQ(f.historyCount(), 1u);

    // With one page left a swipe does nothing.
    auto& last = *f.container.topPageController();
    // The same right swipe that went back at the start of the test, now with a single entry in the
    // history.
    f.host.drag(middle, {middle.x + 200, middle.y}, 5, 0.2);
    EXPECT_FALSE(f.container.incomingPageController());
    EXPECT_EQ(f.container.topPageController(), &last);
}

TEST(PageSlide, OnThePhoneASwipeOnAPageIsNoWayBack) {
    PageFixture f;
    f.open(slidePage(f, "home", 3));
    auto& page = f.open(slidePage(f, "second", 3));
    // The same gesture as on the tablet, with two pages in the history, so that the screen is what
    // makes the difference and not a lack of pages to go back to.
    Point middle = page.tableView().convertPointTo(page.tableView().bounds().center(), nullptr);
    f.host.drag(middle, {middle.x + 200, middle.y}, 5, 0.2);
    EXPECT_FALSE(f.container.incomingPageController());
    EXPECT_EQ(f.historyCount(), 2u);
}

namespace {

// A container that hears where its pages' dimming layers are touched.
class SlideTouchContainer : public OvNavControllerBase {
public:
    // The pointers are kept for comparison and own nothing; they are valid as long as the page is
    // on its container.
    struct Heard {
        Point point;
        OvGenericTableViewController* page;
        platform::View* view;
    };
    std::vector<Heard> heard;
    bool answersGotTouchPoint() const override { return true; }
    void genericTableViewControllerGotTouchPoint(Point point, OvGenericTableViewController& page,
                                                 platform::View& view) override {
        heard.push_back({point, &page, &view});
    }
};

} // namespace

TEST(PageSlide, ATouchOnAPagesDimmingLayerTellsTheContainerWhere) {
    PageFixture f(platform::Screen::tablet());
    // Declared after the fixture, so it is destroyed first, while the window that holds its view
    // still exists.
    SlideTouchContainer dimmed;
    // The origin is away from zero on purpose: window coordinates and the layer's coordinates then
    // differ, and the test can tell which of them is reported.
    dimmed.view()->setFrame(Rect::make(100, 50, 320, 400));
    f.host.window().addSubview(dimmed.view());
    dimmed.pushView(std::make_shared<OvUIDescription>(slidePage(f, "home", 3), 10, 0), std::nullopt,
                    OvMainNavControllerInterface::NoAnimation);
    auto& page = *dimmed.topPageController();
    // The fetch goes through the local service in real time, which the manual clock does not move,
    // so the test has to wait for the answer.
    ASSERT_TRUE(testsupport::LocalService::waitUntil(
        [&] { return page.currentUIDescription()->dataAvailable(); }));
    f.host.advance(0);
    // Gives the touch on the layer something to clear. It is row 1, while the later tap lands on
    // row 0.
    page.tableView().selectRow(platform::IndexPath{0, 1}, false);

    page.setDimAmount(0.6);
    auto* layer = page.dimmingButton();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->alpha(), 0.6);
    EXPECT_EQ(page.tableView().subviews().back().get(), layer) << "over the rows";
    f.host.tap({130, 90}); // 30 and 40 points into the page
    ASSERT_EQ(dimmed.heard.size(), 1u);
    EXPECT_EQ(dimmed.heard[0].point, (Point{30, 40})) << "in the layer's coordinates";
    EXPECT_EQ(dimmed.heard[0].page, &page);
    EXPECT_EQ(dimmed.heard[0].view, layer);
    EXPECT_FALSE(page.tableView().indexPathForSelectedRow()) << "the touch clears the selection";

    // An amount of zero removes the layer altogether; a transparent one left in place would go on
    // catching the touches meant for the rows.
    page.setDimAmount(0);
    EXPECT_FALSE(page.dimmingButton());
    f.host.tap({130, 90});
    EXPECT_EQ(dimmed.heard.size(), 1u);
    EXPECT_EQ(page.tableView().indexPathForSelectedRow(), (platform::IndexPath{0, 0}))
        << "without the layer the touch reaches the row";
}

namespace {

// A container that anchors pushed pages at the row or view the link came from.
class SlideAnchorContainer : public OvNavControllerBase {
public:
    // The address and the rectangle are copies, while the view is just a pointer to compare with
    // the page's table.
    struct Anchored {
        std::string url;
        Rect rect;
        platform::View* view;
        bool noStackPush;
    };
    std::vector<Anchored> anchored;
    bool answersPushFromRect() const override { return true; }
    void pushViewFromRect(const std::shared_ptr<OvUIDescription>& page,
                          const std::optional<std::string>&, const Rect& rect, platform::View& view,
                          bool noStackPush) override {
        // Records the call and pushes nothing, so the page the link came from stays on screen and
        // the history does not grow.
        anchored.push_back({page->url().value_or(""), rect, &view, noStackPush});
    }
};

} // namespace

TEST(PageSlide, AContainerThatAnchorsPagesGetsTheTappedRowAndItsTable) {
    PageFixture f(platform::Screen::tablet());
    SlideAnchorContainer anchors;
    anchors.view()->setFrame(Rect::make(0, 0, 320, 600));
    f.host.window().addSubview(anchors.view());
    std::string target = slidePage(f, "target", 3);
    // The link sits in the second row, so its rectangle does not start at the top of the rows and
    // cannot be mistaken for the first row's.
    std::string home =
        f.servePage("home.ouid", R"({"groups": [{"items": [{"type": "list_item", "text": "A"},
            {"type": "list_item", "text": "Go", "href": ")" +
                                     target + R"("}]}]})");
    anchors.pushView(std::make_shared<OvUIDescription>(home, 10, 0), std::nullopt,
                     OvMainNavControllerInterface::NoAnimation);
    auto& page = *anchors.topPageController();
    ASSERT_TRUE(testsupport::LocalService::waitUntil(
        [&] { return page.currentUIDescription()->dataAvailable(); }));
    f.host.advance(0);
    // The row's rectangle is in the table's coordinates. The tap needs it converted to the window,
    // but the container is expected to get it as it is, together with the table it belongs to.
    Rect row = page.tableView().rectForRow({0, 1});
    f.host.tap(page.tableView().convertPointTo(row.center(), nullptr));
    f.host.advance(0.1);
    ASSERT_EQ(anchors.anchored.size(), 1u);
    EXPECT_EQ(anchors.anchored[0].url, target);
    EXPECT_EQ(anchors.anchored[0].rect, row);
    EXPECT_EQ(anchors.anchored[0].view, &page.tableView());
    EXPECT_FALSE(anchors.anchored[0].noStackPush);
    EXPECT_EQ(anchors.urlHistoryCount(), 1u) << "the anchored push is the container's own";
}

TEST(PageSlide, RectangleStringsReadBackAndAnythingElseIsNoRectangle) {
    // A fraction and a negative number, so the round trip shows that neither is lost on the way
    // through the string.
    Rect rect = Rect::make(12.5, -3, 320, 56);
    EXPECT_EQ(OvSkinnedView::rectFromString(OvSkinnedView::rectString(rect)), rect);
    EXPECT_EQ(OvSkinnedView::rectFromString("{{0,0},{10,20}}"), Rect::make(0, 0, 10, 20));
    // Among these are a size with one number missing, four numbers without braces and an outer
    // brace that is never closed. The last two are well formed but not finite: common number
    // parsers accept "nan" and "inf", so they have to be refused separately.
    for (const char* bad : {"", "{{1, 2}, {3}}", "1, 2, 3, 4", "{{1, 2}, {3, 4}",
                            "{{nan, 2}, {3, 4}}", "{{1, 2}, {inf, 4}}"})
        EXPECT_FALSE(OvSkinnedView::rectFromString(bad)) << bad;
}
