#pragma once

#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class ImageView;
class Timer;
} // namespace platform

/// The window's root view controller for the whole run; every screen is laid into its
/// view. When its view loads (during the launch) it schedules the weekly reminder once,
/// switches music and sound on, makes the shared services and the table of shells per
/// level, and plays the splash: the publisher's still fades out (1.0 s), the studio logo's
/// dot frames "Logo0002.png" to "Logo0014.png" run every 0.1 s with sound 22, the logo
/// slides aside (0.2 s, sound 23) while the developer's logo appears, and 1.0 s later the
/// intro movie takes over (about 3.6 s after the set-up) with `GameState::MoviePlaying`; a
/// movie screen whose file cannot be loaded is said in one line and made without it, and
/// goes on to the home screen as a movie that cannot be played does.
/// It turns only between the two landscape orientations and passes every rotation on to
/// the social session.
///
/// Its timers hold it weakly: a controller that is gone runs no step.
class ViewController : public platform::ViewController {
public:
    /// The file of the layout: "ViewController_iPad", "ViewController_iPhone5" or
    /// "ViewController_iPhone".
    explicit ViewController(std::string interfaceName);
    ~ViewController() override;

    void declareOutlets(platform::OutletTable& table) override;
    void viewDidLoad() override;

    /// Makes `fadeView` and `popupBackdrop` and has the animation service load its sheets.
    void loadAllAnimations();
    /// Schedules the weekly reminder the first time the game runs ("Notification" in the
    /// user defaults records it), and again when the notifications file that kept it was
    /// found damaged and moved aside, or is gone.
    void scheduleAlarm();
    /// The weekly reminder "Help the fish out of the jar", first at 11:30:30 today.
    void localNoti();
    /// Takes the splash views away.
    void destroyView();
    /// Releases the services the set-up made (at termination).
    void unload();

    // The logo sequence, each step run by a timer or the end of a view animation.
    void startfade();
    void hideBrackwell();
    void loopTimer();
    void openEyes();
    void showQuorrinLogo();
    void showQuorrin();
    void hideVekt();

    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(
        platform::InterfaceOrientation orientation) const override;
    void willRotateToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                          double duration) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) override;

    /// The splash views of the interface file.
    std::shared_ptr<platform::View> animationBG;
    std::shared_ptr<platform::ImageView> vektBG;
    std::shared_ptr<platform::ImageView> brackwellBG;
    std::shared_ptr<platform::ImageView> vektDot;
    /// The dot frames' repeating timer while it runs.
    std::weak_ptr<platform::Timer> timer;
    /// The number of the next dot frame, 2 to 15.
    std::int32_t counter = 0;

private:
    /// Runs `step` after `delay` seconds, unless this controller is gone by then.
    void after(double delay, void (ViewController::*step)());
    std::weak_ptr<ViewController> weakSelf();
};
