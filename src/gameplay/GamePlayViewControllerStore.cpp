// The gameplay screen's part of the shop inside the level-complete view: it lends the shop
// its views and forwards to it.
#include "gameplay/GamePlayViewController.h"
#include "gameplay/LevelCompleteView.h"
#include "platform/ui/Button.h"
#include "shop/EmbeddedStore.h"
#include "shop/storeViewController.h"

// Lends the shop the screen's layout and views. They are passed as functions asked at each use, so
// the shop sees the views as they stand then and not as they were when it was made. The functions
// hold `this`, so they must not be called once the screen is gone.
std::unique_ptr<EmbeddedStore> GamePlayViewController::makeEmbeddedStore() {
    EmbeddedStore::Context context;
    context.screen = this;
    context.layout = [this] { return layout(); };
    context.offsetIphone = [this] { return offset_iphone; };
    context.levelCompletedView = [this] { return completeView->view(); };
    context.lcbgImage = [this] { return completeView->panel(); };
    context.lcScrollView = [this] { return completeView->panelScroll(); };
    context.panelButtons = [this] {
        // The pointers are non-owning, and an outlet that holds nothing gives a null entry.
        return std::vector<platform::Button*>{lchomeBtn.get(), lclevelselectBtn.get(),
                                              lcreplayBtn.get(), lcnextBtn.get()};
    };
    return std::make_unique<EmbeddedStore>(std::move(context));
}

// The function returned captures nothing of this screen, so it can outlive it.
decltype(GameplayExits::loadStoreView) GamePlayViewController::openShellShop() {
    return [](platform::View& screen, const std::string& interfaceFile, GameState previous,
              std::function<void()> closed) {
        auto shop = storeViewController::openStore(screen, previous, interfaceFile);
        // On failure `closed` is dropped without being called, and the caller learns of it only
        // from the result.
        if (!shop)
            return false;
        shop->onClose = std::move(closed);
        return true;
    };
}

void GamePlayViewController::loadStoreView() {
    store->loadStoreView();
}

void GamePlayViewController::destroy() {
    store->destroy();
}
