// A window lays its root controller out in an orientation that both the controller and the
// application allow for that window; the game allows every orientation but upside down.
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using platform::InterfaceOrientation;
using platform::InterfaceOrientationMask;

namespace {

// Answers with a fixed mask and notes the last orientation it was told to turn to. rotatedTo stays
// empty until then, so has_value() tells whether a turn happened at all.
class Controller : public platform::ViewController {
public:
    explicit Controller(unsigned mask) : mask(mask) {}
    unsigned supportedInterfaceOrientations() const override { return mask; }
    void willRotateToInterfaceOrientation(InterfaceOrientation o, double) override {
        rotatedTo = o;
    }
    unsigned mask;
    std::optional<InterfaceOrientation> rotatedTo;
};

class Delegate : public platform::ApplicationDelegate {
public:
    explicit Delegate(unsigned mask) : mask(mask) {}
    unsigned supportedInterfaceOrientationsForWindow(platform::Application&,
                                                     const platform::Window* window) override {
        asked = window;
        return mask;
    }
    unsigned mask;
    // Kept only to compare addresses, which proves the question was asked about this very window.
    const platform::Window* asked = nullptr;
};

} // namespace

TEST(WindowOrientation, TheRootControllerTurnsOnlyToAnOrientationTheApplicationAllows) {
    struct Case {
        unsigned controller;
        unsigned application;
        bool landscape;
    };
    const unsigned all = InterfaceOrientationMask::kAllButUpsideDown;
    // The window starts 768 wide and 1024 high. A landscape turn makes it wider than high; in the
    // second case portrait is the only orientation both sides allow, so it keeps its shape. The
    // third shows that landscape wins when everything is allowed.
    for (auto c : {Case{InterfaceOrientationMask::kLandscape, all, true},
                   Case{all, InterfaceOrientationMask::kPortrait, false}, Case{all, all, true}}) {
        auto delegate = std::make_shared<Delegate>(c.application);
        // Must come before setRootViewController, since asked is expected to be filled as soon as
        // that call returns.
        platform::Application::shared().setDelegate(delegate);
        auto window = platform::Window::make(platform::Rect::make(0, 0, 768, 1024));
        auto controller = std::make_shared<Controller>(c.controller);
        window->setRootViewController(controller);
        EXPECT_EQ(delegate->asked, window.get());
        EXPECT_EQ(window->bounds().width() > window->bounds().height(), c.landscape)
            << c.controller << " " << c.application;
        EXPECT_EQ(controller->rotatedTo.has_value(), c.landscape);
        // The application is shared by the whole process, so the delegate is taken off again
        // before the next case or test.
        platform::Application::shared().setDelegate(nullptr);
    }
}
