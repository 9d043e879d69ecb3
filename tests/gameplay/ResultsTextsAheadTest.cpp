// The level-complete view's texts made during the fish's jump, a little each frame, so that
// the frame that shows the view makes only what the win itself decided: the level's line,
// the shells earned and the new balance; and its pictures decoded by the workers meanwhile,
// so that the frame decodes none itself.

#include "ResultsStage.h"
#include "gameplay/RewardLevel.h"
#include "physics/Animation.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/present/PictureCache.h"
#include "platform/present/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawAhead.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "shared/SharedServices.h"
#include "shop/EmbeddedStore.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

struct AheadCase {
    const char* name;
    platform::Screen screen;
    int level;
    /// Ticks the jar is held tilted before it lands (120 cost two half stars).
    int spillTicks;
};

// The names of the pictures and the texts `view`'s tree shows, hidden views included.
void collectPictures(const platform::View* view, std::set<std::string>& names,
                     std::set<std::string>& texts) {
    if (!view)
        return;
    if (auto* label = dynamic_cast<const platform::Label*>(view))
        texts.insert(label->text);
    auto note = [&names](const std::shared_ptr<const platform::Image>& image) {
        if (image && !image->name().empty())
            names.insert(image->name());
    };
    if (auto* imageView = dynamic_cast<const platform::ImageView*>(view)) {
        note(imageView->displayedImage());
    } else if (auto* button = dynamic_cast<const platform::Button*>(view)) {
        note(button->currentBackgroundImage());
        note(button->currentImage());
        texts.insert(button->currentTitle());
    }
    for (const auto& child : view->subviews())
        collectPictures(child.get(), names, texts);
}

// Draws every tick until the level-complete view shows (each drawing makes at least one text
// ahead, however slow the machine), then checks its first frame: no picture of the view left
// to decode and, with `allTexts`, every text asked for ahead made and none made but those the
// end decided (the level's line, the shells, the balance they raised).
void expectFirstFrameReady(GameplayStage& level, platform::OffscreenCanvas& canvas, bool allTexts) {
    const LevelCompleteView& view = level.screen->resultsView();
    std::size_t madeAheadBefore = canvas.renderer().textsMadeAhead();
    auto& pictures = platform::PictureCache::shared();
    bool shown = false;
    for (int i = 0; i < 240 && !shown; ++i) {
        level.ticks(1);
        // Whatever was asked for ahead is decoded by now, however slow the workers: what the
        // drawing still finds undecoded was not asked for.
        ASSERT_TRUE(pictures.waitUntilIdle(10));
        canvas.draw(level.host.window());
        shown = view.view() && !view.view()->isHidden();
    }
    ASSERT_TRUE(shown) << "the level-complete view opened";
    EXPECT_GT(canvas.renderer().textsMadeAhead(), madeAheadBefore);
    // The pictures of the view, its panel and the phone's button bars (the level's own
    // scenery goes on as before: a reward level's water moves on to pictures not yet shown).
    std::set<std::string> ofTheView, textsOfTheView;
    collectPictures(view.view(), ofTheView, textsOfTheView);
    for (int bar = 0; bar < 3; ++bar)
        collectPictures(view.buttonBar(bar), ofTheView, textsOfTheView);
    collectPictures(level.screen->embeddedStore().storeRows().scoreLabel.get(), ofTheView,
                    textsOfTheView);
    EXPECT_GT(ofTheView.size(), 3u);
    for (const std::string& name : canvas.renderer().picturesDecodedByLastDrawing())
        EXPECT_FALSE(ofTheView.count(name)) << "the view's first frame decoded " << name;
    if (!allTexts)
        return;
    EXPECT_EQ(canvas.renderer().textsWaitingAhead(), 0u) << "all made before the view showed";

    std::set<std::string> decided;
    for (const platform::Label* label :
         {view.levelLabel(), view.shellsLabel(), view.collectedLabel(), view.paidLabel(),
          level.screen->embeddedStore().storeRows().scoreLabel.get()})
        if (label && !label->isHidden())
            decided.insert(label->text);
    // Texts of the view (an achievement's banner over the screen is not the view's).
    std::vector<std::string> made;
    for (const std::string& text : canvas.renderer().textsMadeByLastDrawing())
        if (textsOfTheView.count(text))
            made.push_back(text);
    for (const std::string& text : made)
        EXPECT_TRUE(decided.count(text)) << "made in the view's first frame: \"" << text << '"';
    // The view does show texts, and the store's rows among them were made ahead.
    EXPECT_FALSE(level.screen->embeddedStore().storeRows().scoreLabel->text.empty());
    EXPECT_LE(made.size(), decided.size() + 1) << "the level's line may have a shadow";
}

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

    // A drawing every tick: the jump lasts about 110 ticks, and the tablet's view and store
    // ask for about 60 distinct texts, so even a machine that makes only one text a drawing
    // has them all made before the view shows (every other tick would leave it short).
    expectFirstFrameReady(level, canvas, true);
}

