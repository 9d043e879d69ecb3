#pragma once

#include <functional>
#include <optional>

namespace platform {

/// The device's location service. This desktop has none: `locationServicesEnabled` is
/// false and no fix ever arrives, so callers take their "no location" path. The manager
/// still keeps what it was asked (accuracy, updating or not) so its users behave the same
/// as they would with a service that is switched off.
class LocationManager {
public:
    struct Location {
        double latitude = 0;  // degrees
        double longitude = 0; // degrees
    };

    /// Whether the device offers locations at all.
    static bool locationServicesEnabled() { return false; }

    void setDesiredAccuracy(double metres) { _desiredAccuracy = metres; }
    double desiredAccuracy() const { return _desiredAccuracy; }
    void startUpdatingLocation() { _updating = true; }
    void stopUpdatingLocation() { _updating = false; }
    bool isUpdating() const { return _updating; }

    /// A new fix and the one before it (none the first time). Never called on this desktop.
    std::function<void(const Location& location, const std::optional<Location>& previous)> onUpdate;

private:
    double _desiredAccuracy = 0;
    bool _updating = false;
};

} // namespace platform
