// The layout check's rules on small windows made for each fault, measured with the real
// fonts and pictures of the bundle, and the layouts that break none of them.
#include "LayoutRules.h"
#include "Allowances.h"

#include "platform/animation/BasicAnimation.h"
#include "platform/animation/Layer.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using platform::Button;
using platform::Color;
using platform::Font;
using platform::Image;
using platform::ImageView;
using platform::Label;
using platform::Rect;
using platform::View;

// Frames are in the coordinates of whichever view the caller adds the button to, so a plank on a
// board counts from the board's corner. The picture is set as the background here; the case with a
// picture drawn too small uses `setImage` instead, and its finding depends on that difference.
std::shared_ptr<Button> plank(const Rect& frame, const std::string& title) {
    auto button = Button::make(frame);
    button->setBackgroundImage(Image::named("SmallBtn@2x.png"));
    button->setTitle(title);
    button->titleLabel().font = Font::named("The Great Escape", 20);
    return button;
}

// The left alignment matters to the cases: a text starts at the left edge of its frame, so two
// labels with the same frame start at the same point and a label's x tells where its first word
// lies.
std::shared_ptr<Label> words(const Rect& frame, const std::string& text, double size = 20) {
    return Label::make(frame, text, Font::named("The Great Escape", size), Color::black(),
                       platform::TextAlignment::Left);
}

// A pop-up board of the bundle at (100, 100), 500 × 400: its frame is 24 points wide.
std::shared_ptr<ImageView> board(View& window) {
    // Children are placed from the board's own corner. A plank at x = 10 therefore starts 14
    // points inside the 24-point frame and breaks "control-off-panel", while content from 24 to
    // 476 across and 24 to 376 down keeps clear of it.
    auto popUp = ImageView::make(Rect::make(100, 100, 500, 400), Image::named("Popup@2x.png"));
    popUp->userInteractionEnabled = true;
    window.addSubview(popUp);
    return popUp;
}

// One small window and the findings it must give. `build` runs inside the test, once a host and
// window exist, so fonts and pictures are not loaded while this table is being set up.
struct RuleCase {
    const char* name;
    std::function<void(View& window)> build;
    /// The rules broken, each once; empty for a layout that is right.
    std::multiset<std::string> broken;
    /// A name that the finding mentions (its view or the view it meets).
    const char* names = "";
};

