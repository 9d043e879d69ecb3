/*
 * Judges a level file in two stages: first as data, against its entry in a JSON summary, then as a
 * Box2D scene built from it. `check` fills one LevelReport; a fault in `report.structure` keeps
 * the physical stage from running, while other differences from the summary do not. The physical
 * stage depends on its order: buttons, screen edges and overlaps are read from the scene as built,
 * sight and contacts after one tick, rest after `kRestTicks`, and hints last. Pieces are numbered
 * from 1, so `bodies[n]` belongs to `elements[n - 1]` throughout.
 */
#include "LevelChecker.h"
#include "HintPlacement.h"
#include "PieceOutline.h"
#include "SummaryFile.h"

#include "levels/LevelScene.h"
#include "levels/Levels.h"
#include "physics/Box2DAdapter.h"
#include "platform/ui/View.h"
#include "shared/ContactSignals.h"
#include "shared/JarScene.h"
#include "shared/Units.h"

#include <box2d/b2_distance.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace {

using Maker = LevelElement::Maker;
using json = nlohmann::json;

// The result serves both as the folder the level file is loaded from and as the "layout" value
// that `summaryFor` matches, so the two must keep the same words.
std::string folderOf(DeviceLayout layout) {
    return layout == DeviceLayout::Tablet ? "tablet" : "phone";
}

// The tolerance is absolute and inclusive, whatever the size of the numbers: 7.5 and 7.50005 are
// near by default, 7.5 and 7.501 are not.
bool near(double a, double b, double tolerance = 1e-4) {
    return std::fabs(a - b) <= tolerance;
}

// ---- The summary side.

json profileOf(const LevelLayout& file) {
    // A list rather than a map keeps the names in the order of their first appearance.
    // `checkSummary` compares whole arrays, so that order counts: pieces A, B, A give [["A", 2],
    // ["B", 1]], which differs from a summary that lists B first.
    std::vector<std::pair<std::string, int>> profile;
    for (const auto& e : file.elements) {
        // A teleport pair is counted once, at its exit, so its entry is passed over; a piece that
        // duplicates another adds nothing to the count.
        if (e.maker == Maker::Rope || e.maker == Maker::TeleportEntry || e.duplicateOf > 0)
            continue;
        // The order of the tests matters: an ice kind replaces the maker's own name, so blocks
        // tagged as ice are counted apart from plain ones.
        std::string name = e.maker == Maker::TeleportExit ? "teleportPair"
                           : e.iceKind                    ? "iceTaggedBlock"
                                                          : e.makerName;
        auto it = std::find_if(profile.begin(), profile.end(),
                               [&](const auto& entry) { return entry.first == name; });
        if (it == profile.end())
            profile.emplace_back(name, 1);
        else
            it->second += 1;
    }
    // Made an array at once, so that a file with nothing to count gives [] and not null, which
    // would compare unequal to an empty list.
    json out = json::array();
    for (const auto& [name, count] : profile)
        out.push_back({name, count});
    return out;
}

// The pointers lead into `file.elements` and hold only while that vector lives unchanged. They
// come in file order, which `compareList` needs to pair them with the summary by position.
std::vector<const LevelElement*> elementsOf(const LevelLayout& file, Maker maker) {
    std::vector<const LevelElement*> found;
    for (const auto& e : file.elements)
        if (e.maker == maker)
            found.push_back(&e);
    return found;
}

// Pairs the n-th element with the n-th entry of the summary's list. A summary without the key
// claims nothing about it, so nothing is checked. `same` receives the summary's entry first, then
// the element, and each pair that differs is reported by its place in the list, from 1.
template <typename Compare>
void compareList(Check& check, const json& summary, const char* key,
                 const std::vector<const LevelElement*>& elements, Compare same) {
    if (!summary.contains(key))
        return;
    const json& expected = summary[key];
    // With unequal counts the pairing by position would mean nothing, and the loop below could
    // index past the summary's list, so only the counts are reported.
    if (expected.size() != elements.size()) {
        check.fail(std::string(key) + ": " + std::to_string(elements.size()) + " in the file, " +
                   std::to_string(expected.size()) + " in the summary");
        return;
    }
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (!same(expected[i], *elements[i]))
            check.fail(std::string(key) + " " + std::to_string(i + 1) + " differs");
}

// Numbers as the level files write them: 450, 7.5.
std::string numberText(double v) {
    // A default stream writes six significant digits and drops trailing zeros, where
    // std::to_string would write 450.000000.
    std::ostringstream out;
    out << v;
    return out.str();
}

// "450, 503", "80 x 20".
std::string pairText(double a, double b, const char* between) {
    return numberText(a) + between + numberText(b);
}

