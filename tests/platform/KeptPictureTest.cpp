// A layer that keeps what lies below it: the renderer draws the layers under it once into a
// picture and shows that picture again while none of them changes, to the pixels a full
// drawing gives; any change under it is drawn.
#include "platform/animation/SpriteSheetLayer.h"
#include "platform/graphics/Image.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/present/Rasterizer.h"
#include "platform/present/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr Size kCanvas{320, 240};

// An image in memory whose pixels depend on `seed`, translucent in places.
std::shared_ptr<const Image> pattern(const std::string& name, int w, int h, int seed, bool opaque) {
    auto rgba = std::make_shared<std::vector<std::uint8_t>>();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rgba->insert(rgba->end(), {static_cast<std::uint8_t>(x * 5 + seed),
                                       static_cast<std::uint8_t>(y * 3 + seed * 7),
                                       static_cast<std::uint8_t>((x ^ y) + seed),
                                       static_cast<std::uint8_t>(opaque ? 255 : (x + y) * 9)});
    return Image::fromPixels(name, {static_cast<double>(w), static_cast<double>(h)}, rgba);
}

// A still scene as a level under its results: an opaque backdrop, pictures drawn scaled and
// turned, a label, a button, a sprite, a dim over them all; then the card that keeps what
// lies below it, with a label of its own that counts up.
struct Scene {
    Scene() {
        root = View::make(Rect::make(0, 0, kCanvas.width, kCanvas.height));
        backdrop = ImageView::make(Rect::make(0, 0, kCanvas.width, kCanvas.height),
                                   pattern("backdrop", 160, 120, 1, true));
        root->addSubview(backdrop);
        level = View::make(Rect::make(0, 0, kCanvas.width, kCanvas.height));
        level->setTransform(AffineTransform::makeScale(1.7, 1.7));
        root->addSubview(level);
        block = ImageView::make(Rect::make(40.3, 30.6, 50, 30), pattern("block", 25, 15, 3, false));
        level->addSubview(block);
        auto turned =
            ImageView::make(Rect::make(100, 60, 40, 40), pattern("ice", 20, 20, 5, false));
        turned->setTransform(AffineTransform::makeRotation(0.4));
        level->addSubview(turned);
        label = Label::make(Rect::make(10, 200, 200, 30), "Level 1");
        label->textColor = Color{0.9, 0.9, 0.2, 1};
        root->addSubview(label);
        button = Button::make(Rect::make(220, 190, 80, 40));
        button->setTitle("Pause");
        button->setBackgroundImage(pattern("button", 40, 20, 9, false));
        root->addSubview(button);
        sprite = SpriteSheetLayer::make(pattern("cells", 40, 10, 11, false), {10, 10});
        sprite->setBounds(Rect::make(0, 0, 30, 30));
        sprite->setPosition({280, 30});
        root->layer()->addSublayer(sprite);
        dim = View::make(Rect::make(0, 0, kCanvas.width, kCanvas.height));
        dim->setBackgroundColor(Color::black());
        dim->setAlpha(0.7);
        root->addSubview(dim);
        card = View::make(Rect::make(60, 40, 200, 150));
        card->setBackgroundColor(Color{0.95, 0.9, 0.8, 1});
        card->layer()->setKeepsWhatLiesBelow(true);
        score = Label::make(Rect::make(10, 10, 180, 40), "0");
        card->addSubview(score);
        root->addSubview(card);
    }

    std::shared_ptr<View> root, level, dim, card;
    std::shared_ptr<ImageView> backdrop, block;
    std::shared_ptr<Label> label, score;
    std::shared_ptr<Button> button;
    std::shared_ptr<SpriteSheetLayer> sprite;
};

// The scene drawn by a renderer with no history: what every drawing must give.
std::vector<std::uint8_t> drawnAfresh(const View& root) {
    OffscreenCanvas fresh(kCanvas);
    fresh.draw(root);
    return fresh.rgba();
}

