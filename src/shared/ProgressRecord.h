#pragma once

#include "platform/foundation/Value.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

/// The fifteen records of the progress file, in file order; each is a dictionary of small
/// integers keyed by the record's name ("allLevelUnlocked", …, "pack4Unlocked").
enum class ProgressRecord {
    AllLevelUnlocked,
    Movie,
    HolyWater,
    Parachute,
    Shield,
    Wallpaper1,
    Wallpaper2,
    Wallpaper3,
    Wallpaper4,
    Shell,
    RewardPack,
    Achievement,
    Pack2Unlocked,
    Pack3Unlocked,
    Pack4Unlocked,
};

inline constexpr std::size_t kProgressRecordCount = 15;

/// The record's key in the progress file.
std::string_view progressRecordName(ProgressRecord record);
std::optional<ProgressRecord> progressRecordNamed(std::string_view name);

/// The in-memory mirror of the progress file: one dictionary per record, refilled (never
/// replaced) by `AppDelegate::checkValueOfAllKeys`.
struct ProgressTables {
    std::array<platform::Value, kProgressRecordCount> tables;

    platform::Value& operator[](ProgressRecord record) {
        return tables[static_cast<std::size_t>(record)];
    }
    const platform::Value& operator[](ProgressRecord record) const {
        return tables[static_cast<std::size_t>(record)];
    }
};

ProgressTables& progressTables();
