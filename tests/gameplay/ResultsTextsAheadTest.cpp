// The level-complete view's texts made during the fish's jump, a little each frame, so that
// the frame that shows the view makes only what the win itself decided: the level's line,
// the shells earned and the new balance; and its pictures decoded by the workers meanwhile,
// so that the frame decodes none itself.

#include "ResultsStage.h"

#include "platform/present/OffscreenCanvas.h"
#include "platform/present/PictureCache.h"
#include "platform/present/Renderer.h"
#include "platform/ui/DrawAhead.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "shop/EmbeddedStore.h"

#include <algorithm>
#include <set>
#include <string>

namespace {

struct AheadCase {
    const char* name;
    platform::Screen screen;
    int level;
    /// Ticks the jar is held tilted before it lands (120 cost two half stars).
    int spillTicks;
};

class ResultsTextsAhead : public ::testing::TestWithParam<AheadCase> {};

TEST_P(ResultsTextsAhead, TheViewsFirstFrameMakesOnlyTheTextsTheWinDecidedAndDecodesNoPicture) {
    const auto& c = GetParam();
    WinStage level(c.level, c.screen);
    platform::Size size = level.host.window().bounds().size;
    platform::OffscreenCanvas canvas(size, 1);
    ASSERT_TRUE(canvas.isValid());
    canvas.draw(level.host.window());
    if (c.spillTicks > 0)
        level.hold(c.spillTicks, 0.15f);

    // The jar comes down upright on clear ground, as WinStage::land sets it, and every frame
    // of the jump is drawn.
    b2Body* jar = level.jar();
    ASSERT_TRUE(jar);
    b2Body* ground = jarScene().groundBoxBody;
    ASSERT_TRUE(ground);
    jar->SetTransform(jar->GetPosition(), 0);
    float above = jar->GetPosition().y - WinStage::extent(jar).lowerBound.y;
    float y = WinStage::extent(ground).upperBound.y + above;
    jar->SetTransform(b2Vec2(level.clearSpot(y), y), 0);
    level.hold(3, 0);
    ASSERT_EQ(navigationState().gameState, GameState::LevelWon);
    EXPECT_GT(canvas.renderer().textsWaitingAhead() + platform::DrawAhead::pendingCount(), 0u)
        << "the win asks for the view's texts";

    const LevelCompleteView& view = level.screen->resultsView();
    std::size_t madeAheadBefore = canvas.renderer().textsMadeAhead();
    auto& pictures = platform::PictureCache::shared();
    std::size_t decodedBefore = 0;
    bool shown = false;
    // A drawing every other tick (the jump lasts about 110 ticks), as a slow display would
    // show it: each drawing makes at least one text ahead, however slow the machine.
    for (int i = 0; i < 240 && !shown; ++i) {
        level.ticks(1);
        if (i % 2 != 0 && !(view.view() && !view.view()->isHidden()))
            continue;
        // Whatever was asked for ahead is decoded by now, however slow the workers: what the
        // drawing still finds undecoded was not asked for.
        ASSERT_TRUE(pictures.waitUntilIdle(10));
        decodedBefore = pictures.awaitedByDrawing();
        canvas.draw(level.host.window());
        shown = view.view() && !view.view()->isHidden();
    }
    ASSERT_TRUE(shown) << "the level-complete view opened";
    EXPECT_GT(canvas.renderer().textsMadeAhead(), madeAheadBefore);
    EXPECT_EQ(canvas.renderer().textsWaitingAhead(), 0u) << "all made before the view showed";
    EXPECT_EQ(pictures.awaitedByDrawing(), decodedBefore)
        << "the view's first frame decoded " << pictures.lastAwaitedByDrawing();

    // What the win decided: the level's line, the shells earned, the balance they raised.
    std::set<std::string> decided;
    for (const platform::Label* label :
         {view.levelLabel(), view.shellsLabel(),
          level.screen->embeddedStore().storeRows().scoreLabel.get()})
        if (label)
            decided.insert(label->text);
    const auto& made = canvas.renderer().textsMadeByLastDrawing();
    for (const std::string& text : made)
        EXPECT_TRUE(decided.count(text)) << "made in the view's first frame: \"" << text << '"';
    // The view does show texts, and the store's rows among them were made ahead.
    EXPECT_FALSE(level.screen->embeddedStore().storeRows().scoreLabel->text.empty());
    EXPECT_LE(made.size(), decided.size() + 1) << "the level's line may have a shadow";
}

INSTANTIATE_TEST_SUITE_P(
    Wins, ResultsTextsAhead,
    ::testing::Values(AheadCase{"tablet_level1", platform::Screen::tablet(), 1, 0},
                      AheadCase{"phone_level1", platform::Screen::phone(), 1, 0},
                      AheadCase{"tallphone_level1_spilt", platform::Screen::tallPhone(), 1, 120},
                      AheadCase{"phone_level2_spilt", platform::Screen::phone(), 2, 120}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