// Each faulty layout is sized to break one rule and no other, since an extra finding fails its
// case too. For example, planks at x 100 and 200, y 100 and 120, each 148 × 78, share an area of
// 48 × 58; a plank at x = 950 ends at 1098, 74 points past the 1024-point window.
const RuleCase kRuleCases[] = {
    {"two buttons on each other",
     [](View& w) {
         w.addSubview(plank(Rect::make(100, 100, 148, 78), "Play"));
         w.addSubview(plank(Rect::make(200, 120, 148, 78), "Shop"));
     },
     {"controls-overlap"},
     "Button \"Shop\""},
    {"a button half off the window",
     [](View& w) { w.addSubview(plank(Rect::make(950, 300, 148, 78), "Next")); },
     {"control-off-window"},
     "Button \"Next\""},
    {"a button on the frame of a pop-up",
     [](View& w) { board(w)->addSubview(plank(Rect::make(10, 150, 148, 78), "Licence")); },
     {"control-off-panel"},
     "ImageView [Popup@2x.png]"},
    {"a line too long for its label",
     [](View& w) { w.addSubview(words(Rect::make(40, 660, 100, 60), "Total Collected: 72", 42)); },
     {"text-too-wide"},
     "Total Collected"},
    {"lines too many for their label",
     [](View& w) {
         // The label is 200 points wide but 30 high. With `numberOfLines` at 0 the text may wrap,
         // so the width is no fault and the height is what runs out.
         auto note = words(Rect::make(40, 40, 200, 30),
                           "By playing you accept the licence agreement and the terms.");
         note->numberOfLines = 0;
         w.addSubview(note);
     },
     {"text-too-tall"},
     "By playing"},
    {"a word wider than its line",
     [](View& w) {
         // Wrapping cannot help here: a single word has no place to break, and 60 points are too
         // few for it. The height of 200 is ample, which keeps "text-too-tall" out of the result.
         auto note = words(Rect::make(40, 40, 60, 200), "Unbreakable");
         note->numberOfLines = 0;
         w.addSubview(note);
     },
     {"text-too-wide"},
     "Unbreakable"},
    {"two texts on each other",
     [](View& w) {
         // Both labels have the same frame and start at x = 110, so the smaller "0" lies on the
         // first letters of the longer line. The strings differ, which sets this apart from the
         // shadow case below.
         w.addSubview(words(Rect::make(110, 668, 400, 60), "Total Collected: 7", 42));
         w.addSubview(words(Rect::make(110, 668, 400, 60), "0", 28));
     },
     {"texts-overlap"},
     "Label \"0\""},
    {"a button over the end of a heading",
     [](View& w) {
         // The order of adding matters: the heading goes in first and the button after it, so the
         // button lies on top. It spans x 400 to 548, over a heading that starts at x = 300.
         w.addSubview(words(Rect::make(300, 300, 300, 40), "Power-ups for sale"));
         w.addSubview(plank(Rect::make(400, 290, 148, 60), "Home"));
     },
     {"control-covers-text"},
     "Power-ups for sale"},
    {"a picture drawn at half its button",
     [](View& w) {
         // The frame is the same 148 × 78 as a plank's, but the picture is the button's image and
         // not its background, and it fills less than half of that frame.
         auto button = Button::make(Rect::make(100, 100, 148, 78));
         button->setImage(Image::named("SmallBtn@2x.png"));
         w.addSubview(button);
     },
     {"image-too-small"},
     "SmallBtn@2x.png"},
    {"text too small to read",
     [](View& w) { w.addSubview(words(Rect::make(100, 100, 300, 20), "help the fish", 7)); },
     {"text-too-small"},
     "help the fish"},
    {"a pop-up with its texts and its button inside",
     [](View& w) {
         // The plank's lower edge is at 290 + 78 = 368 and the frame starts at 400 - 24 = 376, so
         // 8 points are left. Moving the plank down by more than that would turn this into a
         // "control-off-panel" case.
         auto popUp = board(w);
         popUp->addSubview(words(Rect::make(40, 100, 420, 50), "Not enough shells"));
         popUp->addSubview(plank(Rect::make(176, 290, 148, 78), "OK"));
     },
     {}},
    {"a row's labels on its row button",
     [](View& w) {
         // The labels are siblings of the row button, not its children, and are added after it.
         // They lie above the control, so it covers no text; the heading case has the opposite
         // order.
         auto row = Button::make(Rect::make(100, 100, 356, 76));
         w.addSubview(row);
         w.addSubview(words(Rect::make(180, 104, 160, 30), "Holy Water"));
         w.addSubview(words(Rect::make(360, 104, 90, 30), "BUY"));
     },
     {}},
    {"one text drawn over its own shadow",
     [](View& w) {
         // The same string one point apart reads as a single text with a shadow, so the overlap
         // must not be reported.
         w.addSubview(words(Rect::make(100, 100, 200, 40), "Hattrick"));
         w.addSubview(words(Rect::make(101, 101, 200, 40), "Hattrick"));
     },
     {}},
    {"buttons under a pop-up's backdrop",
     [](View& w) {
         // These planks overlap by 98 × 58 points and would be a finding by themselves. The
         // backdrop must be added last and span the whole window, since that is what takes
         // everything under it out of the check.
         w.addSubview(plank(Rect::make(100, 100, 148, 78), "Play"));
         w.addSubview(plank(Rect::make(150, 120, 148, 78), "Shop"));
         auto backdrop = View::make(w.bounds());
         backdrop->setBackgroundColor({0, 0, 0, 0.7});
         w.addSubview(backdrop);
     },
     {}},
    {"a faded button and a hidden one",
     [](View& w) {
         // All three planks overlap one another, so judging either the faded or the hidden one
         // would give "controls-overlap". The two ways of not showing are tried together with one
         // visible button.
         w.addSubview(plank(Rect::make(100, 100, 148, 78), "Play"));
         auto faded = plank(Rect::make(150, 120, 148, 78), "Shop");
         faded->setAlpha(0);
         w.addSubview(faded);
         auto hidden = plank(Rect::make(120, 110, 148, 78), "Movie");
         hidden->setHidden(true);
         w.addSubview(hidden);
     },
     {}},
    {"a row scrolled out of its list",
     [](View& w) {
         // The list shows the first 200 of its 600 points of content, so a row that starts at 400
         // is outside the visible part until the list is scrolled.
         auto list = platform::ScrollView::make(Rect::make(100, 100, 300, 200));
         list->setContentSize({300, 600});
         list->addSubview(plank(Rect::make(0, 400, 148, 78), "BUY"));
         w.addSubview(list);
         w.addSubview(plank(Rect::make(100, 330, 148, 78), "Back"));
     },
     {}},
};

