/*
 * Checks the view tree: which view a touch finds, how a frame follows from centre, bounds and
 * transform, how points pass between views, and how subviews are ordered and searched. Hit testing
 * runs as a table of small changes to one fixed scene, each followed by a single lookup from the
 * root. Two subclasses then show that overrides take part in that lookup. The ordering tests also
 * compare the layers with the views, since the two lists must stay in step.
 */
#include "platform/ui/View.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace platform;

namespace {

// A hit-testing scene: a back panel with a child, and a front panel over part of it.
struct Scene {
    // Rectangles are in the parent's coordinates. In the root, `back` spans x from 0 to 200 and
    // `front` from 150 to 350, so they overlap between 150 and 200, where most cases with a
    // changed front or back place their touch.
    std::shared_ptr<View> root = View::make(Rect::make(0, 0, 400, 300));
    std::shared_ptr<View> back = View::make(Rect::make(0, 0, 200, 200));
    std::shared_ptr<View> child = View::make(Rect::make(50, 50, 50, 50));
    std::shared_ptr<View> front = View::make(Rect::make(150, 0, 200, 200));
    std::shared_ptr<View> outside =
        View::make(Rect::make(180, 10, 40, 40)); // child of back, sticking out
    Scene() {
        // Order matters: `front` is added after `back` and so lies over it.
        root->addSubview(back);
        back->addSubview(child);
        back->addSubview(outside);
        root->addSubview(front);
    }
};

struct HitCase {
    const char* label;
    // Applied to a fresh scene before the lookup; null leaves the scene as built.
    std::function<void(Scene&)> change;
    Point at;
    const char* expected; // "root", "back", "child", "front", "outside" or "none"
};

// Turns the pointer found into a word, so a failure prints a readable name. "other" stands for a
// view outside the scene's five, such as the label that one case adds.
const char* nameOf(Scene& s, View* v) {
    if (!v)
        return "none";
    if (v == s.root.get())
        return "root";
    if (v == s.back.get())
        return "back";
    if (v == s.child.get())
        return "child";
    if (v == s.front.get())
        return "front";
    if (v == s.outside.get())
        return "outside";
    return "other";
}

} // namespace

class HitTestTest : public ::testing::TestWithParam<HitCase> {};

TEST_P(HitTestTest, FindsTheDeepestFrontmostViewThatTakesTouches) {
    Scene scene;
    const HitCase& c = GetParam();
    if (c.change)
        c.change(scene);
    EXPECT_STREQ(nameOf(scene, scene.root->hitTest(c.at)), c.expected) << c.label;
}

// Points are in the root's coordinates. (210, 20) lies in `outside` but beyond the right edge of
// `back` at 200, so `back` is never entered. Alpha 0.01 still takes touches and 0.009 does not.
// The child scaled by 2 about its centre (75, 75) covers 25 to 125 and so contains (35, 35). The
// front turned by 45 degrees about (250, 100) loses its corner: (155, 5) is about 134 from the
// centre along one of its turned axes, more than the half side of 100.
INSTANTIATE_TEST_SUITE_P(
    Rules, HitTestTest,
    ::testing::Values(
        HitCase{"deepest", nullptr, {60, 60}, "child"},
        HitCase{"parent around the child", nullptr, {10, 10}, "back"},
        HitCase{"front over back", nullptr, {160, 100}, "front"},
        HitCase{"empty root", nullptr, {380, 280}, "root"},
        HitCase{"outside the root", nullptr, {500, 10}, "none"},
        HitCase{"a child outside its parent's bounds is not hit", nullptr, {210, 20}, "front"},
        HitCase{"hidden front", [](Scene& s) { s.front->setHidden(true); }, {160, 100}, "back"},
        HitCase{"nearly transparent front",
                [](Scene& s) { s.front->setAlpha(0.009); },
                {160, 100},
                "back"},
        HitCase{"faint but visible front",
                [](Scene& s) { s.front->setAlpha(0.01); },
                {160, 100},
                "front"},
        HitCase{"front without interaction",
                [](Scene& s) { s.front->userInteractionEnabled = false; },
                {160, 100},
                "back"},
        HitCase{"hidden parent hides its child",
                [](Scene& s) { s.back->setHidden(true); },
                {60, 60},
                "root"},
        HitCase{"a label takes no touches",
                [](Scene& s) { s.child->addSubview(Label::make(Rect::make(0, 0, 50, 50), "x")); },
                {60, 60},
                "child"},
        HitCase{
            "moved to the top", [](Scene& s) { s.root->addSubview(s.back); }, {160, 100}, "back"},
        HitCase{"sent to the back",
                [](Scene& s) { s.root->sendSubviewToBack(s.front.get()); },
                {160, 100},
                "back"},
        HitCase{"scaled child",
                [](Scene& s) { s.child->setTransform(AffineTransform::makeScale(2, 2)); },
                {35, 35},
                "child"},
        HitCase{"rotated front",
                [](Scene& s) { s.front->setTransform(AffineTransform::makeRotation(M_PI / 4)); },
                {155, 5},
                "back"}));

