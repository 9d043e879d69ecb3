/*
 * Checks how LevelScenery fills a screen's background views and moves them. Most tests build a
 * small set of views by hand, let cloudIntialization put a pack's pictures and clouds into them,
 * then call cloudMove and read back positions, picture names and the order of subviews. The build
 * has to come before any move, since it makes the clouds that cloudMove shifts. One test runs the
 * same object inside a real GameplayStage, and the last compares the pictures asked for ahead with
 * those a built scenery shows.
 */
#include "GameplayStage.h"

#include "gameplay/LevelScenery.h"
#include "platform/animation/Animation.h"
#include "platform/animation/Layer.h"
#include "platform/graphics/Image.h"
#include "platform/present/PictureCache.h"
#include "platform/ui/ImageView.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// The screen's scenery outlets, as the interface file gives them.
struct SceneryViews {
    explicit SceneryViews(DeviceLayout layout) {
        bool pad = layout == DeviceLayout::Tablet;
        double w = pad ? 1024 : layout == DeviceLayout::TallPhone ? 568 : 480;
        double h = pad ? 768 : 320;
        cloudView = std::make_shared<platform::View>(platform::Rect::make(0, 0, w, h));
        // The static background stays outside cloudView, so a walk over cloudView's subviews
        // doesn't meet it and a test that needs it has to name it.
        bgStaticImage = platform::ImageView::make(platform::Rect::make(0, 0, w, h));
        bgImage = platform::ImageView::make(platform::Rect::make(0, 0, w, h));
        fanImage = platform::ImageView::make(platform::Rect::make(100, 100, 60, 60));
        // The foreground goes in before the fan, so the fan starts out directly above it.
        cloudView->addSubview(bgImage);
        cloudView->addSubview(fanImage);
    }
    // These are raw pointers into the shared pointers below. The tests declare their SceneryViews
    // before the LevelScenery, so the views are destroyed after the scenery that points at them.
    LevelScenery::Views views() const {
        return {cloudView.get(), bgImage.get(), bgStaticImage.get(), fanImage.get()};
    }
    std::shared_ptr<platform::View> cloudView;
    std::shared_ptr<platform::ImageView> bgStaticImage, bgImage, fanImage;
};

// A null view and a view without a picture both give an empty name, so a missing picture shows up
// as a failed comparison instead of a crash.
std::string imageName(const platform::ImageView* view) {
    return view && view->image() ? view->image()->name() : std::string();
}

} // namespace

// The pack counts from 0 and the scenery from 1: pack 2 gives scenery 3, while pack 4 goes back to
// scenery 1.
struct SceneryCase {
    int pack;
    DeviceLayout layout;
    int scenery;
    const char* bgImage;
    const char* bgStaticImage;
    const char* cloud0;
    bool fanShown;
};

class SceneryByPack : public ::testing::TestWithParam<SceneryCase> {};

