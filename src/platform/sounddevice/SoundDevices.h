#pragma once

namespace platform {

/// What a program's sound engines play through, installed once at its start
/// (`SoundEngine::setOutputMaker`).
class SoundDevices {
public:
    enum class Output {
        /// The audio device (OpenAL). Where none can be opened, OpenAL's and ALSA's own
        /// complaints are kept off stderr, one log line says so, and every engine plays
        /// through the silent output instead.
        Device,
        /// No device: the voices keep their times as a device would (`SilentOutput`).
        Silent,
    };

    /// The output for a run: silent where nobody listens, headless or with OpenAL's driver
    /// list (ALSOFT_DRIVERS) naming the null driver alone, where a device would only mix into
    /// nothing on a thread of its own; the device otherwise.
    static Output forRun(bool headless);
    /// Whether `drivers`, an ALSOFT_DRIVERS value, names the null driver and no other: OpenAL
    /// tries the listed drivers in turn, so a list with any other may still be heard.
    static bool namesOnlyTheNullDriver(const char* drivers);

    /// Makes every engine made from now on play through `output`.
    static void install(Output output);
};

} // namespace platform
