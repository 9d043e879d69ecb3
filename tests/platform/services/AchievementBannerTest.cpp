#include "platform/services/AchievementBanner.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

using platform::AchievementBanner;

namespace {
constexpr double kSlide = AchievementBanner::kSlideDuration;
constexpr double kStay = AchievementBanner::kStayDuration;
} // namespace

TEST(AchievementBanner, SlidesInAtTheTopStaysAndSlidesOut) {
    testsupport::TestHost host;
    auto& window = host.window();
    auto& banner = AchievementBanner::shared();
    banner.show("Quick Learner", "All the stars of the first pack");
    auto* bar = banner.bannerView();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->superview(), &window);
    EXPECT_EQ(banner.titleLabel()->text, "Quick Learner");
    EXPECT_EQ(banner.textLabel()->text, "All the stars of the first pack");
    EXPECT_LT(bar->layer()->presentation().position.y, 0) << "starts above the top edge";
    host.advance(kSlide + 0.01);
    EXPECT_GT(bar->frame().minY(), 0);
    EXPECT_DOUBLE_EQ(bar->frame().midX(), window.bounds().midX());
    host.advance(kStay - 0.02);
    EXPECT_NE(banner.bannerView(), nullptr) << "still standing";
    host.advance(kSlide + 0.02);
    EXPECT_EQ(banner.bannerView(), nullptr);
    EXPECT_EQ(window.subviews().size(), 0u);
}

TEST(AchievementBanner, ShowsQueuedBannersOneAtATimeInOrder) {
    testsupport::TestHost host;
    host.window();
    auto& banner = AchievementBanner::shared();
    banner.show("A", "first");
    banner.show("B", "second");
    banner.show("C", "third");
    EXPECT_EQ(banner.pendingCount(), 2u);
    std::vector<std::string> shown;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(banner.titleLabel(), nullptr);
        shown.push_back(banner.titleLabel()->text);
        EXPECT_EQ(host.window().subviews().size(), 1u) << "one at a time";
        host.advance(2 * kSlide + kStay + 0.01);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(banner.bannerView(), nullptr);
}

TEST(AchievementBanner, WaitsForAKeyWindow) {
    testsupport::TestHost host;
    auto& banner = AchievementBanner::shared();
    banner.show("A", "first");
    EXPECT_EQ(banner.bannerView(), nullptr);
    host.window();
    banner.show("B", "second");
    ASSERT_NE(banner.titleLabel(), nullptr);
    EXPECT_EQ(banner.titleLabel()->text, "A");
}

TEST(AchievementBanner, GoingAwayTakesTheBarOffAndCancelsItsTimer) {
    testsupport::TestHost host;
    host.window();
    AchievementBanner::shared().show("A", "first");
    host.advance(kSlide + 0.1); // standing: the slide-out timer is pending
    AchievementBanner::resetShared();
    EXPECT_EQ(host.window().subviews().size(), 0u);
    host.advance(10); // the cancelled timer and animations run nothing
    EXPECT_EQ(host.window().subviews().size(), 0u);
    EXPECT_EQ(host.window().layer()->animationCountInTree(), 0u);
}
