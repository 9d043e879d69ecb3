/*
 * Keeps the badge number in the shared `Application`, where both methods find it, and logs a line
 * only when a call changes the value.
 */
#include "platform/ui/IconBadge.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"

namespace platform {

void IconBadge::setNumber(int number) {
    int& kept = Application::shared().applicationIconBadgeNumber;
    if (kept == number)
        return;
    kept = number;
    Log::format("icon badge: %d (kept; this desktop has no application icon to show it)", number);
}

int IconBadge::number() {
    return Application::shared().applicationIconBadgeNumber;
}

} // namespace platform
