#pragma once

#include "platform/foundation/FolderChecks.h"
#include "platform/ui/TouchScript.h"
#include "shared/DeviceLayout.h"

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

/// The game's command line, read through `ToolArguments` as the tools read theirs, and
/// checked before the launch: every refusal is one line, "tottermere: " and what was wrong,
/// with exit status 2 (an unknown option or layout has the usage after it).
///
/// The places the run writes in (the picture's folder, the home's folders or the user's) are
/// tried last, by writing there, so that every argument that can be refused without making
/// anything is refused first. What the tries made is on trial in `places`: taken back when
/// the run is refused after all, kept once the run calls `places.keep()`.
class GameArguments {
public:
    /// Reads the command line into `into`. On a wrong argument it says so on stderr and
    /// answers 2; on --help (or -h) it writes the usage to stdout and answers 0; otherwise it
    /// says nothing, and the run goes on.
    static std::optional<int> readOrStatus(int argc, char** argv, GameArguments& into);
    static void printUsage(std::FILE* to);
    /// The picture `--snapshot-at seconds` writes: out.png and 0.5 make out-0.5.png.
    static std::filesystem::path timedName(const std::filesystem::path& file, double seconds);

    bool help = false;
    DeviceLayout layout = DeviceLayout::Tablet;
    bool headless = false;
    std::optional<double> seconds;
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> snapshot;
    std::vector<double> snapshotTimes;
    bool openShop = false;
    /// "phone", "tablet" or "embedded".
    std::optional<std::string> ostranaContainer;
    std::optional<platform::TouchScript> script;
    /// The script's steps that come after --seconds: said at the launch, and not run.
    std::size_t stepsPast = 0;
    platform::FolderChecks places;

private:
    static GameArguments read(int argc, char** argv, bool& usageAfter);
    void checkTogether(bool layoutGiven, const std::vector<std::string>& snapshotTexts);
    void tryPlaces();
};
