/*
 * Checks a TableView against a small data source whose layout can be worked out by hand, then a
 * SwipeRecognizer on a plain view. Rows serves as data source and delegate: the table asks it for
 * counts, titles, heights and cells and tells it of selections. Tests change its fields, then call
 * reloadData before reading the result. TableFixture joins the two in a host's window; by default
 * 384 points of content lie behind a sight of 200, and the scrolling figures follow from that.
 */
#include "platform/ui/TableView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SwipeRecognizer.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Rows named "s.r", each section titled "Section s" unless `untitled`; row (1, 2) is 80
// points high, the rest the table's default.
struct Rows : TableViewDataSource, TableViewDelegate {
    std::vector<int> counts{3, 4};
    bool untitled = false;
    // Counts cells built, not cells handed out, so reuse shows as a number that hardly grows while
    // new rows appear.
    int made = 0;
    std::vector<IndexPath> selected;

    int numberOfSections(TableView&) override { return static_cast<int>(counts.size()); }
    int numberOfRows(TableView&, int section) override {
        return counts[static_cast<std::size_t>(section)];
    }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path) override {
        // Null when there is no cell to reuse; only then is one built. The identifier must equal
        // the one given to the new cell below, or no cell would be found again.
        auto cell = table.dequeueReusableCell("row");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(Rect::make(0, 0, 10, 10), "row");
            cell->addSubview(Label::make());
            ++made;
        }
        // Done for new and reused cells alike, since a reused one still carries its former row's
        // text. The cast is unchecked: the label must stay the cell's first subview, here and in
        // nameOf.
        static_cast<Label&>(*cell->subviews()[0]).text =
            std::to_string(path.section) + "." + std::to_string(path.row);
        return cell;
    }
    std::optional<std::string> titleForHeader(TableView&, int section) override {
        if (untitled)
            return std::nullopt;
        return "Section " + std::to_string(section);
    }
    std::optional<double> heightForRow(TableView&, IndexPath path) override {
        if (path == IndexPath{1, 2})
            return 80.0;
        // No value leaves the row at the table's default, which the tests take to be 44 points.
        return std::nullopt;
    }
    void didSelectRow(TableView&, IndexPath path) override { selected.push_back(path); }
};

std::string nameOf(TableViewCell* cell) {
    return cell ? static_cast<Label&>(*cell->subviews()[0]).text : "(none)";
}

struct TableFixture {
    testsupport::TestHost host;
    Rows rows;
    std::shared_ptr<TableView> table;
    explicit TableFixture(TableView::Style style = TableView::Style::Plain,
                          Rect frame = Rect::make(0, 0, 320, 200)) {
        table = TableView::make(frame, style);
        // The table is given the address of `rows`, so the fixture must not be moved. The header
        // height is set before reloadData so that the first layout uses it.
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        table->sectionHeaderHeight = 20;
        host.window().addSubview(table);
        table->reloadData();
    }
    // A point in the window at the present offset, as tap and drag need it; after a scroll it must
    // be asked for again.
    Point onRow(IndexPath path) {
        return table->convertPointTo(table->rectForRow(path).center(), nullptr);
    }
};

} // namespace

TEST(TableView, LaysOutSectionsWithHeadersAndRowHeights) {
    TableFixture f;
    auto& t = *f.table;
    EXPECT_EQ(t.numberOfSections(), 2);
    EXPECT_EQ(t.numberOfRows(1), 4);
    EXPECT_EQ(t.rectForHeader(0), Rect::make(0, 0, 320, 20));
    EXPECT_EQ(t.rectForRow({0, 0}), Rect::make(0, 20, 320, 44));
    EXPECT_EQ(t.rectForHeader(1), Rect::make(0, 20 + 3 * 44, 320, 20));
    // Row 1.2 starts at 260 and its 80 points push row 1.3 down to 340, so the content ends at
    // 384.
    EXPECT_EQ(t.rectForRow({1, 2}), Rect::make(0, 152 + 20 + 2 * 44, 320, 80));
    EXPECT_EQ(t.totalHeight(), 152 + 20 + 3 * 44 + 80);
    EXPECT_EQ(t.contentSize().height, t.totalHeight());
    EXPECT_EQ(t.rectForRow({2, 0}), Rect{}) << "no such row";
    // Row 0.1 covers 64 to 108.
    EXPECT_EQ(t.indexPathForRowAtPoint({5, 70}), (IndexPath{0, 1}));
    EXPECT_FALSE(t.indexPathForRowAtPoint({5, 10})) << "a header is no row";
}