// A window writes the memory of its first kept picture through ahead, a piece a drawing, so
// that the drawing that first keeps one takes no fresh pages; the pictures are the same.
TEST(KeptPicture, AWindowWritesTheMemoryOfItsFirstKeptPictureAheadAPieceADrawing) {
    testsupport::TestHost host;
    Scene scene;
    scene.card->setHidden(true);
    OffscreenCanvas warm(kCanvas), plain(kCanvas);
    warm.setWarmsMemoryAhead(true);
    const auto whole = static_cast<std::size_t>(kCanvas.width * kCanvas.height);
    const std::size_t drawings =
        (whole + Renderer::kWarmPixelsPerDrawing - 1) / Renderer::kWarmPixelsPerDrawing;
    for (std::size_t drawing = 0; drawing < drawings + 1; ++drawing) {
        EXPECT_EQ(warm.renderer().keptMemoryIsWarm(), drawing >= drawings) << drawing;
        warm.draw(*scene.root);
        plain.draw(*scene.root);
    }
    EXPECT_TRUE(warm.renderer().keptMemoryIsWarm());
    EXPECT_FALSE(plain.renderer().keptMemoryIsWarm()) << "only where asked";
    scene.card->setHidden(false);
    for (int drawing = 0; drawing < 4; ++drawing) {
        scene.score->text = std::to_string(drawing);
        warm.draw(*scene.root);
        plain.draw(*scene.root);
        EXPECT_EQ(warm.renderer().lastDrawingMadeKeptPicture(),
                  plain.renderer().lastDrawingMadeKeptPicture())
            << drawing;
        EXPECT_EQ(warm.rgba(), plain.rgba()) << drawing;
    }
    EXPECT_TRUE(warm.renderer().lastDrawingShowedKeptPicture());
    EXPECT_TRUE(plain.renderer().keptMemoryIsWarm()) << "kept once, its memory stays";
    // Then, a piece a drawing, the memory spare for resampled copies.
    for (int drawing = 0; drawing < 64 && !platform::Rasterizer::warmCopyMemory(0); ++drawing)
        warm.draw(*scene.root);
    EXPECT_TRUE(platform::Rasterizer::warmCopyMemory(0));
}

TEST(KeptPicture, WhatLiesBelowIsDrawnOnceAndShownAgainWhileItHoldsStill) {
    testsupport::TestHost host;
    Scene scene;
    OffscreenCanvas canvas(kCanvas);
    std::vector<bool> kept;
    for (int drawing = 0; drawing < 5; ++drawing) {
        // The card's own content changes every drawing: it is drawn over the kept picture.
        scene.score->text = std::to_string(drawing * 250);
        canvas.draw(*scene.root);
        kept.push_back(canvas.renderer().lastDrawingShowedKeptPicture());
        EXPECT_EQ(canvas.rgba(), drawnAfresh(*scene.root)) << "drawing " << drawing;
    }
    // Noted, then the same again and kept, then shown.
    EXPECT_EQ(kept, (std::vector<bool>{false, false, true, true, true}));
    // Without the card nothing is kept.
    scene.card->setHidden(true);
    canvas.draw(*scene.root);
    EXPECT_FALSE(canvas.renderer().lastDrawingShowedKeptPicture());
    EXPECT_EQ(canvas.rgba(), drawnAfresh(*scene.root));
}

struct Change {
    const char* name;
    std::function<void(Scene&)> make;
};

class KeptPictureChanges : public ::testing::TestWithParam<Change> {};

