#pragma once

#include "platform/ui/ApplicationDelegate.h"

#include <memory>

namespace platform {

class Window;

enum class ApplicationState { Active, Inactive, Background };

/// The running application: its delegate, its state and its key window.
///
/// `sendToBackground` runs willResignActive (state Inactive), then didEnterBackground (state
/// Background); after that call returns the application is suspended, as a phone suspends
/// it: the main run loop holds its timers (`RunLoop::suspendTimers`), so nothing of the game
/// moves, and every layer animation in the key window's tree is removed, each reporting
/// did-stop(false). `returnToForeground` resumes the timers where they stood, then runs
/// willEnterForeground (Inactive) and didBecomeActive (Active).
/// An interruption that does not reach the background (a call, a system alert) is
/// `resignActive` (willResignActive, Inactive) and later `becomeActive` (didBecomeActive).
///
/// Each moment is also posted on the default notification center, right after the
/// delegate's call returns, with the application as object, so that libraries (the social
/// client) follow the life cycle without being the delegate.
class Application {
public:
    static constexpr const char* kDidBecomeActiveNotification = "ApplicationDidBecomeActive";
    static constexpr const char* kWillResignActiveNotification = "ApplicationWillResignActive";
    static constexpr const char* kDidEnterBackgroundNotification = "ApplicationDidEnterBackground";
    static constexpr const char* kWillEnterForegroundNotification =
        "ApplicationWillEnterForeground";
    static constexpr const char* kWillTerminateNotification = "ApplicationWillTerminate";
    /// Midnight passed, or the system's time or time zone was changed.
    static constexpr const char* kSignificantTimeChangeNotification =
        "ApplicationSignificantTimeChange";

    /// The application's name and version as its information dictionary gives them.
    static constexpr const char* kBundleName = "Tottermere";
    static constexpr const char* kBundleVersion = "2.1";
    /// The orientation the application's interface starts in, as its information
    /// dictionary declares it: the game is played in landscape.
    static constexpr InterfaceOrientation kInitialInterfaceOrientation =
        InterfaceOrientation::LandscapeRight;

    static Application& shared();

    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate);
    ApplicationDelegate* delegate() const { return appDelegate.get(); }

    /// didFinishLaunching, then didBecomeActive.
    void launch();
    void sendToBackground();
    void returnToForeground();
    /// From Active only: willResignActive, state Inactive; the application stays in front.
    void resignActive();
    /// From an interruption (Inactive, not in the background): didBecomeActive, Active.
    void becomeActive();
    void terminate();
    /// Posts the significant-time-change notification (the delegate has no such call).
    void significantTimeChange();
    /// Hands a delivered local notification to the delegate.
    void receiveLocalNotification(const LocalNotification& notification);
    ApplicationState state() const { return appState; }

    Window* keyWindow() const { return key.get(); }
    void setKeyWindow(std::shared_ptr<Window> window) { key = std::move(window); }
    /// The orientation the status bar runs in: the key window's interface orientation
    /// (`Window::interfaceOrientation`); before there is one, the initial orientation.
    InterfaceOrientation statusBarOrientation() const;

    /// The number on the application's icon (kept, never drawn here).
    int applicationIconBadgeNumber = 0;

    /// Drops the delegate and the window and goes back to Active (the test host).
    void resetForTesting();

private:
    void post(const char* name);

    std::shared_ptr<ApplicationDelegate> appDelegate;
    std::shared_ptr<Window> key;
    ApplicationState appState = ApplicationState::Active;
    bool launched = false;
};

} // namespace platform
