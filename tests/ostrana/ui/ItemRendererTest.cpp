// The skin item renderer and the small views: text passes, fitting and wrapping, badges,
// the theme spinner and the page loading view.
#include "ThemeTestSupport.h"

#include "ostrana/ui/OvCorvelActivityIndicatorView.h"
#include "ostrana/ui/OvDrawingContext.h"
#include "ostrana/ui/OvSkinnedItemRenderer.h"
#include "ostrana/ui/OvSkinnedView.h"
#include "ostrana/ui/OvTabLoadingView.h"
#include "ostrana/ui/OvTheming.h"
#include "ostrana/ui/OvWrappingLabel.h"
#include "platform/foundation/Json.h"
#include "platform/present/TextMetrics.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using platform::Color;
using platform::Font;
using platform::Rect;
using platform::TextMetrics;
using platform::Value;

namespace {

// Too wide for the boxes it is drawn in here: at 160 points a single line has to be cut, and at
// 120 points it wraps to more than two lines.
constexpr const char* kLongText = "A rather long line of text that will never fit in its item";

// The parse result is dereferenced without a check, so the literal passed in must be valid JSON.
Value item(const char* json) {
    return *platform::Json::parse(json);
}

// Looks at direct subviews only and keeps their drawing order, so an index in the result says
// which pass drew the label. The pointers are borrowed: they last as long as the canvas holds its
// pieces.
std::vector<platform::Label*> labelsOf(platform::View& canvas) {
    std::vector<platform::Label*> labels;
    for (const auto& piece : canvas.subviews())
        if (auto* label = dynamic_cast<platform::Label*>(piece.get()))
            labels.push_back(label);
    return labels;
}

// Gives each test a fresh canvas and a selected theme whose package holds just a table background
// colour and a badge image. The badge tests rely on the image's 30 × 20 size, the loading view
// test on the colour.
class RendererTest : public themetest::ThemeTest {
protected:
    RendererTest() {
        writePackage(
            "probe",
            {{"master.otd", R"({"tablebackgroundcolor": "3366CC"})"},
             {"images/global_components/badge.png", themetest::pngBytes(30, 20, 0xff0000ff)}},
            "probe");
        // Chosen after the package is written, so that the name has something to refer to.
        OvTheming::sharedInstance().setCurrentTheme(std::string("probe"));
    }
    // Declared before the context, which is built from it; members are initialised in declaration
    // order.
    std::shared_ptr<platform::View> canvas = platform::View::make(Rect::make(0, 0, 400, 300));
    OvDrawingContext context{canvas};
};

// The item has a bgcolor and both emboss colours, yet five labels come out and none is red or
// green: the outline takes precedence over the emboss.
TEST_F(RendererTest, OutlinedTextIsDrawnFourTimesAroundTheText) {
    Value outlined = item(R"({"x": 10, "y": 20, "w": 300, "h": 30, "size": 16,
                              "bgcolor": "000000", "color": "FFFFFF",
                              "mbhighcolor": "FF0000", "mbshadowcolor": "00FF00"})");
    OvSkinnedItemRenderer::renderOneLineTextItem(context, outlined, "Hi", canvas->bounds());
    auto labels = labelsOf(*canvas);
    ASSERT_EQ(labels.size(), 5u);
    // Four diagonal copies, then the text itself at no offset. Being last it lies on top of its
    // outline. For i = 1 the copy sits at (10 + 1, 20 - 1) = (11, 19).
    const platform::Point offsets[] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, 0}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(labels[i]->frame().origin,
                  (platform::Point{10 + offsets[i].x, 20 + offsets[i].y}));
        EXPECT_EQ(labels[i]->textColor, i < 4 ? Color::black() : Color::white());
    }
    // The fill colour is the caller's again afterwards.
    EXPECT_EQ(context.fillColor(), Color::black());
}

