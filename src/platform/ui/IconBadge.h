#pragma once

namespace platform {

/// The number on the application's icon. A desktop has no such badge: the number is kept
/// (as `Application::applicationIconBadgeNumber`) and each change is written to the log,
/// so a person can see what a phone would show.
class IconBadge {
public:
    static void setNumber(int number);
    static int number();
};

} // namespace platform
