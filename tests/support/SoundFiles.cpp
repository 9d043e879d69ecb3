/*
 * Writes a 440 Hz sine tone through libsndfile, as a WAV or CAF file.
 */
#include "support/SoundFiles.h"

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace testsupport {

bool writeTone(const std::filesystem::path& path, double seconds, SoundFileFormat format) {
    std::error_code error;
    // The error is not looked at: without the folder, `sf_open` fails and the function returns
    // false.
    std::filesystem::create_directories(path.parent_path(), error);
    constexpr int kRate = kToneSampleRate;
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format =
        (format == SoundFileFormat::Wav ? SF_FORMAT_WAV : SF_FORMAT_CAF) | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    // Fractions of a sample are cut off: 0.5 s gives 4000 samples, and `seconds` must not be
    // negative.
    std::vector<short> samples(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<short>(3000 * std::sin(2 * M_PI * 440.0 * i / kRate));
    // Counts frames, which equal samples here because there is one channel.
    sf_count_t written =
        sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return written == static_cast<sf_count_t>(samples.size());
}

} // namespace testsupport
