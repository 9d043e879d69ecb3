/*
 * Checks layer animations against a clock that moves only when a test advances it. A test adds an
 * animation to a layer, advances the TestHost, and reads either the value on show or the starts
 * and stops that a Recorder has noted with their times. Most sprite tests animate the index from 1
 * to 11, so the cell at a given progress can be worked out by hand. The pause and background tests
 * also shift a layer's own clock through its speed, time offset and begin time, where the order of
 * the calls matters.
 */
#include "platform/animation/BasicAnimation.h"
#include "platform/animation/KeyframeAnimation.h"
#include "platform/animation/Layer.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace platform;

namespace {

// finished has a meaning for stops alone; for a start it stays false. time is the host's clock at
// the moment of the callback.
struct Event {
    std::string name;
    bool isStart = false;
    bool finished = false;
    double time = 0;
};

// Records every start and stop with the media time it arrived at.
class Recorder : public AnimationDelegate {
public:
    // Keeps a reference, so the host has to outlive the recorder; the tests declare the host
    // first.
    explicit Recorder(testsupport::TestHost& host) : host(host) {}
    void animationDidStart(const std::shared_ptr<const Animation>& a) override {
        events.push_back({a->value("name").stringValue(), true, false, host.now()});
        if (onStart)
            onStart(a);
    }
    void animationDidStop(const std::shared_ptr<const Animation>& a, bool finished) override {
        // Noted before the hook runs. A hook that removes layers can set off further stops from
        // inside this call, and these then follow the one that caused them.
        events.push_back({a->value("name").stringValue(), false, finished, host.now()});
        if (onStop)
            onStop(a, finished);
    }
    // Returns a copy, so a list taken earlier does not grow with later stops.
    std::vector<Event> stops() const {
        std::vector<Event> out;
        for (const auto& e : events)
            if (!e.isStart)
                out.push_back(e);
        return out;
    }

    testsupport::TestHost& host;
    std::vector<Event> events;
    std::function<void(const std::shared_ptr<const Animation>&)> onStart;
    std::function<void(const std::shared_ptr<const Animation>&, bool)> onStop;
};

std::shared_ptr<SpriteSheetLayer> makeSprite() {
    // A sheet of 4 × 3 cells of 10 × 10 points, told its size (no art in the test bundle).
    auto layer = SpriteSheetLayer::make(nullptr, {10, 10});
    layer->setSheetSize({40, 30});
    return layer;
}

// Animates the cell index evenly from one value to the other. The name is stored as a free value
// on the animation, and the Recorder reads it back to tell several animations apart.
BasicAnimation frames(double from, double to, double duration, std::string name = "frames") {
    BasicAnimation a;
    a.keyPath = "sampleIndex";
    a.fromValue = from;
    a.toValue = to;
    a.duration = duration;
    a.setValue("name", name);
    return a;
}

} // namespace

// The index runs from 1 to 11 in one second, so the cell is 1 + 10 × progress, rounded down: at
// 0.55 s that is 6.5, cell 6. A repeat count of 0 still plays once, and 1.5 stops halfway through
// the second pass. With autoreverses a pass takes 2 s, so 1.25 s is progress 0.75 on the way back,
// 8.5, cell 8. After the end the animation is gone and the model's cell 1 shows again.
struct CellCase {
    const char* label;
    double repeatCount;
    bool autoreverses;
    double at;
    unsigned cell;
};

class SpriteCellTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(SpriteCellTest, ShowsTheCellOfTheAnimatedIndexAtEachMediaTime) {
    testsupport::TestHost host;
    const CellCase& c = GetParam();
    auto root = Layer::make();
    auto sprite = makeSprite();
    root->addSublayer(sprite);
    auto animation = frames(1, 11, 1.0);
    animation.repeatCount = c.repeatCount;
    animation.autoreverses = c.autoreverses;
    sprite->addAnimation(animation, "animationkey");
    host.advance(c.at);
    EXPECT_EQ(sprite->currentCell(), c.cell) << c.label << " at " << c.at;
}

