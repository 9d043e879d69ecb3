/*
 * Drives the application through its life cycle. The state is set before the delegate is called
 * and the notification posted, so both read the new one. Going to the background also cancels
 * touches, holds the timers, removes animations and waits for the disk, and returning resumes the
 * timers before anyone is told. Guarded calls that do not fit the current state return without
 * telling anyone.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/DiskFlusher.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"

namespace platform {

Application& Application::shared() {
    static Application application;
    return application;
}

void Application::setDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
    appDelegate = std::move(delegate);
}

void Application::launch() {
    if (launched)
        return;
    // Set before the delegate runs, so a launch from within its call returns at once.
    launched = true;
    appState = ApplicationState::Inactive;
    // The copy keeps the delegate alive through both calls even if the first one replaces it; the
    // other transitions do the same.
    auto d = appDelegate;
    if (d)
        d->didFinishLaunching(*this);
    appState = ApplicationState::Active;
    if (d)
        d->didBecomeActive(*this);
    post(kDidBecomeActiveNotification);
}

void Application::sendToBackground() {
    if (appState == ApplicationState::Background)
        return;
    auto d = appDelegate;
    // Held from here so that the window whose touches are cancelled is also the one whose
    // animations go, even if the delegate changes the key window.
    auto window = key;
    if (window)
        window->cancelAllTouches();
    appState = ApplicationState::Inactive;
    if (d)
        d->willResignActive(*this);
    post(kWillResignActiveNotification);
    appState = ApplicationState::Background;
    if (d)
        d->didEnterBackground(*this);
    post(kDidEnterBackgroundNotification);
    // Suspended: the game's timers stand still until the return.
    RunLoop::main().suspendTimers();
    if (window)
        window->layer()->removeAllAnimationsInTree();
    // What was saved on the way out reaches the disk before the process may be stopped.
    DiskFlusher::waitUntilFlushed();
}

void Application::returnToForeground() {
    if (appState != ApplicationState::Background)
        return;
    auto d = appDelegate;
    RunLoop::main().resumeTimers();
    appState = ApplicationState::Inactive;
    if (d)
        d->willEnterForeground(*this);
    post(kWillEnterForegroundNotification);
    appState = ApplicationState::Active;
    if (d)
        d->didBecomeActive(*this);
    post(kDidBecomeActiveNotification);
}

void Application::resignActive() {
    if (appState != ApplicationState::Active)
        return;
    auto d = appDelegate;
    appState = ApplicationState::Inactive;
    if (d)
        d->willResignActive(*this);
    post(kWillResignActiveNotification);
}

void Application::becomeActive() {
    // A return from the background has to go through `returnToForeground`, which also resumes the
    // timers.
    if (appState != ApplicationState::Inactive)
        return;
    auto d = appDelegate;
    appState = ApplicationState::Active;
    if (d)
        d->didBecomeActive(*this);
    post(kDidBecomeActiveNotification);
}

void Application::receiveLocalNotification(const LocalNotification& notification) {
    if (auto d = appDelegate)
        d->didReceiveLocalNotification(*this, notification);
}

void Application::terminate() {
    if (auto d = appDelegate)
        d->willTerminate(*this);
    post(kWillTerminateNotification);
    // Last, so that saves made by the delegate or an observer are waited for too.
    DiskFlusher::waitUntilFlushed();
}

void Application::significantTimeChange() {
    post(kSignificantTimeChangeNotification);
}

void Application::post(const char* name) {
    NotificationCenter::defaultCenter().post(name, this);
}

InterfaceOrientation Application::statusBarOrientation() const {
    return key ? key->interfaceOrientation() : kInitialInterfaceOrientation;
}

void Application::resetForTesting() {
    appDelegate.reset();
    key.reset();
    // The test before may have ended in the background, with the timers held.
    RunLoop::main().resumeTimers();
    appState = ApplicationState::Active;
    applicationIconBadgeNumber = 0;
    launched = false;
}

} // namespace platform
