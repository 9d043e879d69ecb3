#include "GameArguments.h"

#include "ToolArguments.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/RegularFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

using platform::Paths;
using platform::TouchScript;

namespace {

// The longest run --seconds and --snapshot-at take: a day, as a script's steps.
constexpr double kMaxSeconds = TouchScript::kMaxSeconds;

// A number in messages as the usage writes it: "0.5", "86400".
std::string shortText(double number) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", number);
    return text;
}

// The value of `option`, a number of seconds from 0 to a day in decimal digits and a point
// only ("0x10" and "1e3" are refused), kept as given in `text`.
double secondsOf(ToolArguments& args, const std::string& option, std::string& text) {
    text = args.text();
    bool decimal = !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (!decimal || end == text.c_str() || *end != '\0' || !std::isfinite(value) || value < 0 ||
        value > kMaxSeconds)
        ToolArguments::fail(option + " needs a number of seconds from 0 to " +
                            shortText(kMaxSeconds) + ", not \"" + text + "\"");
    return value;
}

} // namespace

// The usage goes to stdout when asked for (--help), to stderr after a wrong argument.
void GameArguments::printUsage(std::FILE* to) {
    std::fputs(
        "usage: tottermere [--layout tablet|phone|tallphone] [--home DIR] [--headless]\n"
        "                  [--seconds N] [--snapshot FILE [--snapshot-at SECONDS]...]\n"
        "                  [--open shop] [--ostrana-container phone|tablet|embedded]\n"
        "                  [--input SCRIPT] [--help]\n"
        "\n"
        "  --layout        device layout (tablet: 1024x768, phone: 480x320, tallphone: 568x320)\n"
        "  --home DIR      keep every file the game writes under DIR: a folder the game can\n"
        "                  write its files in, or a name where one can be made; without\n"
        "                  it, the user's data, cache and picture folders, which must be\n"
        "                  such folders too\n"
        "  --headless      run without a window, on the clock\n"
        "  --seconds N     run for N seconds, then quit (at most 86400, a day), counted on\n"
        "                  the run's clock, which goes on while the game is in the\n"
        "                  background; without it a window stays until it is closed, and\n"
        "                  a headless run lasts until the home screen shows past the\n"
        "                  intro movie, what --open,\n"
        "                  --ostrana-container, --snapshot-at and --input ask for has\n"
        "                  happened, and a second more (a home screen that cannot be\n"
        "                  shown ends it); a home screen that cannot be shown makes the\n"
        "                  exit status 1 of any run\n"
        "  --snapshot FILE write a PNG of the screen to FILE when the run ends (a new file\n"
        "                  or a regular one, which it replaces, in a folder it can write in\n"
        "                  or make, neither the home nor among the game's files in it; a\n"
        "                  name that ends in another extension than .png is refused)\n"
        "  --snapshot-at T also write one at T seconds of the game's clock, which stands\n"
        "                  still while the game is in the background, to FILE with \"-T\"\n"
        "                  before its extension (out.png, T 0.5: out-0.5.png; T in six\n"
        "                  digits, so two times that differ only further on are refused);\n"
        "                  may be repeated, never past --seconds; each name is checked\n"
        "                  before the launch as FILE is; one the run ends before is said,\n"
        "                  and the exit status is 1\n"
        "  --open shop     developer: skip the intro movie and open the shell shop over the\n"
        "                  home screen as soon as it shows; a shop that cannot be opened,\n"
        "                  or that the run ends before, is said, and the exit status is 1\n"
        "  --ostrana-container phone|tablet|embedded\n"
        "                  developer: skip the intro movie and open the social client's\n"
        "                  full-screen container (phone: the phone layout's, tablet: the\n"
        "                  tablet's; either sets the layout, and a --layout of the other\n"
        "                  device is refused) or its embedded container (in the middle of\n"
        "                  the screen) over the home screen, against the configured service\n"
        "                  (ostrana.serviceUrl and the application id); one that cannot be\n"
        "                  opened, or that the run ends before, is said, and the exit\n"
        "                  status is 1\n"
        "  --input SCRIPT  play the timed touches of a JSON script (a file of at most\n"
        "                  256 KB): taps on a named outlet\n"
        "                  of the screen on top ({\"at\": 4.0, \"tap\": \"playBtn\"}), taps at\n"
        "                  a point ({\"at\": 5.2, \"tapAt\": [512, 400]}) and drags\n"
        "                  ({\"at\": 9.0, \"drag\": [[400, 600], [700, 600]], \"seconds\": 0.3});\n"
        "                  headless, the run goes by the clock as fast as it can; steps\n"
        "                  after --seconds are said before the launch, and a script none\n"
        "                  of whose steps comes before it is refused\n",
        to);
}

std::filesystem::path GameArguments::timedName(const std::filesystem::path& file, double seconds) {
    auto name = file.stem().string() + "-" + shortText(seconds) + file.extension().string();
    return file.parent_path() / name;
}

std::optional<int> GameArguments::readOrStatus(int argc, char** argv, GameArguments& into) {
    bool usageAfter = false;
    try {
        into = read(argc, argv, usageAfter);
    } catch (const ToolArguments::Error& e) {
        std::fprintf(stderr, "tottermere: %s\n", e.message.c_str());
        if (usageAfter)
            printUsage(stderr);
        return 2;
    }
    if (into.help) {
        printUsage(stdout);
        return 0;
    }
    return std::nullopt;
}