// Without a bgcolor the two emboss colours take effect: a copy in mbhighcolor, one in
// mbshadowcolor, then the text in its own colour on top.
TEST_F(RendererTest, EmbossedTextHasTwoOffsetCopies) {
    Value embossed = item(R"({"x": 10, "y": 20, "w": 300, "h": 30, "size": 16, "color": "0000FF",
                              "mbhighcolor": "FF0000", "mbshadowcolor": "00FF00"})");
    OvSkinnedItemRenderer::renderOneLineTextItem(context, embossed, "Hi", canvas->bounds());
    auto labels = labelsOf(*canvas);
    ASSERT_EQ(labels.size(), 3u);
    // The highlight is shifted 0.7 to the right, 10 + 0.7, and the shadow 0.7 up, 20 - 0.7 = 19.3.
    // Neither sum is exact in binary, hence the tolerance.
    EXPECT_NEAR(labels[0]->frame().origin.x, 10.7, 1e-9);
    EXPECT_EQ(labels[0]->textColor, (Color{1, 0, 0, 1}));
    EXPECT_NEAR(labels[1]->frame().origin.y, 19.3, 1e-9);
    EXPECT_EQ(labels[1]->textColor, (Color{0, 1, 0, 1}));
    EXPECT_EQ(labels[2]->textColor, (Color{0, 0, 1, 1}));

    // A new canvas keeps the three labels above out of the next count, and it needs a context of
    // its own because the fixture's was built on the old one.
    canvas = platform::View::make(Rect::make(0, 0, 400, 300));
    OvDrawingContext plain(canvas);
    OvSkinnedItemRenderer::renderOneLineTextItem(
        plain, item(R"({"x": 0, "y": 0, "w": 100, "h": 20, "mbhighcolor": "FF0000"})"), "Hi",
        canvas->bounds());
    // One emboss colour is not an emboss: the text alone, in the context's black.
    ASSERT_EQ(labelsOf(*canvas).size(), 1u);
    EXPECT_EQ(labelsOf(*canvas)[0]->textColor, Color::black());
}

// Left-aligned text first shrinks from size to minsize and is cut if it is still too wide. Centred
// text ignores minsize and is cut at its full size.
TEST_F(RendererTest, LeftTextShrinksToItsMinimumThenLosesItsTail) {
    Value left = item(R"({"x": 0, "y": 0, "w": 160, "h": 30, "size": 16, "minsize": 10})");
    Value centred = item(R"({"x": 0, "y": 0, "w": 160, "h": 30, "size": 16, "minsize": 10,
                             "halign": "center"})");
    OvSkinnedItemRenderer::doRenderOneLineTextItem(context, left, kLongText, canvas->bounds(), {});
    OvSkinnedItemRenderer::doRenderOneLineTextItem(context, centred, kLongText, canvas->bounds(),
                                                   {});
    // Text that already fits keeps its 16 points, although the item would allow it to shrink.
    OvSkinnedItemRenderer::doRenderOneLineTextItem(context, left, "Short", canvas->bounds(), {});
    auto labels = labelsOf(*canvas);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0]->font, Font::boldSystem(10));
    // The bytes are the UTF-8 form of the ellipsis character, which takes the place of the lost
    // tail.
    EXPECT_TRUE(labels[0]->text.ends_with("\xE2\x80\xA6"));
    // The ellipsis is part of the measured text, so the cut has to leave room for it within the
    // 160 points.
    EXPECT_LE(TextMetrics::width(labels[0]->text, labels[0]->font), 160);
    EXPECT_EQ(labels[1]->font, Font::boldSystem(16));
    EXPECT_TRUE(labels[1]->text.ends_with("\xE2\x80\xA6"));
    // At 16 points fewer characters fit than at 10. Both texts end in the same three ellipsis
    // bytes, so comparing byte sizes is fair.
    EXPECT_LT(labels[1]->text.size(), labels[0]->text.size());
    EXPECT_EQ(labels[1]->textAlignment, platform::TextAlignment::Center);
    EXPECT_EQ(labels[2]->text, "Short");
    EXPECT_EQ(labels[2]->font, Font::boldSystem(16));
    // The shrunk line keeps the full-size line's box, so its centre stays where it was.
    EXPECT_EQ(labels[0]->frame().size.height, TextMetrics::lineHeight(Font::boldSystem(16)));
}

