// The title of the home screen: the scenery behind it and its physics scene. The screen
// forwards to the two classes that own them.
#include "menus/HomeViewController.h"

#include "menus/TitleScene.h"
#include "menus/TitleScenery.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "shared/AppStatus.h"
#include "shared/DeviceLayout.h"
#include "shared/NavigationState.h"

namespace {

// Worked out afresh on each call from the pad flag and the main screen's height. The scenery gets
// the current value at every createHomeView(), the title scene only the one from when it was made.
DeviceLayout currentLayout() {
    return deviceLayoutFor(appStatus().deviceIsPad, platform::Screen::main().bounds().size.height);
}

} // namespace

void HomeViewController::createHomeView() {
    // Made once and kept, while the views are handed over again on every call.
    if (!scenery)
        scenery = std::make_unique<TitleScenery>();
    TitleScenery::Views views;
    views.holder = titleView.get();
    views.frontImage = bgImage.get();
    views.fanImage = fanImage.get();
    views.waterBaseAnim = waterBaseAnim.get();
    scenery->createHomeView(currentLayout(), views);
    createTitleView();
}

void HomeViewController::createTitleView() {
    if (!title) {
        TitleScene::Context context;
        context.titleView = titleView.get();
        context.layout = currentLayout();
        // Both callbacks hold a bare `this`, so the scene must not run them once the controller is
        // gone. `scenery` is looked up at each step, so a step without one does nothing.
        context.sceneryStep = [this] {
            if (scenery)
                scenery->step();
        };
        context.scrollToCurrentPack = [this] { scrollToCurrentPack(); };
        title = std::make_unique<TitleScene>(std::move(context));
    }
    title->createTitleView();
}

// Touches that come before createTitleView() has made the scene are dropped, here and in the three
// handlers below.
void HomeViewController::touchesBegan(const platform::TouchSet& touches) {
    if (title)
        title->touchesBegan(touches);
}

void HomeViewController::touchesMoved(const platform::TouchSet& touches) {
    if (title)
        title->touchesMoved(touches);
}

void HomeViewController::touchesEnded(const platform::TouchSet& touches) {
    if (title)
        title->touchesEnded(touches);
}

void HomeViewController::touchesCancelled(const platform::TouchSet& touches) {
    if (title)
        title->touchesCancelled(touches);
}
