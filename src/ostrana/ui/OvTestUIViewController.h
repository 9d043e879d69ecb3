#pragma once

#include "platform/graphics/AffineTransform.h"
#include "platform/ui/ViewController.h"

/// A clear 320 × 480 host on the top window that turns with the device, for sheets that
/// must come up the right way round whatever the interface's own orientation.
class OvTestUIViewController : public platform::ViewController {
public:
    /// Takes the session's device orientation and attaches its view to the top window.
    OvTestUIViewController();
    ~OvTestUIViewController() override;
    void loadView() override;

    /// The host's turn for an initial orientation and the current one (1 to 4).
    static platform::AffineTransform hostRotation(int initial, int current);
    /// 0.6 s for a half turn (both portrait or both landscape), 0.3 s otherwise.
    static double rotationDuration(int left, int current);
    /// The device turned to `orientation`.
    void deviceOrientationChanged(int orientation);

    int initialOrientation() const { return _initialOrientation; }
    int currentOrientation() const { return _currentOrientation; }

private:
    int _initialOrientation = 1;
    int _currentOrientation = 1;
};
