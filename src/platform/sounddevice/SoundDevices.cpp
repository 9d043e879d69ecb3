#include "platform/sounddevice/SoundDevices.h"

#include "platform/media/SoundEngine.h"
#include "platform/sounddevice/OpenAlOutput.h"
#include "platform/sounddevice/SilentOutput.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <sstream>
#include <string>

namespace platform {

namespace {

// ALSA's error handler, as <alsa/error.h> declares it. ALSA is not linked: it is reached only
// where it is installed, which is where OpenAL's ALSA backend loads it too.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

void alsaSaysNothing(const char*, int, const char*, int, const char*, ...) {
}

// While OpenAL looks for a device, ALSA's complaints stay off stderr: on a machine without a
// sound card, ALSA writes eight lines ("ALSA lib confmisc.c:855:(parse_card) cannot find card
// '0'", …) that read like a crash, where the game says in one line that it plays silent
// (OpenAlOutput::open). ALSA's own handler is back once the search is over.
class QuietAlsa {
public:
    QuietAlsa() {
        // Opened once and kept, as OpenAL keeps it.
        static void* const alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (alsa)
            setHandler =
                reinterpret_cast<AlsaSetErrorHandler>(::dlsym(alsa, "snd_lib_error_set_handler"));
        if (setHandler)
            setHandler(&alsaSaysNothing);
    }
    ~QuietAlsa() {
        if (setHandler)
            setHandler(nullptr);
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    AlsaSetErrorHandler setHandler = nullptr;
};

// Once no device could be opened, the engines made later play silent without looking again.
std::atomic<bool> noDevice{false};

std::unique_ptr<SoundOutput> deviceOrSilence() {
    if (!noDevice) {
        std::unique_ptr<SoundOutput> device;
        {
            QuietAlsa quiet;
            device = OpenAlOutput::open();
        }
        if (device)
            return device;
        noDevice = true;
    }
    return std::make_unique<SilentOutput>();
}

} // namespace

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
    if (output == Output::Silent) {
        SoundEngine::setOutputMaker([] { return std::make_unique<SilentOutput>(); });
        return;
    }
    // OpenAL Soft's own error lines ("AL lib: (EE) ALCplaybackAlsa_open: Could not open
    // playback device 'default'") stay off stderr too, unless ALSOFT_LOGLEVEL asks for them;
    // set here, before any thread is started and before OpenAL is first loaded and reads it.
    ::setenv("ALSOFT_LOGLEVEL", "0", 0);
    noDevice = false;
    SoundEngine::setOutputMaker(&deviceOrSilence);
}

} // namespace platform