// A fixed layout's elements, the ground box and the ropes aside (the builder places the
// ground; the ropes have their own summary), stand where its summary places them.
void comparePlacements(Check& check, const json& expected, const LevelLayout& file) {
    // Indices are kept instead of elements, so that a message can name the piece by its number in
    // the whole file: if the ground box comes first, the first placement is reported as element 2.
    std::vector<std::size_t> placed;
    for (std::size_t i = 0; i < file.elements.size(); ++i)
        if (file.elements[i].maker != Maker::GroundBox && file.elements[i].maker != Maker::Rope)
            placed.push_back(i);
    if (placed.size() != expected.size()) {
        check.fail("the file places " + std::to_string(placed.size()) +
                   " elements, its fixed layout " + std::to_string(expected.size()));
        return;
    }
    // The two lists are matched by position, and the first difference ends the comparison, so a
    // report names at most one misplaced piece at a time.
    for (std::size_t k = 0; k < placed.size(); ++k) {
        const LevelElement& e = file.elements[placed[k]];
        const json& want = expected[k];
        std::string name = want.value("maker", "");
        std::string element = "element " + std::to_string(placed[k] + 1) + " (" + e.makerName + ")";
        if (e.makerName != name) {
            check.fail(element + ": its fixed layout has " + name + " there");
            return;
        }
        // A coordinate left out of the summary counts as 0, so the file must then place the piece
        // at 0 as well.
        double x = want.value("x", 0.0), y = want.value("y", 0.0);
        if (!near(e.x, x) || !near(e.y, y)) {
            check.fail(element + " stands at (" + pairText(e.x, e.y, ", ") +
                       ") where its fixed layout places it at (" + pairText(x, y, ", ") + ")");
            return;
        }
        // The summary decides which size is compared: a radius if it gives one, otherwise the half
        // sizes. If it gives neither, the size of the piece is left unchecked.
        if (want.contains("radius")) {
            double radius = want["radius"].get<double>();
            if (!near(e.radius, radius)) {
                check.fail(element + " has the radius " + numberText(e.radius) +
                           " where its fixed layout has " + numberText(radius));
                return;
            }
        } else if (want.contains("halfWidth")) {
            double w = want.value("halfWidth", 0.0), h = want.value("halfHeight", 0.0);
            if (!near(e.halfWidth, w) || !near(e.halfHeight, h)) {
                check.fail(element + " is " + pairText(e.halfWidth, e.halfHeight, " x ") +
                           " (half sizes) where its fixed layout makes it " +
                           pairText(w, h, " x "));
                return;
            }
        }
        // Having an angle must agree both ways: a piece with an angle in the file fails if the
        // summary gives none, even where that angle is 0. The tolerance is tighter than the one
        // for positions.
        bool turned = want.contains("angle");
        if (turned != e.angle.has_value() ||
            (turned && !near(*e.angle, want["angle"].get<double>(), 1e-6))) {
            check.fail(element + " is turned otherwise than its fixed layout turns it");
            return;
        }
    }
}

// ---- The physical side.

std::vector<b2Vec2> worldVertices(const b2Fixture* f) {
    // The fixture must hold a polygon, for the cast is unchecked. Points keep the shape's own
    // order, so point i starts the edge whose normal is `m_normals[i]`; `edgeSeparation` relies on
    // that.
    auto* polygon = static_cast<const b2PolygonShape*>(f->GetShape());
    std::vector<b2Vec2> points;
    for (int i = 0; i < polygon->m_count; ++i)
        points.push_back(f->GetBody()->GetWorldPoint(polygon->m_vertices[i]));
    return points;
}

// Largest separation of B from A along A's edge normals.
float edgeSeparation(const b2Fixture* a, const b2Fixture* b) {
    // For each edge of A, the vertex of B that lies furthest back along the edge's normal gives
    // that edge's separation, and the greatest over the edges is returned. Two unit squares side
    // by side with centres 0.8 apart give -0.2 at the facing edge, -1 at the top and bottom and
    // -1.8 at the far edge, so the result is -0.2.
    auto* polygon = static_cast<const b2PolygonShape*>(a->GetShape());
    auto va = worldVertices(a);
    auto vb = worldVertices(b);
    float best = -1e9f;
    for (int i = 0; i < polygon->m_count; ++i) {
        b2Vec2 n = a->GetBody()->GetWorldVector(polygon->m_normals[i]);
        float least = 1e9f;
        for (const b2Vec2& v : vb)
            least = std::min(least, b2Dot(n, v - va[static_cast<std::size_t>(i)]));
        best = std::max(best, least);
    }
    return best;
}

// Signed distance between two fixtures' shapes, without the engine's skin; negative is the
// depth of an overlap (metres).
float separation(const b2Fixture* a, const b2Fixture* b) {
    // Circles and polygons need different sums: two circles compare the distance of their centres
    // with their radii, two polygons test edge normals, and a mixed pair measures from the
    // circle's centre to the polygon. Fixtures of other shapes must not come here, since whatever
    // is not a circle is cast to a polygon.
    bool circleA = a->GetType() == b2Shape::e_circle;
    bool circleB = b->GetType() == b2Shape::e_circle;
    if (circleA && circleB) {
        float r = a->GetShape()->m_radius + b->GetShape()->m_radius;
        b2Vec2 ca =
            a->GetBody()->GetWorldPoint(static_cast<const b2CircleShape*>(a->GetShape())->m_p);
        b2Vec2 cb =
            b->GetBody()->GetWorldPoint(static_cast<const b2CircleShape*>(b->GetShape())->m_p);
        return (ca - cb).Length() - r;
    }
    // Both directions are needed, since the edge that parts two convex polygons may belong to
    // either. For polygons apart corner to corner the value can be smaller than the true gap; that
    // does no harm here, as the caller only looks for overlaps.
    if (!circleA && !circleB)
        return std::max(edgeSeparation(a, b), edgeSeparation(b, a));
    const b2Fixture* circle = circleA ? a : b;
    const b2Fixture* polygon = circleA ? b : a;
    b2Vec2 centre = circle->GetBody()->GetWorldPoint(
        static_cast<const b2CircleShape*>(circle->GetShape())->m_p);
    float radius = circle->GetShape()->m_radius;
    // Once the centre is inside the polygon the depth stays at the radius, however far in it lies.
    // A circle of radius 0.5 deep inside a large block reports -0.5.
    if (polygon->TestPoint(centre))
        return -radius;
    // The circle is reduced to a point at its centre, and `useRadii` is off so that the polygon's
    // skin is not counted; the real radius is taken off at the end. The cache count must be 0 on a
    // first call, or b2Distance would start from unset indices. The proxy refers to `point`, which
    // therefore has to outlive the call.
    b2DistanceInput input;
    input.proxyA.Set(polygon->GetShape(), 0);
    b2CircleShape point;
    point.m_radius = 0;
    input.proxyB.Set(&point, 0);
    input.transformA = polygon->GetBody()->GetTransform();
    input.transformB.Set(centre, 0);
    input.useRadii = false;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    return output.distance - radius;
}

