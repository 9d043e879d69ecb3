/*
 * Works out whether a host can be reached from the link state Linux publishes under
 * /sys/class/net, and reports changes while a monitor's notifier runs. A status request tries the
 * empty host, loopback and the test status, in that order, before it reads the system. The poll
 * timer and the test setter both end in check(), which compares a fresh answer with _lastStatus
 * and posts only when they differ. The test status and the list of watching monitors are shared by
 * the whole process.
 */
#include "platform/net/Reachability.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/net/Url.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::optional<Reachability::Status>& testStatus() {
    static std::optional<Reachability::Status> status;
    return status;
}

// Monitors whose notifier runs, so a changed test status reaches them.
std::vector<std::weak_ptr<Reachability>>& watching() {
    static std::vector<std::weak_ptr<Reachability>> monitors;
    return monitors;
}

// An unreadable file gives an empty string, which systemStatus matches to no state, so that
// interface counts as down.
std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

bool mentions(const fs::path& file, const std::string& text) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line == text)
            return true;
    return false;
}

} // namespace

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(std::string host) {
    return std::shared_ptr<Reachability>(new Reachability(std::move(host)));
}

Reachability::~Reachability() {
    if (_timer)
        _timer->invalidate();
}

Reachability::Status Reachability::systemStatus() {
    std::error_code error;
    bool local = false, cellular = false;
    // With an error code passed in, a directory that cannot be opened yields no entries, and the
    // result is NotReachable.
    for (const auto& entry : fs::directory_iterator("/sys/class/net", error)) {
        const fs::path& interface = entry.path();
        if (interface.filename() == "lo")
            continue;
        std::string state = firstLine(interface / "operstate");
        // Some drivers never report a state; a carrier then says the link is up.
        bool up = state == "up" || (state == "unknown" && firstLine(interface / "carrier") == "1");
        if (!up)
            continue;
        bool wwan = mentions(interface / "uevent", "DEVTYPE=wwan") ||
                    interface.filename().string().rfind("wwan", 0) == 0;
        if (wwan)
            cellular = true;
        else
            local = true;
    }
    // A local link wins whatever order the entries come in: eth0 and wwan0 both up give 2, wwan0
    // alone gives 1.
    return local ? ReachableViaWiFi : cellular ? ReachableViaWWAN : NotReachable;
}

Reachability::Status Reachability::currentReachabilityStatus() const {
    if (_host.empty())
        return NotReachable;
    if (Url::isLoopback(_host))
        return ReachableViaWiFi;
    if (testStatus())
        return *testStatus();
    return systemStatus();
}

bool Reachability::startNotifier() {
    if (_notifierRunning)
        return true;
    _notifierRunning = true;
    // Taken before polling starts, so the first notice tells of a change from this status, not of
    // the status itself.
    _lastStatus = currentReachabilityStatus();
    // The list and the timer hold only weak references, so a running notifier does not keep its
    // monitor alive.
    std::weak_ptr<Reachability> weak = weak_from_this();
    watching().push_back(weak);
    _timer = Timer::schedule(kPollInterval, true, [weak](Timer&) {
        if (auto self = weak.lock())
            self->check();
    });
    return true;
}

void Reachability::stopNotifier() {
    _notifierRunning = false;
    if (_timer)
        _timer->invalidate();
    _timer.reset();
    auto& monitors = watching();
    monitors.erase(std::remove_if(monitors.begin(), monitors.end(),
                                  [this](const std::weak_ptr<Reachability>& weak) {
                                      auto monitor = weak.lock();
                                      return !monitor || monitor.get() == this;
                                  }),
                   monitors.end());
}

void Reachability::check() {
    // A check queued by setSystemStatusForTesting may still run after stopNotifier; it must then
    // post nothing.
    if (!_notifierRunning)
        return;
    Status now = currentReachabilityStatus();
    if (now == _lastStatus)
        return;
    _lastStatus = now;
    NotificationCenter::defaultCenter().post(kChangedNotification, this);
}

void Reachability::setSystemStatusForTesting(std::optional<Status> status) {
    testStatus() = status;
    for (const auto& weak : watching())
        RunLoop::main().perform([weak] {
            if (auto monitor = weak.lock())
                monitor->check();
        });
}

} // namespace platform
