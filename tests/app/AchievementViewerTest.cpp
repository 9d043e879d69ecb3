// The level-start achievement bar and the achievement list's tiles.
#include "app/AchievementViewer.h"
#include "app/AcheivementTileView.h"
#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "menus/HomeViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "shared/SharedRecords.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

using platform::Screen;

namespace {

AchievementData achievement(int id, const char* title, int status) {
    AchievementData data;
    data.ID = id;
    data.title = title;
    data.description = std::string(title) + " to do";
    data.postDescription = std::string(title) + " done";
    data.completeStatus = status;
    return data;
}

// Counts the hide notifications.
struct Hides {
    int count = 0;
    Hides() {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, AchievementViewer::kHideNotification, [this](const platform::Notification& n) {
                ++count;
                EXPECT_EQ(n.object, nullptr);
            });
    }
    ~Hides() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
};

const platform::Label* labelAt(const platform::View& bar, double x, double y) {
    for (const auto& view : bar.subviews())
        if (auto* label = dynamic_cast<const platform::Label*>(view.get()))
            if (label->frame().origin == platform::Point{x, y})
                return label;
    return nullptr;
}

} // namespace

// The strip stands in the band below the floor of every level (703 points down on tablets,
// 290 on phones) and slides out of the window below it.
TEST(AchievementViewer, SlidesUpStaysFiveSecondsSlidesDownAndThenSaysSo) {
    struct Case {
        Screen screen;
        double x;
        double hiddenY;
        double shownY;
        platform::Size bar;
    };
    const Case cases[] = {{Screen::tablet(), 512, 800, 740, {907, 56}},
                          {Screen::phone(), 240, 336, 306, {453, 28}},
                          {Screen::tallPhone(), 284, 336, 306, {453, 28}}};
    for (const auto& c : cases) {
        testsupport::TestHost host;
        auto& delegate = host.launch(c.screen);
        host.advance(6);
        Hides hides;
        AchievementViewer viewer;
        viewer.addLevelStartAchievement({achievement(3, "Ice Breaker", 2)});
        ASSERT_TRUE(viewer.bgView);
        EXPECT_EQ(viewer.bgView->superview(), delegate.viewController->view().get());
        EXPECT_EQ(viewer.bgView->image()->name(), "Achievement bar opening.png");
        EXPECT_EQ(viewer.offset_iphone, c.screen.bounds().height() == 568 ? 44 : 0);
        EXPECT_EQ(viewer.bgView->layer()->presentation().position,
                  (platform::Point{c.x, c.hiddenY}));
        double start = host.now();
        auto at = [&](double t) { host.advance(start + t - host.now()); };
        at(0.51);
        EXPECT_EQ(viewer.bgView->center(), (platform::Point{c.x, c.shownY}));
        EXPECT_EQ(viewer.bgView->frame(), viewer.bgView->frame().integral());
        EXPECT_GE(viewer.bgView->bounds().width(), c.bar.width);
        platform::Rect shown = viewer.bgView->frame();
        double floor = c.screen.bounds().height() == 768 ? 703 : 290;
        EXPECT_GE(shown.minY(), floor) << "over the floor, where the pieces stand";
        EXPECT_LE(shown.maxY(), c.screen.bounds().height());
        at(5.49);
        EXPECT_EQ(viewer.bgView->layer()->presentation().position.y, c.shownY) << "stays";
        at(5.99);
        EXPECT_EQ(hides.count, 0);
        at(6.01);
        EXPECT_EQ(hides.count, 1);
        EXPECT_EQ(viewer.bgView->center(), (platform::Point{c.x, c.hiddenY}));
        EXPECT_NE(viewer.bgView->superview(), nullptr) << "below the edge until removed";
        viewer.removeAll();
        EXPECT_FALSE(viewer.bgView);
        host.advance(10);
        EXPECT_EQ(hides.count, 1);
    }
}

// The rows take turns in the strip, the last achievement first, each for 2.5 s; three
// rows keep the strip up for 7.5 s.
TEST(AchievementViewer, TheRowsTakeTurnsLastAchievementFirst) {
    testsupport::TestHost host;
    host.launch();
    host.advance(6);
    Hides hides;
    AchievementViewer viewer;
    viewer.addLevelStartAchievement(
        {achievement(1, "A", 3), achievement(2, "B", -1), achievement(3, "C", 0)});
    auto rows = viewer.rows();
    ASSERT_EQ(rows.size(), 3u);
    struct Row {
        const char* title;
        const char* status;
    };
    const Row expected[] = {{"C", "0 done"}, {"B", "Done"}, {"A", "3 done"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = *rows[i];
        EXPECT_EQ(row.frame(), platform::Rect::make(0, 0, 907, 56))
            << "every row in the strip's one place";
        const auto* title = labelAt(row, 70, 8);
        ASSERT_NE(title, nullptr) << expected[i].title;
        EXPECT_EQ(title->text, expected[i].title);
        EXPECT_EQ(title->font, platform::Font::named("Cheri", 24));
        EXPECT_EQ(title->textColor, platform::Color::fromRGB255(250, 253, 1));
        ASSERT_EQ(title->subviews().size(), 1u) << "the outline";
        const auto& outline = dynamic_cast<const platform::Label&>(*title->subviews()[0]);
        EXPECT_EQ(outline.text, expected[i].title);
        EXPECT_EQ(outline.frame(), platform::Rect::make(0, 0, 200, 40));
        EXPECT_EQ(outline.font, platform::Font::named("Cheri Liney", 24));
        const auto* status = labelAt(row, 760, 13);
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->text, expected[i].status);
        EXPECT_EQ(status->textAlignment, platform::TextAlignment::Right);
        ASSERT_NE(labelAt(row, 250, 13), nullptr);
        EXPECT_EQ(labelAt(row, 250, 13)->text, std::string(expected[i].title) + " to do");
    }
    auto showing = [&] {
        std::string titles;
        for (auto* row : viewer.rows())
            if (!row->isHidden())
                titles += labelAt(*row, 70, 8)->text;
        return titles;
    };
    double start = host.now();
    auto at = [&](double t) { host.advance(start + t - host.now()); };
    EXPECT_EQ(showing(), "C");
    at(0.5 + 2.4);
    EXPECT_EQ(showing(), "C");
    at(0.5 + 2.6);
    EXPECT_EQ(showing(), "B");
    at(0.5 + 5.1);
    EXPECT_EQ(showing(), "A");
    at(0.5 + 7.4);
    EXPECT_EQ(viewer.bgView->layer()->presentation().position.y, 740) << "still standing";
    at(0.5 + 7.5 + 0.49);
    EXPECT_EQ(hides.count, 0);
    at(0.5 + 7.5 + 0.51);
    EXPECT_EQ(hides.count, 1);
}

