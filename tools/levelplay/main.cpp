// levelplay: runs the real gameplay screen on one level, plays a script of touches (or lets
// a developer play it with the mouse) and tells how it went. A developer's tool: the game
// itself reaches its levels through the menus.
#include "LevelPlaySession.h"

#include "gameplay/LevelScript.h"
#include "levels/LevelLayout.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

void usage() {
    std::puts(
        "usage: levelplay --layout tablet|phone|tallphone --level N [--script FILE]\n"
        "                 [--vary TICKS FACTOR] [--window] [--png FILE] [--home DIR]\n"
        "                 [--levels DIR] [--events]\n"
        "\n"
        "  --script FILE  a script of touches: a JSON array of steps, or a level file whose\n"
        "                 \"solution\" holds them (bundle/levels/README.md describes steps)\n"
        "  --vary T F     play the script with every tick moved by T and every flick scaled by F\n"
        "  --window       show the level in a window on the real clock (the mouse plays it);\n"
        "                 without it the level runs headless on its own clock\n"
        "  --png FILE     write a picture of the screen at the end\n"
        "  --home DIR     keep the game's files in DIR; by default a temporary folder is used\n"
        "                 and removed, so a player's progress is never touched\n"
        "  --levels DIR   read the level files from DIR/tablet and DIR/phone instead of the\n"
        "                 bundle's levels folder\n"
        "  --events       print one line per game event as it happens (machines, spills,\n"
        "                 losses, the win): tick, event, element number and values");
}

void report(int level, const std::string& layout, const LevelScriptPlayer::Outcome& o) {
    std::printf("level %d %s: %s", level, layout.c_str(), o.won ? "won" : o.how.c_str());
    std::printf(", %d half stars, %d s of play, time score %d, bonus %d, spill penalty %d, "
                "score so far %d\n",
                o.halfStars, o.seconds, o.timeScore, o.bonusPoints, o.spillPenalty,
                o.timeScore + o.bonusPoints - o.spillPenalty);
}

} // namespace

int main(int argc, char** argv) {
    std::string layout = "tablet";
    int level = 0;
    std::optional<std::string> scriptPath;
    std::optional<std::string> png;
    bool windowed = false;
    std::optional<std::filesystem::path> home;
    int varyTicks = 0;
    double varyFactor = 1;
    bool events = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "levelplay: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help") {
            usage();
            return 0;
        } else if (arg == "--layout") {
            layout = next();
        } else if (arg == "--level") {
            level = std::atoi(next().c_str());
        } else if (arg == "--script") {
            scriptPath = next();
        } else if (arg == "--png") {
            png = next();
        } else if (arg == "--window") {
            windowed = true;
        } else if (arg == "--home") {
            home = std::filesystem::path(next());
        } else if (arg == "--levels") {
            LevelLayout::setFolder(std::filesystem::path(next()));
        } else if (arg == "--events") {
            events = true;
        } else if (arg == "--vary") {
            varyTicks = std::atoi(next().c_str());
            varyFactor = std::atof(next().c_str());
        } else {
            usage();
            return 2;
        }
    }
    if (level < 1 || level > 116 || !LevelPlaySession::layoutNamed(layout)) {
        usage();
        return 2;
    }
    std::optional<LevelScript> script;
    if (scriptPath) {
        std::string error;
        script = LevelScript::load(*scriptPath, error);
        if (!script) {
            std::fprintf(stderr, "levelplay: %s\n", error.c_str());
            return 2;
        }
        *script = script->varied(varyTicks, varyFactor);
    }

    LevelPlaySession::Options options;
    options.layout = *LevelPlaySession::layoutNamed(layout);
    options.window = windowed;
    options.home = home;
    if (events)
        options.onGameEvent = [](const GameEvent& event) { std::puts(event.line().c_str()); };
    std::string error;
    auto session = LevelPlaySession::launch(options, error);
    if (!session) {
        std::fprintf(stderr, "levelplay: %s\n", error.c_str());
        return 2;
    }
    if (windowed && !session->windowed())
        std::printf("levelplay: %s; running headless\n", session->headlessReason().c_str());

    int status = 0;
    if (!session->openLevel(level, error)) {
        std::fprintf(stderr, "levelplay: %s\n", error.c_str());
        status = 2;
    } else if (script) {
        auto outcome = session->play(*script);
        report(level, layout, outcome);
        status = outcome.won ? 0 : 1;
        session->runUntilClosed();
    } else if (session->windowed()) {
        session->runUntilClosed();
    } else {
        // Nothing to play: let the level stand through its start and say how it stands.
        report(level, layout, session->play(LevelScript{}, 10));
    }
    if (png && session->writePicture(*png))
        std::printf("levelplay: wrote %s\n", png->c_str());
    return status;
}
