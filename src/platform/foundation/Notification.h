#pragma once

#include "platform/foundation/Value.h"

#include <string>

namespace platform {

/// A named event with the object that posted it (non-owning, may be null) and extra values.
struct Notification {
    std::string name;
    const void* object = nullptr;
    Value userInfo;
};

} // namespace platform
