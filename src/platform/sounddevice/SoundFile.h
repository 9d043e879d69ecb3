#pragma once

#include "platform/media/SoundEngine.h"

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

/// The sound files of the bundle as the outputs read them, with libsndfile (CAF, WAV, OGG):
/// one or two channels, at most ten minutes at 48 kHz. Every miss is logged once per file.
class SoundFile {
public:
    /// The file a sound name resolves to (`SoundEngine::findSoundFile`); a name that resolves
    /// to none is logged as missing.
    static std::optional<std::filesystem::path> find(const std::string& name);
    /// The whole file in 16-bit samples; nothing when it cannot be decoded.
    static std::optional<SoundSamples> decode(const std::filesystem::path& path);
    /// Its length in seconds, read from its header, with the checks `decode` makes.
    static std::optional<double> length(const std::filesystem::path& path);
};

} // namespace platform