bool allowedOverlap(DeviceLayout layout, int level, int a, int b) {
    // Overlaps that the fixed tablet layouts of these levels were laid out with.
    static const std::map<int, std::set<std::pair<int, int>>> known = {
        {22, {{4, 11}, {5, 13}, {7, 12}}}, {105, {{9, 18}}}};
    // The table lists tablet pairs with the smaller number first. Ordering `a` and `b` the same
    // way below lets the caller pass them either way round: 11 and 4 in level 22 are looked up as
    // {4, 11}.
    if (layout != DeviceLayout::Tablet)
        return false;
    auto it = known.find(level);
    return it != known.end() && it->second.count({std::min(a, b), std::max(a, b)}) > 0;
}

// The fixed tablet layout of level 105 has one ice block overlapping a block; the two settle
// by a few points at the start.
bool excusedFromRest(DeviceLayout layout, int level, int element) {
    // These are the two numbers that `allowedOverlap` lists for this level, so renumbering the
    // pieces of that file means changing both places.
    return layout == DeviceLayout::Tablet && level == 105 && (element == 9 || element == 18);
}

// Gives 0 for a body that is not in the list, which cannot be mistaken for a piece, since pieces
// are numbered from 1.
int elementNumber(const std::vector<b2Body*>& bodies, const b2Body* body) {
    auto it = std::find(bodies.begin(), bodies.end(), body);
    return it == bodies.end() ? 0 : static_cast<int>(it - bodies.begin());
}

// The kind belongs to the body, so all the fixtures of one piece give the same answer.
ElementKind kindOf(const b2Fixture* f) {
    return Box2DAdapter::kindOf(f->GetBody());
}

// The pieces a finger moves, taps or breaks.
bool isTouchable(ElementKind kind) {
    return kind == ElementKind::Block || kind == ElementKind::Ice ||
           kind == ElementKind::FlipTeeth || kind == ElementKind::WineBottle ||
           kind == ElementKind::GlueBlock;
}

// A share as a whole percentage, at least 1 %.
std::string percentText(double share) {
    // Without the floor a thin sliver would be reported as "0 %" in the very message that calls it
    // a fault: a share of 0.004 reads "1 %", one of 0.256 reads "26 %".
    return std::to_string(std::max(1L, std::lround(share * 100))) + " %";
}

// The kinds the jar must not touch after the first tick. Flip teeth are in this set and in
// `isTouchable` as well, since they are both a danger and a thing to tap.
bool isHazard(ElementKind kind) {
    return kind == ElementKind::Teeth || kind == ElementKind::FlipTeeth ||
           kind == ElementKind::MovingTeeth || kind == ElementKind::Clamp ||
           kind == ElementKind::VerticalBar;
}

} // namespace

// In the initialiser `summaries` inside the move is the parameter, not the member. The button
// tables are read once here; a table that fails to load does not stop construction but shows up
// later, when `checkButtons` finds its error.
LevelChecker::LevelChecker(json summaries)
    : summaries(std::move(summaries)), buttons(GameplayButtons::readAll()) {
}

json LevelChecker::loadSummaries(const std::string& path, std::string& error) {
    return SummaryFile::load(path, error);
}

// "all" asks for the physical checks on each level, "final" on levels that are no longer drafts
// and on those up to `kLastFinalLevel` even if still marked as drafts. Another value of `require`
// asks for them on none.
bool LevelChecker::physicalRequired(const LevelReport& report, const std::string& require) {
    if (require == "all")
        return true;
    return require == "final" && (!report.draft || report.level <= kLastFinalLevel);
}

// Physical faults stay in the report even when they are not required; they just do not decide the
// result.
bool LevelChecker::passes(const LevelReport& report, const std::string& require) {
    return report.summaryPasses() &&
           (!physicalRequired(report, require) || report.physicalPasses());
}

// The pointer leads into `summaries` and holds as long as this checker does; the first entry that
// matches both level and layout wins. `summaries` must contain "levels", because reading an absent
// key from a const json is undefined.
const json* LevelChecker::summaryFor(const char* layoutFolder, int level) const {
    for (const auto& entry : summaries["levels"])
        if (entry.value("level", 0) == level && entry.value("layout", "") == layoutFolder)
            return &entry;
    return nullptr;
}

