#pragma once

#include "platform/ui/InterfaceOrientation.h"
#include "platform/ui/LocalNotification.h"

namespace platform {

class Application;
class Window;

/// The game's side of the application life cycle. Calls come on the main thread in the
/// phone's order: launch, then active; resign then background; foreground then active;
/// an interruption is resign then active, without the background.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(Application& application) {
        (void)application;
        return true;
    }
    virtual void willResignActive(Application& application) { (void)application; }
    virtual void didEnterBackground(Application& application) { (void)application; }
    virtual void willEnterForeground(Application& application) { (void)application; }
    virtual void didBecomeActive(Application& application) { (void)application; }
    virtual void willTerminate(Application& application) { (void)application; }
    /// The orientations the application allows in `window` (a mask of
    /// `InterfaceOrientationMask`); a window lays its root controller out only in one that
    /// both allow. Every orientation unless the delegate says otherwise.
    virtual unsigned supportedInterfaceOrientationsForWindow(Application& application,
                                                             const Window* window) {
        (void)application;
        (void)window;
        return InterfaceOrientationMask::kAllButUpsideDown |
               InterfaceOrientationMask::kPortraitUpsideDown;
    }
    /// A scheduled local notification came due while the application runs.
    virtual void didReceiveLocalNotification(Application& application,
                                             const LocalNotification& notification) {
        (void)application;
        (void)notification;
    }
};

} // namespace platform
