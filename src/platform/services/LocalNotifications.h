#pragma once

#include "platform/ui/LocalNotification.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class Timer;

/// The application's scheduled local notifications. They are kept in
/// "LocalNotifications.plist" in the Preferences folder of the home, so they outlast the
/// process as the phone keeps them. While the application runs, each one comes due at its
/// fire date (a repeating one again every day or week after, on the wall clock of the
/// device's time zone when its zone is "default") and is handed to the application's
/// delegate on the main run loop; a one-shot notification leaves the list once delivered.
/// Occurrences that passed while the program did not run are not delivered later; those
/// that came due while the application was in the background are handed over on its return,
/// each notification once.
///
/// A file that cannot be read is moved aside with a log line and the list starts empty
/// (`isKept` says so, for whoever scheduled what it held).
/// Main thread only.
class LocalNotifications {
public:
    /// A larger file is unreadable: it holds a weekly reminder or two.
    static constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;

    /// The notifications of the current home; made on first use.
    static LocalNotifications& shared();
    /// Forgets the shared list (test host), so the next `shared()` reads the home again.
    static void resetShared();

    explicit LocalNotifications(std::filesystem::path file);
    ~LocalNotifications();
    LocalNotifications(const LocalNotifications&) = delete;
    LocalNotifications& operator=(const LocalNotifications&) = delete;

    void scheduleLocalNotification(const LocalNotification& notification);
    void cancelAllLocalNotifications();
    const std::vector<LocalNotification>& scheduledLocalNotifications() const { return list; }
    /// Whether the list stands in its file: not before a change was written (cancelling an
    /// empty list writes nothing), nor once a file that could not be read was moved aside.
    bool isKept() const { return kept; }

    /// The first occurrence at or after `after` (absolute times); none for a one-shot
    /// notification whose date is earlier.
    static std::optional<double> nextFireDate(const LocalNotification& notification, double after);

    const std::filesystem::path& path() const { return file; }

private:
    bool save();
    void arm();
    void deliverDue();

    std::filesystem::path file;
    std::vector<LocalNotification> list;
    bool kept = false;
    /// Occurrences up to this absolute time have been delivered (or were missed).
    double deliveredUpTo = 0;
    std::weak_ptr<Timer> timer;
};

} // namespace platform