INSTANTIATE_TEST_SUITE_P(
    Passes, SpriteCellTest,
    ::testing::Values(CellCase{"once", 0, false, 0.0, 1}, CellCase{"once", 0, false, 0.25, 3},
                      CellCase{"once", 0, false, 0.55, 6}, CellCase{"once", 0, false, 0.99, 10},
                      CellCase{"once, removed at its end", 0, false, 1.0, 1},
                      CellCase{"once, after", 0, false, 1.5, 1},
                      CellCase{"twice", 2, false, 1.25, 3}, CellCase{"twice", 2, false, 1.99, 10},
                      CellCase{"twice, after", 2, false, 2.0, 1},
                      CellCase{"one and a half", 1.5, false, 1.45, 5},
                      CellCase{"one and a half, after", 1.5, false, 1.5, 1},
                      CellCase{"back and forth", 0, true, 0.5, 6},
                      CellCase{"back and forth, returning", 0, true, 1.25, 8},
                      CellCase{"back and forth, nearly home", 0, true, 1.95, 1},
                      CellCase{"endless", 2147483648.0, false, 1000.25, 3},
                      CellCase{"endless back and forth", 2147483648.0, true, 1001.25, 8}));

TEST(SpriteSheetLayer, CountsCellsFromOneInReadingOrder) {
    auto sprite = makeSprite();
    EXPECT_EQ(sprite->columns(), 4u);
    EXPECT_EQ(sprite->bounds(), Rect::make(0, 0, 10, 10));
    EXPECT_EQ(sprite->currentCell(), 1u);
    EXPECT_EQ(sprite->cellRect(1), Rect::make(0, 0, 10, 10));
    EXPECT_EQ(sprite->cellRect(4), Rect::make(30, 0, 10, 10));
    // Four columns put cell 6 in the second row, second column. Cells count from 1, so its
    // zero-based index is 5 = 1 × 4 + 1.
    EXPECT_EQ(sprite->cellRect(6), Rect::make(10, 10, 10, 10));
    // Values are rounded down, and what would fall below the first cell is held at 1.
    EXPECT_EQ(SpriteSheetLayer::cellForValue(0.4), 1u);
    EXPECT_EQ(SpriteSheetLayer::cellForValue(-3), 1u);
    EXPECT_EQ(SpriteSheetLayer::cellForValue(7.99), 7u);
}

TEST(SpriteSheetLayer, ARowHoldsEveryWholeCellOfASingleRowSheet) {
    // Cell sizes come in as 32-bit floats; the sheet's width is the exact decimal product.
    struct Case {
        double sheetWidth;
        float cellWidth;
        unsigned columns;
    };
    // 64.4f is slightly more than 64.4, so 1030.4 / 64.4f falls just short of 16 and plain
    // rounding down would lose a column. The rule must still drop a real part of a cell, as in 45
    // / 10 giving 4, and a sheet narrower than one cell still has one column.
    const Case cases[] = {
        {1030.4, 64.4f, 16}, {515.2, 64.4f, 8}, {64.4, 64.4f, 1}, {999, 83.25f, 12},
        {255, 42.5f, 6},     {45, 10.0f, 4},    {5, 10.0f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheetWidth);
        auto sprite = SpriteSheetLayer::make(nullptr, {c.cellWidth, 62.333f});
        sprite->setSheetSize({c.sheetWidth, 62.333});
        EXPECT_EQ(sprite->columns(), c.columns);
        // The last cell of the row stays in the first row.
        EXPECT_EQ(sprite->cellRect(c.columns).origin.y, 0);
        // The next cell wraps to a second row even though this sheet has none: cellRect does not
        // clamp. Its y is the cell height as a float, widened to double, which differs from the
        // double 62.333.
        EXPECT_EQ(sprite->cellRect(c.columns + 1).origin.y, static_cast<double>(62.333f));
    }
}

