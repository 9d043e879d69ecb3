/*
 * Lists the layout findings that are accepted on purpose and decides whether one of them covers a
 * given finding. A caller first narrows the list to a screen and layout with appliesTo, then tries
 * each finding against what is left with allows.
 */
#include "Allowances.h"

#include <sstream>

namespace layoutcheck {

namespace {

constexpr const char* kAll = "tablet phone tallphone";

// "*" matches any run of characters; everything else matches itself.
bool globMatch(const char* pattern, const char* text) {
    // The pattern must use up the whole text, so an empty pattern matches only an empty name.
    if (*pattern == '\0')
        return *text == '\0';
    // The star first stands for nothing, then swallows one character at a time. "packScroll /
    // Button *" matches "packScroll / Button #3" but not a bare "packScroll / Button", which lacks
    // the space before the star.
    if (*pattern == '*')
        return globMatch(pattern + 1, text) || (*text != '\0' && globMatch(pattern, text + 1));
    return *pattern == *text && globMatch(pattern + 1, text + 1);
}

} // namespace

const std::vector<Allowance>& intendedOverlaps() {
    // Built once and kept until the program ends, so callers may hold pointers to its entries.
    static const std::vector<Allowance> list = {
        {"packroom", kAll, "control-off-window", "packScroll / Button *", "",
         "the strip of packs shows its neighbouring pages, faded, at the window's edges: the "
         "player sees that there is more to swipe to"},
        {"packroom-stars", kAll, "control-off-window", "packScroll / Button *", "",
         "the neighbouring pages of the strip of packs, as above"},
        {"packroom-locked", kAll, "control-off-window", "packScroll / Button *", "",
         "the neighbouring pages of the strip of packs, as above"},
        // The phones show the social pull tab over the pack room.
        {"pulltab-banner", "phone tallphone", "control-off-window", "packScroll / Button *", "",
         "the neighbouring pages of the strip of packs, as above"},
        {"pulltab-closed", "phone tallphone", "control-off-window", "packScroll / Button *", "",
         "the neighbouring pages of the strip of packs, as above"},
        {"pulltab-open", "phone tallphone", "control-off-window", "packScroll / Button *", "",
         "the neighbouring pages of the strip of packs, beside the open page"},
        {"storyboard-4", "phone", "screen-below-shows", "View", "",
         "the fourth comic's last frame leaves a strip of the pack room 2 points wide at the "
         "left edge, past the comic's dark border",
         "the screen below shows at * points within (0.0, 0.0, 2.0 × 320.0)"},
    };
    return list;
}

bool appliesTo(const Allowance& allowance, const std::string& screen, const std::string& layout) {
    if (screen != allowance.screen)
        return false;
    // Layouts are compared as whole words: "phone" does not match an entry that lists only
    // "tallphone".
    std::istringstream layouts(allowance.layouts);
    std::string one;
    while (layouts >> one)
        if (one == layout)
            return true;
    return false;
}

// The rule must be equal, while the names and the detail are patterns. The detail keeps an
// allowance narrow: if the storyboard's strip grew from 2.0 to 3.0 points wide, its text would no
// longer match and the finding would fail the check.
bool allows(const Allowance& allowance, const Finding& finding) {
    if (finding.rule != allowance.rule || !globMatch(allowance.detail, finding.detail.c_str()))
        return false;
    auto pair = [&](const std::string& a, const std::string& b) {
        return globMatch(allowance.first, a.c_str()) && globMatch(allowance.second, b.c_str());
    };
    return pair(finding.first, finding.second) || pair(finding.second, finding.first);
}

} // namespace layoutcheck
