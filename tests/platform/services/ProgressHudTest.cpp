// The progress overlay shown while a picture is saved.
#include "platform/services/ProgressHud.h"
#include "platform/ui/View.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

namespace {

using platform::ProgressHud;

TEST(ProgressHud, FadesInOverTheWholeViewAndOutAgainBeforeItLeaves) {
    testsupport::TestHost host;
    auto view = platform::View::make(platform::Rect::make(0, 0, 480, 320));
    host.window().addSubview(view);
    auto hud = ProgressHud::showHUDAddedTo(*view, "Downloading stamp...", true);
    EXPECT_EQ(hud->superview(), view.get());
    EXPECT_EQ(hud->frame(), view->bounds());
    EXPECT_EQ(hud->labelText(), "Downloading stamp...");
    EXPECT_EQ(ProgressHud::hudForView(*view), hud.get());
    host.advance(0.4);
    EXPECT_DOUBLE_EQ(hud->alpha(), 1);

    EXPECT_TRUE(ProgressHud::hideHUDForView(*view, true));
    // The lookup forgets the overlay as soon as hiding starts, though it stays a subview until its
    // fade ends, so the two are checked separately.
    EXPECT_EQ(ProgressHud::hudForView(*view), nullptr) << "hiding counts as gone";
    EXPECT_EQ(hud->superview(), view.get()) << "still fading";
    host.advance(0.4);
    // The test's own handle keeps the overlay alive after it has left the view, so its superview
    // can still be asked.
    EXPECT_EQ(hud->superview(), nullptr);
    EXPECT_FALSE(ProgressHud::hideHUDForView(*view, true)) << "nothing left to hide";
}

TEST(ProgressHud, TakesTheTouchesMeantForTheViewUnderIt) {
    testsupport::TestHost host;
    auto view = platform::View::make(platform::Rect::make(0, 0, 480, 320));
    host.window().addSubview(view);
    auto hud = ProgressHud::showHUDAddedTo(*view, "Downloading movie...", false);
    // The point is the centre of the 480 by 320 view. The hit is the overlay itself, so a touch
    // there does not reach the view below, and no time has to pass first.
    EXPECT_EQ(view->hitTest({240, 160}), hud.get());
    ProgressHud::hideHUDForView(*view, false);
    EXPECT_EQ(hud->superview(), nullptr) << "without animation it leaves at once";
}

} // namespace
