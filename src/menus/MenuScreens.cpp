#include "menus/MenuScreens.h"

#include "menus/HomeViewController.h"
#include "menus/MoviePlayerView.h"
#include "platform/ui/InterfaceLoader.h"

void registerMenuScreens() {
    using platform::InterfaceLoader;
    InterfaceLoader::registerClass("MoviePlayerView", [] { return MoviePlayerView::make(); });
    // The tablet's movie screen is the same class under the tablet file's class name.
    InterfaceLoader::registerClass("MoviePlayerView_ipad", [] { return MoviePlayerView::make(); });
    InterfaceLoader::registerClass("HomeViewController", [] { return HomeViewController::make(); });
}