TEST(View, OverriddenHitTestAndPointInsideDecideTheTarget) {
    // A container that answers its scroll view for every point inside it, as the pack room's
    // enhancer does.
    class Enhancer : public View {
    public:
        using View::View;
        // Replaces the search through subviews: any point inside the container gives `target`,
        // wherever the target itself lies.
        View* hitTest(Point p) override { return pointInside(p) ? target : nullptr; }
        // Not owned. The view must be kept alive elsewhere, here by the subview list and the
        // test's own pointer.
        View* target = nullptr;
    };
    class Round : public View {
    public:
        using View::View;
        // A circle of radius 50 about (50, 50) in the view's own coordinates, which fills its 100
        // by 100 bounds except for the corners.
        bool pointInside(Point p) const override { return std::hypot(p.x - 50, p.y - 50) <= 50; }
    };
    auto root = View::make(Rect::make(0, 0, 300, 300));
    auto enhancer = std::make_shared<Enhancer>(Rect::make(0, 0, 300, 100));
    auto inner = View::make(Rect::make(100, 0, 100, 100));
    enhancer->target = inner.get();
    enhancer->addSubview(inner);
    auto round = std::make_shared<Round>(Rect::make(0, 150, 100, 100));
    root->addSubview(enhancer);
    root->addSubview(round);
    // The inner view starts at x = 100, so an ordinary search would not find it at (10, 10); the
    // container's override does.
    EXPECT_EQ(root->hitTest({10, 10}), inner.get());
    EXPECT_EQ(root->hitTest({50, 200}), round.get());
    // In the round view this is (2, 2), about 68 from the centre and outside the radius of 50, so
    // the touch goes to the root behind it.
    EXPECT_EQ(root->hitTest({2, 152}), root.get()) << "a corner outside the circle";
}

TEST(View, KeepsAlphaAsSetAndDerivesFrameFromCenterBoundsAndTransform) {
    auto view = View::make(Rect::make(10, 20, 100, 50));
    view->setAlpha(1.7);
    EXPECT_DOUBLE_EQ(view->alpha(), 1.7);
    EXPECT_EQ(view->center(), (Point{60, 45}));
    view->setTransform(AffineTransform::makeScale(2, 2));
    // The centre (60, 45) stays put while the size doubles to 200 by 100, so the origin becomes
    // (60 - 100, 45 - 50) = (-40, -5).
    EXPECT_EQ(view->frame(), Rect::make(-40, -5, 200, 100));
    // Scaling the present transform by a half undoes the doubling, and the frame comes back
    // exactly because it is derived and not stored.
    view->setTransform(view->transform().scaled(0.5, 0.5));
    EXPECT_TRUE(view->transform().isIdentity());
    EXPECT_EQ(view->frame(), Rect::make(10, 20, 100, 50));
}

TEST(View, ConvertsPointsThroughTransformsAndScrolledBounds) {
    auto root = View::make(Rect::make(0, 0, 400, 400));
    auto a = View::make(Rect::make(100, 100, 100, 100));
    auto b = View::make(Rect::make(10, 10, 20, 20));
    root->addSubview(a);
    a->addSubview(b);
    EXPECT_EQ(b->convertPointTo({0, 0}, root.get()), (Point{110, 110}));
    a->setTransform(AffineTransform::makeScale(2, 2)); // about its centre (150, 150)
    // The origin of b is (10, 10) in a, which is 40 left of and above a's centre. Doubled, that is
    // 80, and 150 - 80 = 70.
    EXPECT_EQ(b->convertPointTo({0, 0}, root.get()), (Point{70, 70}));
    EXPECT_EQ(b->convertPointFrom({70, 70}, root.get()), (Point{0, 0}));
    a->setTransform(AffineTransform::identity());
    a->setBounds(Rect::make(0, 50, 100, 100)); // scrolled down by 50
    // The bounds now start at y = 50, so everything inside moves up by that much: 100 + 10 - 50 =
    // 60.
    EXPECT_EQ(b->convertPointTo({0, 0}, root.get()), (Point{110, 60}));
    auto other = View::make(Rect::make(300, 0, 50, 50));
    root->addSubview(other);
    // Neither view contains the other, so the point goes through their common root: (110 - 300, 60
    // - 0).
    EXPECT_EQ(b->convertPointTo({0, 0}, other.get()), (Point{-190, 60}));
}