TEST(TableView, GroupedSectionsLeaveAGapAndInsetTheirRows) {
    TableFixture f(TableView::Style::Grouped);
    f.rows.untitled = true;
    // The fixture has already laid the table out with titles, so it must be asked anew.
    f.table->reloadData();
    // Insets of 10 on both sides leave 300 of 320 points, and a gap of 10 stands where the header
    // was. The second section's rows start at 10 + 132 + 10 = 152.
    EXPECT_EQ(f.table->rectForRow({0, 0}), Rect::make(10, 10, 300, 44));
    EXPECT_EQ(f.table->rectForRow({1, 0}), Rect::make(10, 10 + 3 * 44 + 10, 300, 44));
}

TEST(TableView, OnlyRowsInSightHaveCellsAndCellsAreReused) {
    TableFixture f;
    auto& t = *f.table;
    // 200 points show the first header and rows 0.0 to 0.2 (20 + 132 = 152) and the second
    // header and the top of 1.0.
    EXPECT_EQ(t.visibleCells().size(), 4u);
    EXPECT_EQ(nameOf(t.cellForRow({1, 0})), "1.0");
    EXPECT_EQ(t.cellForRow({1, 3}), nullptr);
    int madeAtFirst = f.rows.made;
    // Row 1.3 ends at 384, so the offset becomes 184 and rows 1.0 to 1.3 are in sight. Three of
    // them are new, and the three rows of section 0 that left have cells to pass on.
    t.scrollToRow({1, 3}, TableView::ScrollPosition::Bottom, false);
    EXPECT_EQ(t.contentOffset().y, t.totalHeight() - 200);
    EXPECT_EQ(nameOf(t.cellForRow({1, 3})), "1.3");
    EXPECT_EQ(t.cellForRow({0, 0}), nullptr);
    EXPECT_LE(f.rows.made, madeAtFirst + 1) << "the rows that left gave their cells back";
    t.scrollToRow({0, 0}, TableView::ScrollPosition::Top, false);
    EXPECT_EQ(t.contentOffset().y, 20) << "the row's top at the top";
}

TEST(TableView, FlashingTheIndicatorsShowsWhereTheSightIsThenFadesIt) {
    TableFixture f;
    auto& t = *f.table;
    ASSERT_EQ(t.totalHeight(), 384);
    EXPECT_FALSE(t.verticalScrollIndicator()) << "nothing before the first flash";
    t.flashScrollIndicators();
    View* bar = t.verticalScrollIndicator();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(t.horizontalScrollIndicator()) << "the rows are no wider than the table";
    EXPECT_EQ(bar->superview(), &t);
    // 200 of 384 points in sight: a bar of 196 * 200 / 384 points on the 196-point track.
    double length = 196.0 * 200 / 384;
    EXPECT_NEAR(bar->frame().height(), length, 1e-9);
    // The 2 points kept free at the edges also make the track 196 long instead of 200.
    EXPECT_EQ(bar->frame().minX(), 320 - ScrollView::kIndicatorThickness - 2);
    EXPECT_EQ(bar->frame().minY(), 2);
    EXPECT_EQ(t.subviews().back().get(), bar) << "over the rows";
    EXPECT_NE(t.hitTest(bar->frame().center()), bar) << "the bar takes no touches";

    // Scrolled to the end, the bar follows to the bottom of the track.
    t.scrollToRow({1, 3}, TableView::ScrollPosition::Bottom, false);
    // The bar's frame is in content coordinates, so it has to move with the offset: 184 + 198 =
    // 382.
    EXPECT_NEAR(bar->frame().maxY(), t.contentOffset().y + 198, 1e-9);
    // The three advances stop just before the hold ends, halfway through the fade, and past its
    // end. The presentation's opacity is read because it follows a running animation.
    f.host.advance(ScrollView::kIndicatorHold - 0.05);
    EXPECT_EQ(bar->layer()->presentation().opacity, 1) << "held";
    f.host.advance(0.05 + ScrollView::kIndicatorFade / 2);
    double fading = bar->layer()->presentation().opacity;
    EXPECT_GT(fading, 0);
    EXPECT_LT(fading, 1);
    f.host.advance(ScrollView::kIndicatorFade);
    EXPECT_EQ(bar->layer()->presentation().opacity, 0) << "gone after the fade";
}

