#pragma once

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Rect.h"
#include "platform/ui/ViewController.h"

#include <memory>

class OvAbstractServerData;
class OvModalPopupController;
class OvModalPopupView;

/// Hears that a popup has gone.
class OvModalPopupObserver {
public:
    virtual ~OvModalPopupObserver() = default;
    virtual void modalPopupFinished(OvModalPopupController& popup) = 0;
};

/// A notification popup (the theme's "popup" skin with a title and a body): it grows in
/// (0.2 s + 0.2 s), stays 2 s, fades a hair and back (0.2 s + 0.2 s), slides 60 points away
/// (0.2 s), leaves its parent and tells its observer, once. A touch during any of it starts
/// the slide at once. Whoever shows popups one at a time waits for the observer's call
/// before showing the next. While the device turns the popup hides, and it comes back at
/// the new orientation's place. Main thread only.
class OvModalPopupController : public platform::ViewController {
public:
    static constexpr double kStepDuration = 0.2;
    static constexpr double kHold = 2.0;
    static constexpr double kSlide = 60;

    /// Null (nothing shown) when the description has no data; otherwise the popup is on
    /// its parent at once.
    static std::shared_ptr<OvModalPopupController>
    initWithUIDescription(const std::shared_ptr<OvAbstractServerData>& description,
                          platform::View& parent, bool workarounds, OvModalPopupObserver* observer);
    OvModalPopupController(std::shared_ptr<OvAbstractServerData> description,
                           platform::View& parent, bool workarounds,
                           OvModalPopupObserver* observer);
    ~OvModalPopupController() override;

    void loadView() override;
    /// A touch on the popup: the slide starts unless it has already.
    void popupViewClose();
    void dismiss();
    bool dismissed() const { return _dismissed; }
    OvModalPopupView* popupView() const;

    /// The top-left point of the popup for a device orientation (size always 300 × 50).
    static platform::Rect rectForOrientation(int orientation, bool pad);

    /// The device turns: the popup hides, then comes back at the new orientation's place.
    void orientationWillChange();
    void orientationDidChange();

private:
    void step(int number);
    void finish();

    std::shared_ptr<OvAbstractServerData> _currentUIDescription;
    platform::View* _parentView = nullptr; // not owned
    bool _useWorkarounds = false;
    OvModalPopupObserver* _observer = nullptr; // not owned
    bool _dismissed = false;
    bool _finished = false;
    platform::AffineTransform _baseTransform;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
