// levelplay: runs the real gameplay screen on one level, plays a script of touches (or lets
// a developer play it with the mouse) and tells how it went. A developer's tool: the game
// itself reaches its levels through the menus.
#include "LevelPlaySession.h"
#include "ToolArguments.h"

#include "gameplay/GamePlayViewController.h"
#include "gameplay/LevelCompleteView.h"
#include "gameplay/LevelScript.h"
#include "gameplay/RewardLevel.h"
#include "levels/LevelLayout.h"
#include "levels/Levels.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/sounddevice/SoundDevices.h"
#include "platform/ui/Application.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// The exit statuses, as docs/level-tools.md lists them.
enum Status : int {
    kWon = 0,
    kLost = 1,
    kWrongArguments = 2, // or a script that cannot be read, or no home for the game's files
    kUnfinished = 3,     // neither won nor lost when the play or the window ended
    kUnbuildable = 4,    // the level's file is missing or wrong, or the game cannot start
    kNoPicture = 5,      // the play ended, but its picture could not be written
    kNotSaved = 6,       // the play ended, but the game could not write its files
};

void usage(std::FILE* to) {
    std::fputs(
        "usage: levelplay --level N [--layout tablet|phone|tallphone] [--script FILE]\n"
        "                 [--vary TICKS FACTOR] [--window] [--png FILE] [--home DIR]\n"
        "                 [--levels DIR] [--events] [--away TICK SECONDS]\n"
        "\n"
        "  --layout L     tablet (the default), phone or tallphone\n"
        "  --script FILE  a script of touches: a JSON array of steps, or a level file whose\n"
        "                 \"solution\" holds them (bundle/levels/README.md describes steps)\n"
        "  --vary T F     play the script with every tick moved by T and every flick scaled by F\n"
        "                 (with --script only)\n"
        "  --window       show the level in a window on the real clock (the mouse plays it);\n"
        "                 without it the level runs headless on its own clock\n"
        "  --png FILE     write a PNG picture of the screen at the end (after a win: of the\n"
        "                 level-complete view once its count-up has ended); a new file or\n"
        "                 a regular one, which it replaces whole, neither the home nor among\n"
        "                 the game's files in it\n"
        "  --home DIR     keep the game's files in DIR, a folder the game can write them in\n"
        "                 or a name where one can be made (a win saves its stars, score and\n"
        "                 shells there); by default a temporary folder is used and removed,\n"
        "                 so a player's progress is never touched (made in TMPDIR, else\n"
        "                 /tmp, which must be a folder it can write in)\n"
        "  --levels DIR   read the level files from DIR/tablet and DIR/phone instead of the\n"
        "                 bundle's levels folder\n"
        "  --events       print one line per game event as it happens (machines, spills,\n"
        "                 losses, the win): tick, event, element number and values\n"
        "  --away T S     send the game to the background at tick T of the play for S seconds\n"
        "                 of its clock (at most 3600), then back; says what moved meanwhile\n"
        "\n"
        "exit status: 0 won, 1 lost, 2 wrong arguments or script, or no folder the game can\n"
        "keep its files in, 3 neither won nor lost, 4 the level cannot be built, 5 the\n"
        "picture could not be written, 6 the game could not save its files (each is named)\n",
        to);
}

// A trip to the background longer than an hour tells nothing more.
constexpr double kMostSecondsAway = 3600;

struct Arguments {
    bool help = false;
    DeviceLayout layout = DeviceLayout::Tablet;
    int level = 0;
    std::optional<std::string> scriptPath;
    std::optional<std::string> png;
    bool windowed = false;
    std::optional<std::filesystem::path> home;
    bool varied = false;
    int varyTicks = 0;
    double varyFactor = 1;
    bool events = false;
    struct Away {
        int tick = 0;
        double seconds = 0;
    };
    std::optional<Away> away;
    // The places it writes in, tried once every other argument is taken.
    platform::FolderChecks places;
};

Arguments read(int argc, char** argv) {
    Arguments a;
    ToolArguments args(argc, argv);
    while (auto option = args.next()) {
        if (*option == "--help")
            a.help = true;
        else if (*option == "--layout")
            a.layout = args.layout();
        else if (*option == "--level")
            a.level = args.level(Levels::kFirstLevel, Levels::kLastLevel);
        else if (*option == "--script")
            a.scriptPath = args.path("file");
        else if (*option == "--png")
            a.png = args.pictureNamed();
        else if (*option == "--window")
            a.windowed = true;
        else if (*option == "--home")
            a.home = args.path("folder");
        else if (*option == "--levels")
            LevelLayout::setFolder(args.folder());
        else if (*option == "--events")
            a.events = true;
        else if (*option == "--away") {
            int tick = args.whole(0, LevelScript::kMaxTick);
            a.away = Arguments::Away{tick, args.number(0, kMostSecondsAway)};
        } else if (*option == "--vary") {
            a.varied = true;
            a.varyTicks = args.whole(-LevelScript::kMaxTick, LevelScript::kMaxTick);
            a.varyFactor = args.number(0, 10);
        } else
            args.unknown();
    }
    if (!a.help && a.level == 0)
        ToolArguments::fail("which level? --level N is missing");
    if (a.away && a.windowed)
        ToolArguments::fail("--away plays headless; in a window the B key sends the game away");
    if (a.varied && !a.scriptPath)
        ToolArguments::fail("--vary needs --script FILE: it varies the script's ticks and "
                            "flicks");
    // A picture where the home is, or among the game's files in it, would meet them at the
    // end: one of the two writes would fail or take the other's place.
    if (a.png && a.home)
        if (std::string why = platform::Paths::clashWithHome(*a.png, *a.home); !why.empty())
            ToolArguments::fail("--png " + *a.png + ": " + why);
    // The places the play writes in are tried last, by writing there, so every argument that
    // can be refused without making anything is refused first; what the tries make stays only
    // once the whole command line is taken.
    if (a.png && !a.help)
        ToolArguments::tryFolderOf(a.places, "--png", *a.png);
    if (a.home && !a.help)
        if (std::string why = platform::Paths::refusalAsHome(*a.home, a.places); !why.empty())
            ToolArguments::fail("--home " + why);
    return a;
}

