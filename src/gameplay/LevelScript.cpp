/*
 * Turns a JSON list of timed taps and flicks into a checked script and plays it on a gameplay
 * screen through the window's touch input. Reading runs from load or parseText to parse and on to
 * readStep; the first bad step ends it with an error text, so a script comes back whole or not at
 * all. The player advances the game in ticks of 1/60 s, sends each step as finger events and then
 * lets the level settle. It tells a loss by the screen's count of level starts, noted as play
 * begins, because a lost level starts over.
 */
#include "gameplay/LevelScript.h"

#include "gameplay/GamePlayViewController.h"
#include "gameplay/RewardLevel.h"
#include "levels/LevelLayout.h"
#include "physics/Box2DAdapter.h"
#include "platform/foundation/RegularFile.h"
#include "platform/ui/Window.h"
#include "shared/LevelState.h"
#include "shared/NavigationState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {
// The pack index of the reward levels, whose goal is six shells rather than a jar.
constexpr int kScriptRewardPack = 4;

// Thrown by the reading helpers and caught in parse, which puts the step's number in front of why.
// Nothing else here catches it, so readStep has to be called inside that try.
struct BadStep {
    std::string why;
};

/// A value as the script wrote it, shortened for a message. Arrays and objects are only
/// named: one nested thousands deep must not be walked.
std::string shown(const nlohmann::json& value) {
    if (value.is_array())
        return "an array";
    if (value.is_object())
        return "an object";
    std::string text = value.dump();
    return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

// How a play that ended neither won nor lost stands: a reward level has no jar to wait for,
// only its countdown, which stops while the level is paused or the shop is open.
std::string unfinishedText(const GamePlayViewController& screen) {
    const auto& nav = navigationState();
    // The two parts join into texts such as "the level was left paused: the countdown had not
    // ended, 2 of 6 shells knocked by blocks" or "the level was left in the shop before the jar
    // came down".
    std::string left = nav.gameState == GameState::Paused     ? "the level was left paused"
                       : nav.gameState == GameState::ShopOpen ? "the level was left in the shop"
                                                              : "";
    if (nav.currentPack == kScriptRewardPack) {
        std::string countdown = "the countdown had not ended, " +
                                std::to_string(screen.rewardCountdown().rewardStarsCollected) +
                                " of 6 shells knocked by blocks";
        return left.empty() ? countdown : left + ": " + countdown;
    }
    return left.empty() ? "the jar did not come down in time" : left + " before the jar came down";
}

std::string tooLarge(const std::string& source) {
    return source + " is larger than a script or level file may be (" +
           std::to_string(LevelScript::kMaxFileBytes / 1024) + " KB)";
}

std::string rangeText(double least, double most) {
    char text[64];
    std::snprintf(text, sizeof text, "from %g to %g", least, most);
    return text;
}

/// The fields of one step, each checked for its type and range.
struct StepReader {
    const nlohmann::json& s;

    bool has(const char* key) const { return s.contains(key); }
    // The key must be present, since looking up a missing one in a constant JSON object is
    // undefined; callers ask has first.
    double number(const char* key, double least, double most) const {
        const auto& v = s[key];
        // The limits themselves are allowed. NaN would slip through both comparisons, hence the
        // finite test.
        if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < least ||
            v.get<double>() > most)
            throw BadStep{std::string("\"") + key + "\" must be a number " +
                          rangeText(least, most) + ", not " + shown(v)};
        return v.get<double>();
    }
    int whole(const char* key, int least, int most) const {
        const auto& v = s[key];
        // Compared as a double before it becomes an int, so 5000000000 is refused instead of being
        // cut down to another number. A value written 200.0 is not an integer to the JSON library
        // and is refused too.
        if (!v.is_number_integer() || v.get<double>() < least || v.get<double>() > most)
            throw BadStep{std::string("\"") + key + "\" must be a whole number " +
                          rangeText(least, most) + ", not " + shown(v)};
        return v.get<int>();
    }
    void point(const char* key, LevelScript::Step& step) const {
        constexpr double far = LevelScript::kMaxPoint;
        const auto& p = s[key];
        auto fits = [&](const nlohmann::json& c) {
            return c.is_number() && std::isfinite(c.get<double>()) && c.get<double>() >= -far &&
                   c.get<double>() <= far;
        };
        // Both coordinates are checked before either is stored, so a refused point leaves the step
        // as it was.
        if (!p.is_array() || p.size() != 2 || !fits(p[0]) || !fits(p[1]))
            throw BadStep{std::string("\"") + key + "\" must be [x, y] with numbers " +
                          rangeText(-far, far) + ", not " + shown(p)};
        step.x = p[0].get<double>();
        step.y = p[1].get<double>();
    }
};

