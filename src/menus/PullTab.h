#pragma once

#include <string_view>

/// The social network's pull tab as the menus show and hide it: each call goes to the
/// social session's class methods and leaves a line in the log naming the moment, so a
/// run's log tells when the tab was asked for.
class PullTab {
public:
    /// Shows the tab at the bottom edge; `moment` names why ("pack room", "title").
    static void show(std::string_view moment);
    /// Hides the tab; harmless when it is not up.
    static void hide(std::string_view moment);
};