LevelReport LevelChecker::check(DeviceLayout layout, int level) const {
    LevelReport report;
    report.level = level;
    report.layout = layout;
    std::string folder = folderOf(layout);
    std::string error;
    auto file = LevelLayout::load(folder, level, error);
    if (!file) {
        // The overload with an error code does not throw. `missing` sets a file that does not
        // exist apart from one that exists but could not be loaded; both fail the structure.
        std::error_code ignored;
        report.missing =
            !std::filesystem::is_regular_file(LevelLayout::fileName(folder, level), ignored);
        report.structure.fail(error);
        return report;
    }
    report.draft = file->draft;
    // A draft among these levels fails finality only, so the remaining checks still run and
    // report.
    if (level <= kLastFinalLevel && file->draft)
        report.finality.fail("levels 1-" + std::to_string(kLastFinalLevel) +
                             " must be final: the file still says \"draft\": true");

    // Levels below 97 need exactly one jar and those from 97 on none. `checkButtons` decides what
    // a reward level is from `Levels::kFirstRewardLevel`, so the two limits have to move together.
    int jars = static_cast<int>(elementsOf(*file, Maker::Jar).size());
    if (level < 97 && jars != 1)
        report.structure.fail(std::to_string(jars) + " jars");
    if (level >= 97 && jars != 0)
        report.structure.fail("a jar in a reward level");
    auto exits = elementsOf(*file, Maker::TeleportExit);
    // A teleport exit must be followed directly by an entry with the same image; the test on `i +
    // 1` comes first so that an exit at the end of the file does not read past the list.
    for (std::size_t i = 0; i < file->elements.size(); ++i) {
        const auto& e = file->elements[i];
        if (e.maker == Maker::TeleportExit &&
            (i + 1 >= file->elements.size() ||
             file->elements[i + 1].maker != Maker::TeleportEntry ||
             file->elements[i + 1].image != e.image))
            report.structure.fail("teleport exit " + std::to_string(i + 1) + " has no entry");
        // A ground box is accepted only as the first element. `checkShellsInSight` counts on that
        // when it starts looking for covering pictures at element 2.
        if (i > 0 && e.maker == Maker::GroundBox)
            report.structure.fail("a second ground box");
    }

    const json* summary = summaryFor(folder.c_str(), level);
    if (!summary)
        report.structure.fail("no summary");
    else
        checkSummary(*file, *summary, layout, report);
    // The scene is built only for a sound structure. A wrong profile, placement or machine goes
    // into its own check and does not stop this stage.
    if (report.structure.pass)
        checkPhysics(layout, level, report);
    return report;
}

// Most keys of the summary are optional and skipped when absent, but "profile" is read directly
// and must be there. The layout argument is unnamed because the screen height below comes from the
// file's own layout.
void LevelChecker::checkSummary(const LevelLayout& file, const json& s, DeviceLayout,
                                LevelReport& report) const {
    json profile = profileOf(file);
    if (profile != s["profile"])
        report.profile.fail("the file's profile is " + profile.dump());
    report.fixedLayout = s.value("complete", false);
    if (s.contains("placements"))
        comparePlacements(report.placements, s["placements"], file);

    // The test for an empty list comes first, so that a file without a jar fails here instead of
    // reading `jars[0]`.
    if (s.contains("jar") && s["jar"].is_array()) {
        auto jars = elementsOf(file, Maker::Jar);
        if (jars.empty() || !near(jars[0]->x, s["jar"][0].get<double>()) ||
            !near(jars[0]->y, s["jar"][1].get<double>()))
            report.jar.fail("the jar is not at (" + s["jar"][0].dump() + ", " + s["jar"][1].dump() +
                            ")");
    }

    // The lists below share this one check, so a single difference in any of them fails the
    // machines. A field left out of a summary entry reads as 0 or false and is still compared with
    // the element.
    Check& m = report.machines;
    compareList(m, s, "flipTeeth", elementsOf(file, Maker::FlipTeeth),
                [](const json& x, const LevelElement& e) {
                    return x.value("phase", 0) == e.phase &&
                           x.value("startFlipped", false) == e.startFlipped;
                });
    compareList(m, s, "rockets", elementsOf(file, Maker::Rocket),
                [](const json& x, const LevelElement& e) {
                    return x.value("goesRight", false) == e.goesRight;
                });
    compareList(m, s, "teleportImages", elementsOf(file, Maker::TeleportExit),
                [](const json& x, const LevelElement& e) { return x.get<int>() == e.image; });
    // The summary gives a bar's base as its height above the bottom of the screen, while the
    // file's y runs downwards to the centre. On a tablet, y = 700 with a half height of 20 gives
    // 768 - 720 = 48.
    float height = file.layout == "tablet" ? 768.0f : 320.0f;
    compareList(m, s, "verticalMoverBases", elementsOf(file, Maker::VerticalBar),
                [height](const json& x, const LevelElement& e) {
                    return near(x.get<double>(), height - (e.y + e.halfHeight), 0.01);
                });
    compareList(m, s, "guns", elementsOf(file, Maker::Gun),
                [](const json& x, const LevelElement& e) {
                    return near(x.value("gunAngle", 0.0), e.gunAngle) &&
                           near(x.value("shift", 0.0), e.shift);
                });
    compareList(m, s, "clampSides", elementsOf(file, Maker::Clamp),
                [](const json& x, const LevelElement& e) { return x.get<int>() == e.side; });
    compareList(
        m, s, "movingTeethSpeeds", elementsOf(file, Maker::MovingTeeth),
        [](const json& x, const LevelElement& e) { return near(x.get<double>(), e.speed, 1e-6); });
    compareList(m, s, "shells", elementsOf(file, Maker::Shell),
                [](const json& x, const LevelElement& e) {
                    if (!near(x.value("x", 0.0), e.x) || !near(x.value("y", 0.0), e.y) ||
                        !near(x.value("radius", 0.0), e.radius))
                        return false;
                    // No motion and a motion in the fixed mode are different things here: without
                    // the key, the element must have no motion data at all.
                    if (!x.contains("motion"))
                        return !e.motion.has_value();
                    if (!e.motion)
                        return false;
                    const json& mo = x["motion"];
                    using Mode = LevelElement::ShellMotionData::Mode;
                    std::string mode = mo.value("mode", "");
                    // A mode that is missing or not one of the two words reads as fixed, and for a
                    // fixed shell the bounds and the velocity are not compared.
                    Mode want = mode == "vertical"     ? Mode::Vertical
                                : mode == "horizontal" ? Mode::Horizontal
                                                       : Mode::Fixed;
                    if (want != e.motion->mode)
                        return false;
                    return want == Mode::Fixed ||
                           (mo.value("a", 0) == e.motion->a && mo.value("b", 0) == e.motion->b &&
                            near(mo.value("velocity", 0.0), e.motion->velocity));
                });
    compareList(m, s, "ropes", elementsOf(file, Maker::Rope),
                [](const json& x, const LevelElement& e) {
                    return x.value("bodyA", 0) == e.bodyA && x.value("bodyB", 0) == e.bodyB &&
                           near(x.value("sag", 0.0), e.sag);
                });
    if (s.contains("ropesBeforeJar")) {
        // `before` is taken at the moment the jar is met, so one rope ahead of it is enough: rope,
        // jar, rope gives true, jar, rope gives false, and a file without a jar gives false.
        bool before = false;
        bool seenRope = false;
        for (const auto& e : file.elements) {
            seenRope = seenRope || e.maker == Maker::Rope;
            if (e.maker == Maker::Jar)
                before = seenRope;
        }
        if (before != s["ropesBeforeJar"].get<bool>())
            m.fail("the ropes are on the wrong side of the jar");
    }
    if (s.contains("teethAngles")) {
        // Angles are compared without regard to order, but repeats count. Rounding to thousandths
        // makes them whole numbers that can be matched exactly: 1.5708 becomes 1571. Teeth without
        // an angle are left out.
        std::multiset<long> want, have;
        for (const auto& a : s["teethAngles"])
            want.insert(std::lround(a.get<double>() * 1000));
        for (const auto* e : elementsOf(file, Maker::Teeth))
            if (e->angle)
                have.insert(std::lround(*e->angle * 1000));
        if (want != have)
            m.fail("the turned teeth differ");
    }
}

