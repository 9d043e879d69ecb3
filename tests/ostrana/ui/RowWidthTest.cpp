// Our theme's page-table rows at every width the game shows a page: a phone container's
// page area (320), the phone's pull tab (360), the phone and tall phone windows (480, 568),
// the skin's own width (440), the tablet's pull tab (608; 640 with its border) and the
// tablet's window (1024). Each row's arrow stands whole at the row's right end with the same
// margin, and the row's texts and badge end before it.
#include "ThemeTestSupport.h"

#include "ostrana/ui/OvSkinnedRowLayout.h"
#include "ostrana/ui/OvSkinnedTableViewCell.h"
#include "ostrana/ui/OvSkinnedView.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Image.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <cmath>

#include <gtest/gtest.h>

#include <optional>

using platform::Rect;
using platform::Value;
using themetest::GameThemeTest;
using RowLayout = OvSkinnedRowLayout;

namespace {

constexpr double kRowWidths[] = {320, 360, 440, 480, 568, 608, 640, 1024};
constexpr double kRowHeight = 56;
// Where the skin, drawn at its own 440 points, puts the arrow: 10 points from the right end.
constexpr double kArrowMargin = 10;

// A row as the page table makes one: the cell at the row's rectangle, laid out and drawn.
std::shared_ptr<OvSkinnedTableViewCell> drawnRow(const std::string& type, const char* json,
                                                 double width) {
    auto skin = OvTheming::sharedInstance().getSkinDescription(type);
    EXPECT_NE(skin, nullptr) << type;
    // The JSON must parse, since the result is dereferenced unchecked. The rectangle gives the
    // cell its width from the start, as a table would.
    auto cell = OvSkinnedTableViewCell::initWithUIElement(
        std::make_shared<Value>(*platform::Json::parse(json)), skin, type, nullptr, false, nullptr,
        Rect::make(0, 0, width, kRowHeight));
    // Layout comes before display: the pieces the helpers below look for on the view's canvas must
    // be drawn for the width just laid out.
    cell->layoutSubviews();
    cell->skinnedView()->displayIfNeeded();
    return cell;
}

// Finds the arrow by its image name among the canvas's direct subviews and answers its frame
// there, or nothing if no such image was drawn.
std::optional<Rect> arrowFrame(OvSkinnedView& view) {
    for (const auto& piece : view.canvas().subviews())
        if (auto* image = dynamic_cast<platform::ImageView*>(piece.get()))
            if (image->image() && image->image()->name().find("list/arrow") != std::string::npos)
                return piece->frame();
    return std::nullopt;
}

// Collects the frames of labels that hold text. Empty labels are left out, so the number of frames
// tells how many texts the row really shows.
std::vector<Rect> textFrames(OvSkinnedView& view) {
    std::vector<Rect> frames;
    for (const auto& piece : view.canvas().subviews())
        if (auto* label = dynamic_cast<platform::Label*>(piece.get());
            label && !label->text.empty())
            frames.push_back(piece->frame());
    return frames;
}

// The columns of the drawn row that hold the arrow's brown strokes: dark pixels on the cream
// row, right of the icon and away from the separator at the row's foot.
std::optional<std::pair<int, int>> darkColumns(const platform::View& row, double width) {
    // The columns found are compared with row widths in points, so the canvas is drawn at scale 1,
    // one pixel to the point.
    platform::OffscreenCanvas canvas({width, kRowHeight}, 1);
    if (!canvas.isValid())
        return std::nullopt;
    canvas.draw(row);
    auto pixels = canvas.rgba();
    int columns = canvas.pixelWidth();
    std::optional<std::pair<int, int>> found;
    for (int y = 10; y < 46; ++y)
        for (int x = 56; x < columns; ++x) {
            // Pixels lie row after row, four bytes each. In a canvas 320 wide, the pixel at x 56,
            // y 10 starts at byte (10 * 320 + 56) * 4 = 13024.
            const auto* p = &pixels[(static_cast<std::size_t>(y) * columns + x) * 4];
            // The three colour bytes sum to at most 765. A light pixel such as 250, 240, 220 sums
            // to 710 and is passed over; a brown of 120, 80, 40 sums to 240 and counts.
            if (p[0] + p[1] + p[2] >= 500)
                continue;
            // The first dark pixel seeds both ends. The scan runs row by row, so a later row may
            // reach further either way: 300 first, then 296 and 304, gives {296, 304}, both ends
            // included.
            if (!found)
                found = {x, x};
            found->first = std::min(found->first, x);
            found->second = std::max(found->second, x);
        }
    return found;
}

} // namespace