// Both items share text, box and font size, so the wrapping must agree and the difference lies in
// where the block of lines starts.
TEST_F(RendererTest, MultiLineTextStartsAtTheTopUnlessCentred) {
    Value top = item(R"({"x": 10, "y": 10, "w": 120, "h": 200, "size": 14, "color": "FF0000"})");
    Value middle = item(R"({"x": 10, "y": 10, "w": 120, "h": 200, "size": 14,
                            "valign": "center", "halign": "center"})");
    OvSkinnedItemRenderer::renderMultiLineTextItem(context, top, kLongText, canvas->bounds());
    OvSkinnedItemRenderer::renderMultiLineTextItem(context, middle, kLongText, canvas->bounds());
    ASSERT_EQ(canvas->subviews().size(), 2u);
    auto* first = dynamic_cast<OvWrappingLabel*>(canvas->subviews()[0].get());
    auto* second = dynamic_cast<OvWrappingLabel*>(canvas->subviews()[1].get());
    ASSERT_TRUE(first && second);
    EXPECT_GT(first->lines().size(), 2u);
    EXPECT_EQ(first->lines(), second->lines());
    // Line positions are relative to the label, so 0 is the top of the box and not the item's y of
    // 10.
    EXPECT_EQ(first->lineLabels().front()->frame().origin.y, 0);
    EXPECT_EQ(first->textColor, (Color{1, 0, 0, 1}));
    double block =
        static_cast<double>(second->lines().size()) * TextMetrics::lineHeight(Font::boldSystem(14));
    // The free height is halved above and below the block. Four lines of 17 points, say, would
    // make a block of 68 and start at (200 - 68) / 2 = 66.
    EXPECT_DOUBLE_EQ(second->lineLabels().front()->frame().origin.y, (200 - block) / 2);
    for (const auto& line : first->lines())
        EXPECT_LE(TextMetrics::width(line, Font::boldSystem(14)), 120);
}

// The font size has to drop below 18 for the wrapped block to fit the 60-point height, but may not
// go under the minsize of 10.
TEST_F(RendererTest, CentredTextShrinksTowardsItsMinimumToFit) {
    Value tight = item(R"({"x": 0, "y": 0, "w": 120, "h": 60, "size": 18, "minsize": 10,
                           "valign": "center"})");
    OvSkinnedItemRenderer::renderMultiLineTextItem(context, tight, kLongText, canvas->bounds());
    // at() throws if nothing was drawn, so an empty canvas fails the test here instead of being
    // read out of bounds.
    auto* label = dynamic_cast<OvWrappingLabel*>(canvas->subviews().at(0).get());
    ASSERT_NE(label, nullptr);
    EXPECT_LT(label->shownFont().size, 18);
    EXPECT_GE(label->shownFont().size, 10);
    // The fit is judged by the whole block: number of lines times the line height of the font
    // finally shown.
    EXPECT_LE(static_cast<double>(label->lines().size()) *
                  TextMetrics::lineHeight(label->shownFont()),
              60);
}

// For this 40-point item the badge may take up to 26 × 22 points. It is scaled by one factor for
// both sides, is not enlarged, and sits in the item's top right corner, with its right edge at 100
// + 40 = 140.
TEST_F(RendererTest, BadgesKeepTheirProportionsInsideTheirBox) {
    Rect itemRect = Rect::make(100, 50, 40, 40);
    Rect wide = OvSkinnedItemRenderer::badgeRect(itemRect, {30, 20});
    EXPECT_DOUBLE_EQ(wide.size.width, 26);
    // The tighter limit is the width: 26 / 30 = 0.867, so the height is 20 × 0.867 = 17.33 and x
    // is 140 - 26 = 114.
    EXPECT_NEAR(wide.size.height, 17.33, 0.01);
    EXPECT_DOUBLE_EQ(wide.origin.x, 114);
    EXPECT_DOUBLE_EQ(wide.origin.y, 50);
    Rect tall = OvSkinnedItemRenderer::badgeRect(itemRect, {20, 30});
    // Here the height limits: 22 / 30 = 0.733, so the width is 20 × 0.733 = 14.67 and x is 140 -
    // 14.67 = 125.33.
    EXPECT_NEAR(tall.size.width, 14.67, 0.01);
    EXPECT_DOUBLE_EQ(tall.size.height, 22);
    EXPECT_NEAR(tall.origin.x, 125.33, 0.01);
    // An image smaller than the box in both directions keeps its size and is just moved to the
    // corner: 140 - 10 = 130.
    Rect small = OvSkinnedItemRenderer::badgeRect(itemRect, {10, 10});
    EXPECT_EQ(small, Rect::make(130, 50, 10, 10));
}

