#pragma once

#include "platform/graphics/Point.h"

#include <string>

/// One entry of a page container's URL history: a page, and where its table was scrolled
/// to when the player left it ((0, 0) until then).
struct OvViewUrlHistory {
    std::string _url;
    platform::Point _rowOffset{0, 0};
};
