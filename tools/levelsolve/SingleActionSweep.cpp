/*
 * Tests whether one action alone wins a level whose recorded solution needs several. `run()` reads
 * the level and its recorded script, pairs the solver's actions with the chosen ticks and turns
 * each pair into a short script. `ForkedRuns` shares the plays out, and each returns its result as
 * JSON text, so a play whose worker died can be told from one that lost. Results are matched to
 * their actions purely by position, so scripts, outcomes and action pairs must stay in the same
 * order.
 */
#include "SingleActionSweep.h"

#include "ForkedRuns.h"
#include "LevelPlaySession.h"
#include "LevelSolver.h"

#include "gameplay/RewardLevel.h"
#include "levels/LevelLayout.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <tuple>

using json = nlohmann::json;

namespace {

// How long a play goes on after its last touch: a jar level as long as the recorded
// solutions are given in the tests, a reward level past the end of its countdown.
double settleSeconds(int level) {
    return LevelSolver::isRewardLevel(level) ? RewardLevel::kSeconds + 10 : 20;
}

// One play in a game launched afresh for it, the result as JSON.
std::string playOnce(DeviceLayout layout, int level, const LevelScript& script) {
    // Launch and level-opening failures travel back as an "error" object in the same text channel
    // as results; `run()` then ends the whole sweep with that message.
    LevelPlaySession::Options options;
    options.layout = layout;
    std::string error;
    auto session = LevelPlaySession::launch(options, error);
    if (!session || !session->openLevel(level, error))
        return json{{"error", error}}.dump();
    auto outcome = session->play(script, settleSeconds(level));
    return json{{"won", outcome.won},
                {"how", outcome.how},
                {"halfStars", outcome.halfStars},
                {"shellsPaid", outcome.rewardShellsPaid}}
        .dump();
}

// Builds the script for one action at `tick`. Steps other than flicks keep the default kind of
// `LevelScript::Step`. A bottle gets two steps: at tick 170, the taps come at 170 and 174.
LevelScript scriptOf(const LevelSolver::Action& action, int tick) {
    LevelScript script;
    LevelScript::Step step;
    step.tick = tick;
    step.element = action.element;
    if (action.kind == LevelSolver::Action::Kind::Flick) {
        // The solver's flick: four moves.
        step.kind = LevelScript::Step::Kind::Flick;
        step.dx = action.dx;
        step.moves = 4;
    }
    script.steps.push_back(step);
    if (action.kind == LevelSolver::Action::Kind::BreakBottle) {
        // The first tap cracks the bottle, the second breaks it.
        step.tick += 4;
        // `push_back` stored a copy of the first tap, so moving `step.tick` afterwards changes
        // only this second one.
        script.steps.push_back(step);
    }
    return script;
}

} // namespace

std::vector<int> SingleActionSweep::moments() {
    // The zoom ends at tick 150; 60 ticks a second.
    constexpr int kZoomEnd = 150, kHalfSecond = 30, kLast = kZoomEnd + 10 * kHalfSecond;
    // 170 lies off the half-second grid, so it is put in by hand; the loop adds 180 to 450 in
    // steps of 30, giving 11 ticks in all.
    std::vector<int> ticks = {170};
    for (int tick = kZoomEnd + kHalfSecond; tick <= kLast; tick += kHalfSecond)
        ticks.push_back(tick);
    return ticks;
}

SingleActionSweep::SingleActionSweep(Options options) : options(std::move(options)) {
    // `this->` is needed: the parameter of the same name hides the member and has already been
    // moved from.
    if (this->options.strengths.empty())
        this->options.strengths = LevelSolver::defaultStrengths(this->options.layout);
    if (this->options.ticks.empty())
        this->options.ticks = moments();
}

int SingleActionSweep::actionsIn(const LevelScript& script) {
    int actions = 0;
    // Taps are keyed by element number, or by position when the element is not above 0, so
    // repeated taps on one target count once wherever they stand in the script. Two flicks of one
    // block and two taps on one bottle make 3 actions.
    std::set<std::tuple<int, double, double>> tapped;
    for (const auto& step : script.steps) {
        if (step.kind == LevelScript::Step::Kind::Flick)
            ++actions;
        else if (tapped
                     .insert({step.element, step.element > 0 ? 0 : step.x,
                              step.element > 0 ? 0 : step.y})
                     .second)
            ++actions;
    }
    return actions;
}