INSTANTIATE_TEST_SUITE_P(
    Wins, ResultsTextsAhead,
    ::testing::Values(AheadCase{"tablet_level1", platform::Screen::tablet(), 1, 0},
                      AheadCase{"phone_level1", platform::Screen::phone(), 1, 0},
                      AheadCase{"tallphone_level1_spilt", platform::Screen::tallPhone(), 1, 120},
                      AheadCase{"phone_level2_spilt", platform::Screen::phone(), 2, 120}),
    [](const auto& info) { return std::string(info.param.name); });

// A reward level's end comes 0.3 s after its sixth shell is noticed (or its time runs out),
// without a fish's jump: the view's pictures are decoded and a share of its texts made in
// those frames.
struct RewardAheadCase {
    const char* name;
    platform::Screen screen;
};

class RewardResultsAhead : public ::testing::TestWithParam<RewardAheadCase> {};

TEST_P(RewardResultsAhead, TheViewsFirstFrameDecodesNoPictureAndFindsTextsMadeAhead) {
    GameplayStage level(97, GetParam().screen);
    ASSERT_TRUE(level.screen);
    for (int i = 0; i < 600 && navigationState().zoomInProgress; ++i)
        level.ticks(1);
    platform::OffscreenCanvas canvas(level.host.window().bounds().size, 1);
    ASSERT_TRUE(canvas.isValid());
    canvas.draw(level.host.window());
    knockShells(*level.screen, 6, [&level] { level.ticks(1); });
    for (int i = 0; i < 120 && !level.screen->rewardCountdown().endPending(); ++i)
        level.ticks(1);
    ASSERT_TRUE(level.screen->rewardCountdown().endPending());
    EXPECT_GT(canvas.renderer().textsWaitingAhead() + platform::DrawAhead::pendingCount(), 0u)
        << "the end asks for the view's texts";
    // Every frame of the 0.3 s drawn. Its 18 drawings make a share of the view's texts ahead
    // (2 ms each), not all of them on a slow machine: only the pictures are checked in full.
    expectFirstFrameReady(level, canvas, false);
    EXPECT_EQ(level.screen->resultsView().results().cellsCount, 300);
}

INSTANTIATE_TEST_SUITE_P(Ends, RewardResultsAhead,
                         ::testing::Values(RewardAheadCase{"tablet", platform::Screen::tablet()},
                                           RewardAheadCase{"phone", platform::Screen::phone()}),
                         [](const auto& info) { return std::string(info.param.name); });

// The fish's jump is the win's largest sheet; a phone draws the tablet's at half its size. The
// workers that decode it during the level's zoom make its halved copy too, so that the frame
// the jump starts in does not halve it (a few megabytes of fresh memory) itself.
TEST(FishJumpSheet, APhoneHasTheTabletsSheetHalvedByTheWorkersAtTheLevelsStart) {
    struct Row {
        const char* name;
        platform::Screen screen;
        bool halved;
    };
    const Row rows[] = {{"phone", platform::Screen::phone(), true},
                        {"tall phone", platform::Screen::tallPhone(), true},
                        {"tablet", platform::Screen::tablet(), false}};
    // The cache a window draws with takes the requests from the start, as in the game.
    platform::PictureCache& cache = platform::PictureCache::shared();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GameplayStage level(1, row.screen);
        ASSERT_TRUE(level.screen);
        ASSERT_TRUE(cache.waitUntilIdle(10));
        Animation* service = sharedServices().animationPlayer.get();
        ASSERT_TRUE(service);
        const auto& sheet = service->sheetImage(AnimationSheet::FishJump1);
        ASSERT_TRUE(sheet && sheet->bitmap()) << "decoded during the zoom";
        const platform::Bitmap& pixels = *sheet->bitmap();
        // A halved copy adds a quarter of the pixels' bytes.
        const std::size_t own = static_cast<std::size_t>(pixels.width()) * pixels.height() * 4;
        EXPECT_EQ(pixels.byteSize() >= own + own / 5, row.halved) << pixels.byteSize();
    }
}

} // namespace