/// One action a step, and only the keys that action takes: a key the step does not use is a
/// typing mistake or a step of another kind, and is refused rather than ignored.
void checkKeys(const nlohmann::json& s) {
    struct Action {
        const char* key;
        std::array<const char*, 3> takes; // besides "tick" and its own key
    };
    // Unused places in takes are null, which the lambda below tests before comparing. "flickAt"
    // has no "at" because its own value is the point.
    static constexpr Action actions[] = {
        {"tap", {}}, {"tapAt", {}}, {"flick", {"dx", "moves", "at"}}, {"flickAt", {"dx", "moves"}}};
    const Action* action = nullptr;
    int count = 0;
    for (const Action& a : actions)
        if (s.contains(a.key)) {
            action = &a;
            ++count;
        }
    // Counting comes before the key names are looked at, so a misspelt action such as "tapp" is
    // reported as neither a tap nor a flick. Past these two tests action is set.
    if (count == 0)
        throw BadStep{"neither a tap nor a flick"};
    if (count > 1)
        throw BadStep{R"(give exactly one of "tap", "tapAt", "flick" and "flickAt")"};
    for (auto item = s.begin(); item != s.end(); ++item) {
        const std::string& key = item.key();
        auto is = [&key](const char* name) { return name && key == name; };
        if (is("tick") || is(action->key) ||
            std::any_of(action->takes.begin(), action->takes.end(), is))
            continue;
        // A known key in the wrong place gets its own message: {"tick": 10, "tap": 5, "dx": 30} is
        // refused because "dx" does not belong to a "tap" step.
        if (is("dx") || is("moves") || is("at"))
            throw BadStep{"\"" + key + "\" does not belong to a \"" + action->key + "\" step"};
        std::string name = key.size() > 40 ? key.substr(0, 37) + "..." : key;
        throw BadStep{"unknown key \"" + name + "\""};
    }
}

// Checks the object, the tick, the set of keys and then the values, and reports the first failure.
// Element numbers start at 1, because pointOf and stepText take anything not above 0 as a step by
// position.
LevelScript::Step readStep(const nlohmann::json& s) {
    using Step = LevelScript::Step;
    if (!s.is_object())
        throw BadStep{"a step is an object such as {\"tick\": 200, \"tap\": 5}, not " + shown(s)};
    StepReader r{s};
    if (!r.has("tick"))
        throw BadStep{"no \"tick\""};
    Step step;
    step.tick = r.whole("tick", 0, LevelScript::kMaxTick);
    checkKeys(s);
    constexpr int lastElement = LevelLayout::kMaxElements;
    if (r.has("tap")) {
        step.kind = Step::Kind::Tap;
        step.element = r.whole("tap", 1, lastElement);
    } else if (r.has("tapAt")) {
        step.kind = Step::Kind::Tap;
        r.point("tapAt", step);
    } else if (r.has("flick") || r.has("flickAt")) {
        step.kind = Step::Kind::Flick;
        if (r.has("flick")) {
            step.element = r.whole("flick", 1, lastElement);
            if (r.has("at"))
                r.point("at", step);
        } else {
            r.point("flickAt", step);
        }
        if (!r.has("dx"))
            throw BadStep{"a flick needs \"dx\""};
        step.dx = r.number("dx", -LevelScript::kMaxPoint, LevelScript::kMaxPoint);
        if (r.has("moves"))
            step.moves = r.whole("moves", 1, LevelScript::kMaxMoves);
    } else {
        throw BadStep{"neither a tap nor a flick"};
    }
    return step;
}

} // namespace