TEST(AchievementViewer, AnEmptyListStillSlidesInAndOut) {
    testsupport::TestHost host;
    host.launch(Screen::phone());
    host.advance(6);
    Hides hides;
    AchievementViewer viewer;
    viewer.addLevelStartAchievement({});
    ASSERT_TRUE(viewer.bgView);
    EXPECT_TRUE(viewer.bgView->subviews().empty());
    host.advance(6.1);
    EXPECT_EQ(hides.count, 1);
}

TEST(AchievementViewer, TearingItDownCancelsTheSlideOutAndTheSlides) {
    struct Case {
        const char* when;
        double after;
        bool destroy; // instead of removeAll
    };
    const Case cases[] = {{"sliding in", 0.2, false},
                          {"standing", 2.0, false},
                          {"sliding out", 5.7, false},
                          {"standing, viewer gone", 2.0, true}};
    for (const auto& c : cases) {
        testsupport::TestHost host;
        auto& delegate = host.launch();
        host.advance(6);
        Hides hides;
        auto viewer = std::make_unique<AchievementViewer>();
        viewer->addLevelStartAchievement({achievement(1, "A", 3)});
        std::weak_ptr<platform::View> bar = viewer->bgView;
        host.advance(c.after);
        if (c.destroy)
            viewer.reset();
        else
            viewer->removeAll();
        EXPECT_TRUE(bar.expired()) << c.when << ": released";
        // The title behind it keeps its own animations (the fish and the water in its jar).
        std::size_t title = 0;
        for (const auto& child : delegate.viewController->view()->subviews())
            if (auto* home = dynamic_cast<HomeViewController*>(child.get()))
                title += home->titleView->layer()->animationCountInTree();
        EXPECT_EQ(delegate.viewController->view()->layer()->animationCountInTree(), title)
            << c.when;
        host.advance(10);
        EXPECT_EQ(hides.count, 0) << c.when;
    }
}

TEST(AchievementTile, ShowsThePanelTextAndProgressOfAnAchievement) {
    struct Case {
        AchievementData data;
        const char* panel;
        const char* text;
        const char* status;
    };
    const Case cases[] = {
        {achievement(7, "Done One", -1), "Yellow panel for aich.png", "Done One done", "Done"},
        {achievement(36, "On the Job", 12), "Green panel for aich.png", "On the Job to do",
         "12 mins"},
        {achievement(39, "Glued", 0), "Green panel for aich.png", "Glued to do", "0 mins"},
        {achievement(12, "Slider", 3), "Green panel for aich.png", "Slider to do", "3 done"},
    };
    for (bool tablet : {true, false}) {
        testsupport::TestHost host;
        appStatus().deviceIsPad = tablet;
        for (const auto& c : cases) {
            auto tile =
                AcheivementTileView::initWithFrame(tablet ? platform::Rect::make(0, 120, 490, 78)
                                                          : platform::Rect::make(30, 72, 420, 60));
            tile->addAchievementView(c.panel, c.data);
            ASSERT_EQ(tile->subviews().size(), 4u);
            auto& panel = dynamic_cast<platform::ImageView&>(*tile->subviews()[0]);
            EXPECT_EQ(panel.image()->name(), c.panel);
            EXPECT_EQ(panel.frame().size, tile->bounds().size);
            auto& title = dynamic_cast<platform::Label&>(*tile->subviews()[1]);
            EXPECT_EQ(title.text, c.data.title);
            EXPECT_EQ(title.frame(), tablet ? platform::Rect::make(65, 10, 200, 40)
                                            : platform::Rect::make(55, 2, 180, 30));
            EXPECT_EQ(dynamic_cast<platform::Label&>(*tile->subviews()[2]).text, c.text);
            auto& status = dynamic_cast<platform::Label&>(*tile->subviews()[3]);
            EXPECT_EQ(status.text, c.status);
            EXPECT_EQ(status.font, platform::Font::named("The Great Escape", tablet ? 16 : 13));
        }
    }
}
