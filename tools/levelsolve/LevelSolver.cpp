#include "LevelSolver.h"

#include "ForkedRuns.h"
#include "LevelPlaySession.h"

#include "gameplay/GamePlayViewController.h"
#include "gameplay/RewardLevel.h"
#include "levels/Levels.h"
#include "shared/CollectedShells.h"
#include "shared/ElementKind.h"
#include "shared/JarScene.h"
#include "shared/LevelState.h"
#include "shared/NavigationState.h"
#include "shared/Units.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <tuple>

using json = nlohmann::json;

struct LevelSolver::Trial {
    bool won = false;
    std::string how;
    int halfStars = 0;
    int seconds = 0;
    /// Whether the level was still in play at the probe tick, and how it stood.
    bool probed = false;
    std::string signature;
    double jarHeight = 0;
    double jarTilt = 0;
    int probeHalfStars = 0;
    /// Reward levels: the shells paid at the end of the play and at the probe, the shells
    /// knocked by something other than a block at the probe, and the countdown's ticks left
    /// at the probe (-1: not running, the zoom still on).
    int shellsPaid = -1;
    int probeShellsPaid = 0;
    int probeShellsLost = 0;
    int probeCountdownLeft = -1;
    /// The first tick the level-start zoom was over (touches count from it); 0 when the play
    /// ended before.
    int zoomEndTick = 0;
};

struct LevelSolver::Node {
    LevelScript script;
    int nextTick = 0;
    int actions = 0;
    int waitsInARow = 0;
    std::string signature;
    double jarHeight = 0;
    double jarTilt = 0;
    int halfStars = 0;
    int shellsPaid = 0;
};

namespace {

// Ticks before a reward level's countdown ends after which the search starts no action.
constexpr int kSolverCountdownMargin = 12;

// How the level stands: every element body by number, to 3 points, 0.05 rad and 1 point a
// tick, so that two scripts that leave the pieces in the same places meet in one state.
std::string signatureOf(const std::vector<b2Body*>& bodies) {
    std::string out;
    for (std::size_t n = 2; n < bodies.size(); ++n) {
        const b2Body* body = bodies[n];
        if (!body) {
            out += std::to_string(n) + ":-;";
            continue;
        }
        if (body->GetType() == b2_staticBody && body->GetAngle() == 0)
            continue;
        b2Vec2 p = body->GetPosition();
        out +=
            std::to_string(n) + ":" + std::to_string(std::lround(p.x * kPointsPerMetre / 3)) + "," +
            std::to_string(std::lround(p.y * kPointsPerMetre / 3)) + "," +
            std::to_string(std::lround(body->GetAngle() / 0.05)) + "," +
            std::to_string(std::lround(body->GetLinearVelocity().x * kPointsPerMetre / 60)) + "," +
            std::to_string(std::lround(body->GetLinearVelocity().y * kPointsPerMetre / 60)) + ";";
    }
    return out;
}

// One play in a game launched afresh for it, the result as JSON.
std::string playInFreshGame(DeviceLayout layout, int level, const LevelScript& script,
                            int probeTick, double settleSeconds) {
    LevelPlaySession::Options options;
    options.layout = layout;
    std::string error;
    auto session = LevelPlaySession::launch(options, error);
    if (!session || !session->openLevel(level, error))
        return json{{"error", error}}.dump();
    json probe;
    int zoomEndTick = 0;
    GamePlayViewController& screen = *session->screen();
    bool reward = LevelSolver::isRewardLevel(level);
    auto outcome = session->play(script, settleSeconds, [&](int tick) {
        if (zoomEndTick == 0 && !navigationState().zoomInProgress)
            zoomEndTick = tick;
        if (tick != probeTick)
            return;
        b2Body* jar = jarScene().jarBody;
        probe = json{{"signature", signatureOf(screen.elementBodies())},
                     {"jarHeight", jar ? jar->GetPosition().y * kPointsPerMetre : 0.0},
                     {"jarTilt", jar ? std::fabs(jar->GetAngle()) : 0.0},
                     {"halfStars", screen.progress().starCount}};
        if (!reward)
            return;
        const RewardLevel& countdown = screen.rewardCountdown();
        const CollectedShells& shells = collectedShells();
        int lost = 0;
        for (int i = 0; i < std::min(shells.collectedShellCount, kShellCapacity); ++i)
            if (shells.collectedShellHitterKind[static_cast<std::size_t>(i)] !=
                tagOf(ElementKind::Block))
                ++lost;
        // The countdown takes a second every 60 ticks after the zoom; it ends as the last one
        // is taken.
        int left = -1;
        if (!navigationState().zoomInProgress && countdown.rewardTimeSec > 0)
            left = (countdown.rewardTimeSec - 1) * 60 + (60 - countdown.rewardTimeCount);
        probe["shellsPaid"] = countdown.rewardStarsCollected;
        probe["shellsLost"] = lost;
        probe["countdownLeft"] = left;
    });
    json out = {{"won", outcome.won},
                {"how", outcome.how},
                {"halfStars", outcome.halfStars},
                {"seconds", outcome.seconds},
                {"shellsPaid", outcome.rewardShellsPaid},
                {"zoomEnd", zoomEndTick},
                {"probe", probe}};
    return out.dump();
}

} // namespace