TEST_P(SceneryByPack, ShowsThePacksPicturesWithTheForegroundOverTheClouds) {
    const auto& c = GetParam();
    SceneryViews v(c.layout);
    LevelScenery scenery;
    scenery.cloudIntialization(c.pack, c.layout, v.views());
    EXPECT_EQ(scenery.scenery(), c.scenery);
    EXPECT_EQ(imageName(v.bgImage.get()), c.bgImage);
    EXPECT_EQ(imageName(v.bgStaticImage.get()), c.bgStaticImage);
    EXPECT_EQ(imageName(scenery.cloud(0)), c.cloud0);
    // A pack without a fan hides it but leaves it in cloudView, which is why the order check below
    // holds for those packs too.
    EXPECT_EQ(!v.fanImage->isHidden(), c.fanShown);
    // Seven clouds, then the foreground and the fan on top (the night's light above all on
    // the tablet).
    const auto& order = v.cloudView->subviews();
    // Both start at 0, so if neither view is found the check that fan equals bg + 1 still fails.
    std::size_t fan = 0, bg = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == v.fanImage)
            fan = i;
        if (order[i] == v.bgImage)
            bg = i;
    }
    EXPECT_EQ(fan, bg + 1);
    // The check is a minimum because a scenery may add views besides the seven clouds, as pack 2
    // does with its stars on the phone.
    EXPECT_GE(bg, 7u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SceneryByPack,
    ::testing::Values(SceneryCase{0, DeviceLayout::Tablet, 1, "Pack1BG~ipad.png",
                                  "BlueScreen~ipad.png", "Cloudbg 1~ipad.png", true},
                      // The reward pack plays in the first pack's scenery, fan and all.
                      SceneryCase{4, DeviceLayout::Phone, 1, "Pack1BG~iphone.png", "BlueScreen.png",
                                  "Cloudbg 1~iphone.png", true},
                      SceneryCase{1, DeviceLayout::TallPhone, 2, "BgPack2Iphone5.png",
                                  "BG Pack 2a~iphone.png", "Cloudbg 1~iphone.png", false},
                      SceneryCase{2, DeviceLayout::Tablet, 3, "Pack3BG~ipad.png",
                                  "BG Pack 3 Black~ipad.png", "Pack 3 Cloud A~ipad.png", false},
                      SceneryCase{3, DeviceLayout::TallPhone, 4, "BgPack4Iphone5.png",
                                  "Pack4BGIphone5.png", "Pack 4 BG-2~iPhone5.png", false},
                      SceneryCase{3, DeviceLayout::Phone, 4, "Pack 4 BG-4~iPhone.png",
                                  "Pack4BG1~iPhone.png", "Pack 4 BG-2~iPhone.png", false}));

TEST(Scenery, APackBeyondTheRewardPackShowsNoneButStillMakesSevenEmptyClouds) {
    SceneryViews v(DeviceLayout::Tablet);
    LevelScenery scenery;
    scenery.cloudIntialization(7, DeviceLayout::Tablet, v.views());
    EXPECT_EQ(scenery.scenery(), 0);
    for (int i = 0; i < LevelScenery::kCloudCount; ++i) {
        ASSERT_NE(scenery.cloud(i), nullptr);
        EXPECT_EQ(scenery.cloud(i)->frame(), platform::Rect::make(0, 0, 100, 100));
    }
    // With no scenery chosen a move must leave the empty clouds where they are.
    scenery.cloudMove(3);
    EXPECT_EQ(scenery.cloud(0)->frame(), platform::Rect::make(0, 0, 100, 100));
}

// The five builds run on one object and end on pack 2, so a cloud, star layer or light left over
// from an earlier pack would raise the count above 7 + 1 + 1 + 1 = 10.
TEST(Scenery, ARebuildReplacesTheCloudsInsteadOfAddingToThem) {
    SceneryViews v(DeviceLayout::Phone);
    LevelScenery scenery;
    for (int pack : {0, 2, 3, 1, 2})
        scenery.cloudIntialization(pack, DeviceLayout::Phone, v.views());
    // Seven clouds, the stars, the foreground and the fan (the light hangs in the foreground).
    EXPECT_EQ(v.cloudView->subviews().size(), 10u);
    // The foreground and the fan belong to the caller and must survive the removal; the light
    // hanging in the foreground must not.
    scenery.removeClouds();
    EXPECT_EQ(v.cloudView->subviews().size(), 2u);
    EXPECT_TRUE(v.bgImage->subviews().empty());
}

struct WrapCase {
    DeviceLayout layout;
    int pack;
    int cloud;
    // Points a cloud moves to the left in one call of cloudMove.
    double step;
    bool far;
    double screenWidth;
};

class SceneryWraps : public ::testing::TestWithParam<WrapCase> {};

