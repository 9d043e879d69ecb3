#pragma once

#include "LayoutRules.h"

#include <string>
#include <vector>

namespace layoutcheck {

/// A finding the check lets pass on one screen, with the reason. Names are patterns in which
/// "*" stands for any run of characters; an allowance holds for its two views in either
/// order. `layouts` lists the layouts it holds in ("tablet phone tallphone"). `detail`, a
/// pattern too, holds it to the finding's measurements.
struct Allowance {
    const char* screen;
    const char* layouts;
    const char* rule;
    const char* first;
    const char* second;
    const char* reason;
    const char* detail = "*";
};

/// Overlaps meant to be there, for good.
const std::vector<Allowance>& intendedOverlaps();

bool appliesTo(const Allowance& allowance, const std::string& screen, const std::string& layout);
bool allows(const Allowance& allowance, const Finding& finding);

} // namespace layoutcheck