// The image goes in first and the label second, so that the text is on top.
TEST_F(RendererTest, ABadgeShowsItsTextInWhiteOnTheThemeImage) {
    OvSkinnedItemRenderer::renderBadgeForButton(
        context, item(R"({"x": 100, "y": 50, "w": 40, "h": 40})"), "7");
    ASSERT_EQ(canvas->subviews().size(), 2u);
    auto* image = dynamic_cast<platform::ImageView*>(canvas->subviews()[0].get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->image()->name(), "images/global_components/badge.png");
    // The theme's 30 × 20 image goes through the same fitting as in the test above, which gives 26
    // × 17.33.
    EXPECT_NEAR(image->frame().size.height, 17.33, 0.01);
    auto labels = labelsOf(*canvas);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->text, "7");
    EXPECT_EQ(labels[0]->textColor, Color::white());
    EXPECT_EQ(labels[0]->textAlignment, platform::TextAlignment::Center);
    // Without status-bar skins the text sits one point to the left.
    EXPECT_DOUBLE_EQ(labels[0]->frame().origin.x, image->frame().origin.x - 1);
}

TEST_F(RendererTest, BadgeTextIsFittedToItsBadge) {
    // A 22-point badge wants text 17 points high (22 × 0.79, rounded).
    Font fitted = OvSkinnedItemRenderer::getFontForTargetFontHeight(17, "3", Font::boldSystem(14));
    double height = TextMetrics::lineHeight(fitted);
    double start = TextMetrics::lineHeight(Font::boldSystem(14));
    // Which way the search goes depends on the line height of 14-point bold. Growing stops at the
    // first size that reaches 17; shrinking stops at the largest size that does not exceed it. The
    // neighbouring size proves that the search stopped neither early nor late.
    if (start < 17) {
        EXPECT_GE(height, 17);
        EXPECT_LT(TextMetrics::lineHeight(Font::boldSystem(fitted.size - 1)), 17);
    } else {
        EXPECT_LE(height, 17);
        EXPECT_GT(TextMetrics::lineHeight(Font::boldSystem(fitted.size + 1)), 17);
    }
    Font same = Font::boldSystem(20);
    // A font whose line height already equals the target comes back unchanged.
    EXPECT_EQ(
        OvSkinnedItemRenderer::getFontForTargetFontHeight(TextMetrics::lineHeight(same), "x", same),
        same);
    // A target far out of reach does not give a huge font: the answer is 14-point bold, whatever
    // size the search started from.
    EXPECT_EQ(OvSkinnedItemRenderer::getFontForTargetFontHeight(400, "x", Font::boldSystem(20)),
              Font::boldSystem(14));
}

TEST_F(RendererTest, NoTextNoBadgeImageNoDrawing) {
    OvSkinnedItemRenderer::renderOneLineTextItem(
        context, item(R"({"x": 0, "y": 0, "w": 100, "h": 20})"), "", canvas->bounds());
    OvSkinnedItemRenderer::renderMultiLineTextItem(
        context, item(R"({"x": 0, "y": 0, "w": 100, "h": 20})"), "", canvas->bounds());
    // No rectangle: nothing of the text could be seen.
    OvSkinnedItemRenderer::renderOneLineTextItem(context, item(R"({"w": 100, "h": 20})"), "Hi",
                                                 canvas->bounds());
    EXPECT_TRUE(canvas->subviews().empty());
    // Dropped only now, so that the empty canvas above is owed to the items and not to a missing
    // theme. Without the theme there is no badge image, and then the badge's text is left out too.
    OvTheming::releaseSharedInstance();
    OvSkinnedItemRenderer::renderBadgeForButton(context,
                                                item(R"({"x": 0, "y": 0, "w": 40, "h": 40})"), "1");
    EXPECT_TRUE(canvas->subviews().empty());
}

// The skin reserves 20 points for the text in a 60-point row. The row keeps the other 40 and adds
// the height the label really needs.
TEST_F(RendererTest, AStretchyRowGrowsByWhatItsTextNeeds) {
    Value skin = item(R"({"items": [
        {"id": "background", "type": "image", "x": 0, "y": 0, "w": 300, "h": 60},
        {"id": "text", "type": "stretchytext", "x": 10, "y": 20, "w": 200, "h": 20,
         "size": 14}]})");
    auto element = std::make_shared<Value>(Value::dictionary());
    // The element's key matches the id of the stretchy item, which is how the text finds its place
    // in the skin.
    element->set("text", std::string(kLongText) + " " + kLongText);
    auto view = OvSkinnedView::initWithUIElement(element, std::make_shared<const Value>(skin),
                                                 Rect::make(0, 0, 300, 60), nullptr, false);
    view->updateFrameForContent();
    ASSERT_NE(view->stretchyLabel(), nullptr);
    double labelHeight = view->stretchyLabel()->frame().size.height;
    EXPECT_GT(labelHeight, 40);
    // A label of 68 points, for example, would make the row 60 - 20 + 68 = 108 high.
    EXPECT_EQ(view->frame().size.height, 60 - 20 + labelHeight);
    EXPECT_TRUE(OvTheming::itemIsStretchy(&skin));
}

