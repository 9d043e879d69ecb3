#pragma once

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr int kAchievementCount = 40;

/// One achievement as the game ships it. The Game Center identifier is the identifier
/// prefix, a dot and `code`.
struct AchievementCatalogueEntry {
    std::int32_t ID;
    std::string_view title;
    std::string_view code;
    std::int32_t minLvlID;
    bool openAtStart;
    std::int32_t nxtUnlockLvlID;
    std::int32_t needStatus;
    std::string_view description;
    std::string_view postDescription;
};

/// The 40 achievements in ID order.
const std::array<AchievementCatalogueEntry, kAchievementCount>& achievementCatalogue();
