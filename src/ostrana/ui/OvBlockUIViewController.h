#pragma once

#include "platform/ui/ViewController.h"

#include <memory>

/// A dark layer with a spinner over the top window that takes every touch, so nothing
/// below it can be touched; letting go of the controller takes the layer away.
class OvBlockUIViewController : public platform::ViewController {
public:
    OvBlockUIViewController() = default;
    ~OvBlockUIViewController() override;
    void loadView() override;
    platform::View* activityIndicator() const { return _activityIndicator.get(); }

private:
    std::shared_ptr<platform::View> _activityIndicator;
};
