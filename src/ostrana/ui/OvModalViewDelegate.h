#pragma once

#include <string>

class OvModalViewController;

/// Hears which button closed a dialog, once its closing animation has ended.
class OvModalViewDelegate {
public:
    virtual ~OvModalViewDelegate() = default;
    virtual void modalViewControllerButtonPressedWithId(OvModalViewController& dialog,
                                                        const std::string& buttonId) = 0;
};