// An empty array is a valid script without steps. A failure fills error and drops the steps
// already read; a success leaves error alone.
std::optional<LevelScript> LevelScript::parse(const nlohmann::json& steps, std::string& error) {
    if (!steps.is_array()) {
        error = "a script is an array of steps";
        return std::nullopt;
    }
    if (steps.size() > static_cast<std::size_t>(kMaxSteps)) {
        error = "a script holds at most " + std::to_string(kMaxSteps) + " steps, not " +
                std::to_string(steps.size());
        return std::nullopt;
    }
    LevelScript script;
    int index = 0;
    for (const auto& s : steps) {
        // Counted from 1 in the order written, which holds because sorting waits until every step
        // is read.
        ++index;
        try {
            script.steps.push_back(readStep(s));
        } catch (const BadStep& bad) {
            error = "step " + std::to_string(index) + ": " + bad.why;
            return std::nullopt;
        }
    }
    // Play goes through the steps in order, so they must be sorted by tick; the stable sort keeps
    // steps of one tick as written.
    std::stable_sort(script.steps.begin(), script.steps.end(),
                     [](const Step& a, const Step& b) { return a.tick < b.tick; });
    return script;
}

std::optional<LevelScript> LevelScript::load(const std::string& path, std::string& error) {
    auto reading = platform::RegularFile::read(path, kMaxFileBytes);
    if (reading.outcome == platform::RegularFile::Outcome::TooLarge) {
        error = tooLarge(path);
        return std::nullopt;
    }
    if (!reading) {
        error = "Cannot read " + path + ": " + reading.why;
        return std::nullopt;
    }
    return parseText(reading.bytes, path, error);
}

std::optional<LevelScript> LevelScript::parseText(const std::string& text,
                                                  const std::string& source, std::string& error) {
    // Tested again for callers that bring their own text; exactly the limit still passes.
    if (text.size() > kMaxFileBytes) {
        error = tooLarge(source);
        return std::nullopt;
    }
    auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        error = source + " is not JSON";
        return std::nullopt;
    }
    // A level file carries its solution; a script file is the array itself.
    if (document.is_object() && !document.contains("solution")) {
        error = source + " has no \"solution\"";
        return std::nullopt;
    }
    // A document that is neither object nor array, such as a bare number, goes on to parse, which
    // refuses it.
    const auto& steps = document.is_object() ? document["solution"] : document;
    auto script = parse(steps, error);
    if (!script)
        error = source + ": " + error;
    return script;
}

LevelScript LevelScript::varied(int ticks, double factor) const {
    LevelScript out = *this;
    // Within the script's ranges whatever the variation: a tick never wraps, a flick stays
    // a finite distance on the screen.
    long long shift = std::clamp<long long>(ticks, -kMaxTick, kMaxTick);
    double scale = std::isfinite(factor) ? factor : 1;
    for (auto& step : out.steps) {
        // The sum is formed in long long, so it cannot overflow before the clamp. Tick 2 shifted
        // by -3 lands on 0. All steps shift alike, so the sorted order holds even where several
        // meet at a limit.
        step.tick = static_cast<int>(std::clamp<long long>(step.tick + shift, 0, kMaxTick));
        // A product too large for a double becomes infinite and is clamped like the rest. The
        // number of moves stays, so a longer flick is also a faster one.
        step.dx = std::clamp(step.dx * scale, -kMaxPoint, kMaxPoint);
    }
    return out;
}

namespace {

// Numbers as a person writes them: whole numbers without a point, others to two places.
std::string numberText(double value) {
    if (std::fabs(value - std::round(value)) < 1e-9)
        return std::to_string(static_cast<long long>(std::llround(value)));
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string out = text;
    // The point ends the loop, so 9.999, printed as 10.00, shrinks to "10." and not to "1".
    while (out.back() == '0')
        out.pop_back();
    // 0.999 rounds to "1.00", -0.001 to "-0.00": neither may end in a bare point.
    if (out.back() == '.')
        out.pop_back();
    return out == "-0" ? "0" : out;
}

std::string pointText(double x, double y) {
    return "[" + numberText(x) + ", " + numberText(y) + "]";
}

} // namespace