TEST(View, SubviewOrderInsertionAndTagsSearchDepthFirstFromSelf) {
    auto root = View::make();
    auto a = View::make();
    auto b = View::make();
    auto c = View::make();
    root->addSubview(a);
    root->addSubview(b);
    root->insertSubview(c, 1);
    ASSERT_EQ(root->subviews().size(), 3u);
    EXPECT_EQ(root->subviews()[1], c);
    EXPECT_EQ(root->layer()->sublayers()[1], c->layer()) << "layers follow the views' order";
    // Adding a view that is already a subview moves it to the end: a, c, b becomes c, b, a.
    root->addSubview(a);
    EXPECT_EQ(root->subviews().back(), a);
    EXPECT_EQ(root->layer()->sublayers().back(), a->layer());
    // Two views share tag 5: this one inside a, and b itself. The search returns the first it
    // meets, which depends on the order of their branches and not on depth.
    auto deep = View::make();
    deep->tag = 5;
    a->addSubview(deep);
    b->tag = 5;
    root->tag = 9;
    EXPECT_EQ(root->viewWithTag(9), root.get());
    EXPECT_EQ(root->viewWithTag(5), b.get()) << "b comes before a in depth-first order now";
    b->removeFromSuperview();
    EXPECT_EQ(b->superview(), nullptr);
    EXPECT_EQ(root->viewWithTag(5), deep.get());
    EXPECT_EQ(root->viewWithTag(42), nullptr);
}

TEST(View, ReorderingKeepsEverySubviewOnceWithItsLayer) {
    struct Case {
        const char* label;
        // `views` keeps the order of creation, so a case can name a view by its first position
        // whatever the change does to the root's own list.
        void (*change)(View& root, const std::vector<std::shared_ptr<View>>& views);
        // The tags expected afterwards, from back to front.
        std::vector<int> order;
    };
    const Case cases[] = {
        {"to the front",
         [](View& r, const auto& v) { r.bringSubviewToFront(v[1].get()); },
         {0, 2, 1}},
        {"the front one to the front",
         [](View& r, const auto& v) { r.bringSubviewToFront(v[2].get()); },
         {0, 1, 2}},
        {"to the back", [](View& r, const auto& v) { r.sendSubviewToBack(v[2].get()); }, {2, 0, 1}},
        {"added again", [](View& r, const auto& v) { r.addSubview(v[0]); }, {1, 2, 0}},
        {"an element passed itself",
         [](View& r, const auto&) {
             // The element comes from a temporary copy of the list, which lives until the call
             // returns and so stays valid while the root's own list is rearranged.
             r.addSubview(std::vector<std::shared_ptr<View>>(r.subviews())[0]);
         },
         {1, 2, 0}},
    };
    for (const auto& c : cases) {
        auto root = View::make(Rect::make(0, 0, 100, 100));
        std::vector<std::shared_ptr<View>> views;
        for (int i = 0; i < 3; ++i) {
            views.push_back(View::make(Rect::make(0, 0, 10, 10)));
            // The tag is the view's first position, so the tags read back later show the
            // reordering directly: {0, 2, 1} means the middle view went to the front.
            views.back()->tag = i;
            root->addSubview(views.back());
        }
        c.change(*root, views);
        std::vector<int> tags;
        for (const auto& v : root->subviews())
            tags.push_back(v->tag);
        EXPECT_EQ(tags, c.order) << c.label;
        // Has to hold before the loop indexes three layers. A layer left behind or added twice by
        // the move would show here, and one in the wrong place in the loop.
        ASSERT_EQ(root->layer()->sublayers().size(), 3u) << c.label;
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(root->layer()->sublayers()[i], root->subviews()[i]->layer()) << c.label;
    }
}
