#pragma once

#include <filesystem>

namespace testsupport {

enum class SoundFileFormat { Wav, Caf };

/// The sample rate of the tones written (one channel, 16-bit samples).
constexpr int kToneSampleRate = 8000;

/// Writes a small mono 16-bit tone of `seconds` at 8 kHz, making its folder. Returns
/// whether it was written.
bool writeTone(const std::filesystem::path& path, double seconds,
               SoundFileFormat format = SoundFileFormat::Wav);

} // namespace testsupport
