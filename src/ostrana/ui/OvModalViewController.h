#pragma once

#include "ostrana/ui/OvModalViewDelegate.h"
#include "ostrana/ui/OvSkinnedView.h"
#include "ostrana/ui/OvSkinnedViewDelegate.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>

class OvAbstractServerData;

/// A modal dialog drawn from a built-in or served description over a dimmed backdrop: it
/// pops in (two steps of 0.2 s), waits for a button, pops out and then tells its delegate
/// which button it was.
///
/// A theme without the skin the description names would leave a dialog with no button
/// that blocks every touch below it; such a dialog is drawn instead from the theme's
/// one-button skin ("dialog_onebutton") with the description's title and body and an "OK"
/// button, and, when the theme has no such skin either, as a small built-in panel with its
/// own "OK" button. Either way the player can close it. Main thread only.
namespace platform {
class Timer;
} // namespace platform

class OvModalViewController : public platform::ViewController, public OvSkinnedViewDelegate {
public:
    static constexpr double kStepDuration = 0.2;
    static constexpr const char* kFallbackButtonId = "okbutton";
    /// How long after a turn a dialog in a popover follows its parent's bounds.
    static constexpr double kRotationResizeDelay = 0.5;

    /// Null (and nothing shown) when the description has no data. Otherwise the dialog's
    /// view is added to `parent` at once and starts to pop in.
    static std::shared_ptr<OvModalViewController>
    initWithUIDescription(const std::shared_ptr<OvAbstractServerData>& description,
                          platform::View& parent, bool workarounds, bool fullScreen,
                          bool inPopover);
    OvModalViewController(std::shared_ptr<OvAbstractServerData> description, platform::View& parent,
                          bool workarounds, bool fullScreen, bool inPopover);
    ~OvModalViewController() override;

    void setDelegate(OvModalViewDelegate* delegate) { _delegate = delegate; }
    OvModalViewDelegate* delegate() const { return _delegate; }
    void loadView() override;
    /// Lets go of the view.
    void dismiss();

    /// The dialog's rectangle for a device orientation (landscape: 3 or 4).
    static platform::Rect rectForDeviceOrientation(int orientation, bool fullScreen,
                                                   bool workarounds, bool pad);
    /// The turn the session's top window needs for the device orientation: π for 2, −π/2
    /// for 4, +π/2 for 3, none otherwise.
    static platform::AffineTransform workaroundTransformForOrientation(int orientation);

    OvSkinnedView* skinnedView() const { return _skinnedView.get(); }
    /// The built-in panel's button when the theme has no dialog skin at all; else null.
    platform::View* fallbackButton() const { return _fallbackButton.get(); }
    bool usesFallback() const { return _usesFallback; }
    const std::optional<std::string>& pendingButtonId() const { return _pendingButtonId; }
    bool isAttachedToMainWindow() const { return _isAttachedToMainWindow; }

    void skinnedViewButtonPressedWithId(OvSkinnedView& view, const std::string& itemId,
                                        const std::string& itemType,
                                        const std::optional<std::string>& themeUrl) override;
    /// Starts the closing animation for a button (what a tap on one does).
    void buttonPressed(const std::string& buttonId);

    bool shouldAutorotateToInterfaceOrientation(platform::InterfaceOrientation) const override {
        return false;
    }

    /// The device has turned (the session's did-change notification).
    void orientationDidChange();

private:
    void buildFallbackPanel(const platform::Rect& rect);

    std::shared_ptr<OvAbstractServerData> _currentUIDescription;
    std::shared_ptr<OvSkinnedView> _skinnedView;
    std::shared_ptr<platform::View> _fallbackButton;
    std::optional<std::string> _pendingButtonId;
    OvModalViewDelegate* _delegate = nullptr; // not owned
    platform::View* _parentView = nullptr;    // not owned: it holds our view
    bool _useWorkarounds = false;
    bool _isFullScreen = false;
    bool _isInPopover = false;
    bool _isAttachedToMainWindow = false;
    bool _usesFallback = false;
    std::weak_ptr<platform::Timer> _resizeTimer;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
