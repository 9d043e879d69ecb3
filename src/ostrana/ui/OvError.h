#pragma once

#include <string>

/// A failure of the social interface as its callers see it: the domain ("Ostrana",
/// "OstranaTheme"), a code, the English description and, for file failures, the path or
/// entry name concerned.
struct OvError {
    std::string domain;
    int code = 0;
    std::string localizedDescription;
    std::string filePath;
};