// A single cloud drifts by its step each tick; once its centre passes −width/2 it comes
// back with its left edge at the right screen edge (far wrap: half a width further out).
TEST_P(SceneryWraps, DriftAndComeBackAtTheRightEdge) {
    const auto& c = GetParam();
    SceneryViews v(c.layout);
    LevelScenery scenery;
    scenery.cloudIntialization(c.pack, c.layout, v.views());
    auto* cloud = scenery.cloud(c.cloud);
    double width = cloud->frame().size.width;
    double y = cloud->center().y;
    double x0 = cloud->center().x;
    scenery.cloudMove(1);
    EXPECT_NEAR(cloud->center().x, x0 - c.step, 1e-9);
    // Just short of −width/2 it does not wrap yet; the next tick takes it past and back.
    cloud->setCenter({-width / 2 + c.step + 1e-6, y});
    // With a step of 0.2 the centre was put at −width/2 + 0.200001, so this move leaves it at
    // −width/2 + 0.000001, still inside the limit. The next one would reach −width/2 − 0.199999
    // and so wraps.
    scenery.cloudMove(1);
    EXPECT_NEAR(cloud->center().x, -width / 2 + 1e-6, 1e-9);
    scenery.cloudMove(1);
    // The landing place doesn't depend on how far the cloud overshot the limit. A near wrap on the
    // 480-point phone puts the centre at width/2 + 480, hence the left edge at 480; a far wrap
    // puts that edge at 480 + width/2.
    EXPECT_NEAR(cloud->center().x, c.far ? width + c.screenWidth : width / 2 + c.screenWidth, 1e-9);
    EXPECT_EQ(cloud->center().y, y);
}

INSTANTIATE_TEST_SUITE_P(Table, SceneryWraps,
                         ::testing::Values(WrapCase{DeviceLayout::Tablet, 0, 0, 1.0, false, 1024},
                                           WrapCase{DeviceLayout::Phone, 0, 1, 0.2, false, 480},
                                           WrapCase{DeviceLayout::TallPhone, 1, 0, 0.4, false, 568},
                                           WrapCase{DeviceLayout::Phone, 2, 1, 0.075, false, 480},
                                           WrapCase{DeviceLayout::Tablet, 2, 2, 0.05, false, 1024},
                                           WrapCase{DeviceLayout::Tablet, 3, 5, 0.6, true, 1024},
                                           WrapCase{DeviceLayout::TallPhone, 3, 3, 0.1, true,
                                                    568}));

// A strip's extent in the cloud view: the cloud and its mirrored child, if it has one.
std::pair<double, double> stripExtent(const platform::View& cloud) {
    // A child's frame is in the cloud's own coordinates, so the cloud's left edge is added. A
    // cloud at −300, 600 wide, with a child at 600 of the same width reaches from −300 to 900.
    // Only the right end can grow here.
    double left = cloud.frame().origin.x;
    double right = left + cloud.frame().size.width;
    for (const auto& child : cloud.subviews())
        right = std::max(right, left + child->frame().origin.x + child->frame().size.width);
    return {left, right};
}

TEST(Scenery, APairOfStripsCoversTheScreenWithoutASeam) {
    struct Pair {
        int pack;
        DeviceLayout layout;
        int a, b;
    };
    for (auto [pack, layout, ia, ib] :
         {Pair{0, DeviceLayout::Tablet, 2, 3}, Pair{0, DeviceLayout::Tablet, 4, 5},
          Pair{0, DeviceLayout::Phone, 2, 3}, Pair{0, DeviceLayout::Phone, 4, 5},
          Pair{1, DeviceLayout::Tablet, 2, 3}, Pair{1, DeviceLayout::Tablet, 4, 5},
          Pair{1, DeviceLayout::Phone, 2, 3}, Pair{1, DeviceLayout::Phone, 4, 5}}) {
        SceneryViews v(layout);
        LevelScenery scenery;
        scenery.cloudIntialization(pack, layout, v.views());
        double screen = v.cloudView->bounds().width();
        // Long enough for each pair to leapfrog more than once.
        for (int tick = 0; tick <= 40000; ++tick) {
            // The extents are taken anew at each tick and sorted by left edge, because the strip
            // that wraps goes from leading to trailing.
            auto first = stripExtent(*scenery.cloud(ia));
            auto second = stripExtent(*scenery.cloud(ib));
            if (second.first < first.first)
                std::swap(first, second);
            // The trailing strip starts inside the leading one: drawn at a fraction of a
            // point, the two soft edges still meet on opaque picture.
            ASSERT_LT(second.first, first.second - 0.5)
                << "pack " << pack << " clouds " << ia << "/" << ib << " tick " << tick;
            // These two checks and the overlap above belong together: the left strip covers the
            // left edge, the right strip covers the right edge, and the overlap rules out a gap
            // between them.
            ASSERT_LE(first.first, 0.0) << "tick " << tick;
            ASSERT_GE(second.second, screen) << "tick " << tick;
            // The move comes after the checks, so tick 0 tests the layout as it was built.
            scenery.cloudMove(1);
        }
    }
}

