/*
 * Loads a controller's root view on first use and shows one controller's view over another's. The
 * view comes from an interface file or, failing that, is an empty view the size of the screen.
 * Presenting links two controllers, with an owning pointer down and a raw one back up, and adds
 * the new view to the window; dismissing undoes both.
 */
#include "platform/ui/ViewController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {
constexpr double kModalDuration = 0.3;
}

ViewController::ViewController(std::string interfaceName, LoadFailure failure)
    : fileName(std::move(interfaceName)), loadFailure(failure) {
}

ViewController::~ViewController() {
    // The view may outlive this controller or have passed to another one, so the link is cleared
    // only if it still points here.
    if (rootView && rootView->controller == this)
        rootView->controller = nullptr;
}

// The view is set before viewDidLoad runs, so calling view() there is fine. Calling it in loadView
// before setView would recurse without end.
const std::shared_ptr<View>& ViewController::view() {
    if (!rootView) {
        loadView();
        if (!rootView)
            setView(View::make(Screen::main().bounds()));
        viewDidLoad();
    }
    return rootView;
}

void ViewController::setView(std::shared_ptr<View> view) {
    if (rootView && rootView->controller == this)
        rootView->controller = nullptr;
    rootView = std::move(view);
    if (rootView)
        rootView->controller = this;
}

void ViewController::loadView() {
    if (fileName.empty())
        return;
    auto result = InterfaceLoader::load(fileName, this);
    if (!result.ok()) {
        // The error is kept whether or not it is logged, and view() then supplies the empty view.
        error = result.error;
        if (loadFailure == LoadFailure::Logged)
            Log::write("Interface load failed: " + error);
        return;
    }
    outlets = result.outlets;
    setView(result.root);
}

unsigned ViewController::supportedInterfaceOrientations() const {
    return InterfaceOrientationMask::kLandscape;
}

bool ViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) const {
    return (supportedInterfaceOrientations() & (1u << static_cast<unsigned>(o))) != 0;
}

InterfaceOrientation ViewController::preferredInterfaceOrientation() const {
    for (auto o : {InterfaceOrientation::LandscapeRight, InterfaceOrientation::LandscapeLeft,
                   InterfaceOrientation::Portrait})
        if (shouldAutorotateToInterfaceOrientation(o))
            return o;
    return InterfaceOrientation::Portrait;
}

void ViewController::presentViewController(std::shared_ptr<ViewController> controller,
                                           bool animated, std::function<void()> completion) {
    if (!controller || presented)
        return;
    View* host = view()->window();
    if (!host)
        host = view().get();
    presented = controller;
    controller->presenting = this;
    auto shown = controller->view();
    Rect area = host->bounds();
    shown->setFrame(area);
    host->addSubview(shown);
    if (!animated) {
        if (completion)
            RunLoop::main().perform(std::move(completion));
        return;
    }
    Point center = shown->center();
    // Starts one host height further along y: with a height of 768 and a centre at 384, the view
    // slides from 1152 back to 384.
    shown->setCenter({center.x, center.y + area.height()});
    ViewAnimation::animate(
        kModalDuration, [&] { shown->setCenter(center); },
        [completion = std::move(completion)](bool) {
            if (completion)
                completion();
        });
}

// With nothing presented, the request goes to the presenter, so a presented controller can dismiss
// itself. If it has presented another, that one goes instead.
void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    if (!presented) {
        if (presenting) {
            presenting->dismissViewController(animated, std::move(completion));
        }
        return;
    }
    auto gone = presented;
    // The links are cut at once, so another controller can be presented during the slide. The
    // animation's completion holds the old controller and its view until the slide stops.
    presented.reset();
    gone->presenting = nullptr;
    auto shown = gone->view();
    if (!animated) {
        shown->removeFromSuperview();
        if (completion)
            RunLoop::main().perform(std::move(completion));
        return;
    }
    Point center = shown->center();
    ViewAnimation::animate(
        kModalDuration,
        [&] {
            shown->setCenter({center.x, center.y + shown->bounds().height()});
        },
        [gone, shown, completion = std::move(completion)](bool) {
            shown->removeFromSuperview();
            if (completion)
                completion();
        });
}

// Reads rootView directly, as view() would load the interface just to pass on an event.
Responder* ViewController::nextResponder() const {
    return rootView ? rootView->superview() : nullptr;
}

} // namespace platform
