#include "menus/MenuScreens.h"

#include "gameplay/GamePlayViewController.h"
#include "menus/ARScrollViewEnhancer.h"
#include "menus/HomeViewController.h"
#include "menus/MoviePlayerView.h"
#include "platform/ui/InterfaceLoader.h"

void registerMenuScreens() {
    using platform::InterfaceLoader;
    InterfaceLoader::registerClass("MoviePlayerView", [] { return MoviePlayerView::make(); });
    // The tablet's movie screen is the same class under the tablet file's class name.
    InterfaceLoader::registerClass("MoviePlayerView_ipad", [] { return MoviePlayerView::make(); });
    InterfaceLoader::registerClass("HomeViewController", [] { return HomeViewController::make(); });
    InterfaceLoader::registerClass("ARScrollViewEnhancer",
                                   [] { return ARScrollViewEnhancer::make(); });
    // The level select hands over to the gameplay screen, which it loads by its file.
    GamePlayViewController::registerInterfaceClass();
}