TEST(Scenery, TheFanTurnsBackwardsOnlyInTheFirstScenery) {
    SceneryViews v(DeviceLayout::Tablet);
    LevelScenery scenery;
    scenery.cloudIntialization(0, DeviceLayout::Tablet, v.views());
    for (int i = 0; i < 60; ++i)
        scenery.cloudMove(1);
    // Sixty moves at −0.04 each make −2.4.
    EXPECT_NEAR(scenery.angleFan(), -2.4, 1e-4);
    // The same object is rebuilt with its fan already turned, so the zero below also shows that
    // the old angle is not carried into the second scenery.
    scenery.cloudIntialization(1, DeviceLayout::Tablet, v.views());
    scenery.cloudMove(1);
    EXPECT_FLOAT_EQ(scenery.angleFan(), 0);
}

TEST(Scenery, TheStarsFadeOutFirstAndComeBackTwiceAsFastOnPhones) {
    SceneryViews v(DeviceLayout::Phone);
    LevelScenery scenery;
    scenery.cloudIntialization(2, DeviceLayout::Phone, v.views());
    auto* stars = scenery.pack3Star();
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(stars->superview(), v.cloudView.get());
    ASSERT_NE(scenery.pack3Light(), nullptr);
    EXPECT_EQ(scenery.pack3Light()->superview(), v.bgImage.get());
    EXPECT_TRUE(scenery.pack3Light()->layer()->animationForKey("rotate"));
    int out = 0, in = 0;
    // The limit of 1000 ends the loop if the value never crosses zero; the count check below then
    // fails instead of the test hanging.
    while (scenery.alphaPackLight() > 0 && out < 1000) {
        scenery.cloudMove(1);
        out += 1;
    }
    // This loop stops at the first value above zero and still expects about 96 ticks, so
    // alphaPackLight has to stay at or below zero during the whole return. The count comes from
    // 1.005 / 0.0105, about 95.7, rounded up.
    while (scenery.alphaPackLight() <= 0 && in < 1000) {
        scenery.cloudMove(1);
        in += 1;
    }
    // 1 → below 0 at 0.005 a tick, then back above 1 at 0.0105.
    EXPECT_NEAR(out, 201, 1);
    EXPECT_NEAR(in, 96, 1);
}

// The frames are named once and kept: coming back to a frame shows it again, and a strip given
// another picture in between gets its frame back at the next move.
TEST(Scenery, TheSeasideWaterShowsTheLayoutsFramesFromTheFirstOn) {
    for (auto [layout, first, fifth] :
         {std::tuple{DeviceLayout::Tablet, "Water10001~ipad.png", "Water10005~ipad.png"},
          std::tuple{DeviceLayout::Phone, "Water10001~iphone.png", "Water10005~iphone.png"}}) {
        SceneryViews v(layout);
        LevelScenery scenery;
        scenery.cloudIntialization(3, layout, v.views());
        ASSERT_NE(scenery.waterBaseAnim1(), nullptr);
        EXPECT_EQ(scenery.waterBaseAnim1()->superview(), scenery.cloud(6));
        scenery.cloudMove(0);
        EXPECT_EQ(imageName(scenery.waterBaseAnim1()), first);
        // The frame follows from the argument and not from the number of calls: 5 shows the fifth
        // frame at once and 1 goes back to the first. The 0 above also gave the first.
        scenery.cloudMove(5);
        EXPECT_EQ(imageName(scenery.waterBaseAnim1()), fifth);
        scenery.cloudMove(1);
        EXPECT_EQ(imageName(scenery.waterBaseAnim1()), first);
        // The next move asks for the same frame as the last one, so a move that compared just the
        // frame numbers would leave the rope standing.
        scenery.waterBaseAnim1()->setImage(platform::Image::named("rope.png"));
        scenery.cloudMove(1);
        EXPECT_EQ(imageName(scenery.waterBaseAnim1()), first);
        scenery.waterBaseAnim1()->setImage(nullptr);
        scenery.cloudMove(5);
        EXPECT_EQ(imageName(scenery.waterBaseAnim1()), fifth);
    }
}

