#pragma once

#include <string>

namespace platform {

/// The platform's UUID facility: random (version 4) identifiers in their 36-character text
/// form, 8-4-4-4-12 hexadecimal digits in upper case joined by hyphens. Safe from any thread.
class Uuid {
public:
    static std::string make();
};

} // namespace platform
