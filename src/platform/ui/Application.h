#pragma once

#include "platform/ui/ApplicationDelegate.h"

#include <memory>

namespace platform {

class Window;

enum class ApplicationState { Active, Inactive, Background };

/// The running application: its delegate, its state and its key window.
///
/// `sendToBackground` runs willResignActive (state Inactive), then didEnterBackground (state
/// Background); after that call returns, every layer animation in the key window's tree is
/// removed, each reporting did-stop(false), as a phone does when it suspends an application.
/// `returnToForeground` runs willEnterForeground (Inactive), then didBecomeActive (Active).
/// An interruption that does not reach the background (a call, a system alert) is
/// `resignActive` (willResignActive, Inactive) and later `becomeActive` (didBecomeActive).
class Application {
public:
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
    /// Hands a delivered local notification to the delegate.
    void receiveLocalNotification(const LocalNotification& notification);
    ApplicationState state() const { return appState; }

    Window* keyWindow() const { return key.get(); }
    void setKeyWindow(std::shared_ptr<Window> window) { key = std::move(window); }

    /// The number on the application's icon (kept, never drawn here).
    int applicationIconBadgeNumber = 0;

    /// Drops the delegate and the window and goes back to Active (the test host).
    void resetForTesting();

private:
    std::shared_ptr<ApplicationDelegate> appDelegate;
    std::shared_ptr<Window> key;
    ApplicationState appState = ApplicationState::Active;
    bool launched = false;
};

} // namespace platform