TEST_F(RendererTest, TheLoadingViewWithoutBackgroundImagesUsesThePlatformSpinner) {
    auto loading = OvTabLoadingView::initWithFrame(Rect::make(0, 0, 640, 480));
    // The theme's tablebackgroundcolor 3366CC, split into its three bytes and scaled to the range
    // 0 to 1.
    EXPECT_EQ(loading->backgroundColor(), (Color{0x33 / 255.0, 0x66 / 255.0, 0xCC / 255.0, 1}));
    auto* spinner = dynamic_cast<platform::ActivityIndicatorView*>(loading->spinner());
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->style(), platform::ActivityIndicatorStyle::WhiteLarge);
    // The spinner's place is not the middle of the frame, which would be (320, 240).
    EXPECT_EQ(spinner->center(), (platform::Point{160, 160}));
    EXPECT_TRUE(spinner->isAnimating());
    // Cleanup lets go of the spinner, so the pointer taken above is not used after this.
    loading->cleanup();
    EXPECT_EQ(loading->spinner(), nullptr);
}

// Adds nothing to its base; it gives the spinner test a suite name and the game theme's set-up,
// with the clock in host.
class GameThemeSpinnerTest : public themetest::GameThemeTest {};

TEST_F(GameThemeSpinnerTest, TheThemeSpinnerTurnsFortySixDegreesEveryTenthOfASecond) {
    auto loading = OvTabLoadingView::initWithFrame(Rect::make(0, 0, 640, 480));
    EXPECT_TRUE(loading->backgroundColor().isClear());
    auto* spinner = dynamic_cast<OvCorvelActivityIndicatorView*>(loading->spinner());
    ASSERT_NE(spinner, nullptr);
    ASSERT_NE(spinner->spinnerView(), nullptr);
    EXPECT_EQ(spinner->spinnerView()->center(), (platform::Point{160, 160}));
    EXPECT_TRUE(spinner->isAnimating());

    // Each step's angle and when it was reached, sampled every hundredth of a second.
    std::vector<std::pair<double, long>> steps;
    // No real angle is -1, so the first sample is recorded as a step.
    double last = -1;
    // The loop covers at most 150 × 0.01 = 1.5 seconds. Eleven steps a tenth apart need about one
    // second, so a stuck spinner ends the loop and fails the count below.
    for (int i = 0; i < 150 && steps.size() < 11; ++i) {
        host.advance(0.01);
        // The angle is in radians; it is stored in whole degrees so that the steps can be compared
        // exactly.
        if (spinner->angle() != last)
            steps.emplace_back(host.now(), std::lround(spinner->angle() * 180 / std::numbers::pi));
        last = spinner->angle();
    }
    ASSERT_EQ(steps.size(), 11u);
    bool wrapped = false;
    for (std::size_t i = 1; i < steps.size(); ++i) {
        // From 0 the angles run 46, 92, 138, 184, 230, 276, 322. The next would be 368, which is
        // over 360, so the spinner starts again at 0 and not at 8.
        long expected = steps[i - 1].second + 46 > 360 ? 0 : steps[i - 1].second + 46;
        EXPECT_EQ(steps[i].second, expected);
        // Sampling every 0.01 seconds can shift a step's time by one sample, which the tolerance
        // just covers.
        EXPECT_NEAR(steps[i].first - steps[i - 1].first, 0.1, 0.011);
        wrapped = wrapped || (steps[i - 1].second == 322 && steps[i].second == 0);
    }
    EXPECT_TRUE(wrapped);

    // A stopped spinner keeps its angle.
    spinner->stopAnimating();
    // Time passes before the angle is noted, so a turn still under way at the stop may finish. The
    // half second after it would be enough for about five more steps.
    host.advance(0.2);
    double stopped = spinner->angle();
    host.advance(0.5);
    EXPECT_EQ(spinner->angle(), stopped);
}

} // namespace
