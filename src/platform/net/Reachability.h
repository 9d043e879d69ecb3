#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

class Timer;

/// Whether a host can be reached, and how: 0 not reachable, 1 through a cellular (mobile
/// broadband) link, 2 through Wi-Fi or any other local network (wired Ethernet counts
/// here: it is the unmetered kind).
///
/// The status comes from the system's network state: a host on this machine's loopback is
/// always reachable (2); any other host is reachable when an interface other than loopback
/// is up, through a wireless or wired one first (2), else a cellular one (1). No packet is
/// sent to find out. Tests replace the system's answer with `setSystemStatusForTesting`.
///
/// A monitor notices changes only while its notifier runs: it then looks every
/// `kPollInterval` seconds of the main run loop and posts `kChangedNotification` (object:
/// the monitor) on the main loop when its status changed. Hosts observe that name too, so
/// every observer in the client listens for this one constant. Main thread only.
class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    enum Status : int { NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };
    static constexpr const char* kChangedNotification =
        "OstranaNetworkReachabilityChangedNotification";
    static constexpr double kPollInterval = 5.0;

    /// A monitor of `host` (a name or an address; an empty host is never reachable).
    static std::shared_ptr<Reachability> reachabilityWithHostName(std::string host);
    ~Reachability();

    Status currentReachabilityStatus() const;
    const std::string& hostName() const { return _host; }

    /// Starts looking for changes; true once running.
    bool startNotifier();
    void stopNotifier();
    bool isNotifierRunning() const { return _notifierRunning; }

    /// The status that every monitor of a host off this machine reports in place of the
    /// system's; none goes back to the system. Monitors whose notifier runs post their
    /// change notices on the main loop's next turn.
    static void setSystemStatusForTesting(std::optional<Status> status);
    /// The system's own answer for hosts off this machine, read now.
    static Status systemStatus();

private:
    explicit Reachability(std::string host) : _host(std::move(host)) {}
    void check();

    std::string _host;
    bool _notifierRunning = false;
    Status _lastStatus = NotReachable;
    std::shared_ptr<Timer> _timer;
};

} // namespace platform