SingleActionSweep::Result SingleActionSweep::run() const {
    Result result;
    const int level = options.level;
    const bool reward = LevelSolver::isRewardLevel(level);
    // Both phone layouts read the "phone" files, while the plays still run in `options.layout`.
    std::string folder = options.layout == DeviceLayout::Tablet ? "tablet" : "phone";
    std::string error;
    auto file = LevelLayout::load(folder, level, error);
    if (!file) {
        result.error = error;
        return result;
    }
    auto design = LevelScript::load(LevelLayout::fileName(folder, level), error);
    if (!design) {
        result.error = error;
        return result;
    }
    result.designActions = actionsIn(*design);
    if (result.designActions <= 1) {
        result.leftOut = "its recorded solution is a single action";
        return result;
    }

    // The recorded solution first (it must win; its half stars are reported), then each action
    // at each moment.
    std::vector<LevelSolver::Action> actions;
    for (const auto& action : LevelSolver::actionsOf(*file, options.strengths))
        if (action.kind != LevelSolver::Action::Kind::Wait)
            actions.push_back(action);
    // The action and its tick of every play after the design's.
    std::vector<std::pair<const LevelSolver::Action*, int>> played;
    for (const auto& action : actions)
        for (int tick : options.ticks)
            played.emplace_back(&action, tick);
    std::vector<LevelScript> scripts;
    // Only a jar level plays its recorded script, at index 0. With 5 actions and 11 ticks that
    // makes 56 plays, against 55 in a reward level.
    if (!reward)
        scripts.push_back(*design);
    for (const auto& [action, tick] : played)
        scripts.push_back(scriptOf(*action, tick));

    auto texts = ForkedRuns(options.jobs).shared(scripts.size(), [&](std::size_t i) {
        return playOnce(options.layout, level, scripts[i]);
    });
    result.plays = static_cast<int>(scripts.size());

    std::vector<json> outcomes;
    for (const auto& text : texts) {
        // Parsing with exceptions off yields a non-object on bad text; that and a missing text
        // both end up as a null entry, which keeps the later indexes aligned.
        auto document = text ? json::parse(*text, nullptr, false) : json();
        if (document.is_object() && document.contains("error")) {
            result.error = document.value("error", "");
            return result;
        }
        outcomes.push_back(document.is_object() ? document : json());
    }
    // Offset between `outcomes` and the action pairs: 1 when the recorded script took index 0,
    // otherwise 0.
    std::size_t first = 0;
    if (!reward) {
        const json& played = outcomes[0];
        if (!played.is_object()) {
            // Without the recorded script's result there is nothing to measure against, so the
            // sweep stops; the failed play keeps `passes()` false.
            ++result.failedPlays;
            return result;
        }
        if (!played.value("won", false)) {
            result.error = "the recorded solution did not win: " + played.value("how", "");
            return result;
        }
        result.designHalfStars = played.value("halfStars", 0);
        first = 1;
    }
    for (std::size_t i = first; i < outcomes.size(); ++i) {
        const json& outcome = outcomes[i];
        if (!outcome.is_object()) {
            // A dead play proves nothing about its action, so it is counted rather than taken as a
            // loss, and `passes()` turns false even with no shortcut found.
            ++result.failedPlays;
            continue;
        }
        // A win with fewer half stars than the design's passes the level all the same.
        if (!outcome.value("won", false))
            continue;
        const auto& [action, tick] = played[i - first];
        result.shortcuts.push_back(
            {action->text(), tick, outcome.value("halfStars", 0), outcome.value("shellsPaid", -1)});
    }
    return result;
}

std::string SingleActionSweep::Result::text() const {
    if (!error.empty())
        return "single actions: " + error;
    if (!leftOut.empty())
        return "single actions: left out, " + leftOut;
    std::string out = "single actions: " + std::to_string(plays) + " played";
    if (failedPlays > 0)
        out += ", " + std::to_string(failedPlays) + " of them died";
    if (shortcuts.empty())
        return out + ", none wins what the " + std::to_string(designActions) +
               " actions of the recorded solution win";
    out += "; " +
           (shortcuts.size() == 1 ? std::string("one of them wins")
                                  : std::to_string(shortcuts.size()) + " of them win") +
           " what the " + std::to_string(designActions) + " actions of the recorded solution win:";
    for (std::size_t i = 0; i < shortcuts.size(); ++i) {
        const Shortcut& s = shortcuts[i];
        out += (i == 0 ? " " : ", ") + s.action + " at tick " + std::to_string(s.tick);
        // Shells of 0 or more mark a reward level; -1 selects the half stars instead.
        if (s.shellsPaid >= 0)
            out += " (" + std::to_string(s.shellsPaid) + " of 6 shells)";
        else
            out += " (" + std::to_string(s.halfStars) + " half stars)";
    }
    return out;
}