TEST_P(KeptPictureChanges, AChangeBelowIsDrawn) {
    testsupport::TestHost host;
    Scene scene;
    OffscreenCanvas canvas(kCanvas);
    for (int drawing = 0; drawing < 3; ++drawing)
        canvas.draw(*scene.root);
    ASSERT_TRUE(canvas.renderer().lastDrawingShowedKeptPicture());
    GetParam().make(scene);
    canvas.draw(*scene.root);
    EXPECT_FALSE(canvas.renderer().lastDrawingShowedKeptPicture());
    auto changed = canvas.rgba();
    EXPECT_EQ(changed, drawnAfresh(*scene.root));
    // Held still again, it is kept again, as it now is.
    for (int drawing = 0; drawing < 2; ++drawing)
        canvas.draw(*scene.root);
    EXPECT_TRUE(canvas.renderer().lastDrawingShowedKeptPicture());
    EXPECT_EQ(canvas.rgba(), changed);
}

INSTANTIATE_TEST_SUITE_P(
    Below, KeptPictureChanges,
    ::testing::Values(
        Change{"BlockMovedByAFraction",
               [](Scene& s) {
                   s.block->setCenter({s.block->center().x + 0.25, 45});
               }},
        Change{"BlockGivenAnotherPicture",
               [](Scene& s) { s.block->setImage(pattern("other block", 25, 15, 4, false)); }},
        Change{"BlockHidden", [](Scene& s) { s.block->setHidden(true); }},
        Change{"LevelZoomedFurther",
               [](Scene& s) { s.level->setTransform(AffineTransform::makeScale(1.8, 1.8)); }},
        Change{"LabelRetitled", [](Scene& s) { s.label->text = "Level 2"; }},
        Change{"LabelRecoloured", [](Scene& s) { s.label->textColor = Color::white(); }},
        Change{"ButtonRetitled", [](Scene& s) { s.button->setTitle("Play"); }},
        Change{"ButtonDisabled", [](Scene& s) { s.button->setEnabled(false); }},
        Change{"SpriteOnItsNextCell", [](Scene& s) { s.sprite->setSampleIndex(2); }},
        Change{"DimDarker", [](Scene& s) { s.dim->setAlpha(0.8); }},
        Change{"BackdropGivenAnotherPicture",
               [](Scene& s) { s.backdrop->setImage(pattern("dusk", 160, 120, 2, true)); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A sprite under the card that changes every few drawings (a star twinkling beside the
// level): what lies below it is kept, and it and the dim are drawn over that picture.
TEST(KeptPicture, WhatHoldsStillUnderAMovingLayerIsKept) {
    testsupport::TestHost host;
    Scene scene;
    OffscreenCanvas canvas(kCanvas);
    int shown = 0;
    for (int drawing = 0; drawing < 12; ++drawing) {
        scene.sprite->setSampleIndex(static_cast<unsigned>(drawing / 3 % 4 + 1));
        // A block fallen far off the screen, still falling: it draws nothing.
        scene.block->setCenter({40, 2000.0 + 100 * drawing});
        canvas.draw(*scene.root);
        shown += canvas.renderer().lastDrawingShowedKeptPicture();
        EXPECT_EQ(canvas.rgba(), drawnAfresh(*scene.root)) << "drawing " << drawing;
    }
    EXPECT_GE(shown, 8);
}

// An opaque panel above the card hides part of what lies below it while the picture is made,
// then slides away: what it hid is in the kept picture all the same.
TEST(KeptPicture, WhatALayerAboveHidWhileItWasKeptIsShownWhenItMoves) {
    testsupport::TestHost host;
    Scene scene;
    auto panel = View::make(Rect::make(0, 0, 200, 120));
    panel->setBackgroundColor(Color{0.2, 0.4, 0.8, 1});
    scene.root->addSubview(panel);
    OffscreenCanvas canvas(kCanvas);
    for (int drawing = 0; drawing < 3; ++drawing)
        canvas.draw(*scene.root);
    ASSERT_TRUE(canvas.renderer().lastDrawingShowedKeptPicture());
    panel->setCenter({panel->center().x + 150, panel->center().y + 90});
    canvas.draw(*scene.root);
    EXPECT_TRUE(canvas.renderer().lastDrawingShowedKeptPicture());
    EXPECT_EQ(canvas.rgba(), drawnAfresh(*scene.root));
}

} // namespace
