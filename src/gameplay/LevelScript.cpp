#include "gameplay/LevelScript.h"

#include "gameplay/GamePlayViewController.h"
#include "physics/Box2DAdapter.h"
#include "platform/ui/Window.h"
#include "shared/NavigationState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

std::optional<LevelScript> LevelScript::parse(const nlohmann::json& steps, std::string& error) {
    if (!steps.is_array()) {
        error = "a script is an array of steps";
        return std::nullopt;
    }
    LevelScript script;
    int index = 0;
    for (const auto& s : steps) {
        ++index;
        auto fail = [&](const std::string& why) {
            error = "step " + std::to_string(index) + ": " + why;
            return std::nullopt;
        };
        if (!s.is_object() || !s.contains("tick") || !s["tick"].is_number_integer())
            return fail("no tick");
        Step step;
        step.tick = s["tick"].get<int>();
        auto point = [&](const char* key) {
            const auto& p = s[key];
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
                return false;
            step.x = p[0].get<double>();
            step.y = p[1].get<double>();
            return true;
        };
        if (s.contains("tap")) {
            step.kind = Step::Kind::Tap;
            step.element = s["tap"].get<int>();
        } else if (s.contains("tapAt")) {
            step.kind = Step::Kind::Tap;
            if (!point("tapAt"))
                return fail("tapAt needs [x, y]");
        } else if (s.contains("flick") || s.contains("flickAt")) {
            step.kind = Step::Kind::Flick;
            if (s.contains("flick")) {
                step.element = s["flick"].get<int>();
                if (s.contains("at") && !point("at"))
                    return fail("at needs [x, y]");
            } else if (!point("flickAt")) {
                return fail("flickAt needs [x, y]");
            }
            if (!s.contains("dx") || !s["dx"].is_number())
                return fail("a flick needs dx");
            step.dx = s["dx"].get<double>();
            step.moves = s.value("moves", 5);
            if (step.moves < 1)
                return fail("a flick needs at least one move");
        } else {
            return fail("neither a tap nor a flick");
        }
        if (step.kind == Step::Kind::Tap && s.contains("tap") && step.element < 1)
            return fail("element numbers start at 1");
        script.steps.push_back(step);
    }
    std::stable_sort(script.steps.begin(), script.steps.end(),
                     [](const Step& a, const Step& b) { return a.tick < b.tick; });
    return script;
}

std::optional<LevelScript> LevelScript::load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "Cannot read " + path;
        return std::nullopt;
    }
    auto document = nlohmann::json::parse(in, nullptr, false);
    if (document.is_discarded()) {
        error = path + " is not JSON";
        return std::nullopt;
    }
    // A level file carries its solution; a script file is the array itself.
    const auto& steps = document.is_object() ? document["solution"] : document;
    auto script = parse(steps, error);
    if (!script)
        error = path + ": " + error;
    return script;
}

LevelScript LevelScript::varied(int ticks, double factor) const {
    LevelScript out = *this;
    for (auto& step : out.steps) {
        step.tick = std::max(0, step.tick + ticks);
        step.dx *= factor;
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
    while (out.back() == '0')
        out.pop_back();
    return out;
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
        if (step.moves != 5)
            out += ", \"moves\": " + std::to_string(step.moves);
    }
    if (step.element > 0 && !tap && (step.x != 0 || step.y != 0))
        out += ", \"at\": " + pointText(step.x, step.y);
    return out + "}";
}

std::string LevelScript::Variant::text() const {
    char out[48];
    std::snprintf(out, sizeof out, "ticks %+d, flicks x%.1f", ticks, factor);
    return out;
}

const std::array<LevelScript::Variant, LevelScript::kVariantCount>& LevelScript::variants() {
    static const std::array<Variant, kVariantCount> list = {
        {{-3, 0.8}, {-3, 1.0}, {-3, 1.2}, {0, 0.8}, {0, 1.2}, {3, 0.8}, {3, 1.0}, {3, 1.2}}};
    return list;
}

LevelScriptPlayer::LevelScriptPlayer(platform::Window& window, GamePlayViewController& screen,
                                     std::function<void(double)> advance)
    : window(window), screen(screen), advance(std::move(advance)) {
}

bool LevelScriptPlayer::finished() const {
    GameState state = navigationState().gameState;
    return state == GameState::LevelWon || screen.progress().levelCompleteReached ||
           screen.progress().levelStarts > startsAtBegin;
}

void LevelScriptPlayer::tick() {
    advance(1.0 / 60);
    ++tickNow;
    if (onTick)
        onTick(tickNow);
}

void LevelScriptPlayer::advanceToTick(int tick) {
    while (tickNow < tick && !finished())
        this->tick();
}

std::optional<platform::Point> LevelScriptPlayer::pointOf(const LevelScript::Step& step) const {
    const auto& restView = screen.playView();
    platform::Point local{step.x, step.y};
    if (step.element > 0) {
        auto bodies = screen.elementBodies();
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
        for (int move = 1; move <= step.moves; ++move) {
            tick();
            at = {start.x + step.dx * move / step.moves, start.y};
            window.touchMove(finger, at);
        }
        tick();
        window.touchUp(finger, at);
    }
    int settleTicks = static_cast<int>(settleSeconds * 60);
    for (int i = 0; i < settleTicks && !finished(); ++i)
        tick();
    // A won level plays its fish's jump to the end.
    for (int i = 0; i < 240 && navigationState().gameState == GameState::LevelWon &&
                    !screen.progress().levelCompleteReached;
         ++i)
        advance(1.0 / 60);

    Outcome outcome;
    const auto& p = screen.progress();
    outcome.won = screen.progress().levelStarts == startsAtBegin &&
                  (navigationState().gameState == GameState::LevelWon || p.levelCompleteReached);
    if (!outcome.won)
        outcome.how = p.levelStarts > startsAtBegin ? "lost: " + p.lastLoss
                                                    : "the jar did not come down in time";
    outcome.halfStars = p.starCount;
    outcome.seconds = p.countTime;
    outcome.bonusPoints = p.bonusPoints;
    outcome.spillPenalty = p.waterSpillScore;
    outcome.timeScore = std::max(0, 8000 - 100 * p.countTime);
    outcome.skippedSteps = skipped;
    return outcome;
}