std::string LevelSolver::Action::text() const {
    char out[64];
    switch (kind) {
    case Kind::Flick:
        std::snprintf(out, sizeof out, "flick %d by %+g", element, dx);
        return out;
    case Kind::Tap:
        return "tap " + std::to_string(element);
    case Kind::BreakBottle:
        return "break bottle " + std::to_string(element);
    case Kind::Wait:
        break;
    }
    return "wait";
}

bool LevelSolver::Solution::passesRule() const {
    return !verdicts.empty() && std::all_of(verdicts.begin(), verdicts.end(),
                                            [](const Verdict& v) { return v.passes(); });
}

int LevelSolver::Solution::variantsWon() const {
    if (verdicts.empty())
        return 0;
    int fewest = LevelScript::kVariantCount;
    for (const auto& v : verdicts)
        fewest = std::min(fewest, v.variantsWon);
    return fewest;
}

LevelSolver::LevelSolver(Options options) : options(std::move(options)) {
    if (this->options.strengths.empty())
        this->options.strengths = defaultStrengths(this->options.layout);
}

std::vector<double> LevelSolver::defaultStrengths(DeviceLayout layout) {
    if (layout == DeviceLayout::Tablet)
        return {80, 160, 240};
    return {40, 80, 120};
}

std::vector<DeviceLayout> LevelSolver::layoutsServedBy(DeviceLayout layout) {
    if (layout == DeviceLayout::Tablet)
        return {DeviceLayout::Tablet};
    // The phone file builds both phones; the layout searched comes first.
    if (layout == DeviceLayout::TallPhone)
        return {DeviceLayout::TallPhone, DeviceLayout::Phone};
    return {DeviceLayout::Phone, DeviceLayout::TallPhone};
}

bool LevelSolver::isRewardLevel(int level) {
    return level >= Levels::kFirstRewardLevel && level <= Levels::kLastLevel;
}

int LevelSolver::earliestFirstTick(int zoomEndTick) {
    // The earliest variants touch three ticks before the script does.
    int earliest = 0;
    for (const auto& v : LevelScript::variants())
        earliest = std::max(earliest, -v.ticks);
    return zoomEndTick + earliest;
}

double LevelSolver::settleFor(const LevelScript& script, int probeTick,
                              int countdownEndTick) const {
    // The player waits from the tick after the last finger is lifted.
    int lastTouch = 0;
    if (!script.steps.empty()) {
        const auto& last = script.steps.back();
        lastTouch = last.tick + (last.kind == LevelScript::Step::Kind::Flick ? last.moves + 1 : 1);
    }
    // At least until the level is looked at, however short the search's settle.
    int ticks = std::max(static_cast<int>(options.settleSeconds * 60), probeTick - lastTouch + 1);
    if (countdownEndTick >= 0)
        ticks = std::min(ticks, std::max(0, countdownEndTick - lastTouch));
    // A quarter tick over, so that the player's count of whole ticks comes out exact.
    return (ticks + 0.25) / 60;
}