void LevelChecker::checkButtons(DeviceLayout layout, int level, const std::vector<b2Body*>& bodies,
                                LevelReport& report) const {
    // This return also guards `buttons.frames.at(layout)` below, which throws if the layout has no
    // frames.
    auto failed = buttons.errors.find(layout);
    if (failed != buttons.errors.end()) {
        report.buttons.fail(failed->second);
        return;
    }
    const bool reward = level >= Levels::kFirstRewardLevel;
    float H = static_cast<float>(screenHeight(layout));
    std::string under;
    for (std::size_t n = 1; n < bodies.size(); ++n) {
        if (!bodies[n] || !isTouchable(Box2DAdapter::kindOf(bodies[n])))
            continue;
        // A finger that lands on any part of the piece under a button presses the button.
        PieceOutline outline = PieceOutline::of(*bodies[n], H);
        // The tolerance applies to the covered area itself; the share of the whole only goes into
        // the message. A large piece can therefore fail with a small percentage.
        double whole = outline.area();
        for (const auto& placed : buttons.frames.at(layout)) {
            if (reward && !placed.button->inRewardLevels)
                continue;
            double covered = outline.areaInside(placed.frame);
            if (covered > kButtonOverlapTolerance)
                under += std::string(under.empty() ? "" : ", ") + "element " + std::to_string(n) +
                         " lies " + percentText(covered / whole) + " under the " +
                         placed.button->name;
        }
    }
    if (!under.empty())
        report.buttons.fail(under);
}