GameArguments GameArguments::read(int argc, char** argv, bool& usageAfter) {
    GameArguments a;
    bool layoutGiven = false;
    // Each --snapshot-at as given, for messages: "%g" shows two close times alike.
    std::vector<std::string> snapshotTexts;
    ToolArguments args(argc, argv);
    while (auto option = args.next()) {
        if (*option == "--help" || *option == "-h") {
            a.help = true;
            return a;
        } else if (*option == "--home") {
            // Tried once every argument is taken, as the picture's folder is.
            a.home = args.path("folder");
        } else if (*option == "--seconds") {
            std::string text;
            a.seconds = secondsOf(args, *option, text);
        } else if (*option == "--layout") {
            std::string name = args.text();
            auto layout = ToolArguments::layoutNamed(name);
            if (!layout) {
                usageAfter = true;
                ToolArguments::fail("unknown layout \"" + name + "\"");
            }
            a.layout = *layout;
            layoutGiven = true;
        } else if (*option == "--headless") {
            a.headless = true;
        } else if (*option == "--snapshot") {
            a.snapshot = args.pictureNamed();
        } else if (*option == "--input") {
            std::string error;
            a.script = TouchScript::read(args.path("file"), error);
            if (!a.script)
                ToolArguments::fail(error);
        } else if (*option == "--snapshot-at") {
            std::string text;
            a.snapshotTimes.push_back(secondsOf(args, *option, text));
            snapshotTexts.push_back(text);
        } else if (*option == "--open") {
            std::string what = args.text();
            if (what != "shop")
                ToolArguments::fail("--open knows only \"shop\", not \"" + what + "\"");
            a.openShop = true;
        } else if (*option == "--ostrana-container") {
            std::string kind = args.text();
            if (kind != "phone" && kind != "tablet" && kind != "embedded")
                ToolArguments::fail("--ostrana-container is phone, tablet or embedded, not \"" +
                                    kind + "\"");
            a.ostranaContainer = kind;
        } else {
            usageAfter = true;
            args.unknown();
        }
    }
    a.checkTogether(layoutGiven, snapshotTexts);
    a.tryPlaces();
    return a;
}

void GameArguments::checkTogether(bool layoutGiven, const std::vector<std::string>& snapshotTexts) {
    // The full-screen containers belong to a device: the flag picks the layout with them, and
    // a layout given for another device is refused rather than dropped.
    if (layoutGiven && ostranaContainer &&
        ((*ostranaContainer == "phone" && layout == DeviceLayout::Tablet) ||
         (*ostranaContainer == "tablet" && layout != DeviceLayout::Tablet))) {
        std::string name = ToolArguments::nameOf(layout);
        ToolArguments::fail("--ostrana-container " + *ostranaContainer + " is the " +
                            *ostranaContainer + "'s container; it is not shown in the " + name +
                            " layout (--layout " + name + ")");
    }
    if (ostranaContainer == "phone" && layout == DeviceLayout::Tablet)
        layout = DeviceLayout::Phone;
    else if (ostranaContainer == "tablet")
        layout = DeviceLayout::Tablet;
    if (!snapshotTimes.empty() && !snapshot)
        ToolArguments::fail("--snapshot-at needs --snapshot FILE");
    for (double at : snapshotTimes)
        if (seconds && at > *seconds)
            ToolArguments::fail("--snapshot-at " + shortText(at) +
                                " comes after the run ends (--seconds " + shortText(*seconds) +
                                ")");
    // A script's steps past the run's end never run: a script none of whose steps can run is
    // refused as such a picture is, and the steps that cannot are said before the launch.
    if (script && seconds) {
        double first = kMaxSeconds;
        for (const auto& step : script->steps) {
            stepsPast += step.at > *seconds;
            first = std::min(first, step.at);
        }
        if (stepsPast > 0 && stepsPast == script->steps.size())
            ToolArguments::fail(
                "--input " + script->source + ": every step comes after the run ends (--seconds " +
                shortText(*seconds) + "): the first is at " + shortText(first) + " s");
    }
    // A picture where the home is, or among the game's files in it, would meet them at the
    // run's end: one of the two writes would fail or take the other's place.
    if (snapshot && home)
        if (std::string why = Paths::clashWithHome(*snapshot, *home); !why.empty())
            ToolArguments::fail("--snapshot " + snapshot->string() + ": " + why);
    // Every picture the run will write is checked now, as --snapshot's is, not when it is
    // due (a day into the run, at worst); and each has a name of its own, where "%g" would
    // name 1.0000001 and 1.0000002 alike and the second picture replace the first.
    std::map<std::filesystem::path, std::string> timedNames;
    for (std::size_t i = 0; i < snapshotTimes.size(); ++i) {
        std::filesystem::path file = timedName(*snapshot, snapshotTimes[i]);
        std::string why = platform::RegularFile::refusalToWrite(file);
        if (why.empty() && home)
            why = Paths::clashWithHome(file, *home);
        if (!why.empty())
            ToolArguments::fail("--snapshot-at " + snapshotTexts[i] + ": " + file.string() + ": " +
                                why);
        auto [named, fresh] = timedNames.emplace(file, snapshotTexts[i]);
        if (!fresh)
            ToolArguments::fail("--snapshot-at " + named->second + " and --snapshot-at " +
                                snapshotTexts[i] + " both name " + file.string() +
                                ": give times that differ in their first six digits");
    }
}

void GameArguments::tryPlaces() {
    // The picture's folder is made when the picture is written, which must then be possible;
    // the timed pictures go to the same folder.
    if (snapshot)
        ToolArguments::tryFolderOf(places, "--snapshot", snapshot->string());
    if (home) {
        if (std::string why = Paths::refusalAsHome(*home, places); !why.empty())
            ToolArguments::fail("--home " + why);
        return;
    }
    // Without --home the game keeps its files where players keep theirs: a place there it
    // cannot write in would have it play on and keep nothing.
    if (std::string why = Paths::refusalOfDefaultHome(places); !why.empty())
        ToolArguments::fail("cannot keep the game's files: " + why +
                            " (--home DIR names another folder to keep them in)");
}