std::vector<LevelSolver::Action> LevelSolver::actionsOf(const LevelLayout& layout,
                                                        const std::vector<double>& strengths) {
    using Maker = LevelElement::Maker;
    std::vector<Action> actions;
    for (std::size_t i = 0; i < layout.elements.size(); ++i) {
        int number = static_cast<int>(i) + 1;
        switch (layout.elements[i].maker) {
        case Maker::Block:
        case Maker::GlueBlock:
        case Maker::FlipTeeth:
            for (double strength : strengths)
                for (double side : {1.0, -1.0})
                    actions.push_back({Action::Kind::Flick, number, side * strength});
            break;
        case Maker::Ice:
            actions.push_back({Action::Kind::Tap, number, 0});
            break;
        case Maker::WineBottle:
            actions.push_back({Action::Kind::BreakBottle, number, 0});
            break;
        default:
            break;
        }
    }
    return actions;
}

std::vector<std::optional<LevelSolver::Trial>>
LevelSolver::play(const std::vector<LevelScript>& scripts, DeviceLayout layout,
                  const std::vector<int>& probeTicks,
                  const std::vector<double>& settleSeconds) const {
    int level = options.level;
    auto playOne = [&](std::size_t i) {
        return playInFreshGame(layout, level, scripts[i], probeTicks.empty() ? -1 : probeTicks[i],
                               settleSeconds.size() == 1 ? settleSeconds[0] : settleSeconds[i]);
    };
    // A process for each play, or each worker playing its share one after another; a worker
    // that dies takes its share with it.
    ForkedRuns runs(options.jobs);
    auto texts = options.processPerPlay ? runs.run(scripts.size(), playOne)
                                        : runs.shared(scripts.size(), playOne);
    std::vector<std::optional<Trial>> trials;
    for (const auto& text : texts) {
        auto document = text ? json::parse(*text, nullptr, false) : json();
        if (!text || document.is_discarded() || document.contains("error")) {
            trials.emplace_back();
            continue;
        }
        Trial t;
        t.won = document.value("won", false);
        t.how = document.value("how", "");
        t.halfStars = document.value("halfStars", 0);
        t.seconds = document.value("seconds", 0);
        t.shellsPaid = document.value("shellsPaid", -1);
        t.zoomEndTick = document.value("zoomEnd", 0);
        const json& probe = document["probe"];
        t.probed = probe.is_object();
        if (t.probed) {
            t.signature = probe.value("signature", "");
            t.jarHeight = probe.value("jarHeight", 0.0);
            t.jarTilt = probe.value("jarTilt", 0.0);
            t.probeHalfStars = probe.value("halfStars", 0);
            t.probeShellsPaid = probe.value("shellsPaid", 0);
            t.probeShellsLost = probe.value("shellsLost", 0);
            t.probeCountdownLeft = probe.value("countdownLeft", -1);
        }
        trials.push_back(t);
    }
    return trials;
}

std::vector<LevelSolver::Verdict> LevelSolver::checkWithVariants(const LevelScript& script,
                                                                 Report& report) const {
    std::vector<LevelScript> scripts{script};
    for (const auto& v : LevelScript::variants())
        scripts.push_back(script.varied(v.ticks, v.factor));
    std::vector<Verdict> verdicts;
    for (DeviceLayout layout : layoutsServedBy(options.layout)) {
        auto trials = play(scripts, layout, {}, {20});
        report.checkPlays += static_cast<int>(scripts.size());
        Verdict verdict;
        verdict.layout = layout;
        verdict.won = trials[0] && trials[0]->won;
        verdict.how = trials[0] ? trials[0]->how : "the play failed";
        for (std::size_t i = 1; i < trials.size(); ++i) {
            if (trials[i] && trials[i]->won) {
                ++verdict.variantsWon;
                continue;
            }
            verdict.lost.push_back(LevelScript::variants()[i - 1].text() + ": " +
                                   (trials[i] ? trials[i]->how : "the play failed"));
        }
        verdicts.push_back(verdict);
    }
    return verdicts;
}