// Samples points over each reward shell's disc and asks what hides each one, first where the shell
// stands, then along its path if it moves. It runs after the first tick, so the start means the
// position one tick in. A shell gets at most one fault about its start, and is followed on its way
// only if it has none.
void LevelChecker::checkShellsInSight(DeviceLayout layout, LevelScene& scene,
                                      LevelReport& report) const {
    const auto& bodies = scene.builder().elementBodies();
    const auto& elements = scene.builder().layout().elements;
    platform::View& playView = scene.playView();
    // The index among the play view's subviews stands for the drawing order, a higher one being in
    // front. Views nested deeper have no entry here, so they do not count as covers.
    std::map<const platform::View*, std::size_t> depth;
    for (std::size_t i = 0; i < playView.subviews().size(); ++i)
        depth[playView.subviews()[i].get()] = i;
    auto depthOf = [&](const platform::View* v) {
        auto it = depth.find(v);
        return it == depth.end() ? std::optional<std::size_t>{} : it->second;
    };
    // The retry and pause buttons and the water band lie over a reward level; a layout without
    // them (a table that could not be read) is already failed by the button check.
    std::vector<const GameplayButtons::Placed*> over;
    if (auto it = buttons.frames.find(layout); it != buttons.frames.end())
        for (const auto& placed : it->second)
            if (placed.button->inRewardLevels)
                over.push_back(&placed);
    std::optional<platform::Rect> water;
    if (auto it = buttons.water.find(layout); it != buttons.water.end())
        water = it->second;
    const double W = screenWidth(layout);
    const float H = static_cast<float>(screenHeight(layout));
    // The shells the summary says start out of sight by design (rising or falling into view).
    const json* summary = summaryFor(folderOf(layout).c_str(), report.level);
    // Matches shells by order: the first reward shell among the bodies takes the summary's first
    // entry. A shell beyond the end of the list counts as one that starts in sight.
    auto startsOutOfSight = [&](std::size_t shellIndex) {
        if (!summary || !summary->contains("shells"))
            return false;
        const json& shells = (*summary)["shells"];
        return shellIndex < shells.size() && shells[shellIndex].value("startsOutOfSight", false);
    };

    std::size_t shellIndex = 0;
    for (std::size_t n = 1; n < bodies.size(); ++n) {
        b2Body* shell = bodies[n];
        if (!shell || Box2DAdapter::kindOf(shell) != ElementKind::RewardShell ||
            !shell->GetFixtureList() || n > elements.size())
            continue;
        // The index advances before any of the later skips, so a shell that is reported and left
        // still uses up its entry in the summary.
        const bool designedOutOfSight = startsOutOfSight(shellIndex++);
        auto shellDepth = depthOf(Box2DAdapter::viewOf(shell));
        // The pictures drawn in front of the shell (the ground is not drawn).
        std::vector<std::pair<std::size_t, platform::View*>> inFront;
        // A picture counts as a cover only if it is in front of the shell, not hidden, and at
        // least half opaque. The shell's own picture is excluded by its number.
        for (std::size_t m = 2; m < bodies.size(); ++m) {
            platform::View* v = bodies[m] ? Box2DAdapter::viewOf(bodies[m]) : nullptr;
            auto d = v ? depthOf(v) : std::nullopt;
            if (m != n && d && shellDepth && *d > *shellDepth && !v->isHidden() &&
                v->alpha() >= 0.5)
                inFront.emplace_back(m, v);
        }
        double radius = shell->GetFixtureList()->GetShape()->m_radius * kPointsPerMetre;
        // What hides the point `p` of the shell, empty where it shows: the buttons always;
        // in the scene also the screen's edges and the water band; and with all, the frontmost
        // piece drawn in front of the shell.
        enum class Cover { Buttons, Scene, All };
        // The first cover that matches gives the name, so the order of the tests settles which
        // cause a message shows when several hide one point. The order does not change whether the
        // point is hidden.
        auto hiderOf = [&](platform::Point p, Cover cover) -> std::string {
            if (cover != Cover::Buttons) {
                if (p.y > H)
                    return "below the bottom edge";
                if (p.y < 0)
                    return "above the top edge";
                if (p.x < 0)
                    return "past the left edge";
                if (p.x > W)
                    return "past the right edge";
            }
            for (const auto* placed : over)
                if (placed->frame.contains(p))
                    return std::string("behind the ") + placed->button->name;
            if (cover != Cover::Buttons && water && water->contains(p))
                return "behind the water band";
            for (auto it = inFront.rbegin(); cover == Cover::All && it != inFront.rend(); ++it)
                if (it->second->pointInside(it->second->convertPointFrom(p, &playView)))
                    return "behind element " + std::to_string(it->first);
            return {};
        };
        // A grid of points over the shell's disc at `c`: the share of them hidden, and what
        // hides the most of them.
        auto hiddenAt = [&](ScreenPoint c, Cover cover) {
            int inDisc = 0, hidden = 0;
            std::map<std::string, int> hiders;
            for (int i = 0; i < kShellSamples; ++i)
                for (int j = 0; j < kShellSamples; ++j) {
                    // Samples sit at the middle of the grid's cells. With 4 per side they would
                    // lie at -0.75, -0.25, 0.25 and 0.75 of the radius; the four corners fall
                    // outside the disc, so 12 points would count, and 6 of them hidden would give
                    // a share of 0.5.
                    double dx = (2.0 * (i + 0.5) / kShellSamples - 1) * radius;
                    double dy = (2.0 * (j + 0.5) / kShellSamples - 1) * radius;
                    if (dx * dx + dy * dy > radius * radius)
                        continue;
                    ++inDisc;
                    std::string hider = hiderOf({c.x + dx, c.y + dy}, cover);
                    if (!hider.empty()) {
                        ++hidden;
                        ++hiders[hider];
                    }
                }
            // On a tie the name that sorts first is taken, since the map is ordered, which keeps
            // messages the same from run to run.
            auto most = std::max_element(hiders.begin(), hiders.end(),
                                         [](auto& a, auto& b) { return a.second < b.second; });
            return std::pair{inDisc > 0 ? static_cast<double>(hidden) / inDisc : 0.0,
                             most == hiders.end() ? std::string() : most->first};
        };

        const std::string name = "shell " + std::to_string(n);
        ScreenPoint start = screenFromWorld(shell->GetPosition(), H);
        auto [share, hider] = hiddenAt(start, Cover::All);
        const auto& motion = elements[n - 1].motion;
        using Mode = LevelElement::ShellMotionData::Mode;
        const bool moves = motion && motion->mode != Mode::Fixed;
        // The summary's claim is tested as well: a shell marked as starting out of sight must
        // really be hidden there, or the mark would excuse it from the rule below without cause.
        if (designedOutOfSight && share < kHiddenShellShare) {
            report.start.fail(name + " is in sight at the start, though the summary says it " +
                              "starts out of sight");
            continue;
        }
        if (designedOutOfSight && !moves) {
            report.start.fail(name + " starts out of sight and never moves into it");
            continue;
        }
        if (!designedOutOfSight && share >= kHiddenShellShare) {
            report.start.fail(name + " lies " + percentText(share) + " hidden at the start, " +
                              hider);
            continue;
        }
        if (!moves)
            continue;
        // A moving shell travels between its bounds, whole metres from where it starts; on
        // its way it must not pass behind a button, and one that starts out of sight must come
        // into it (the pieces, which move, are left out).
        const bool vertical = motion->mode == Mode::Vertical;
        // `b` is the lower bound and `a` the upper, both relative to the start: -1 and 2 run from
        // one metre behind it to two metres ahead, tested point by point. If the range were empty,
        // `worst` would stay 0 and `best` 1, so a shell that starts out of sight would still fail.
        double from = motion->b * kPointsPerMetre, to = motion->a * kPointsPerMetre;
        double worst = 0, best = 1;
        std::string worstBy;
        for (double along = from; along <= to; along += 1.0) {
            ScreenPoint c = start;
            // Upwards is positive for the motion but negative on the screen, hence the
            // subtraction.
            if (vertical)
                c.y = start.y - static_cast<float>(along);
            else
                c.x = start.x + static_cast<float>(along);
            // Past the edges and behind the water a moving shell may go: it comes back.
            auto [behindButtons, by] = hiddenAt(c, Cover::Buttons);
            if (behindButtons > worst) {
                worst = behindButtons;
                worstBy = by;
            }
            // Here the edges and the water count too, because the question is whether the shell is
            // ever really seen. The least hidden place on the way decides.
            if (designedOutOfSight)
                best = std::min(best, hiddenAt(c, Cover::Scene).first);
        }
        if (worst >= kHiddenShellShare)
            report.start.fail(name + " passes " + percentText(worst) + " hidden " + worstBy +
                              " on its way");
        if (designedOutOfSight && best >= kHiddenShellShare)
            report.start.fail(name + " starts out of sight and stays at least " +
                              percentText(best) + " hidden on its way");
    }
}