// On the real screen: the scenery moves with the tick while the level is played, and a
// restart builds it afresh.
TEST(SceneryOnTheScreen, MovesWithTheTickAndIsRebuiltOnRestart) {
    GameplayStage stage(30, platform::Screen::tallPhone());
    const LevelScenery& scenery = stage.screen->levelScenery();
    EXPECT_EQ(scenery.scenery(), 2);
    double x0 = scenery.cloud(0)->center().x;
    stage.ticks(60);
    // At 0.4 points a move, sixty moves would make 24 points; asking for 10 leaves room for ticks
    // in which the scenery stands still.
    EXPECT_LT(scenery.cloud(0)->center().x, x0 - 10);
    stage.screen->resetBtnTapped();
    // No tick has run since the restart, so the rebuilt cloud must stand exactly at its starting
    // place. The cloud is asked for again because a rebuild replaces the clouds.
    EXPECT_DOUBLE_EQ(scenery.cloud(0)->center().x, x0);
    int clouds = 0;
    for (int i = 0; i < LevelScenery::kCloudCount; ++i)
        clouds += scenery.cloud(i)->superview() != nullptr;
    EXPECT_EQ(clouds, 7);
}

TEST(Scenery, ThePicturesAskedForAheadAreThoseALevelStartShows) {
    platform::PictureCache::shared(); // decodes what is asked for ahead, as where a window draws
    for (DeviceLayout layout : {DeviceLayout::Tablet, DeviceLayout::Phone, DeviceLayout::TallPhone})
        for (int pack = 0; pack <= 4; ++pack) {
            // Each round starts with an empty image cache, so pictures loaded for an earlier pack
            // or layout can't stand in for ones askAhead left out.
            platform::Image::clearCache();
            LevelScenery::askAhead(pack, layout, 30);
            ASSERT_TRUE(platform::PictureCache::shared().waitUntilIdle(30));
            SceneryViews v(layout);
            LevelScenery scenery;
            scenery.cloudIntialization(pack, layout, v.views());
            // The static background is put in by hand because it doesn't hang in cloudView, where
            // the walk below begins.
            std::vector<const platform::ImageView*> shown{v.bgStaticImage.get()};
            // It is a std::function so that the lambda can call itself. A hidden image view, such
            // as the fan outside the first scenery, is left out, but its children are still
            // visited.
            std::function<void(const platform::View&)> collect = [&](const platform::View& view) {
                if (auto* image = dynamic_cast<const platform::ImageView*>(&view))
                    if (!view.isHidden())
                        shown.push_back(image);
                for (const auto& child : view.subviews())
                    collect(*child);
            };
            collect(*v.cloudView);
            // The loop below skips missing pictures, so without this check it could pass with no
            // foreground picture to look at.
            ASSERT_FALSE(v.bgImage->image()->isMissing()) << "the bundle has the scenery";
            for (const auto* view : shown)
                if (view->image() && !view->image()->isMissing()) {
                    EXPECT_TRUE(view->image()->bitmap())
                        << "pack " << pack << ": " << view->image()->name();
                }
        }
}