void LevelSolver::rank(std::vector<Solution>& solutions) const {
    // Checked before unchecked; then the rule, the variants, the half stars, fewer actions
    // and a quicker landing.
    auto key = [](const Solution& s) {
        return std::make_tuple(!s.verdicts.empty(), s.passesRule(), s.variantsWon(), s.halfStars,
                               -s.actions, -s.seconds);
    };
    std::stable_sort(solutions.begin(), solutions.end(),
                     [&](const Solution& a, const Solution& b) { return key(a) > key(b); });
}

LevelSolver::Report LevelSolver::solve() {
    Report report;
    std::string error;
    const char* folder = options.layout == DeviceLayout::Tablet ? "tablet" : "phone";
    auto layout = LevelLayout::load(folder, options.level, error);
    if (!layout) {
        report.error = error;
        return report;
    }
    std::vector<Action> actions = actionsOf(*layout, options.strengths);
    actions.push_back({Action::Kind::Wait, 0, 0});

    auto say = [&](const std::string& line) {
        if (progress)
            progress(line);
    };

    report.reward = isRewardLevel(options.level);
    // In the search a reward level's goal is met once six shells are paid: the level itself
    // notices it only at the countdown's next second.
    auto wins = [&](const Trial& t) {
        return t.won || (report.reward && t.shellsPaid >= kShellCapacity);
    };
    auto solutionOf = [&](const Node& node, const Trial& t) {
        Solution s{node.script, node.actions, t.halfStars, t.seconds, {}};
        s.shellsPaid = report.reward ? t.shellsPaid : -1;
        return s;
    };

    // The level as it starts: does it stand, and how, when the first action would come?
    Node root;
    root.nextTick = options.firstTick;
    {
        auto trials = play({root.script}, options.layout, {root.nextTick},
                           {settleFor(root.script, root.nextTick, -1)});
        ++report.searchPlays;
        if (!trials[0]) {
            report.error = "the level could not be played";
            return report;
        }
        const Trial& t = *trials[0];
        // Touches during the level-start zoom are ignored, and so would be a variant's.
        if (t.zoomEndTick > 0 && options.firstTick < earliestFirstTick(t.zoomEndTick)) {
            report.error = "the first action at tick " + std::to_string(options.firstTick) +
                           " comes too early: the level-start zoom ignores touches until tick " +
                           std::to_string(t.zoomEndTick) + ", and the variants touch 3 ticks " +
                           "earlier; --first-tick must be at least " +
                           std::to_string(earliestFirstTick(t.zoomEndTick));
            return report;
        }
        report.mostShellsPaid = std::max(0, t.shellsPaid);
        if (wins(t))
            report.solutions.push_back(solutionOf(root, t));
        if (!t.probed || (report.reward && t.probeCountdownLeft < 0)) {
            if (!wins(t))
                report.error = "the level is over before the first action: " + t.how;
            return report;
        }
        if (report.reward)
            report.countdownEndTick = root.nextTick + t.probeCountdownLeft;
        root.signature = t.signature;
        root.jarHeight = t.jarHeight;
        root.halfStars = t.probeHalfStars;
        root.shellsPaid = t.probeShellsPaid;
    }
    // An action needs time before the countdown ends: a flick's five ticks of finger, the
    // late variants' three, and a few for the block to get going.
    const int lastActionTick = report.countdownEndTick - kSolverCountdownMargin;

    std::vector<Node> frontier{root};
    std::set<std::string> seen{root.signature};
    for (int depth = 1; depth <= options.maxActions && !frontier.empty(); ++depth) {
        std::vector<Node> children;
        std::vector<const Node*> parents;
        for (const Node& node : frontier) {
            if (report.reward && node.nextTick > lastActionTick)
                continue;
            for (const Action& action : actions) {
                Node child;
                child.script = node.script;
                child.nextTick = node.nextTick + options.interval;
                child.actions = node.actions;
                if (action.kind == Action::Kind::Wait) {
                    // Waiting is for what moves by itself (flip teeth, a settling pile); a
                    // last step that only waits adds nothing to a script.
                    if (node.waitsInARow >= 2 || depth == options.maxActions)
                        continue;
                    child.waitsInARow = node.waitsInARow + 1;
                } else {
                    LevelScript::Step step;
                    step.tick = node.nextTick;
                    step.element = action.element;
                    if (action.kind == Action::Kind::Flick) {
                        step.kind = LevelScript::Step::Kind::Flick;
                        step.dx = action.dx;
                        step.moves = 4;
                    }
                    child.script.steps.push_back(step);
                    if (action.kind == Action::Kind::BreakBottle) {
                        // The first tap cracks the bottle, the second breaks it.
                        step.tick += 4;
                        child.script.steps.push_back(step);
                    }
                    ++child.actions;
                }
                children.push_back(std::move(child));
                parents.push_back(&node);
            }
        }
        int room = options.budget - report.searchPlays;
        if (static_cast<int>(children.size()) > room) {
            children.resize(static_cast<std::size_t>(std::max(0, room)));
            report.budgetSpent = true;
        }
        if (children.empty())
            break;
        report.depthReached = depth;

        std::vector<LevelScript> scripts;
        std::vector<int> probes;
        std::vector<double> settles;
        for (const Node& c : children) {
            scripts.push_back(c.script);
            probes.push_back(c.nextTick);
            settles.push_back(settleFor(c.script, c.nextTick, report.countdownEndTick));
        }
        auto trials = play(scripts, options.layout, probes, settles);
        report.searchPlays += static_cast<int>(children.size());
        report.explored += static_cast<int>(children.size());

        std::vector<Node> kept;
        int won = 0, lost = 0, noEffect = 0, repeated = 0;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const auto& trial = trials[i];
            Node& child = children[i];
            if (!trial) {
                ++report.failedPlays;
                continue;
            }
            report.mostShellsPaid = std::max(report.mostShellsPaid, trial->shellsPaid);
            if (wins(*trial)) {
                ++won;
                if (child.waitsInARow == 0)
                    report.solutions.push_back(solutionOf(child, *trial));
                continue;
            }
            // A reward level is lost for the search when its countdown has no time left for
            // another action, or when a shell went to something other than a block.
            bool outOfTime = report.reward && child.nextTick > lastActionTick;
            if (!trial->probed || outOfTime || trial->probeShellsLost > 0) {
                ++lost;
                continue;
            }
            if (trial->signature == parents[i]->signature) {
                ++noEffect;
                continue;
            }
            if (!seen.insert(trial->signature).second) {
                ++repeated;
                continue;
            }
            child.signature = trial->signature;
            child.jarHeight = trial->jarHeight;
            child.jarTilt = trial->jarTilt;
            child.halfStars = trial->probeHalfStars;
            child.shellsPaid = trial->probeShellsPaid;
            kept.push_back(std::move(child));
        }
        report.prunedLost += lost;
        report.prunedNoEffect += noEffect;
        report.prunedRepeated += repeated;
        if (report.reward) {
            // The most shells paid first: they are the whole goal.
            std::stable_sort(kept.begin(), kept.end(), [](const Node& a, const Node& b) {
                return a.shellsPaid > b.shellsPaid;
            });
        } else {
            // The lowest jar first: the whole game is bringing it down; then the spills, the
            // tilt.
            std::stable_sort(kept.begin(), kept.end(), [](const Node& a, const Node& b) {
                return std::make_tuple(std::lround(a.jarHeight / 5), -a.halfStars, a.jarTilt) <
                       std::make_tuple(std::lround(b.jarHeight / 5), -b.halfStars, b.jarTilt);
            });
        }
        int beyond = std::max(0, static_cast<int>(kept.size()) - options.beam);
        report.prunedBeyondBeam += beyond;
        kept.resize(kept.size() - static_cast<std::size_t>(beyond));
        frontier = std::move(kept);

        char line[200];
        std::snprintf(line, sizeof line,
                      "depth %d: %zu scripts played: %d won, %d lost, %d changed nothing, "
                      "%d repeated a state, %zu go on",
                      depth, children.size(), won, lost, noEffect, repeated, frontier.size());
        if (report.reward)
            say(std::string(line) +
                "; most shells paid so far: " + std::to_string(report.mostShellsPaid));
        else
            say(line);

        // Check the best new solutions of this depth; a script that wins all its variants
        // everywhere ends the search, since deeper ones only take more actions.
        rank(report.solutions);
        std::vector<Solution*> unchecked;
        for (auto& s : report.solutions)
            if (s.verdicts.empty())
                unchecked.push_back(&s);
        std::stable_sort(unchecked.begin(), unchecked.end(),
                         [](const Solution* a, const Solution* b) {
                             return std::make_tuple(a->halfStars, -a->actions, -a->seconds) >
                                    std::make_tuple(b->halfStars, -b->actions, -b->seconds);
                         });
        int checkedNow = 0;
        for (Solution* s : unchecked) {
            if (checkedNow >= options.checked)
                break;
            s->verdicts = checkWithVariants(s->script, report);
            ++checkedNow;
            if (s->passesRule() && s->variantsWon() == LevelScript::kVariantCount)
                break;
        }
        rank(report.solutions);
        const Solution* best = report.best();
        if (best && best->passesRule() && best->variantsWon() == LevelScript::kVariantCount)
            break;
        if (report.budgetSpent)
            break;
    }
    // A level that wins untouched still has its one solution checked.
    for (auto& s : report.solutions)
        if (s.verdicts.empty() && s.actions == 0)
            s.verdicts = checkWithVariants(s.script, report);
    rank(report.solutions);
    return report;
}