// GoogleTest finds this overload through the namespace of `RuleCase` and uses it to print the
// parameter. Without it a failure would show the raw bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* out) {
    *out << c.name;
}

class Rules : public ::testing::TestWithParam<RuleCase> {};

// Builds one case's window, runs the whole check on it and compares the rules of all findings with
// the expected ones, so a layout that is right must give none at all.
TEST_P(Rules, FindWhatAPlayerWouldSee) {
    testsupport::TestHost host;
    auto& window = host.makeWindow();
    GetParam().build(window);
    auto frames = layoutcheck::PanelFrames::fromManifest(platform::Paths::bundle() / "images" /
                                                         "manifest.json");
    // Stops here if the board's entry is absent, because the frame width comes from the manifest
    // and the board cases would otherwise fail in a way that hides the cause.
    ASSERT_TRUE(frames.byImage.count("Popup@2x.png")) << "the art's manifest gives the board";
    auto findings = layoutcheck::check(window, frames);
    // A multiset keeps repeats, so the same fault reported twice fails the case even though the
    // rule is the expected one.
    std::multiset<std::string> rules;
    std::string all;
    for (const auto& f : findings) {
        rules.insert(f.rule);
        all += f.rule + ": " + f.first + " / " + f.second + ": " + f.detail + "\n";
    }
    EXPECT_EQ(rules, GetParam().broken) << all;
    // An empty name skips this test, as in the cases that expect no finding. Otherwise the name
    // may appear anywhere in the joined text, as the first view, the second view or in the detail.
    if (*GetParam().names) {
        EXPECT_NE(all.find(GetParam().names), std::string::npos) << all;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Rules, ::testing::ValuesIn(kRuleCases), [](const auto& info) {
    std::string name = info.param.name;
    // GoogleTest wants test names of letters, digits and underscores, and unique ones, so two case
    // names must not differ in punctuation alone: "pop-up" becomes "pop_up". The cast is needed
    // because `isalnum` is undefined for negative `char` values.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

// A screen that should cover the window (a storyboard's container over the pack room) must
// leave nothing of the screen below showing, as it is shown at the moment: beside its
// picture, through a see-through part, or where an animation has carried the picture.
TEST(CoverRule, FindsWhereTheScreenBelowShows) {
    struct Case {
        const char* name;
        std::function<void(View& cover)> build;
        /// The uncovered strip's bounds as the finding gives them; empty when all is covered.
        const char* where;
    };
    // A JPEG has no alpha channel, so the picture is opaque wherever it is drawn and any gap comes
    // from its position.
    auto comic = [](const Rect& frame) {
        return ImageView::make(frame, Image::named("PP2_1 copy.jpg"));
    };
    // The strips follow from the frames. A picture from x = -100 with width 1099 ends at 999,
    // which leaves 1024 - 999 = 25 points open on the right.
    const Case cases[] = {
        {"a picture over the whole window", [&](View& c) { c.addSubview(comic(c.bounds())); }, ""},
        {"a picture that stops 25 points short of the right edge",
         [&](View& c) { c.addSubview(comic(Rect::make(-100, 0, 1099, 768))); },
         "(999.0, 0.0, 25.0 × 768.0)"},
        {"a see-through veil",
         [](View& c) {
             // At an alpha of 0.4 the colour below still comes through at every point, so the
             // strip is the whole window.
             c.setBackgroundColor({0, 0, 0, 0.4});
         },
         "(0.0, 0.0, 1024.0 × 768.0)"},
        {"a picture that an animation has carried off the left edge",
         [&](View& c) {
             auto picture = comic(c.bounds());
             c.addSubview(picture);
             // The view's frame still fills the window; only what is shown moves. The centre goes
             // from (512, 384) to (532, 384), which opens 20 points on the left, so a check that
             // read frames alone would miss it.
             auto move = platform::BasicAnimation::make("position");
             move->toValue = platform::Point{532, 384};
             move->duration = 0.001;
             // These two settings hold the end value after the animation is over. Without them the
             // picture would be back in its place by the time the check runs, and nothing would
             // show.
             move->removedOnCompletion = false;
             move->fillMode = platform::FillMode::Forwards;
             picture->layer()->addAnimation(*move);
         },
         "(0.0, 0.0, 20.0 × 768.0)"},
    };
    for (const auto& c : cases) {
        testsupport::TestHost host;
        auto& window = host.makeWindow();
        window.addSubview(plank(Rect::make(0, 0, 148, 78), "Back"));
        auto cover = View::make(window.bounds());
        window.addSubview(cover);
        c.build(*cover);
        // Runs the clock well past the 0.001 seconds of the animation, so the cover is judged in
        // its final state.
        host.advance(0.1);
        auto findings = layoutcheck::screensBelowShowing(window, {cover.get()});
        if (!*c.where) {
            // The message is evaluated only when the expectation fails, so `front()` is not called
            // on an empty vector.
            EXPECT_TRUE(findings.empty()) << c.name << ": " << findings.front().detail;
            continue;
        }
        // An assertion and not an expectation, because `findings[0]` is read next. A failure ends
        // the whole test, so the cases after it do not run.
        ASSERT_EQ(findings.size(), 1u) << c.name;
        EXPECT_EQ(findings[0].rule, "screen-below-shows");
        EXPECT_NE(findings[0].detail.find(c.where), std::string::npos)
            << c.name << ": " << findings[0].detail;
    }
}

// A view floating over the screen (the social pull tab) must hide nothing the player needs:
// a control under its drawn parts, or a word, is a finding even where it hides them whole;
// a see-through part of it that takes the taps meant for a control is one too.
TEST(OverlayRule, FindsControlsAndWordsUnderTheOverlayAndTapsItTakes) {
    struct Case {
        const char* name;
        Rect tab;
        bool drawn;
        /// "rule: view" of each finding.
        std::multiset<std::string> found;
    };
    // The Back plank spans x 40 to 188 and y 660 to 738, the star total's label x 720 to 1020 and
    // y 680 to 730. The first tab, x 400 to 600, clears both; the banners contain one of them
    // whole. The last case repeats the plank's banner without drawing it, so the fault changes
    // from covering to taking taps.
    const Case cases[] = {
        {"a tab in the clear middle of the bottom edge", Rect::make(400, 700, 200, 68), true, {}},
        {"a banner over the Back plank",
         Rect::make(0, 600, 300, 168),
         true,
         {"overlay-covers: Button \"Back\""}},
        {"a banner over the star total",
         Rect::make(700, 640, 324, 128),
         true,
         {"overlay-covers: Label \"Total Collected: 7\""}},
        {"a see-through tab view over the Back plank",
         Rect::make(0, 600, 300, 168),
         false,
         {"overlay-takes-taps: Button \"Back\""}},
    };
    for (const auto& c : cases) {
        testsupport::TestHost host;
        auto& window = host.makeWindow();
        window.addSubview(plank(Rect::make(40, 660, 148, 78), "Back"));
        window.addSubview(words(Rect::make(720, 680, 300, 50), "Total Collected: 7", 30));
        // As large as the window and see-through; it takes the taps on its subviews only.
        struct Container : View {
            using View::View;
            // The container is as large as the window, so without this override it would claim
            // taps everywhere. Child frames and the point are both in the container's coordinates,
            // so they compare directly.
            bool pointInside(platform::Point p) const override {
                for (const auto& child : subviews())
                    if (child->frame().contains(p))
                        return true;
                return false;
            }
        };
        auto container = std::make_shared<Container>(window.bounds());
        auto tab = View::make(c.tab);
        if (c.drawn)
            tab->setBackgroundColor({1, 0.5, 0, 1});
        container->addSubview(tab);
        window.addSubview(container);
        auto frames = layoutcheck::PanelFrames::fromManifest(platform::Paths::bundle() / "images" /
                                                             "manifest.json");
        std::multiset<std::string> found;
        // The container goes in the third place of `Declared`, as an overlay. In these findings
        // the overlay is the first view and what it hides or blocks is the second, which is why
        // the second is compared.
        for (const auto& f : layoutcheck::check(
                 window, frames, layoutcheck::Declared{{}, {}, {container.get()}, {}}))
            found.insert(f.rule + ": " + f.second);
        EXPECT_EQ(found, c.found) << c.name;
    }
}

// A panel drawn over the screen on purpose hides what lies under it, but every text written
// on it lies whole on what it draws: a label that runs past its edge, or into a see-through
// gap of it, is a finding.
TEST(PanelRule, FindsTextsThatRunOffTheirPanel) {
    struct Case {
        const char* name;
        Rect label;
        /// "rule: view" of each finding.
        std::multiset<std::string> found;
    };
    // The panel is 140 points high, so a label from y = 120 to 160 runs past its lower edge. The
    // gap lies between x = 400 and 600, and the last label starts at 420, inside it.
    const Case cases[] = {
        {"a line inside the panel", Rect::make(20, 20, 300, 40), {}},
        {"a line past its lower edge",
         Rect::make(20, 120, 300, 40),
         {"text-off-panel: Label \"Slide five blocks\""}},
        {"a line in its see-through gap",
         Rect::make(420, 20, 200, 40),
         {"text-off-panel: Label \"Slide five blocks\""}},
    };
    for (const auto& c : cases) {
        testsupport::TestHost host;
        auto& window = host.makeWindow();
        // In the window this text starts at (120, 600), exactly where the first case's label
        // lands: 100 + 20 and 580 + 20. The opaque left board hides it, so no case may report the
        // two texts as overlapping.
        window.addSubview(words(Rect::make(120, 600, 300, 50), "Under the panel", 30));
        // A panel of two boards with a see-through gap between them.
        auto panel = View::make(Rect::make(100, 580, 800, 140));
        for (const Rect& part : {Rect::make(0, 0, 400, 140), Rect::make(600, 0, 200, 140)}) {
            auto piece = View::make(part);
            piece->setBackgroundColor({0.9, 0.85, 0.7, 1});
            panel->addSubview(piece);
        }
        // Added after the boards so that it is drawn over them. Its frame counts from the panel's
        // corner, as theirs do.
        panel->addSubview(words(c.label, "Slide five blocks", 20));
        window.addSubview(panel);
        auto frames = layoutcheck::PanelFrames::fromManifest(platform::Paths::bundle() / "images" /
                                                             "manifest.json");
        std::multiset<std::string> found;
        // The panel is declared in the fourth place. Here the text at fault is the first view of
        // the finding, unlike in the overlay test.
        for (const auto& f :
             layoutcheck::check(window, frames, layoutcheck::Declared{{}, {}, {}, {panel.get()}}))
            found.insert(f.rule + ": " + f.first);
        EXPECT_EQ(found, c.found) << c.name;
    }
}

// Views made in code have no outlet: they are named by their text or picture, after the
// nearest ancestor that has one.
TEST(RulesNames, AViewIsNamedByItsOutletOrItsTextAndPicture) {
    testsupport::TestHost host;
    auto& window = host.makeWindow();
    auto button = plank(Rect::make(0, 0, 10, 10), "Play");
    auto picture = ImageView::make(Rect::make(0, 0, 10, 10), Image::named("Star.png"));
    // A tag other than the default is added to the name as " #7", which tells apart views that
    // share a picture.
    picture->tag = 7;
    window.addSubview(button);
    window.addSubview(picture);
    EXPECT_EQ(layoutcheck::nameOf(*button), "Button \"Play\"");
    EXPECT_EQ(layoutcheck::nameOf(*picture), "ImageView [Star.png] #7");
}

// The layouts are a list parted by spaces, and one match is enough. The screen must match whole,
// so "packroom" does not allow "packroom-stars".
TEST(RulesAllowances, MatchTheirScreenLayoutsRuleAndViewsInEitherOrder) {
    const layoutcheck::Allowance allowance{"packroom",         "phone tallphone",
                                           "controls-overlap", "packScroll / Button *",
                                           "levelHomeBtn",     "why"};
    EXPECT_TRUE(layoutcheck::appliesTo(allowance, "packroom", "tallphone"));
    EXPECT_FALSE(layoutcheck::appliesTo(allowance, "packroom", "tablet"));
    EXPECT_FALSE(layoutcheck::appliesTo(allowance, "packroom-stars", "phone"));
    struct Case {
        layoutcheck::Finding finding;
        bool allowed;
    };
    // The star stands for any ending, such as "[PackBtn1.png]" or "#2". The pair may come in
    // either order, but the rule and both names must match: "levelHomeBtn / Label" is not
    // "levelHomeBtn".
    const Case cases[] = {
        {{"controls-overlap", "packScroll / Button [PackBtn1.png]", "levelHomeBtn", ""}, true},
        {{"controls-overlap", "levelHomeBtn", "packScroll / Button #2", ""}, true},
        {{"texts-overlap", "packScroll / Button #2", "levelHomeBtn", ""}, false},
        {{"controls-overlap", "levelScroll / Button #2", "levelHomeBtn", ""}, false},
        {{"controls-overlap", "packScroll / Button #2", "levelHomeBtn / Label", ""}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layoutcheck::allows(allowance, c.finding), c.allowed)
            << c.finding.first << " / " << c.finding.second;
}

// The last field is a pattern for the finding's detail. Its star accepts any number of points, but
// the bounds are fixed, so a strip that grows from 2.0 to 3.0 wide is reported again. The empty
// second view matches a finding about one view.
TEST(RulesAllowances, AnAllowanceWithMeasurementsHoldsOnlyForThem) {
    const layoutcheck::Allowance allowance{
        "storyboard-4",
        "phone",
        "screen-below-shows",
        "SB_view",
        "",
        "why",
        "the screen below shows at * points within (0.0, 0.0, 2.0 × 320.0)"};
    EXPECT_TRUE(layoutcheck::allows(
        allowance, {"screen-below-shows", "SB_view", "",
                    "the screen below shows at 640 points within (0.0, 0.0, 2.0 × 320.0)"}));
    EXPECT_FALSE(layoutcheck::allows(
        allowance, {"screen-below-shows", "SB_view", "",
                    "the screen below shows at 960 points within (0.0, 0.0, 3.0 × 320.0)"}));
}

} // namespace