TEST_F(GameThemeTest, TheRowArrowStandsWholeAtTheRightEndOfEveryRowWidth) {
    for (const char* type : {"list_item", "list_item_badge"})
        for (double width : kRowWidths) {
            SCOPED_TRACE(std::string(type) + " " + std::to_string(static_cast<int>(width)));
            auto cell = drawnRow(type,
                                 R"({"text": "Friends playing Tottermere with you today",
                                     "subtext": "Level 24 - three stars and a shell", "count": 3,
                                     "href": "https://localhost/lite/friends.ouid"})",
                                 width);
            auto& view = *cell->skinnedView();
            auto arrow = arrowFrame(view);
            ASSERT_TRUE(arrow) << "the arrow is drawn";
            EXPECT_GE(arrow->minX(), 0);
            EXPECT_LE(arrow->maxX(), width) << "the arrow lies inside the row";
            // In a row 320 wide the arrow must span 290 to 310; in one 1024 wide, 994 to 1014.
            EXPECT_DOUBLE_EQ(width - arrow->maxX(), kArrowMargin) << "its margin is the skin's";
            EXPECT_EQ(arrow->size, (platform::Size{20, 20}));
            EXPECT_GT(arrow->minX(), width - 40) << "at the row's right end, not mid-row";
            // The limit for the texts is the arrow's left edge in a plain row; a badge, standing
            // further left, moves it to its own left edge.
            double end = arrow->minX();
            if (std::string(type) == "list_item_badge") {
                Rect count = view.popoverRectForSkinItem("count", 4, 0);
                EXPECT_LE(count.maxX(), arrow->minX()) << "the badge stands left of the arrow";
                EXPECT_GE(count.minX(), width / 2) << "and right of the row's middle";
                end = count.minX();
            }
            auto texts = textFrames(view);
            // Two holds for the badge row as well, so the badge's number is not expected among the
            // canvas's own labels.
            EXPECT_EQ(texts.size(), 2u) << "the name and the line under it";
            for (const Rect& text : texts) {
                EXPECT_EQ(text.minX(), 62);
                EXPECT_LE(text.maxX(), end) << "the text ends before what stands at the right";
                // Texts start at 62 at every width, so the extra room must go into their length:
                // more than 120 points in a row of 320, more than 824 in one of 1024.
                EXPECT_GT(text.width(), width - 200) << "and takes the row's room";
            }
        }
}

TEST_F(GameThemeTest, TheRowArrowIsDrawnWholeAtTheRightEndOfEveryRowWidth) {
    std::optional<int> margin;
    for (double width : kRowWidths) {
        SCOPED_TRACE(static_cast<int>(width));
        // An empty element leaves the row without texts, whose dark strokes would otherwise be
        // taken for the arrow's.
        auto cell = drawnRow("list_item", "{}", width);
        auto columns = darkColumns(*cell, width);
        ASSERT_TRUE(columns) << "the arrow's strokes are drawn";
        // The arrow's frame begins 30 points from the end, its 20 points plus the margin of 10, so
        // no dark column may lie further left.
        EXPECT_GE(columns->first, static_cast<int>(width) - 30);
        EXPECT_LT(columns->second, static_cast<int>(width));
        // The first width sets the reference for the others. It is measured to the last dark
        // column, not to the frame's edge, so it need not equal kArrowMargin.
        if (!margin)
            margin = static_cast<int>(width) - columns->second;
        EXPECT_EQ(static_cast<int>(width) - columns->second, *margin) << "the same margin";
    }
}

TEST_F(GameThemeTest, AReusedRowFollowsItsNewWidth) {
    // A table hands a cell made for one width to a row of another after a change of size.
    auto cell = drawnRow("list_item", R"({"text": "Ann"})", 1024);
    // The row shrinks from 1024 to 320 and then grows to 640, so a fit that built on the previous
    // one instead of the skin would show. The arrow must end at 310, then at 630.
    for (double width : {320.0, 640.0}) {
        cell->setFrame(Rect::make(0, 0, width, kRowHeight));
        cell->layoutSubviews();
        cell->skinnedView()->displayIfNeeded();
        auto arrow = arrowFrame(*cell->skinnedView());
        ASSERT_TRUE(arrow);
        EXPECT_DOUBLE_EQ(arrow->maxX(), width - kArrowMargin) << width;
    }
}

TEST_F(GameThemeTest, ATapOnARowsBadgeFindsItWhereItIsDrawn) {
    struct Presses : OvSkinnedViewDelegate {
        void skinnedViewButtonPressedWithId(OvSkinnedView&, const std::string& id,
                                            const std::string&,
                                            const std::optional<std::string>&) override {
            ids.push_back(id);
        }
        // Keeps the pressed ids in order, so a second press or one with another id would fail the
        // comparison below.
        std::vector<std::string> ids;
    } presses;
    auto& window = host.makeWindow();
    double width = window.bounds().width();
    auto cell = drawnRow("list_item_badge", R"({"text": "Messages", "count": 3})", width);
    cell->skinnedView()->setDelegate(&presses);
    // The tap is given to the host as a point, so the cell has to be in the window to receive it.
    // Both start at the origin, so row and window points agree.
    window.addSubview(cell);
    // The badge stands 38 points left of the arrow's right end, as at the skin's own width.
    host.tap({width - kArrowMargin - 38 - 25, kRowHeight / 2});
    EXPECT_EQ(presses.ids, std::vector<std::string>{"count"});
}

