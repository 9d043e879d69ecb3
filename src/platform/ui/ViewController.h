#pragma once

#include "platform/ui/InterfaceOrientation.h"
#include "platform/ui/OutletTable.h"
#include "platform/ui/Responder.h"
#include "platform/ui/View.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform {

/// Manages one screen's view. The view is made on first use: from the interface file
/// `interfaceName` (with this controller as the owner of its outlets and actions), or as a
/// plain view when there is none; then `viewDidLoad` runs. A file that cannot be loaded
/// logs its error (unless the caller says it itself: `LoadFailure::LeftToCaller`), leaves it
/// in `loadError` and gives an empty view, so the game goes on.
///
/// The controller turns to landscape only, unless a subclass says otherwise. A window that
/// takes it as root lays the interface out in its preferred orientation and sends
/// willRotate/didRotate once.
class ViewController : public Responder,
                       public OutletOwner,
                       public std::enable_shared_from_this<ViewController> {
public:
    /// Who logs a file that cannot be loaded: the controller, or the caller that reads
    /// `loadError` and says what the failure means, so that one failure is one line.
    enum class LoadFailure { Logged, LeftToCaller };

    explicit ViewController(std::string interfaceName = {},
                            LoadFailure failure = LoadFailure::Logged);
    ~ViewController() override;

    const std::shared_ptr<View>& view();
    bool isViewLoaded() const { return rootView != nullptr; }
    void setView(std::shared_ptr<View> view);
    const std::string& interfaceName() const { return fileName; }
    const std::string& loadError() const { return error; }
    /// The views of the file by outlet name (also those nobody declared).
    const std::map<std::string, std::shared_ptr<View>>& namedViews() const { return outlets; }

    virtual void loadView();
    virtual void viewDidLoad() {}

    virtual unsigned supportedInterfaceOrientations() const;
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const;
    InterfaceOrientation preferredInterfaceOrientation() const;
    virtual void willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                                  double duration) {
        (void)orientation;
        (void)duration;
    }
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation from) { (void)from; }
    /// The system is short of memory: let go of what can be made again.
    virtual void didReceiveMemoryWarning() {}

    /// Shows `controller`'s view over this one's window, filling it; animated, it slides up
    /// in 0.3 s. `completion` runs once it is in place.
    void presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                               std::function<void()> completion = {});
    /// Takes the presented controller's view away (animated: slides down in 0.3 s).
    void dismissViewController(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const { return presented.get(); }
    ViewController* presentingViewController() const { return presenting; }

    Responder* nextResponder() const override;

private:
    std::string fileName;
    LoadFailure loadFailure;
    std::string error;
    std::shared_ptr<View> rootView;
    std::map<std::string, std::shared_ptr<View>> outlets;
    std::shared_ptr<ViewController> presented;
    ViewController* presenting = nullptr;
};

} // namespace platform