TEST(TableView, ATableThatShowsAllItsRowsFlashesNoIndicator) {
    TableFixture f(TableView::Style::Plain, Rect::make(0, 0, 320, 500));
    f.table->flashScrollIndicators();
    EXPECT_FALSE(f.table->verticalScrollIndicator());
    // At 100 points high the table no longer shows all its rows, so what keeps the bar away now is
    // the switch.
    f.table->setFrame(Rect::make(0, 0, 320, 100));
    f.table->showsVerticalScrollIndicator = false;
    f.table->flashScrollIndicators();
    EXPECT_FALSE(f.table->verticalScrollIndicator()) << "switched off";
}

TEST(TableView, SeparatorsFollowTheStyleAndColour) {
    TableFixture f;
    auto countLines = [&] {
        int lines = 0;
        // Separators are known by their look alone: one point high, in the red set below.
        for (const auto& view : f.table->subviews())
            if (view->frame().height() == 1 && view->backgroundColor() == Color{1, 0, 0, 1})
                ++lines;
        return lines;
    };
    f.table->separatorColor = {1, 0, 0, 1};
    f.table->reloadData();
    // One for each row in sight, 0.0 to 0.2 and 1.0, not for all seven rows.
    EXPECT_EQ(countLines(), 4);
    f.table->separatorStyle = TableView::SeparatorStyle::None;
    f.table->reloadData();
    EXPECT_EQ(countLines(), 0);
}

TEST(TableView, ATapSelectsItsRowAndADragDoesNot) {
    TableFixture f;
    f.host.tap(f.onRow({0, 1}));
    EXPECT_EQ(f.rows.selected, (std::vector<IndexPath>{{0, 1}}));
    EXPECT_EQ(f.table->indexPathForSelectedRow(), (IndexPath{0, 1}));
    EXPECT_TRUE(f.table->cellForRow({0, 1})->isSelected());

    // Both points are worked out before the finger moves, so this is a straight pull of 88 points
    // upwards.
    f.host.drag(f.onRow({0, 2}), f.onRow({0, 0}), 10, 0.3);
    f.host.advance(1);
    EXPECT_EQ(f.rows.selected.size(), 1u) << "the drag scrolled instead";

    f.table->deselectRow({0, 1}, false);
    EXPECT_FALSE(f.table->indexPathForSelectedRow());
    f.rows.counts = {1, 1};
    // Row 1.0 exists under the old counts and the new, so it can be selected without a reload; the
    // reload below then takes its whole section away.
    f.table->selectRow(IndexPath{1, 0}, false);
    f.rows.counts = {1};
    f.table->reloadData();
    EXPECT_FALSE(f.table->indexPathForSelectedRow()) << "a row that is gone is not selected";
}

TEST(SwipeRecognizer, AQuickStraightMoveIsASwipeInItsDirectionOnly) {
    testsupport::TestHost host;
    auto view = View::make(Rect::make(0, 0, 400, 300));
    host.window().addSubview(view);
    std::vector<std::string> heard;
    auto left = SwipeRecognizer::make(SwipeRecognizer::Direction::Left,
                                      [&](GestureRecognizer&) { heard.push_back("left"); });
    auto right = SwipeRecognizer::make(SwipeRecognizer::Direction::Right,
                                       [&](GestureRecognizer&) { heard.push_back("right"); });
    view->addGestureRecognizer(left);
    view->addGestureRecognizer(right);
    // Both recognizers get the same touches, so a list with one name also shows that the other
    // stayed silent.
    host.drag({300, 150}, {150, 160}, 5, 0.2);
    EXPECT_EQ(heard, std::vector<std::string>{"left"});
    host.drag({100, 150}, {250, 150}, 5, 0.2);
    EXPECT_EQ(heard, (std::vector<std::string>{"left", "right"}));
    // Each of these three moves fails in one respect: five times the duration, 150 points down for
    // 100 across, or a mere 30 points of travel.
    host.drag({100, 150}, {250, 150}, 5, 1.0); // too slow
    host.drag({100, 100}, {200, 250}, 5, 0.2); // too crooked
    host.drag({100, 150}, {130, 150}, 5, 0.2); // too short
    EXPECT_EQ(heard.size(), 2u);
}