std::vector<std::string> LevelSolver::describe(const Report& report) {
    std::vector<std::string> lines;
    char line[256];
    std::snprintf(line, sizeof line,
                  "plays: %d (search %d, variant checks %d); scripts explored: %d, to depth %d%s",
                  report.searchPlays + report.checkPlays, report.searchPlays, report.checkPlays,
                  report.explored, report.depthReached,
                  report.budgetSpent ? " (the budget ran out)" : "");
    lines.push_back(line);
    std::snprintf(
        line, sizeof line,
        "pruned: %d %s, %d changed nothing, %d repeated a state, %d beyond the beam%s",
        report.prunedLost, report.reward ? "ran out of time or lost a shell" : "lost the jar",
        report.prunedNoEffect, report.prunedRepeated, report.prunedBeyondBeam,
        report.failedPlays ? (", " + std::to_string(report.failedPlays) + " plays failed").c_str()
                           : "");
    lines.push_back(line);
    int checked = 0;
    for (const auto& s : report.solutions)
        checked += s.verdicts.empty() ? 0 : 1;
    lines.push_back("winning scripts: " + std::to_string(report.solutions.size()) +
                    ", checked with the variants: " + std::to_string(checked));
    int rankNumber = 0;
    for (const auto& s : report.solutions) {
        if (s.verdicts.empty())
            break;
        std::string text = "  #" + std::to_string(++rankNumber) + ": " + std::to_string(s.actions) +
                           " actions, " +
                           (s.shellsPaid >= 0 ? std::to_string(s.shellsPaid) + " shells paid, "
                                              : std::to_string(s.halfStars) + " half stars, ") +
                           std::to_string(s.seconds) + " s;";
        for (const auto& v : s.verdicts)
            text += std::string(" ") + LevelPlaySession::nameOf(v.layout) + " " +
                    (v.won ? "won" : "LOST") + " and " + std::to_string(v.variantsWon) + "/" +
                    std::to_string(LevelScript::kVariantCount) + " variants;";
        text += s.passesRule() ? " satisfies the rule" : " does not satisfy the rule";
        lines.push_back(text);
    }
    return lines;
}
