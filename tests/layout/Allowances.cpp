#include "Allowances.h"

#include <sstream>

namespace layoutcheck {

namespace {

constexpr const char* kAll = "tablet phone tallphone";
constexpr const char* kPhones = "phone tallphone";

// "*" matches any run of characters; everything else matches itself.
bool globMatch(const char* pattern, const char* text) {
    if (*pattern == '\0')
        return *text == '\0';
    if (*pattern == '*')
        return globMatch(pattern + 1, text) || (*text != '\0' && globMatch(pattern, text + 1));
    return *pattern == *text && globMatch(pattern + 1, text + 1);
}

} // namespace

const std::vector<Allowance>& intendedOverlaps() {
    static const std::vector<Allowance> list = {
        {"packroom", kAll, "control-off-window", "packScroll / Button *", "",
         "the strip of packs shows its neighbouring pages, faded, at the window's edges: the "
         "player sees that there is more to swipe to"},
        {"packroom-stars", kAll, "control-off-window", "packScroll / Button *", "",
         "the neighbouring pages of the strip of packs, as above"},
        {"packroom-locked", kAll, "control-off-window", "packScroll / Button *", "",
         "the neighbouring pages of the strip of packs, as above"},
    };
    return list;
}

const std::vector<Allowance>& awaitingRework() {
    static const std::vector<Allowance> list = {
        // The level-complete view, the pause menu, the achievement lists and the Game Center
        // sheets are being laid out again in a change of their own; their entries go with it.
        {"complete", kAll, "control-covers-text", "*", "*", "level-complete view"},
        {"complete", kAll, "controls-overlap", "*", "*", "level-complete view"},
        {"complete", "tablet", "control-off-panel", "*", "*", "level-complete view"},
        {"complete-refusal", kAll, "control-covers-text", "*", "*", "level-complete view"},
        {"complete-refusal", kAll, "controls-overlap", "*", "*", "level-complete view"},
        {"complete-refusal", "tablet", "control-off-panel", "*", "*", "level-complete view"},
        {"complete-shop", kPhones, "control-covers-text", "*", "*", "level-complete view"},
        {"complete-shop", kAll, "controls-overlap", "*", "*", "level-complete view"},
        {"complete-shop", "tablet", "control-off-panel", "*", "*", "level-complete view"},
        {"complete-shop", "tablet", "control-off-window", "*", "*", "level-complete view"},
        {"complete-early", kAll, "control-covers-text", "*", "*",
         "level-complete view under the level's achievement bar"},
        {"complete-early", kAll, "controls-overlap", "*", "*",
         "level-complete view under the level's achievement bar"},
        {"complete-early", kAll, "texts-overlap", "*", "*",
         "level-complete view under the level's achievement bar"},
        {"complete-early", "tablet", "control-off-panel", "*", "*",
         "level-complete view under the level's achievement bar"},
        {"complete-reveal", "phone", "control-covers-text", "achievementNextBtn", "*",
         "level-complete view's achievements"},
        {"pause", kAll, "control-off-panel", "storePBtn", "*", "pause menu"},
        {"achievements", kPhones, "control-covers-text", "achievementView / Button \"Back\"", "*",
         "achievement list"},
        {"achievement-sheet", kPhones, "text-too-wide", "*", "", "Game Center sheet"},
        {"leaderboard", "phone", "text-too-wide", "*", "", "Game Center sheet"},
    };
    return list;
}

bool appliesTo(const Allowance& allowance, const std::string& screen, const std::string& layout) {
    if (screen != allowance.screen)
        return false;
    std::istringstream layouts(allowance.layouts);
    std::string one;
    while (layouts >> one)
        if (one == layout)
            return true;
    return false;
}

bool allows(const Allowance& allowance, const Finding& finding) {
    if (finding.rule != allowance.rule)
        return false;
    auto pair = [&](const std::string& a, const std::string& b) {
        return globMatch(allowance.first, a.c_str()) && globMatch(allowance.second, b.c_str());
    };
    return pair(finding.first, finding.second) || pair(finding.second, finding.first);
}

} // namespace layoutcheck