namespace {

// A skin as a peer's theme may write one: numbers as strings, an item with no place.
const char* kPeerSkin = R"({"items": [
    {"id": "background", "type": "image", "x": 0, "y": 0, "w": "300", "h": 50},
    {"id": "icon", "type": "image", "x": 10, "y": 5, "w": 40, "h": 40},
    {"id": "text", "type": "onelinetext", "x": 50, "y": 5, "w": 200, "h": 20},
    {"id": "middle", "type": "image", "x": 150, "y": 5, "w": 20, "h": 20},
    {"id": "go", "type": "button", "x": "240", "y": 10, "w": 50, "h": 30},
    {"id": "loose", "type": "onelinetext", "y": 5, "w": 100, "h": 20}]})";

// The places expected of the peer skin's items once it is fitted to `width`.
struct Fit {
    double width;
    Rect background, icon, text, middle, go;
};

// The skin is 300 wide, so each fit shifts by the width less 300. At 500 that is +200: "go" moves
// from 240 to 440 and the text grows from 200 to 400. "middle" starts exactly at half, 150, and
// moves with the right side. At 80 the shift is -220: the text's length stops at 0 instead of -20,
// while "middle" goes to -70, outside the row.
const Fit kFits[] = {
    {500, Rect::make(0, 0, 500, 50), Rect::make(10, 5, 40, 40), Rect::make(50, 5, 400, 20),
     Rect::make(350, 5, 20, 20), Rect::make(440, 10, 50, 30)},
    {200, Rect::make(0, 0, 200, 50), Rect::make(10, 5, 40, 40), Rect::make(50, 5, 100, 20),
     Rect::make(50, 5, 20, 20), Rect::make(140, 10, 50, 30)},
    {80, Rect::make(0, 0, 80, 50), Rect::make(10, 5, 40, 40), Rect::make(50, 5, 0, 20),
     Rect::make(-70, 5, 20, 20), Rect::make(20, 10, 50, 30)},
};

} // namespace

TEST(SkinnedRowLayout, ItemsKeepTheirSideOfTheRowAndTextsTakeWhatIsLeft) {
    auto skin = std::make_shared<const Value>(*platform::Json::parse(kPeerSkin));
    auto rect = [](const RowLayout::Skin& fitted, const char* id) {
        return OvTheming::dimensionsFromItem(OvTheming::itemForId(id, fitted.get()));
    };
    for (const Fit& fit : kFits) {
        SCOPED_TRACE(fit.width);
        auto fitted = RowLayout::skinForWidth(skin, fit.width);
        // A fit to another width must answer a new skin; the shared one may be in use for rows of
        // other widths.
        ASSERT_NE(fitted, skin);
        EXPECT_EQ(rect(fitted, "background"), fit.background);
        EXPECT_EQ(rect(fitted, "icon"), fit.icon);
        EXPECT_EQ(rect(fitted, "text"), fit.text);
        EXPECT_EQ(rect(fitted, "middle"), fit.middle);
        EXPECT_EQ(rect(fitted, "go"), fit.go);
        EXPECT_EQ(*OvTheming::itemForId("loose", fitted.get()),
                  *OvTheming::itemForId("loose", skin.get()))
            << "an item with no place stays without one";
        // Compares the whole item with a copy of the original in which only x is replaced, so a
        // change to any other field fails. The string "240" is expected back as a number.
        EXPECT_EQ(*OvTheming::itemForId("go", fitted.get()), [&] {
            Value go = *OvTheming::itemForId("go", skin.get());
            go.set("x", fit.go.origin.x);
            return go;
        }()) << "only the place changes";
    }
    EXPECT_EQ(rect(skin, "go"), Rect::make(240, 10, 50, 30)) << "the skin itself stays";
    // The same pointer must come back when there is nothing to fit: 300 is already the skin's
    // width, and zero, a negative number and NaN are no usable widths. NaN is tried separately
    // because every ordered comparison with it is false, so it slips past a test like width <= 0.
    for (double width : {300.0, 0.0, -5.0, std::nan("")})
        EXPECT_EQ(RowLayout::skinForWidth(skin, width), skin) << width;
    // Without a background item there is no original width to measure the shift from, so even an
    // item with a place stays where it is.
    auto bare = std::make_shared<const Value>(
        *platform::Json::parse(R"({"items": [{"id": "go", "x": 200, "w": 50}]})"));
    EXPECT_EQ(RowLayout::skinForWidth(bare, 500), bare) << "no background, nothing to follow";
    EXPECT_EQ(RowLayout::skinForWidth(nullptr, 500), nullptr);
}
