#include "TitleStage.h"

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"

#include <cmath>

namespace {

std::string imageName(const platform::ImageView* view) {
    return view && view->image() ? view->image()->name() : std::string();
}

int indexIn(const platform::View& parent, const platform::View* child) {
    const auto& list = parent.subviews();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == child)
            return static_cast<int>(i);
    return -1;
}

} // namespace

struct TitleSceneryCase {
    platform::Screen screen;
    double screenWidth;
    const char* cloudImage;
    const char* firstWater;
    float fanStep;
};

class TitleSceneryLayouts : public ::testing::TestWithParam<TitleSceneryCase> {};

TEST_P(TitleSceneryLayouts, LiesUnderTheFrontPictureAndMovesOnEveryFrame) {
    const auto& c = GetParam();
    testsupport::TestHost host;
    // The holiday poster of a first launch was seen at an earlier one: the title is up.
    platform::UserDefaults::standard().set("Xmas_Img", 1);
    AppDelegate& app = host.launch(c.screen);
    // Up to the home screen's set-up, then exactly six frames.
    host.advance(3.62);
    HomeViewController* home = nullptr;
    for (const auto& child : app.viewController->view()->subviews())
        if (auto* found = dynamic_cast<HomeViewController*>(child.get()))
            home = found;
    ASSERT_NE(home, nullptr);
    TitleScenery& scenery = *home->titleScenery();
    EXPECT_EQ(imageName(scenery.cloud(0)), c.cloudImage);
    int front = indexIn(*home->titleView, home->bgImage.get());
    for (int i = 0; i < TitleScenery::kCloudCount; ++i) {
        int at = indexIn(*home->titleView, scenery.cloud(i));
        EXPECT_LT(at, front) << i;
        EXPECT_GT(at, 0) << i; // over the sky
    }
    EXPECT_GT(indexIn(*home->titleView, home->fanImage.get()), front);
    // Element views of the scene lie over the scenery.
    EXPECT_GT(indexIn(*home->titleView, Box2DAdapter::viewOf(jarScene().jarBody)), front);

    // The first water frame shows on the sixth scenery step.
    for (int i = 0; i < 120 && scenery.waterTickCount() < 5; ++i)
        host.advance(1.0 / 60);
    ASSERT_EQ(scenery.waterTickCount(), 5);
    EXPECT_EQ(scenery.waterCounter(), 0);
    host.advance(1.0 / 60);
    ASSERT_EQ(scenery.waterTickCount(), 6);
    EXPECT_EQ(scenery.waterCounter(), 1);
    EXPECT_EQ(imageName(home->waterBaseAnim.get()), c.firstWater);
    EXPECT_NEAR(scenery.angleFan(), -6 * c.fanStep, 1e-5);

    // A single cloud that leaves on the left comes back half its width past the right edge.
    auto* cloud = scenery.cloud(1);
    double width = cloud->frame().size.width;
    cloud->setCenter({-width / 2 + 0.01, cloud->center().y});
    scenery.cloudMove();
    EXPECT_DOUBLE_EQ(cloud->center().x, width / 2 + c.screenWidth);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TitleSceneryLayouts,
    ::testing::Values(TitleSceneryCase{platform::Screen::tablet(), 1024, "Cloudbg 1~ipad.png",
                                       "Water10001~ipad.png", 0.04f},
                      TitleSceneryCase{platform::Screen::phone(), 480, "Cloudbg 1~iphone.png",
                                       "Water10001.png", 0.02f},
                      TitleSceneryCase{platform::Screen::tallPhone(), 568, "Cloudbg 1~iphone.png",
                                       "Water10001.png", 0.02f}));

TEST(TitleScenery, EachPairIsOneEndlessBandAtItsLeadersSpeed) {
    for (auto layout : {DeviceLayout::Tablet, DeviceLayout::Phone}) {
        auto holder = std::make_shared<platform::View>(platform::Rect::make(0, 0, 1024, 768));
        TitleScenery scenery;
        scenery.createHomeView(layout, {holder.get(), nullptr, nullptr, nullptr});
        for (auto [a, b] : {std::pair{2, 3}, std::pair{4, 5}}) {
            auto* lead = scenery.cloud(a);
            auto* follow = scenery.cloud(b);
            double y = follow->center().y;
            for (int tick = 0; tick < 3000; ++tick) {
                scenery.cloudMove();
                // From the first step on the follower stands two widths right of the leader.
                double spacing = std::abs(follow->center().x - lead->center().x);
                ASSERT_NEAR(spacing, 2 * lead->frame().size.width, 1e-6) << tick;
            }
            EXPECT_EQ(follow->center().y, y);
        }
    }
}

TEST(TitleScenery, OnPhonesTheFirstBandMovesFasterWhileItsSecondStripLeads) {
    auto holder = std::make_shared<platform::View>(platform::Rect::make(0, 0, 480, 320));
    TitleScenery scenery;
    scenery.createHomeView(DeviceLayout::Phone, {holder.get(), nullptr, nullptr, nullptr});
    auto* two = scenery.cloud(2);
    auto* three = scenery.cloud(3);
    double x = two->center().x;
    scenery.cloudMove();
    EXPECT_NEAR(two->center().x, x - 0.05, 1e-9);
    // Put cloud 3 in the lead: its left edge past 0, cloud 2 beyond it.
    three->setCenter({three->frame().size.width / 2 - 1, three->center().y});
    two->setCenter({three->center().x + 750, two->center().y});
    double lead = three->center().x;
    scenery.cloudMove();
    EXPECT_NEAR(three->center().x, lead - 0.105, 1e-9);
    EXPECT_NEAR(two->center().x, three->center().x + 750, 1e-9);
}
