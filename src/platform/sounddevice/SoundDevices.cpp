#include "platform/sounddevice/SoundDevices.h"

#include "platform/media/SoundEngine.h"
#include "platform/sounddevice/OpenAlOutput.h"
#include "platform/sounddevice/SilentOutput.h"

#include <cstdlib>
#include <sstream>
#include <string>

namespace platform {

bool SoundDevices::namesOnlyTheNullDriver(const char* drivers) {
    if (!drivers)
        return false;
    std::istringstream list(drivers);
    std::string name;
    bool any = false;
    while (std::getline(list, name, ',')) {
        auto first = name.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
        if (name != "null")
            return false;
        any = true;
    }
    return any;
}

SoundDevices::Output SoundDevices::forRun(bool headless) {
    if (headless || namesOnlyTheNullDriver(std::getenv("ALSOFT_DRIVERS")))
        return Output::Silent;
    return Output::Device;
}

void SoundDevices::install(Output output) {
    if (output == Output::Silent)
        SoundEngine::setOutputMaker([] { return std::make_unique<SilentOutput>(); });
    else
        SoundEngine::setOutputMaker(
            []() -> std::unique_ptr<SoundOutput> { return OpenAlOutput::open(); });
}

} // namespace platform