TEST(LayerAnimation, AFutureBeginTimeShowsTheModelValueUntilThenAndStartsOnTime) {
    testsupport::TestHost host;
    auto recorder = std::make_shared<Recorder>(host);
    auto sprite = makeSprite();
    auto animation = frames(5, 15, 1.0, "stars");
    // beginTime is in the layer's own time, so the host's clock is converted before the delay is
    // added.
    animation.beginTime = sprite->convertTime(host.now()) + 0.5;
    animation.delegate = recorder;
    double added = host.now();
    sprite->addAnimation(animation, "animationkey");
    host.advance(0.49);
    EXPECT_EQ(sprite->currentCell(), 1u);
    EXPECT_TRUE(recorder->events.empty());
    host.advance(0.16);
    // The host now stands 0.65 s after the add, 0.15 s into the animation: 5 + 10 × 0.15 = 6.5,
    // cell 6.
    EXPECT_EQ(sprite->currentCell(), 6u);
    ASSERT_EQ(recorder->events.size(), 1u);
    EXPECT_TRUE(recorder->events[0].isStart);
    // The advance went from 0.49 s to 0.65 s in one call, yet the start is heard at 0.5 s: the
    // clock stops at due moments on the way.
    EXPECT_DOUBLE_EQ(recorder->events[0].time, added + 0.5);
    host.advance(2);
    ASSERT_EQ(recorder->stops().size(), 1u);
    EXPECT_DOUBLE_EQ(recorder->stops()[0].time, added + 1.5);
}

TEST(LayerAnimation, PausingAParentFreezesAChildAnimationAndResumingGoesOn) {
    testsupport::TestHost host;
    auto recorder = std::make_shared<Recorder>(host);
    auto parent = Layer::make();
    auto sprite = makeSprite();
    parent->addSublayer(sprite);
    auto animation = frames(1, 11, 1.0);
    animation.delegate = recorder;
    double added = host.now();
    sprite->addAnimation(animation, "animationkey");
    host.advance(0.25);
    EXPECT_EQ(sprite->currentCell(), 3u);

    // Read before the speed is set to 0, while the layer's time still runs. With speed 0 the
    // layer's time stands at its time offset, and so does that of its sublayers.
    double pausedTime = parent->convertTime(host.now());
    parent->setSpeed(0);
    parent->setTimeOffset(pausedTime);
    host.advance(10);
    EXPECT_EQ(sprite->currentCell(), 3u);
    EXPECT_TRUE(recorder->stops().empty());

    double stood = parent->timeOffset();
    parent->setSpeed(1);
    parent->setTimeOffset(0);
    parent->setBeginTime(0);
    // With begin time and offset back at 0, convertTime gives the time as if no pause had
    // happened. Less the time at which the layer stood, that is the length of the pause, here 10
    // s, and the begin time shifts the layer back by it. Reading it before the resets would mix in
    // the old values.
    parent->setBeginTime(parent->convertTime(host.now()) - stood);
    EXPECT_EQ(sprite->currentCell(), 3u);
    host.advance(0.5);
    EXPECT_EQ(sprite->currentCell(), 8u);
    host.advance(1);
    auto stops = recorder->stops();
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_TRUE(stops[0].finished);
    // 0.25 s before the pause, 10 s of pause and the 0.75 s that were left make 11 s.
    EXPECT_NEAR(stops[0].time, added + 11.0, 1e-9);
}

TEST(LayerAnimation, StopReportsFinishedAfterAllPassesAndOnlyOnce) {
    testsupport::TestHost host;
    auto recorder = std::make_shared<Recorder>(host);
    auto sprite = makeSprite();
    auto animation = frames(1, 11, 0.5);
    animation.repeatCount = 3;
    animation.delegate = recorder;
    double added = host.now();
    sprite->addAnimation(animation, "animationkey");
    host.advance(5);
    ASSERT_EQ(recorder->events.size(), 2u);
    EXPECT_TRUE(recorder->events[0].isStart);
    EXPECT_DOUBLE_EQ(recorder->events[0].time, added);
    EXPECT_FALSE(recorder->events[1].isStart);
    EXPECT_TRUE(recorder->events[1].finished);
    // Three passes of 0.5 s end at 1.5 s, although the clock was advanced by 5 s in one go.
    EXPECT_DOUBLE_EQ(recorder->events[1].time, added + 1.5);
    EXPECT_EQ(sprite->animationCount(), 0u);
    sprite->removeAllAnimations();
    // The finished animation has already left the layer, so clearing the layer has nothing more to
    // report.
    EXPECT_EQ(recorder->events.size(), 2u);
}

