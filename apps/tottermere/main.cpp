// The game's entry point. Until the window and the application shell exist it only runs
// the main run loop on the system clock for the requested time.
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void printUsage() {
    std::puts("usage: tottermere [--layout tablet|phone|tallphone] [--home DIR] [--headless]\n"
              "                  [--seconds N] [--help]");
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 2.0;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tottermere: %s needs a value\n", argv[i]);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            printUsage();
            return 0;
        } else if (arg == "--home") {
            platform::Paths::setHome(std::filesystem::path(next()));
        } else if (arg == "--seconds") {
            seconds = std::strtod(next(), nullptr);
        } else if (arg == "--layout") {
            next();
        } else if (arg == "--headless") {
        } else {
            std::fprintf(stderr, "tottermere: unknown option %s\n", argv[i]);
            printUsage();
            return 2;
        }
    }
    std::printf("tottermere: running headless for %.1f s (no window yet)\n", seconds);
    platform::RunLoop::main().runFor(seconds);
    return 0;
}
