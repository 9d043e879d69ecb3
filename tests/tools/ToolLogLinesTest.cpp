#include "platform/foundation/TemporaryFiles.h"
#include "support/ChildProgram.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// A tool's log lines carry its own name, not the game's: here the line that says a picture's
// temporary file, left by a write a kill cut short (made by the game's own code, its lock
// let go), was removed before the tool wrote the picture again.
TEST(ToolLogLines, CarryTheToolsOwnName) {
    struct Case {
        const char* tool;
        std::vector<std::string> arguments;
    };
    const std::string level1 = testsupport::TestHost::fixture("solutions/level1-flicks.json");
    const Case cases[] = {
        {"levelview", {LEVELVIEW_PROGRAM, "--layout", "phone", "--level", "1", "--png"}},
        {"levelplay",
         {LEVELPLAY_PROGRAM, "--layout", "phone", "--level", "1", "--script", level1, "--png"}},
    };
    testsupport::TestHost host;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        fs::path folder = host.home() / c.tool;
        fs::create_directories(folder);
        fs::path picture = folder / "level.png";
        auto cut = platform::TemporaryFiles::create(picture);
        ASSERT_TRUE(cut);
        ::close(cut->fd);
        platform::TemporaryFiles::finished(cut->path);
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(picture.string());
        testsupport::ChildProgram run(arguments, {"SDL_VIDEODRIVER=dummy", "ALSOFT_DRIVERS=null"},
                                      folder / "output.txt");
        auto status = run.waitFor(300);
        ASSERT_TRUE(status) << "still running after 300 s";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << run.output();
        EXPECT_FALSE(fs::exists(cut->path)) << run.output();
        // Every log line ("10:31:38.671 name: ..."), and there is one.
        const std::regex logLine("^[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3} ([^:]+): (.*)$");
        int lines = 0;
        std::istringstream said(run.output());
        for (std::string line; std::getline(said, line);) {
            std::smatch parts;
            if (!std::regex_match(line, parts, logLine))
                continue;
            ++lines;
            EXPECT_EQ(parts[1].str(), c.tool) << line;
        }
        EXPECT_GE(lines, 1) << run.output();
    }
}
