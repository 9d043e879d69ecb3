// The Game Center sheets as the menus will open them: presented from the root view
// controller and dismissed from it in their finish callback.
#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "platform/services/AchievementSheet.h"
#include "platform/services/LeaderboardSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <memory>

// Shows each Game Center sheet on a freshly launched host, waits half a second for the transition,
// and taps its done button so that the finish callback dismisses it and both the controller and
// the window let go of it.
TEST(RootViewController, PresentsAndDismissesTheGameCenterSheets) {
    std::vector<std::shared_ptr<platform::GameCenterSheet>> sheets = {
        platform::AchievementSheet::make(), platform::LeaderboardSheet::make()};
    for (const auto& sheet : sheets) {
        testsupport::TestHost host;
        auto& delegate = host.launch(platform::Screen::tallPhone());
        host.advance(6);
        auto& root = *delegate.viewController;
        bool finished = false;
        // The callback holds this pass's locals by reference, so each sheet gets its own and it
        // has to run before the pass ends.
        sheet->onFinish = [&](platform::GameCenterSheet&) {
            finished = true;
            root.dismissViewController(true);
        };
        root.presentViewController(sheet, true);
        host.advance(0.5);
        EXPECT_EQ(root.presentedViewController(), sheet.get());
        // The sheet's view hangs directly on the window, not inside the root's view.
        EXPECT_EQ(sheet->view()->superview(), delegate.window.get());
        EXPECT_EQ(sheet->view()->frame(), delegate.window->bounds()) << sheet->title();
        host.tap(testsupport::TestHost::centerInWindow(*sheet->doneButton()));
        host.advance(0.5);
        EXPECT_TRUE(finished);
        EXPECT_EQ(root.presentedViewController(), nullptr);
        EXPECT_EQ(sheet->view()->superview(), nullptr);
    }
}