void report(int level, DeviceLayout layout, const LevelScriptPlayer::Outcome& o) {
    std::printf("level %d %s: %s", level, LevelPlaySession::nameOf(layout),
                o.won ? "won" : o.how.c_str());
    if (level >= Levels::kFirstRewardLevel) {
        // No jar: no half stars, time score or spill; its results line tells the shells.
        std::printf(", %d s of play\n", o.seconds);
        return;
    }
    std::printf(", %d half stars, %d s of play, time score %d, bonus %d, spill penalty %d, "
                "score so far %d\n",
                o.halfStars, o.seconds, o.timeScore, o.bonusPoints, o.spillPenalty,
                o.timeScore + o.bonusPoints - o.spillPenalty);
}

// A won level's results view: waits (on the game's clock) for its entry, stars and count-up
// to end, then says what it showed and saved.
void reportResults(LevelPlaySession& session, int level) {
    GamePlayViewController* screen = session.screen();
    if (!screen || !screen->progress().levelCompleteReached)
        return;
    const auto& results = screen->resultsView().results();
    session.advance(0.4);
    for (int i = 0; i < 1000 && results.countUpPhase != 0; ++i)
        session.advance(0.01);
    session.advance(2.5); // the last star (it starts 1 s in) and the badge settle
    if (level > 96)
        std::printf("results: %d shells collected, %d paid, praise %s\n", results.cellsCount / 50,
                    results.shellsPaid, results.praiseName.c_str());
    else
        std::printf("results: %d half stars, score %d, %d shells paid, praise %s%s\n",
                    results.starCount, results.totalScore, results.shellsPaid,
                    results.praiseName.c_str(), results.badgeShown ? ", high-score badge" : "");
}

// A step that names an element the level does not have could never touch anything: the
// script was written for another level or layout. Empty when every step's element is there.
std::string missingElement(const LevelScript& script, std::size_t elements, int level,
                           DeviceLayout layout) {
    for (std::size_t i = 0; i < script.steps.size(); ++i) {
        int element = script.steps[i].element;
        if (element > 0 && static_cast<std::size_t>(element) > elements)
            return "step " + std::to_string(i + 1) + ": level " + std::to_string(level) + " " +
                   LevelPlaySession::nameOf(layout) + " has no element " + std::to_string(element) +
                   " (its elements are 1 to " + std::to_string(elements) + ")";
    }
    return {};
}

// Sends the game to the background for `seconds` of its clock and back, and says what the
// level did meanwhile: its ticks, its world steps and its clock of play, each of which stands
// still while the game is away (a reward level's countdown too).
void goAway(LevelPlaySession& session, double seconds, bool reward) {
    GamePlayViewController* screen = session.screen();
    if (!screen)
        return;
    const auto& p = screen->progress();
    int ticks = p.tickCount, steps = p.gameLoopTimeCount, clock = p.countTime;
    int countdown = screen->rewardCountdown().rewardTimeSec;
    auto& app = platform::Application::shared();
    app.sendToBackground();
    std::puts(GameEvent{ticks, "background", 0, GameEventValues().add("seconds", seconds).take()}
                  .line()
                  .c_str());
    session.advance(seconds);
    GameEventValues moved;
    moved.add("ticks", p.tickCount - ticks)
        .add("steps", p.gameLoopTimeCount - steps)
        .add("clock", p.countTime - clock);
    if (reward)
        moved.add("countdown", countdown - screen->rewardCountdown().rewardTimeSec);
    std::puts(GameEvent{p.tickCount, "foreground", 0, moved.take()}.line().c_str());
    app.returnToForeground();
}

int statusOf(const LevelScriptPlayer::Outcome& o) {
    return o.won ? kWon : o.lost ? kLost : kUnfinished;
}

} // namespace

