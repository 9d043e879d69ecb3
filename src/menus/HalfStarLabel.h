#pragma once

#include <string_view>

namespace platform {
class Label;
} // namespace platform

/// The size of the half-star label on phones (points), beside the pack room's total of 28
/// points and level select's of 24.
inline constexpr double kPhoneHalfStarSize = 14;

/// The half-star label of a star total (the pack room's and level select's): the total
/// leaves a gap of spaces for it after `before`, the part of its text that comes first
/// ("Total Collected: 7" of "Total Collected: 7 ", "07" of "07  /72"). The half star is put
/// in that gap, on the total's line, measured with the fonts the window draws.
void placeHalfStar(const platform::Label& total, platform::Label& halfStar,
                   std::string_view before);