// The clock stands still until the last advance, so these stops come straight out of the calls
// that cause them.
TEST(LayerAnimation, RemovalReplacementAndLeavingTheTreeReportUnfinishedAtOnce) {
    testsupport::TestHost host;
    auto recorder = std::make_shared<Recorder>(host);
    auto root = Layer::make();
    auto holder = Layer::make();
    auto sprite = makeSprite();
    root->addSublayer(holder);
    holder->addSublayer(sprite);
    auto add = [&](std::shared_ptr<Layer> layer, const char* name, const char* key) {
        auto a = frames(1, 11, 1.0, name);
        a.delegate = recorder;
        layer->addAnimation(a, key);
    };
    add(sprite, "first", "animationkey");
    add(sprite, "second", "animationkey"); // replaces the first
    ASSERT_EQ(recorder->stops().size(), 1u);
    EXPECT_EQ(recorder->stops()[0].name, "first");
    EXPECT_FALSE(recorder->stops()[0].finished);

    add(sprite, "third", "other");
    sprite->removeAnimation("other");
    ASSERT_EQ(recorder->stops().size(), 2u);
    EXPECT_EQ(recorder->stops()[1].name, "third");

    add(holder, "outer", "");
    holder->removeFromSuperlayer(); // takes "outer" and, below it, "second"
    auto stops = recorder->stops();
    ASSERT_EQ(stops.size(), 4u);
    // The removed layer reports its own animation before those of its sublayers.
    EXPECT_EQ(stops[2].name, "outer");
    EXPECT_EQ(stops[3].name, "second");
    for (const auto& s : stops)
        EXPECT_FALSE(s.finished) << s.name;
    host.advance(5);
    EXPECT_EQ(recorder->stops().size(), 4u) << "a removed animation never stops again";
}

TEST(LayerAnimation, ADelegateMayRemoveLayersWhileStopsAreReported) {
    testsupport::TestHost host;
    auto recorder = std::make_shared<Recorder>(host);
    auto root = Layer::make();
    auto a = makeSprite();
    auto b = makeSprite();
    root->addSublayer(a);
    root->addSublayer(b);
    // Both animations end at the same moment. The first stop takes both layers out of the tree, so
    // the second animation is cut off as unfinished and this hook runs again inside itself, where
    // the removals find nothing left to do.
    recorder->onStop = [&](const std::shared_ptr<const Animation>&, bool) {
        b->removeFromSuperlayer();
        a->removeFromSuperlayer();
    };
    auto anim = frames(1, 11, 1.0);
    anim.delegate = recorder;
    a->addAnimation(anim, "k");
    b->addAnimation(anim, "k");
    host.advance(2);
    EXPECT_EQ(recorder->stops().size(), 2u);
    EXPECT_TRUE(recorder->stops()[0].finished);
    EXPECT_FALSE(recorder->stops()[1].finished);
    EXPECT_TRUE(root->sublayers().empty());
}

TEST(LayerAnimation, AFrozenAnimationReAddedAfterTheBackgroundGoesOnFromWhereItStood) {
    testsupport::TestHost host;
    auto recorder = std::make_shared<Recorder>(host);
    auto root = Layer::make();
    auto sprite = makeSprite();
    root->addSublayer(sprite);
    std::shared_ptr<const Animation> frozen;
    // The game's rule for a stop while in the background: freeze the layer, keep the copy.
    recorder->onStop = [&](const std::shared_ptr<const Animation>& a, bool finished) {
        // A normal end must not freeze the layer; only a removal does.
        if (finished)
            return;
        // The layer's time has to be taken before the speed becomes 0, since the offset must hold
        // the moment of the stop.
        double t = sprite->convertTime(host.now());
        sprite->setSpeed(0);
        sprite->setTimeOffset(t);
        frozen = a;
        sprite->removeAnimation("animationkey");
    };
    auto animation = frames(1, 11, 1.0, "bombBlast0");
    animation.delegate = recorder;
    double added = host.now();
    sprite->addAnimation(animation, "animationkey");
    host.advance(0.35);
    EXPECT_EQ(sprite->currentCell(), 4u);

    sprite->removeAllAnimations(); // the platform, on entering the background
    ASSERT_TRUE(frozen);
    // The layer is frozen but has no animation left, so the model's cell shows until the copy is
    // added again.
    EXPECT_EQ(sprite->currentCell(), 1u);
    host.advance(20);

    sprite->addAnimation(*frozen, "animationkey");
    double pausedTime = sprite->timeOffset();
    sprite->setSpeed(1);
    sprite->setTimeOffset(0);
    sprite->setBeginTime(0);
    sprite->setBeginTime(sprite->convertTime(host.now()) - pausedTime);
    // The copy carries the start it got when first added. Had it started afresh here, cell 1 would
    // show instead of 1 + 10 × 0.35 = 4.5, cell 4.
    EXPECT_EQ(sprite->currentCell(), 4u);
    host.advance(0.3);
    EXPECT_EQ(sprite->currentCell(), 7u);
    host.advance(5);
    auto stops = recorder->stops();
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_FALSE(stops[0].finished);
    EXPECT_TRUE(stops[1].finished);
    EXPECT_NEAR(stops[1].time, added + 20.35 + 0.65, 1e-9);
}

