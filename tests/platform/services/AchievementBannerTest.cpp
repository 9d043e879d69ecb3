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

// A banner withdrawn while it slides in or stands (a screen's own bar comes where it shows)
// goes at once, and nothing of it runs on; held meanwhile, it shows again whole and first,
// before those that waited behind it, once let go.
TEST(AchievementBanner, AWithdrawnBannerGoesAtOnceAndShowsAgainFirst) {
    for (double after : {kSlide / 2, kSlide + kStay / 2}) {
        testsupport::TestHost host;
        auto& window = host.window();
        auto& banner = AchievementBanner::shared();
        banner.show("A", "first");
        banner.show("B", "second");
        host.advance(after);
        banner.setHeld(true);
        banner.withdraw();
        EXPECT_EQ(banner.bannerView(), nullptr) << after;
        EXPECT_EQ(window.subviews().size(), 0u) << after;
        EXPECT_EQ(banner.pendingCount(), 2u) << after;
        host.advance(2 * kSlide + kStay);
        EXPECT_EQ(banner.bannerView(), nullptr) << after << ": held";
        banner.setHeld(false);
        ASSERT_NE(banner.titleLabel(), nullptr) << after;
        EXPECT_EQ(banner.titleLabel()->text, "A") << after;
        EXPECT_EQ(banner.textLabel()->text, "first") << after;
        host.advance(kSlide + kStay - 0.05);
        EXPECT_NE(banner.bannerView(), nullptr) << after << ": stands its whole time again";
        host.advance(kSlide + 0.1);
        ASSERT_NE(banner.titleLabel(), nullptr) << after;
        EXPECT_EQ(banner.titleLabel()->text, "B") << after;
    }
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

// A screen gives banners a place: a low one at the bottom edge rises from below and writes
// one line; a place at the top comes down from above with its two lines. Taking the place
// back restores the top edge's centre.
TEST(AchievementBanner, ShowsInThePlaceAScreenGivesIt) {
    struct Case {
        platform::Rect place;
        bool fromBelow;
        bool oneLine;
    };
    for (bool low : {true, false}) {
        testsupport::TestHost host;
        auto& window = host.window();
        double bottom = window.bounds().height();
        const Case c = low ? Case{platform::Rect::make(20, bottom - 29, 440, 28), true, true}
                           : Case{platform::Rect::make(100, 40, 300, 56), false, false};
        AchievementBanner::setPlace(c.place);
        auto& banner = AchievementBanner::shared();
        banner.show("Defender", "5 retries in one level");
        auto* bar = banner.bannerView();
        ASSERT_NE(bar, nullptr);
        double startY = bar->layer()->presentation().position.y;
        if (c.fromBelow)
            EXPECT_GT(startY - c.place.height() / 2, window.bounds().height() - 0.01);
        else
            EXPECT_LT(startY + c.place.height() / 2, 0.01);
        host.advance(kSlide + 0.01);
        EXPECT_EQ(bar->frame(), c.place);
        const platform::Rect title = banner.titleLabel()->frame();
        const platform::Rect text = banner.textLabel()->frame();
        if (c.oneLine) {
            EXPECT_DOUBLE_EQ(title.midY(), text.midY()) << "side by side";
            EXPECT_LE(title.maxX(), text.minX());
        } else {
            EXPECT_LE(title.maxY(), text.minY()) << "one under the other";
        }
        EXPECT_LE(text.maxX(), c.place.width());
        host.advance(kStay + kSlide + 0.02);
        EXPECT_EQ(banner.bannerView(), nullptr);
        AchievementBanner::setPlace(std::nullopt);
        banner.show("A", "first");
        host.advance(kSlide + 0.01);
        ASSERT_NE(banner.bannerView(), nullptr);
        EXPECT_DOUBLE_EQ(banner.bannerView()->frame().midX(), window.bounds().midX());
        EXPECT_LT(banner.bannerView()->frame().maxY(), window.bounds().height() / 2);
    }
}

// Held back while a screen's strip stands where banners show: what is asked for waits, and
// shows in turn once let go; a banner already standing finishes as usual.
TEST(AchievementBanner, HeldBannersWaitUntilLetGo) {
    testsupport::TestHost host;
    host.window();
    auto& banner = AchievementBanner::shared();
    banner.show("A", "first");
    banner.setHeld(true);
    banner.show("B", "second");
    host.advance(2 * kSlide + kStay + 0.01);
    EXPECT_EQ(banner.bannerView(), nullptr) << "A finished, B waits";
    EXPECT_EQ(banner.pendingCount(), 1u);
    host.advance(10);
    EXPECT_EQ(banner.bannerView(), nullptr);
    banner.setHeld(false);
    ASSERT_NE(banner.titleLabel(), nullptr);
    EXPECT_EQ(banner.titleLabel()->text, "B");
}
