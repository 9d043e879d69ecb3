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

// Both texts are built from the title, so a check can tell which was shown: "Glued" gives "Glued
// to do" and "Glued done". A status of -1 stands for a finished achievement in these tests, and
// other values are progress counts.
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
    // Registers its own address as the observer and captures it in the handler, so the destructor
    // has to unregister before the counter goes away.
    int count = 0;
    Hides() {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, AchievementViewer::kHideNotification, [this](const platform::Notification& n) {
                ++count;
                // The hide notification is expected to carry no sender.
                EXPECT_EQ(n.object, nullptr);
            });
    }
    ~Hides() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
};

// Searches the direct subviews only, so the outline label nested inside a title is never returned.
// Labels are told apart by their origin alone; nullptr means none stands at that point.
const platform::Label* labelAt(const platform::View& bar, double x, double y) {
    for (const auto& view : bar.subviews())
        if (auto* label = dynamic_cast<const platform::Label*>(view.get()))
            if (label->frame().origin == platform::Point{x, y})
                return label;
    return nullptr;
}

} // namespace

// The sampled times bracket the slides: the bar is up by 0.51 s, still up at 5.49 s, has sent
// nothing at 5.99 s and has sent its notification by 6.01 s.
TEST(AchievementViewer, SlidesUpStaysFiveSecondsSlidesDownAndThenSaysSo) {
    struct Case {
        Screen screen;
        double x;
        double hiddenY;
        double shownY;
        platform::Size bar;
    };
    // The positions are centres, not origins. The tall phone differs from the phone only in x: 240
    // + 44 = 284.
    const Case cases[] = {{Screen::tablet(), 512, 850, 700, {907, 142}},
                          {Screen::phone(), 240, 355, 285, {453, 71}},
                          {Screen::tallPhone(), 284, 355, 285, {453, 71}}};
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
        // The bounds give the long side as the height. A screen of 568 is 88 longer than one of
        // 480, and half of that, 44, keeps the bar centred.
        EXPECT_EQ(viewer.offset_iphone, c.screen.bounds().height() == 568 ? 44 : 0);
        EXPECT_EQ(viewer.bgView->layer()->presentation().position,
                  (platform::Point{c.x, c.hiddenY}));
        // Times count from the moment the bar was added, not from the launch. Each call advances
        // by the difference only: at(5.49) after at(0.51) moves the clock 4.98 s. The times must
        // therefore rise.
        double start = host.now();
        auto at = [&](double t) { host.advance(start + t - host.now()); };
        at(0.51);
        EXPECT_EQ(viewer.bgView->center(), (platform::Point{c.x, c.shownY}));
        // A bar of exactly 453 by 71 centred on (240, 285) would begin at (13.5, 249.5). A
        // whole-numbered frame therefore needs slightly different bounds, which is why the width
        // is compared as a minimum.
        EXPECT_EQ(viewer.bgView->frame(), viewer.bgView->frame().integral());
        EXPECT_GE(viewer.bgView->bounds().width(), c.bar.width);
        at(5.49);
        EXPECT_EQ(viewer.bgView->layer()->presentation().position.y, c.shownY) << "stays";
        at(5.99);
        EXPECT_EQ(hides.count, 0);
        at(6.01);
        EXPECT_EQ(hides.count, 1);
        EXPECT_EQ(viewer.bgView->center(), (platform::Point{c.x, c.hiddenY}));
        EXPECT_NE(viewer.bgView->superview(), nullptr) << "below the edge until removed";
        // The slide down leaves the bar in the view tree; removeAll is what lets go of it. The ten
        // further seconds show that the notification is not sent twice.
        viewer.removeAll();
        EXPECT_FALSE(viewer.bgView);
        host.advance(10);
        EXPECT_EQ(hides.count, 1);
    }
}