void LevelChecker::checkPhysics(DeviceLayout layout, int level, LevelReport& report) const {
    // A scene that cannot be built fails the structure, and the remaining physical checks are
    // skipped, as they have no bodies to read.
    LevelScene scene(layout, level);
    if (!scene.result()) {
        report.structure.fail(scene.result().error);
        return;
    }
    const auto& bodies = scene.builder().elementBodies();
    float H = static_cast<float>(screenHeight(layout));
    float W = static_cast<float>(screenWidth(layout));
    checkButtons(layout, level, bodies, report);

    // On screen, as built.
    for (std::size_t n = 1; n < bodies.size(); ++n) {
        b2Body* body = bodies[n];
        if (!body)
            continue;
        ElementKind kind = Box2DAdapter::kindOf(body);
        // Movers travel off and on and guns may stand past an edge; the shells have their own
        // rule of sight, which knows the ones that rise or fall into view.
        if (kind == ElementKind::VerticalBar || kind == ElementKind::MovingTeeth ||
            kind == ElementKind::Gun || kind == ElementKind::RewardShell)
            continue;
        // Only the position of the body is tested, so a piece that hangs partly over an edge
        // passes; a position exactly on the edge does too.
        ScreenPoint c = screenFromWorld(body->GetPosition(), H);
        if (c.x < 0 || c.x > W || c.y < 0 || c.y > H)
            report.onScreen.fail("element " + std::to_string(n) + " is off the screen");
    }

    // Overlaps between bodies, before anything moves.
    for (std::size_t i = 1; i < bodies.size(); ++i)
        for (std::size_t j = i + 1; j < bodies.size(); ++j) {
            b2Body* a = bodies[i];
            b2Body* b = bodies[j];
            // The engine pushes two bodies apart only if at least one is dynamic, so a pair of
            // fixed or driven pieces may overlap freely.
            if (!a || !b || (a->GetType() != b2_dynamicBody && b->GetType() != b2_dynamicBody))
                continue;
            if (allowedOverlap(layout, scene.builder().layout().level, static_cast<int>(i),
                               static_cast<int>(j)))
                continue;
            // Bodies can have several fixtures, so each pairing is measured, and two elements may
            // be reported more than once. Sensors are passed over because they do not push.
            for (b2Fixture* fa = a->GetFixtureList(); fa; fa = fa->GetNext())
                for (b2Fixture* fb = b->GetFixtureList(); fb; fb = fb->GetNext()) {
                    if (fa->IsSensor() || fb->IsSensor())
                        continue;
                    float depth = -separation(fa, fb) * kPointsPerMetre;
                    if (depth > kOverlapTolerance) {
                        std::ostringstream why;
                        why.precision(3);
                        why << "elements " << i << " and " << j << " overlap by " << depth;
                        report.overlaps.fail(why.str());
                    }
                }
        }

    // Taken before the first tick, so that the rest check below also counts what a piece moves in
    // that tick. Bodies that are not dynamic get no entry and are not judged for rest.
    std::map<b2Body*, b2Vec2> startAt;
    for (b2Body* body = scene.world().GetBodyList(); body; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody)
            startAt[body] = body->GetPosition();

    // Contacts arise only when the world steps, so one tick is needed before the listener has any
    // to show. The start checks must read them before the long run below changes them.
    scene.tick();
    checkShellsInSight(layout, scene, report);
    // Kept as a plain pointer to compare with the shared jar scene later; in a level without a jar
    // it is expected to be null, and the tests below allow for that.
    b2Body* jar = jarScene().jarBody;
    for (const MyContact& c : scene.listener().contacts()) {
        // Each contact is looked at from both sides, since the engine may name the two fixtures in
        // either order; the rules can then be written for `mine` alone.
        for (auto [mine, other] : {std::pair{c.fixtureA, c.fixtureB}, {c.fixtureB, c.fixtureA}}) {
            if (jar && mine->GetBody() == jar) {
                ElementKind kind = kindOf(other);
                // Box2D puts a new fixture at the head of its body's list, so this compares the
                // fixture created last on each side. The jar touching a fixed block with another
                // of its fixtures is no fault.
                if (kind == ElementKind::FixedBlock && mine == jar->GetFixtureList() &&
                    other == other->GetBody()->GetFixtureList())
                    report.start.fail("the jar starts on a fixed block");
                if (isHazard(kind))
                    report.start.fail("the jar starts touching a hazard");
            }
            // Only what knocks a shell (a block or teeth) must keep clear of it.
            ElementKind toucher = kindOf(other);
            if (kindOf(mine) == ElementKind::RewardShell &&
                (toucher == ElementKind::Block || toucher == ElementKind::Teeth))
                report.start.fail("shell " +
                                  std::to_string(elementNumber(bodies, mine->GetBody())) +
                                  " starts touching element " +
                                  std::to_string(elementNumber(bodies, other->GetBody())));
        }
    }
    for (std::size_t n = 1; n < bodies.size(); ++n) {
        b2Body* bomb = bodies[n];
        if (!bomb || Box2DAdapter::kindOf(bomb) != ElementKind::Bomb)
            continue;
        // The head of the list is the fixture created last. The bomb counts as loaded if that
        // fixture touches a solid fixture of another body; sensors and the bomb's own parts do not
        // count.
        b2Fixture* cap = bomb->GetFixtureList();
        bool loaded =
            std::any_of(scene.listener().contacts().begin(), scene.listener().contacts().end(),
                        [&](const MyContact& c) {
                            b2Fixture* other = c.fixtureA == cap   ? c.fixtureB
                                               : c.fixtureB == cap ? c.fixtureA
                                                                   : nullptr;
                            return other && !other->IsSensor() && other->GetBody() != bomb;
                        });
        if (!loaded)
            report.start.fail("bomb " + std::to_string(n) + " carries nothing");
    }

    // The tick made above is included, so the scene has run `kRestTicks` ticks in all, not one
    // more.
    while (scene.ticks() < kRestTicks)
        scene.tick();
    if (contactSignals().jarBroken)
        report.rest.fail("the jar broke");
    // The jar is read only while the shared scene still names the same body, since a pointer kept
    // from the start may no longer be valid. The angle limit of 0.1 radians is a little under 6
    // degrees.
    if (jar && jarScene().jarBody == jar) {
        ScreenPoint c = screenFromWorld(jar->GetPosition(), H);
        if (std::fabs(jar->GetAngle()) > 0.1f)
            report.rest.fail("the jar tilted");
        if (c.x < 0 || c.x > W || c.y < 0 || c.y > H)
            report.rest.fail("the jar left the screen");
    }
    float worst = 0;
    std::size_t worstElement = 0;
    for (std::size_t n = 1; n < bodies.size(); ++n) {
        auto it = startAt.find(bodies[n]);
        if (!bodies[n] || it == startAt.end() ||
            excusedFromRest(layout, level, static_cast<int>(n)))
            continue;
        // The straight distance between start and end, not the length of the path: a piece that
        // swings out and returns counts as hardly moved. Only the piece that moved furthest is
        // reported.
        float moved = (bodies[n]->GetPosition() - it->second).Length() * kPointsPerMetre;
        if (moved > worst) {
            worst = moved;
            worstElement = n;
        }
    }
    if (worst >= kRestDistance) {
        std::ostringstream why;
        why.precision(3);
        why << "element " << worstElement << " moved " << worst << " points";
        report.rest.fail(why.str());
    }
    // Left to the end because the hint is built into the scene's own play view, where its pictures
    // could otherwise disturb the checks that read that view.
    checkHints(layout, level, scene, report);
}

void LevelChecker::checkHints(DeviceLayout layout, int level, LevelScene& scene,
                              LevelReport& report) const {
    auto placed = buttons.frames.find(layout);
    if (placed == buttons.frames.end())
        return; // the button check has said why
    // The faults are joined into one message, so a level with several still makes a single entry
    // in its hint check.
    std::string all;
    for (const auto& fault : HintPlacement::faults(layout, level, scene, placed->second))
        all += (all.empty() ? "" : "; ") + fault;
    if (!all.empty())
        report.hints.fail(all);
}
