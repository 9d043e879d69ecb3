#include "HintPlacement.h"

#include "gameplay/LevelHints.h"
#include "gameplay/RewardLevel.h"
#include "levels/LevelScene.h"
#include "levels/Levels.h"
#include "physics/Box2DAdapter.h"
#include "platform/animation/BasicAnimation.h"
#include "platform/animation/Layer.h"
#include "platform/present/TextMetrics.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "shared/ElementKind.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

using platform::Point;
using platform::Rect;
using Polygon = std::vector<Point>;

// Points two shapes may share before they count as meeting: a rounded edge touching a
// neighbour is not seen.
constexpr double kSlack = 1.0;

double cross(Point o, Point a, Point b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The convex hull of a set of points, anticlockwise.
Polygon hull(Polygon points) {
    std::sort(points.begin(), points.end(),
              [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (points.size() < 3)
        return points;
    Polygon out(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(out[k - 2], out[k - 1], points[i]) <= 0)
            --k;
        out[k++] = points[i];
    }
    for (std::size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(out[k - 2], out[k - 1], points[i - 1]) <= 0)
            --k;
        out[k++] = points[i - 1];
    }
    out.resize(k - 1);
    return out;
}

// How deep two convex shapes overlap: the least overlap of their shadows across the normals
// of both shapes' edges (0 or less: they are apart).
double overlapDepth(const Polygon& a, const Polygon& b) {
    double least = std::numeric_limits<double>::infinity();
    for (const Polygon* shape : {&a, &b})
        for (std::size_t i = 0; i < shape->size(); ++i) {
            Point p = (*shape)[i], q = (*shape)[(i + 1) % shape->size()];
            double nx = q.y - p.y, ny = p.x - q.x;
            double length = std::hypot(nx, ny);
            if (length < 1e-9)
                continue;
            nx /= length;
            ny /= length;
            auto shadow = [&](const Polygon& s) {
                double lo = std::numeric_limits<double>::infinity(), hi = -lo;
                for (Point v : s) {
                    double d = v.x * nx + v.y * ny;
                    lo = std::min(lo, d);
                    hi = std::max(hi, d);
                }
                return std::pair{lo, hi};
            };
            auto [aLo, aHi] = shadow(a);
            auto [bLo, bHi] = shadow(b);
            least = std::min(least, std::min(aHi, bHi) - std::max(aLo, bLo));
        }
    return least;
}

// How far two shapes made of convex parts run into each other: the deepest overlap of any
// two of their parts (0 when apart).
double depth(const std::vector<Polygon>& a, const std::vector<Polygon>& b) {
    double deepest = 0;
    for (const auto& x : a)
        for (const auto& y : b)
            if (x.size() >= 3 && y.size() >= 3)
                deepest = std::max(deepest, overlapDepth(x, y));
    return deepest;
}

bool meet(const std::vector<Polygon>& a, const std::vector<Polygon>& b) {
    return depth(a, b) > kSlack;
}

std::string points(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

Polygon corners(const Rect& r) {
    return {{r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, {r.minX(), r.maxY()}};
}

// A shape given in a view's own points, in the window's.
Polygon inWindow(const platform::View& view, const Polygon& own) {
    Polygon out;
    for (Point p : own)
        out.push_back(view.convertPointTo(p, nullptr));
    return out;
}

// Where a view's position animations take its centre, as moves from where it stands.
std::vector<Point> travel(const platform::View& view) {
    std::vector<Point> moves = {{0, 0}};
    Point centre = view.center();
    for (const auto& key : view.layer()->animationKeys()) {
        auto animation = std::dynamic_pointer_cast<const platform::BasicAnimation>(
            view.layer()->animationForKey(key));
        if (!animation || animation->keyPath != "position")
            continue;
        for (const auto& value : {animation->fromValue, animation->toValue})
            if (value && std::holds_alternative<Point>(*value)) {
                Point to = std::get<Point>(*value);
                moves.push_back({to.x - centre.x, to.y - centre.y});
            }
    }
    return moves;
}

// Each part of a view's picture (in its own points) over the whole of its movement: the
// part where it stands and wherever its animations take it, and all between.
std::vector<Polygon> sweptParts(const platform::View& view, const std::vector<Polygon>& parts) {
    std::vector<Polygon> out;
    auto moves = travel(view);
    for (const auto& part : parts) {
        Polygon all;
        for (Point p : inWindow(view, part))
            for (Point d : moves)
                all.push_back({p.x + d.x, p.y + d.y});
        out.push_back(hull(std::move(all)));
    }
    return out;
}

// The arrow picture points left from the middle of its right edge: a head over the front
// 45 % of its length and a shaft the middle third of its height behind it.
std::vector<Polygon> arrowParts(const platform::View& arrow) {
    Rect b = arrow.bounds();
    auto at = [&](double fx, double fy) {
        return Point{b.minX() + fx * b.width(), b.minY() + fy * b.height()};
    };
    return sweptParts(arrow, {{at(0.04, 0.5), at(0.45, 0.08), at(0.45, 0.92)},
                              {at(0.45, 0.32), at(0.96, 0.32), at(0.96, 0.68), at(0.45, 0.68)}});
}

// The text as the label draws it: its lines wrapped to the label's width, the block of them
// centred in the label, each line centred; one shape for where each line puts ink.
std::vector<Polygon> textLines(const platform::Label& label, std::size_t& lineCount) {
    using platform::TextMetrics;
    Rect box = label.bounds();
    auto lines = TextMetrics::wrap(label.text, label.font, box.width());
    lineCount = lines.size();
    std::vector<Polygon> out;
    if (lines.empty())
        return out;
    double step = TextMetrics::lineHeight(label.font);
    double block =
        static_cast<double>(lines.size() - 1) * step + TextMetrics::glyphHeight(label.font);
    double top = box.midY() - block / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Rect ink = TextMetrics::inkBounds(lines[i], label.font);
        if (ink.isEmpty())
            continue;
        double x = box.midX() - TextMetrics::width(lines[i], label.font) / 2;
        out.push_back(
            inWindow(label, corners(ink.offsetBy(x, top + static_cast<double>(i) * step))));
    }
    return out;
}

bool shows(const platform::View* view) {
    return view && !view->isHidden() && view->alpha() > 0.01;
}

bool within(const std::vector<Polygon>& shapes, const Rect& screen) {
    for (const auto& shape : shapes)
        for (Point p : shape)
            if (p.x < screen.minX() - kSlack || p.x > screen.maxX() + kSlack ||
                p.y < screen.minY() - kSlack || p.y > screen.maxY() + kSlack)
                return false;
    return true;
}

struct Piece {
    int number;
    std::vector<Polygon> shape;
    std::string box;
};

// "(x, y, w × h)" of the box around a shape, in whole points.
std::string boxAround(const Polygon& shape) {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (Point p : shape) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    char text[96];
    std::snprintf(text, sizeof text, "(%.0f, %.0f, %.0f × %.0f)", x0, y0, x1 - x0, y1 - y0);
    return text;
}

bool allowedOverlap(DeviceLayout layout, int level, const std::string& part, int element,
                    double deep) {
    for (const auto& allowed : HintPlacement::allowedOverlaps())
        if (allowed.level == level && part == allowed.part && allowed.element == element &&
            deep < allowed.depth + 0.05 &&
            std::find(allowed.layouts.begin(), allowed.layouts.end(), layout) !=
                allowed.layouts.end())
            return true;
    return false;
}

} // namespace

// Arrows on the phones that touch the piece they point at, each at its depth as measured here
// (over the whole pulse): they hide nothing a player needs.
const std::vector<HintPlacement::AllowedOverlap>& HintPlacement::allowedOverlaps() {
    const std::vector<DeviceLayout> phones = {DeviceLayout::Phone, DeviceLayout::TallPhone};
    static const std::vector<AllowedOverlap> list = {
        {28, phones, "first arrow", 11, 14.8,
         "its head lies on the end of the block over the teleport it points at, hiding nothing "
         "of either"},
        {34, phones, "second arrow", 13, 6.1,
         "its tip touches the nose of the rocket it points at"},
        {62, phones, "first arrow", 13, 5.2,
         "its head rests on the rounded corner of the plank above the bottle it points at"},
        {97, phones, "first arrow", 3, 9.2,
         "its head lies on the corner of the plank over the ice column it points at"},
        {97, phones, "first arrow", 8, 10.0,
         "its head lies on the top of the ice column it points at"},
    };
    return list;
}

std::vector<std::string> HintPlacement::faults(DeviceLayout layout, int level, LevelScene& scene,
                                               const std::vector<GameplayButtons::Placed>& buttons,
                                               Drawing drawing) {
    std::vector<std::string> found;
    if (!LevelHints::hasHint(level))
        return found;
    LevelHints hints;
    int offset = layout == DeviceLayout::TallPhone ? 44 : 0;
    platform::View& play = scene.playView();
    // The gameplay screen's view of the buttons and the countdown, over the play view.
    auto countdownView = platform::View::make(play.frame());
    hints.addInstructions(level, play, layout, offset,
                          drawing == Drawing::AsTheGameDoes ? countdownView.get() : nullptr);

    struct Part {
        const char* name;
        std::vector<Polygon> shape;
        bool overPieces;
        /// Drawn in the play view, under the countdown.
        bool underCountdown;
    };
    std::vector<Part> parts;
    std::size_t lines = 0;
    auto inPlay = [&](const platform::View* view) { return view->superview() == &play; };
    if (shows(hints.instLabel()))
        parts.push_back({"text", textLines(*hints.instLabel(), lines), true, true});
    if (shows(hints.arrow()))
        parts.push_back({"first arrow", arrowParts(*hints.arrow()), true, inPlay(hints.arrow())});
    if (shows(hints.arrow1()))
        parts.push_back(
            {"second arrow", arrowParts(*hints.arrow1()), true, inPlay(hints.arrow1())});
    for (auto [view, name] : {std::pair{hints.hand(), "hand"}, {hints.arrowLine(), "hand's track"}})
        if (shows(view))
            parts.push_back({name, sweptParts(*view, {corners(view->bounds())}), false, true});

    if (hints.instLabel() && static_cast<int>(lines) > hints.instLabel()->numberOfLines)
        found.push_back("the hint's text takes " + std::to_string(lines) + " lines, its label " +
                        std::to_string(hints.instLabel()->numberOfLines));
    Rect screen = Rect::make(0, 0, play.bounds().width(), play.bounds().height());
    for (const auto& part : parts)
        if (!within(part.shape, screen))
            found.push_back(std::string("the hint's ") + part.name + " runs off the screen");

    bool reward = level >= Levels::kFirstRewardLevel;
    for (const auto& placed : buttons) {
        if (reward && !placed.button->inRewardLevels)
            continue;
        std::vector<Polygon> button = {corners(placed.frame)};
        for (const auto& part : parts)
            if (meet(part.shape, button))
                found.push_back(std::string("the hint's ") + part.name + " lies under the " +
                                placed.button->name);
    }

    std::vector<Piece> pieces;
    const auto& bodies = scene.builder().elementBodies();
    for (std::size_t n = 1; n < bodies.size(); ++n) {
        platform::View* view = bodies[n] ? Box2DAdapter::viewOf(bodies[n]) : nullptr;
        if (!shows(view) || Box2DAdapter::kindOf(bodies[n]) == ElementKind::StaticBox)
            continue;
        Polygon shape = inWindow(*view, corners(view->bounds()));
        pieces.push_back({static_cast<int>(n), {shape}, boxAround(shape)});
    }
    for (const auto& part : parts) {
        if (!part.overPieces)
            continue;
        for (const auto& piece : pieces) {
            if (!meet(part.shape, piece.shape))
                continue;
            double deep = depth(part.shape, piece.shape);
            if (!allowedOverlap(layout, level, part.name, piece.number, deep))
                found.push_back(std::string("the hint's ") + part.name + " lies over element " +
                                std::to_string(piece.number) + " (" + points(deep) +
                                " points deep; it stands at " + piece.box + ")");
        }
    }
    if (reward) {
        // The countdown over the play view: what is drawn under a stopwatch is hidden.
        platform::Rect label = RewardLevel::countdownFrame(layout);
        auto watches = RewardLevel::stopwatchFrames(layout);
        const char* sides[] = {"left", "right"};
        for (const auto& part : parts) {
            if (!part.underCountdown)
                continue;
            for (std::size_t i = 0; i < watches.size(); ++i) {
                std::vector<Polygon> watch = {
                    corners(watches[i].offsetBy(label.minX(), label.minY()))};
                if (meet(part.shape, watch))
                    found.push_back(std::string("the hint's ") + part.name +
                                    " lies under the countdown's " + sides[i] + " stopwatch (" +
                                    points(depth(part.shape, watch)) + " points deep)");
            }
        }
    }
    for (const auto& arrow : parts)
        if (std::string(arrow.name).find("arrow") != std::string::npos && !parts.empty() &&
            std::string(parts.front().name) == "text" && meet(arrow.shape, parts.front().shape))
            found.push_back(std::string("the hint's ") + arrow.name + " lies on its text");
    hints.destroy();
    return found;
}
