#pragma once

#include "ostrana/ui/OvModalPopupController.h"

#include <memory>

namespace platform {
class Timer;
}

/// Brings a popup up 0.2 s late: a transparent 1 × 1 view turned by the device's
/// workaround transform sits on the parent meanwhile, then the popup comes up with
/// workarounds on. When the popup has gone its observer hears of it through this
/// controller. Give it only a description with data (else no popup ever comes).
class OvWorkaroundController : public platform::ViewController, public OvModalPopupObserver {
public:
    static constexpr double kDelay = 0.2;

    OvWorkaroundController(platform::View& parent, std::shared_ptr<OvAbstractServerData> popup,
                           bool workarounds, OvModalPopupObserver* observer);
    ~OvWorkaroundController() override;
    void loadView() override;
    OvModalPopupController* popup() const { return _popup.get(); }

    void modalPopupFinished(OvModalPopupController& popup) override;

private:
    void clearWorkaroundViewTimerMethod();

    platform::View& _parentView;
    std::shared_ptr<OvAbstractServerData> _popupUiDescription;
    bool _workarounds;
    OvModalPopupObserver* _observer; // not owned
    std::shared_ptr<OvModalPopupController> _popup;
    std::shared_ptr<platform::Timer> _timer;
};
