#pragma once

#include "platform/foundation/Value.h"

#include <functional>
#include <map>
#include <string>

namespace platform {

/// A named event with the object that posted it (non-owning, may be null) and extra values.
struct Notification {
    std::string name;
    const void* object = nullptr;
    Value userInfo;
    /// Objects carried beside `userInfo`'s values, by key (non-owning): what a value cannot
    /// hold, such as the controller a listener should present its own sheet from.
    std::map<std::string, const void*, std::less<>> userObjects{};
};

} // namespace platform
