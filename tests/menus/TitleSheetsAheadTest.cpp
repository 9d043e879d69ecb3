// The title's animations find their sheets decoded: every sheet the title scene can show (the
// fish's moods and swims, its water, the water spilt from the jar, the jar's blast, the ice
// breaking) is decoded by the time the title first shows, and stays decoded while the
// title runs, though the picture cache has no room to spare and a sheet goes unseen for a
// while (the idle fish under the holiday poster of a first launch, or while the fish swims):
// no frame of the title decodes one.
#include "HomeStage.h"

#include "physics/Animation.h"
#include "physics/AnimationSheet.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/present/PictureCache.h"
#include "platform/present/Renderer.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using platform::PictureCache;

// Every animation the title can show, by the sheet it plays.
const AnimationSheet kTitleSheets[] = {
    AnimationSheet::FishIdleLeft,  AnimationSheet::Scared,         AnimationSheet::Crying,
    AnimationSheet::FishHitDown,   AnimationSheet::Happy,          AnimationSheet::RoundFish,
    AnimationSheet::FishRightLeft, AnimationSheet::FishWaterSpill, AnimationSheet::BreathingHard,
    AnimationSheet::StaticWater,   AnimationSheet::WaterBounce,    AnimationSheet::WaterSpill,
    AnimationSheet::JarBlast,      AnimationSheet::IceBreak};

// Twenty-five seconds from the launch: the splash, the skipped movie, the title, the poster's
// eight seconds over it and the title again, its fish idle and swimming.
constexpr int kFrames = 25 * 60;
// Every sixth frame of the home screen is drawn (the cache lets go of pictures after a
// drawing), and the title's first: a sheet let go of shows in the next drawing all the same.
constexpr int kDrawnEvery = 6;

// The cache's budget back to its default at the end, however the test ends.
struct NoRoomToSpare {
    NoRoomToSpare() { PictureCache::shared().setBudgetBytes(0); }
    ~NoRoomToSpare() { PictureCache::shared().setBudgetBytes(PictureCache::kDefaultBudgetBytes); }
};

HomeViewController* homeScreen(AppDelegate& app) {
    for (const auto& child : app.viewController->view()->subviews())
        if (auto* home = dynamic_cast<HomeViewController*>(child.get()))
            return home;
    return nullptr;
}

class TitleSheetsAhead : public ::testing::TestWithParam<HomeLayoutCase> {};

TEST_P(TitleSheetsAhead, AreDecodedWhenTheTitleShowsAndNoFrameOfTheTitleDecodesOne) {
    PictureCache& cache = PictureCache::shared(); // decodes what is asked for ahead
    NoRoomToSpare budget;
    testsupport::TestHost host;
    AppDelegate& app = host.launch(GetParam().screen);
    platform::OffscreenCanvas canvas(host.window().bounds().size, 1);
    ASSERT_TRUE(canvas.isValid());
    auto* service = sharedServices().animationPlayer.get();
    ASSERT_NE(service, nullptr);
    std::set<std::string> sheetFiles;
    for (AnimationSheet sheet : kTitleSheets)
        sheetFiles.insert(service->sheetImage(sheet)->name());

    bool titleChecked = false, posterShown = false;
    std::vector<std::string> decodedByTheTitle;
    for (int frame = 0; frame < kFrames; ++frame) {
        host.advance(1.0 / 60);
        if (!homeScreen(app))
            continue;
        // The title's first frame is drawn, and every sixth after it.
        bool firstOfTheTitle = !titleChecked && navigationState().gameState == GameState::Title;
        if (frame % kDrawnEvery != 0 && !firstOfTheTitle)
            continue;
        // What the workers have in hand is handed over: a drawing decodes only what was not
        // asked for, or was let go of.
        ASSERT_TRUE(cache.waitUntilIdle(30));
        if (firstOfTheTitle) {
            titleChecked = true;
            for (AnimationSheet sheet : kTitleSheets)
                EXPECT_TRUE(service->sheetImage(sheet)->bitmap())
                    << service->sheetImage(sheet)->name() << " is not decoded as the title starts";
        }
        canvas.draw(host.window());
        posterShown = posterShown || navigationState().gameState == GameState::PosterShown;
        for (const auto& name : canvas.renderer().picturesDecodedByLastDrawing())
            if (sheetFiles.count(name))
                decodedByTheTitle.push_back(name + " at " +
                                            std::to_string(frame / 60.0).substr(0, 5) + " s");
    }
    EXPECT_TRUE(titleChecked);
    EXPECT_TRUE(posterShown) << "the first launch's poster showed over the title";
    EXPECT_EQ(navigationState().gameState, GameState::Title);
    std::string listed;
    for (const auto& name : decodedByTheTitle)
        listed += " \"" + name + "\"";
    EXPECT_TRUE(decodedByTheTitle.empty()) << "decoded by the title's frames:" << listed;
}

INSTANTIATE_TEST_SUITE_P(Layouts, TitleSheetsAhead, ::testing::ValuesIn(kHomeLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