std::string LevelScript::stepText(const Step& step) {
    std::string out = "{\"tick\": " + std::to_string(step.tick);
    bool tap = step.kind == Step::Kind::Tap;
    if (step.element > 0)
        out += std::string(tap ? ", \"tap\": " : ", \"flick\": ") + std::to_string(step.element);
    else
        out += std::string(tap ? ", \"tapAt\": " : ", \"flickAt\": ") + pointText(step.x, step.y);
    if (!tap) {
        out += ", \"dx\": " + numberText(step.dx);
        // Five moves are left unsaid, so Step's initial value has to stay five for the text to
        // read back as the same step.
        if (step.moves != 5)
            out += ", \"moves\": " + std::to_string(step.moves);
    }
    // An offset of 0, 0 is the element's centre and needs no mention. A tap's offset is not
    // written, as "tap" takes no "at".
    if (step.element > 0 && !tap && (step.x != 0 || step.y != 0))
        out += ", \"at\": " + pointText(step.x, step.y);
    return out + "}";
}

std::string LevelScript::Variant::text() const {
    // The sign is always printed: "ticks +0, flicks x0.8".
    char out[48];
    std::snprintf(out, sizeof out, "ticks %+d, flicks x%.1f", ticks, factor);
    return out;
}

const std::array<LevelScript::Variant, LevelScript::kVariantCount>& LevelScript::variants() {
    // Three shifts by three factors, less the pair 0 and 1.0, which would be the script itself.
    static const std::array<Variant, kVariantCount> list = {
        {{-3, 0.8}, {-3, 1.0}, {-3, 1.2}, {0, 0.8}, {0, 1.2}, {3, 0.8}, {3, 1.0}, {3, 1.2}}};
    return list;
}

LevelScriptPlayer::LevelScriptPlayer(platform::Window& window, GamePlayViewController& screen,
                                     std::function<void(double)> advance)
    : window(window), screen(screen), advance(std::move(advance)) {
}

// A win is recognised by the state or by the completion mark, so it still counts once the state
// has moved on. More level starts than at the beginning mean a loss. The optional stopped lets the
// caller end the play early.
bool LevelScriptPlayer::finished() const {
    GameState state = navigationState().gameState;
    return state == GameState::LevelWon || screen.progress().levelCompleteReached ||
           screen.progress().levelStarts > startsAtBegin || (stopped && stopped());
}

// The count rises after the advance, so onTick hears the number of ticks completed.
void LevelScriptPlayer::tick() {
    advance(1.0 / 60);
    ++tickNow;
    if (onTick)
        onTick(tickNow);
}

// Returns at once for a tick already passed, so a step that falls due during an earlier flick
// starts right after it.
void LevelScriptPlayer::advanceToTick(int tick) {
    while (tickNow < tick && !finished())
        this->tick();
}

// Worked out when the step is due, since an element may have moved by then. An element centred at
// 300, 200 with an offset of 10, -5 gives 310, 195 in the play view, which is then converted for
// the window.
std::optional<platform::Point> LevelScriptPlayer::pointOf(const LevelScript::Step& step) const {
    const auto& restView = screen.playView();
    platform::Point local{step.x, step.y};
    if (step.element > 0) {
        auto bodies = screen.elementBodies();
        // Element numbers index the bodies directly. A number past the end or a body without a
        // view gives no point, and play counts the step as skipped.
        if (static_cast<std::size_t>(step.element) >= bodies.size())
            return std::nullopt;
        platform::View* view = Box2DAdapter::viewOf(bodies[static_cast<std::size_t>(step.element)]);
        if (!view)
            return std::nullopt;
        platform::Point c = view->center();
        local = {c.x + step.x, c.y + step.y};
    }
    return restView ? restView->convertPointTo(local, nullptr) : local;
}