TEST(LayerAnimation, StepsWithFillForwardsChainFromWhatIsShown) {
    testsupport::TestHost host;
    auto layer = Layer::make();
    layer->setPosition({100, 100});
    double now = layer->convertTime(host.now());
    // Leaves out the start value, so a step begins from what is on show when its time comes.
    // Filling forwards and staying on the layer hold its end value; without them the layer would
    // jump back to (100, 100) between the steps.
    auto step = [&](double start, double duration, Point to) {
        BasicAnimation a;
        a.keyPath = "position";
        a.toValue = to;
        a.beginTime = now + start;
        a.duration = duration;
        a.fillMode = FillMode::Forwards;
        a.removedOnCompletion = false;
        layer->addAnimation(a);
    };
    step(1, 1, {200, 100});
    step(3, 1, {200, 300});
    host.advance(0.5);
    EXPECT_EQ(layer->presentation().position, (Point{100, 100}));
    host.advance(1);
    EXPECT_EQ(layer->presentation().position, (Point{150, 100}));
    host.advance(1);
    EXPECT_EQ(layer->presentation().position, (Point{200, 100}));
    host.advance(1);
    // Halfway through the second step, x is still 200. A step that began from the model's position
    // would show x = 150 here.
    EXPECT_EQ(layer->presentation().position, (Point{200, 200}));
    host.advance(5);
    EXPECT_EQ(layer->presentation().position, (Point{200, 300}));
    EXPECT_EQ(layer->position(), (Point{100, 100})) << "the model value never changes";
}

TEST(LayerAnimation, TransformSubKeysAndKeyframePathsShowTheirValues) {
    testsupport::TestHost host;
    auto layer = Layer::make();
    BasicAnimation scale;
    scale.keyPath = "transform.scale";
    scale.fromValue = 2.0;
    scale.toValue = 1.0;
    scale.duration = 1;
    layer->addAnimation(scale, "scale");
    KeyframeAnimation move;
    move.keyPath = "position";
    Path path;
    path.moveTo({0, 0});
    // The first point is the control point and the second the end. Halfway, y is 0.5 × -100 + 0.25
    // × -110 = -77.5; with the two swapped it would be -80.
    path.addQuadCurveTo({50, -100}, {50, -110});
    move.path = path;
    move.duration = 1;
    layer->addAnimation(move, "move");
    BasicAnimation turn;
    turn.keyPath = "transform.rotation.y";
    turn.fromValue = 0.0;
    turn.toValue = M_PI;
    turn.duration = 1;
    layer->addAnimation(turn, "turn");
    host.advance(0.5);
    auto shown = layer->presentation();
    // Scale and turn write to different parts of one transform, so both must survive in the
    // combined matrix.
    auto c = shown.transform.decompose();
    EXPECT_NEAR(c.scale[0], 1.5, 1e-9);
    EXPECT_NEAR(c.scale[1], 1.5, 1e-9);
    EXPECT_NEAR(c.rotation[1], M_PI / 2, 1e-9);
    EXPECT_NEAR(shown.position.x, 37.5, 1e-9);
    EXPECT_NEAR(shown.position.y, -77.5, 1e-9);
}
