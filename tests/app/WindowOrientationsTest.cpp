// The application allows portrait and both landscapes in every window, never upside down;
// its screens still come up landscape, as the root controller turns only between those.
#include "app/AppDelegate.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

TEST(WindowOrientations, EveryWindowAllowsAllButUpsideDownAndTheGameStaysLandscape) {
    using Mask = platform::InterfaceOrientationMask;
    testsupport::TestHost host;
    auto& delegate = host.launch(platform::Screen::phone());
    auto& app = platform::Application::shared();
    auto other = platform::Window::make(platform::Rect::make(0, 0, 320, 480));
    for (const platform::Window* window : {delegate.window.get(), other.get()})
        EXPECT_EQ(delegate.supportedInterfaceOrientationsForWindow(app, window),
                  Mask::kPortrait | Mask::kLandscapeLeft | Mask::kLandscapeRight);
    EXPECT_GT(delegate.window->bounds().width(), delegate.window->bounds().height());
}
