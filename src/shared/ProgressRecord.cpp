/*
 * Turns a progress record into its key text and back, through one table indexed by the enum's
 * numeric value.
 */
#include "shared/ProgressRecord.h"

namespace {
// The order must match `ProgressRecord`, since the enum value is the index: `Shell` is 9 and finds
// "shell".
constexpr std::array<std::string_view, kProgressRecordCount> kNames = {
    "allLevelUnlocked", "movie",       "holywater",     "parachute",     "shield",
    "Wallpaper1",       "Wallpaper2",  "Wallpaper3",    "Wallpaper4",    "shell",
    "rewardPack",       "Achievement", "pack2Unlocked", "pack3Unlocked", "pack4Unlocked"};
} // namespace

std::string_view progressRecordName(ProgressRecord record) {
    return kNames[static_cast<std::size_t>(record)];
}

std::optional<ProgressRecord> progressRecordNamed(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name)
            return static_cast<ProgressRecord>(i);
    return std::nullopt;
}
