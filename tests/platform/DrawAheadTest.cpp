#include "platform/ui/DrawAhead.h"
#include "platform/graphics/Font.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/present/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

// A hidden panel of the kinds of text a drawing makes: one line, a wrapped line, a shadow,
// a button's title in a plain face and one in an outline face (filled, then outlined).
std::shared_ptr<View> makePanel() {
    auto panel = View::make(Rect::make(0, 0, 480, 320));
    panel->addSubview(Label::make(Rect::make(10, 10, 300, 40), "Your shells",
                                  Font::named("The Great Escape", 24), Color{0.35, 0.18, 0.05, 1},
                                  TextAlignment::Left));
    auto wrapped =
        Label::make(Rect::make(10, 60, 120, 80), "Keeps every drop in the jar",
                    Font::named("The Great Escape", 13), Color::black(), TextAlignment::Center);
    wrapped->numberOfLines = 0;
    panel->addSubview(wrapped);
    auto shadowed =
        Label::make(Rect::make(200, 60, 200, 40), "Level 1 - 1",
                    Font::named("The Great Escape", 25), Color::white(), TextAlignment::Center);
    shadowed->shadowColor = Color::black();
    shadowed->shadowOffset = {2, 2};
    panel->addSubview(shadowed);
    for (const char* family : {"Cheri", "Cheri Liney"}) {
        auto button = Button::make(Rect::make(family[5] ? 250 : 10, 200, 200, 60));
        button->setTitle(family[5] ? "Power-ups" : "Replay");
        button->setTitleColor(Color{0.51, 0.08, 0, 1});
        button->titleLabel().font = Font::named(family, 30);
        panel->addSubview(button);
    }
    panel->setHidden(true);
    return panel;
}

// The panel's texts made ahead over a few drawings of what is on screen: the drawing that
// then shows the panel makes none, and draws exactly what a drawing that made them itself
// draws.
TEST(DrawAhead, TextsMadeAheadLeaveNoneForTheShowingFrameAndDrawTheSame) {
    auto window = View::make(Rect::make(0, 0, 480, 320));
    window->setBackgroundColor(Color::white());
    auto panel = makePanel();
    window->addSubview(panel);

    OffscreenCanvas plain({480, 320});
    panel->setHidden(false);
    plain.draw(*window);
    EXPECT_GE(plain.renderer().textsMadeByLastDrawing().size(), 7u)
        << "three labels, a shadow and three titles";
    auto expected = plain.rgba();
    panel->setHidden(true);

    OffscreenCanvas ahead({480, 320});
    ahead.draw(*window);
    DrawAhead::ask(panel.get());
    EXPECT_EQ(DrawAhead::pendingCount(), 1u);
    for (int i = 0; i < 20 && (i == 0 || ahead.renderer().textsWaitingAhead() > 0); ++i)
        ahead.draw(*window);
    EXPECT_EQ(DrawAhead::pendingCount(), 0u) << "the renderer took the panel";
    EXPECT_EQ(ahead.renderer().textsWaitingAhead(), 0u);
    EXPECT_EQ(ahead.renderer().textsMadeAhead(), plain.renderer().textsMadeByLastDrawing().size());
    EXPECT_TRUE(ahead.renderer().textsMadeByLastDrawing().empty()) << "hidden, nothing drawn";

    panel->setHidden(false);
    ahead.draw(*window);
    EXPECT_TRUE(ahead.renderer().textsMadeByLastDrawing().empty());
    EXPECT_TRUE(ahead.rgba() == expected) << "the same picture either way";
}

// A panel that is gone before a drawing takes it is skipped; where nothing draws, the trees
// waiting are bounded and those gone are let go.
TEST(DrawAhead, SkipsTreesGoneAndKeepsFewWhereNothingDraws) {
    OffscreenCanvas canvas({64, 64});
    auto window = View::make(Rect::make(0, 0, 64, 64));
    {
        auto panel = makePanel();
        DrawAhead::ask(panel.get());
    }
    canvas.draw(*window);
    EXPECT_EQ(canvas.renderer().textsMadeAhead(), 0u);
    EXPECT_EQ(canvas.renderer().textsWaitingAhead(), 0u);

    std::vector<std::shared_ptr<View>> kept;
    for (std::size_t i = 0; i < DrawAhead::kMaxTrees + 10; ++i) {
        kept.push_back(View::make());
        DrawAhead::ask(kept.back().get());
    }
    EXPECT_EQ(DrawAhead::pendingCount(), DrawAhead::kMaxTrees);
    kept.clear();
    auto last = View::make();
    DrawAhead::ask(last.get());
    EXPECT_EQ(DrawAhead::pendingCount(), 1u) << "the trees gone were let go";
    EXPECT_EQ(DrawAhead::take().size(), 1u);
}

// A list whose rows repeat one title (a store's "Buy" on every row) asks for that text many
// times: the copies already made take none of a drawing's share, so the texts after them are
// made in the next drawing, however many copies come first and however slow the machine.
TEST(DrawAhead, TextsAlreadyMadeTakeNoneOfADrawingsShare) {
    auto window = View::make(Rect::make(0, 0, 480, 320));
    window->setBackgroundColor(Color::white());
    auto list = View::make(Rect::make(0, 0, 480, 320));
    const Font font = Font::named("The Great Escape", 17);
    for (int row = 0; row < 2000; ++row)
        list->addSubview(Label::make(Rect::make(10, 10, 200, 30), "Buy", font, Color::black(),
                                     TextAlignment::Left));
    for (const char* text : {"Shells 12", "Shells 24"})
        list->addSubview(Label::make(Rect::make(10, 50, 200, 30), text, font, Color::black(),
                                     TextAlignment::Left));
    list->setHidden(true);
    window->addSubview(list);

    OffscreenCanvas canvas({480, 320});
    DrawAhead::ask(list.get());
    for (int drawing = 0; drawing < 3; ++drawing)
        canvas.draw(*window);
    EXPECT_EQ(canvas.renderer().textsWaitingAhead(), 0u)
        << "one text made a drawing at least: \"Buy\", then each of the two others";
    EXPECT_EQ(canvas.renderer().textsMadeAhead(), 3u);

    list->setHidden(false);
    canvas.draw(*window);
    EXPECT_TRUE(canvas.renderer().textsMadeByLastDrawing().empty());
}

} // namespace