int main(int argc, char** argv) {
    // Its log lines are its own, not the game's.
    platform::Log::setProgramName("levelplay");
    // A write past a file-size limit (ulimit -f) fails with EFBIG and is reported, as a
    // full disk is, instead of ending the program with a cut file.
    std::signal(SIGXFSZ, SIG_IGN);
    Arguments a;
    if (auto status = ToolArguments::readOrStatus("levelplay", argc, argv, read, a, usage))
        return *status;
    std::optional<LevelScript> script;
    if (a.scriptPath) {
        std::string error;
        script = LevelScript::load(*a.scriptPath, error);
        if (!script) {
            std::fprintf(stderr, "levelplay: %s\n", error.c_str());
            return kWrongArguments;
        }
        *script = script->varied(a.varyTicks, a.varyFactor);
    }

    // Without --home the game's files go to a temporary folder: where none can be made, the
    // run is refused before the launch, as a --home the game cannot keep its files in is.
    if (!a.home)
        if (std::string why = LevelPlaySession::refusalOfTemporaryHome(); !why.empty()) {
            std::fprintf(stderr, "levelplay: %s (--home DIR names a folder to keep them in)\n",
                         why.c_str());
            return kWrongArguments;
        }
    // The run is taken: what killed runs of the tools left in TMPDIR goes now.
    a.places.keep();
    RunFolder::sayRemoved(LevelPlaySession::removeTemporaryHomesLeftBehind());

    // In a window the level is heard, as in the game; headless, the session opens no output.
    if (a.windowed)
        platform::SoundDevices::install(platform::SoundDevices::forRun(false));
    LevelPlaySession::Options options;
    options.layout = a.layout;
    options.window = a.windowed;
    options.home = a.home;
    if (a.events)
        options.onGameEvent = [](const GameEvent& event) { std::puts(event.line().c_str()); };
    std::string error;
    auto session = LevelPlaySession::launch(options, error);
    if (!session) {
        std::fprintf(stderr, "levelplay: %s\n", error.c_str());
        return kUnbuildable;
    }
    if (a.windowed && !session->windowed())
        std::printf("levelplay: %s; running headless\n", session->headlessReason().c_str());

    GamePlayViewController* screen = session->openLevel(a.level, error);
    if (!screen) {
        std::fprintf(stderr, "levelplay: level %d %s cannot be built: %s\n", a.level,
                     LevelPlaySession::nameOf(a.layout), error.c_str());
        return kUnbuildable;
    }
    if (script) {
        // The builder's list of bodies has a slot per element of the file, and slot 0 unused.
        std::size_t elements = screen->elementBodies().size();
        elements = elements > 0 ? elements - 1 : 0;
        if (std::string why = missingElement(*script, elements, a.level, a.layout); !why.empty()) {
            std::fprintf(stderr, "levelplay: %s: %s\n", a.scriptPath->c_str(), why.c_str());
            return kWrongArguments;
        }
    }
    LevelScriptPlayer::Outcome outcome;
    // A reward level has no jar and ends only with its countdown, however early the script's
    // last step, or with no script at all.
    bool reward = a.level >= Levels::kFirstRewardLevel;
    // The trip to the background, at its tick of the play.
    bool wentAway = false;
    std::function<void(int)> onTick;
    if (a.away)
        onTick = [&](int tick) {
            if (wentAway || tick < a.away->tick)
                return;
            wentAway = true;
            goAway(*session, a.away->seconds, reward);
        };
    if (script) {
        double settle = reward ? RewardLevel::kSeconds + 10 : 20;
        outcome = session->play(*script, settle, onTick);
        report(a.level, a.layout, outcome);
        if (session->windowed()) {
            session->runUntilClosed();
            outcome = session->outcomeSoFar();
            report(a.level, a.layout, outcome);
        }
    } else if (session->windowed()) {
        session->runUntilClosed();
        outcome = session->outcomeSoFar();
        report(a.level, a.layout, outcome);
    } else {
        // Nothing to play: let the level stand through its start (a reward level through its
        // countdown) and say how it stands.
        outcome = session->play(LevelScript{}, reward ? RewardLevel::kSeconds + 10 : 10, onTick);
        report(a.level, a.layout, outcome);
    }
    if (a.away && !wentAway)
        std::printf("levelplay: the play ended before tick %d; the game did not go away\n",
                    a.away->tick);
    if (!session->windowed()) {
        reportResults(*session, a.level);
        std::printf("game time: %.2f s\n", session->gameSeconds());
    }
    // The game saved as it played (with --home, the files kept): a save that failed makes
    // the run a failure whatever its outcome.
    std::vector<std::string> unsaved = session->failedSaves();
    for (const auto& what : unsaved)
        std::fprintf(stderr, "levelplay: not saved: %s\n", what.c_str());
    if (a.png) {
        // Every argument was taken: what an earlier run killed in the middle of writing this
        // picture left beside it goes now.
        session->removeStaleTemporaryFilesOf(*a.png);
        std::string why;
        if (!session->writePicture(*a.png, &why)) {
            std::fprintf(stderr, "levelplay: cannot write %s: %s\n", a.png->c_str(), why.c_str());
            return kNoPicture;
        }
        std::printf("levelplay: wrote %s\n", a.png->c_str());
    }
    return unsaved.empty() ? statusOf(outcome) : kNotSaved;
}