// Every row shows at once, the last achievement of the list on the top row, each at its
// place of the layout's table (the tall phone's rows stand where the phone's do: the bar
// itself moves).
TEST(AchievementViewer, ShowsEveryRowAtOnceTheLastAchievementOnTop) {
    // Positions of the top row within the bar; lower rows add rowStep to y. The status has no y of
    // its own because it shares textY with the description.
    struct Layout {
        Screen screen;
        double rowStep, titleX, titleY, textX, textY, statusX;
        double titleSize, textSize;
        platform::Size outline;
    };
    const Layout layouts[] = {{Screen::tablet(), 35, 70, 15, 250, 23, 760, 24, 22, {200, 40}},
                              {Screen::phone(), 22, 30, 7, 145, 7, 370, 11, 10, {140, 20}},
                              {Screen::tallPhone(), 22, 30, 7, 145, 7, 370, 11, 10, {140, 20}}};
    struct Row {
        const char* title;
        const char* status;
    };
    // Expected rows from top to bottom, the reverse of the order in which the achievements are
    // passed in. Status -1 reads "Done", while 0 still reads as a count, "0 done".
    const Row rows[] = {{"C", "0 done"}, {"B", "Done"}, {"A", "3 done"}};
    for (const auto& l : layouts) {
        testsupport::TestHost host;
        host.launch(l.screen);
        host.advance(6);
        AchievementViewer viewer;
        viewer.addLevelStartAchievement(
            {achievement(1, "A", 3), achievement(2, "B", -1), achievement(3, "C", 0)});
        host.advance(0.6);
        const auto& bar = *viewer.bgView;
        // A coin and three labels a row, straight on the bar, none waiting its turn.
        ASSERT_EQ(bar.subviews().size(), 12u);
        for (const auto& view : bar.subviews())
            EXPECT_FALSE(view->isHidden());
        for (int i = 0; i < 3; ++i) {
            const Row& row = rows[i];
            // On the tablet the third title is looked up at y = 15 + 2 * 35 = 85.
            double step = l.rowStep * i;
            const auto* title = labelAt(bar, l.titleX, l.titleY + step);
            ASSERT_NE(title, nullptr) << row.title;
            EXPECT_EQ(title->text, row.title);
            EXPECT_EQ(title->font, platform::Font::named("Cheri", l.titleSize));
            EXPECT_EQ(title->textColor, platform::Color::fromRGB255(250, 253, 1));
            ASSERT_EQ(title->subviews().size(), 1u) << "the outline";
            // The outline is a second label with the same text in another font, laid inside the
            // title. The cast to a reference throws if the subview is no label, which fails the
            // test.
            const auto& outline = dynamic_cast<const platform::Label&>(*title->subviews()[0]);
            EXPECT_EQ(outline.text, row.title);
            EXPECT_EQ(outline.frame().size, l.outline);
            EXPECT_EQ(outline.font, platform::Font::named("Cheri Liney", l.titleSize));
            const auto* status = labelAt(bar, l.statusX, l.textY + step);
            ASSERT_NE(status, nullptr);
            EXPECT_EQ(status->text, row.status);
            EXPECT_EQ(status->textAlignment, platform::TextAlignment::Right);
            EXPECT_EQ(status->font, platform::Font::named("The Great Escape", l.textSize));
            const auto* text = labelAt(bar, l.textX, l.textY + step);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text, std::string(row.title) + " to do");
            // The tightest fit is the last phone row: it starts at 7 + 2 * 22 = 51 on a bar about
            // 71 high, leaving some 20 points.
            for (const auto* label : {title, status, text})
                EXPECT_TRUE(bar.bounds().contains(label->frame())) << row.title;
        }
    }
}

// With no achievements the bar is still created, just without subviews, and the hide notification
// still arrives after the usual six seconds.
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

// Takes the bar down in each phase of its life, by removeAll or by destroying the viewer. In each
// case the view must be released, its animations must be gone and no hide notification may follow.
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
        // Held by pointer so that one case can destroy the viewer while the host and the observer
        // live on.
        auto viewer = std::make_unique<AchievementViewer>();
        viewer->addLevelStartAchievement({achievement(1, "A", 3)});
        // A weak pointer does not keep the bar alive, so it expires only once both the viewer and
        // the parent view have let go.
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
        // The whole tree may hold no more animations than the title has; a slide left behind would
        // raise the total above it.
        EXPECT_EQ(delegate.viewController->view()->layer()->animationCountInTree(), title)
            << c.when;
        // Runs well past the six-second mark, so a slide-out still pending would have shown itself
        // in the count.
        host.advance(10);
        EXPECT_EQ(hides.count, 0) << c.when;
    }
}

// The caller chooses the panel image; the tile takes its texts from the achievement. Status -1
// selects postDescription and "Done", other values select description and a count. The unit
// depends on the ID: 36 and 39 count in "mins", 12 in "done".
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
        // No app is launched here, so the device kind is set by hand, before a tile is built,
        // because frames and font sizes depend on it.
        appStatus().deviceIsPad = tablet;
        for (const auto& c : cases) {
            auto tile =
                AcheivementTileView::initWithFrame(tablet ? platform::Rect::make(0, 120, 490, 78)
                                                          : platform::Rect::make(30, 72, 420, 60));
            tile->addAchievementView(c.panel, c.data);
            // The subviews are read by index below, in the order panel, title, text, status, so
            // the count has to hold before they are touched.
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
