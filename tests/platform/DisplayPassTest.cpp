#include "platform/ui/DisplayPass.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using platform::DisplayPass;

namespace {

// However often a placing is asked for between two passes, it runs once, at the pass, in the
// order the placings were first asked for; a pass with nothing asked runs nothing.
TEST(DisplayPass, RunsEachPlacingOnceAtThePassInTheOrderAsked) {
    std::vector<std::string> ran;
    DisplayPass::Placement a([&] { ran.push_back("a"); });
    DisplayPass::Placement b([&] { ran.push_back("b"); });
    b.ask();
    a.ask();
    b.ask();
    a.ask();
    EXPECT_TRUE(a.pending());
    EXPECT_EQ(DisplayPass::pendingCount(), 2u);
    EXPECT_TRUE(ran.empty()) << "nothing is placed before a frame";
    DisplayPass::run();
    EXPECT_EQ(ran, (std::vector<std::string>{"b", "a"}));
    EXPECT_FALSE(a.pending());
    EXPECT_EQ(DisplayPass::pendingCount(), 0u);
    DisplayPass::run();
    EXPECT_EQ(ran.size(), 2u);
    a.ask();
    DisplayPass::run();
    EXPECT_EQ(ran, (std::vector<std::string>{"b", "a", "a"}));
}

// An owner gone before the frame takes its placing with it; a placing that destroys another
// one still waiting, or asks again for itself, leaves the pass sound: the destroyed one never
// runs, the one asked again waits for the next pass.
TEST(DisplayPass, OwnersGoneOrAskingAgainDuringThePassAreHandled) {
    std::vector<std::string> ran;
    auto gone = std::make_unique<DisplayPass::Placement>([&] { ran.push_back("gone"); });
    auto later = std::make_unique<DisplayPass::Placement>([&] { ran.push_back("later"); });
    std::unique_ptr<DisplayPass::Placement> again;
    DisplayPass::Placement first([&] {
        ran.push_back("first");
        later.reset();
        again->ask();
    });
    again = std::make_unique<DisplayPass::Placement>([&] { ran.push_back("again"); });
    gone->ask();
    first.ask();
    later->ask();
    gone.reset();
    EXPECT_EQ(DisplayPass::pendingCount(), 2u);
    DisplayPass::run();
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
    EXPECT_TRUE(again->pending());
    DisplayPass::run();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "again"}));
    EXPECT_EQ(DisplayPass::pendingCount(), 0u);
}

// Drawing a frame runs the pass first, so the picture shows the views where the placings put
// them.
TEST(DisplayPass, DrawingAFrameRunsThePassBeforeThePicture) {
    auto root = platform::View::make(platform::Rect::make(0, 0, 40, 20));
    auto box = platform::View::make(platform::Rect::make(0, 0, 10, 10));
    box->setBackgroundColor(platform::Color::redColor());
    root->addSubview(box);
    DisplayPass::Placement move([&] { box->setCenter({35, 5}); });
    move.ask();
    platform::OffscreenCanvas canvas({40, 20}, 1);
    canvas.draw(*root);
    EXPECT_FALSE(move.pending());
    std::vector<std::uint8_t> rgba = canvas.rgba();
    auto red = [&](int x, int y) { return rgba[static_cast<std::size_t>((y * 40 + x) * 4)]; };
    EXPECT_EQ(red(35, 5), 255) << "the box is drawn where it was placed";
    EXPECT_EQ(red(5, 5), 0) << "and not where it stood before";
}

} // namespace