LevelScriptPlayer::Outcome LevelScriptPlayer::play(const LevelScript& script,
                                                   double settleSeconds) {
    // Has to be noted before the first tick, as finished and outcomeOf compare with it. tickNow is
    // not reset, so ticks count over the player's whole life.
    startsAtBegin = screen.progress().levelStarts;
    int skipped = 0;
    for (const auto& step : script.steps) {
        advanceToTick(step.tick);
        if (finished())
            break;
        auto landing = pointOf(step);
        if (!landing) {
            ++skipped;
            continue;
        }
        int finger = nextFinger++;
        platform::Point start = *landing;
        window.touchDown(finger, start);
        if (step.kind == LevelScript::Step::Kind::Tap) {
            tick();
            window.touchUp(finger, start);
            continue;
        }
        platform::Point at = start;
        // With dx 50 and 5 moves the finger stands 10, 20, 30, 40 and 50 points from its start,
        // one tick apart, and lifts after a sixth tick. The loop does not ask finished, so the
        // finger is lifted even if the level ends halfway.
        for (int move = 1; move <= step.moves; ++move) {
            tick();
            at = {start.x + step.dx * move / step.moves, start.y};
            window.touchMove(finger, at);
        }
        tick();
        window.touchUp(finger, at);
    }
    // Fractions of a tick are dropped: 2.5 seconds give 150. The jump after a win runs up to 240
    // ticks more through advance directly, so those neither count in tickNow nor reach onTick.
    int settleTicks = static_cast<int>(settleSeconds * 60);
    for (int i = 0; i < settleTicks && !finished(); ++i)
        tick();
    // A won level plays its fish's jump to the end.
    for (int i = 0; i < 240 && navigationState().gameState == GameState::LevelWon &&
                    !screen.progress().levelCompleteReached;
         ++i)
        advance(1.0 / 60);

    Outcome outcome = outcomeOf(screen, startsAtBegin, unfinishedText(screen));
    outcome.skippedSteps = skipped;
    return outcome;
}

LevelScriptPlayer::Outcome LevelScriptPlayer::outcomeOf(const GamePlayViewController& screen,
                                                        int startsAtBegin,
                                                        const std::string& unfinished) {
    Outcome outcome;
    const auto& p = screen.progress();
    outcome.lost = p.levelStarts > startsAtBegin;
    outcome.won = !outcome.lost &&
                  (navigationState().gameState == GameState::LevelWon || p.levelCompleteReached);
    bool shortOfShells = false;
    if (navigationState().currentPack == kScriptRewardPack) {
        outcome.rewardShellsPaid = screen.rewardCountdown().rewardStarsCollected;
        // A reward level whose countdown ended with too few shells is turned from a win into a
        // loss, though the screen has not restarted it.
        shortOfShells = outcome.won && outcome.rewardShellsPaid < kShellCapacity;
        outcome.won = outcome.won && !shortOfShells;
        outcome.lost = outcome.lost || shortOfShells;
    }
    if (shortOfShells)
        outcome.how = "lost: the countdown ended with " + std::to_string(outcome.rewardShellsPaid) +
                      " of 6 shells knocked by blocks";
    else if (outcome.lost)
        outcome.how =
            "lost: " + (p.lastLoss.empty() ? std::string("no reason recorded") : p.lastLoss);
    else if (!outcome.won)
        outcome.how = unfinished;
    // A lost attempt has started over by now: its counters are the ones the restart kept,
    // not the fresh attempt's.
    bool restarted = p.levelStarts > startsAtBegin;
    // Chosen by restarted and not by outcome.lost: a level lost for want of shells has not started
    // over, so its own counters are still the current ones.
    outcome.halfStars = restarted ? p.previousAttempt.starCount : p.starCount;
    outcome.seconds = restarted ? p.previousAttempt.countTime : p.countTime;
    outcome.bonusPoints = restarted ? p.previousAttempt.bonusPoints : p.bonusPoints;
    outcome.spillPenalty = restarted ? p.previousAttempt.waterSpillScore : p.waterSpillScore;
    // 35 seconds give 4500; from 80 seconds on the score is 0, not negative.
    outcome.timeScore = std::max(0, 8000 - 100 * outcome.seconds);
    return outcome;
}
