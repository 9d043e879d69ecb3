#pragma once

// The real game launched headless on the manual clock, with the shop opened over its home
// screen as the title's shop button opens it.

#include "ShopStage.h"

#include "app/AudioPlayerController.h"
#include "menus/HomeViewController.h"
#include "platform/media/SoundEngine.h"
#include "platform/services/ProgressHud.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "shared/NavigationState.h"
#include "shop/storeViewController.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace shoptest {

template <typename T> T* findView(platform::View& view) {
    if (auto* found = dynamic_cast<T*>(&view))
        return found;
    for (const auto& child : view.subviews())
        if (auto* found = findView<T>(*child))
            return found;
    return nullptr;
}

struct ShopScreen {
    testsupport::TestHost host;
    HomeViewController* home = nullptr;
    std::shared_ptr<storeViewController> shop;

    explicit ShopScreen(const platform::Screen& screen = platform::Screen::tablet()) {
        AppDelegate& app = host.launch(screen);
        host.advance(4.0);
        home = findView<HomeViewController>(*app.viewController->view());
        EXPECT_NE(home, nullptr) << "the home screen never showed";
    }

    /// Opens the shop over the home screen with the state to go back to.
    storeViewController& open(GameState previous = GameState::Title) {
        sounds().clearRequests();
        shop = storeViewController::openStore(*home, previous);
        EXPECT_TRUE(shop) << "the shop's interface did not load";
        host.advance(0.5); // the opening settles
        return *shop;
    }

    static platform::SoundEngine& sounds() { return *sharedServices().audioPlayer->soundMgr; }
    static int clicks() {
        const auto& requests = sounds().requests();
        return static_cast<int>(std::count_if(requests.begin(), requests.end(), [](const auto& r) {
            return r.action == platform::SoundAction::PlayEffect &&
                   r.effect == static_cast<int>(SoundId::Click);
        }));
    }

    StoreRows::Row& row(StoreItem item) { return shop->storeRows().row(item); }

    /// A finger on a row's button, scrolled into view first as a player would.
    void tapRow(StoreItem item) {
        auto& rows = shop->storeRows();
        platform::Button* button = row(item).button.get();
        if (!button) // the single packs' buttons are in the file only: find them by place
            button = buttonBeside(*row(item).state);
        ASSERT_NE(button, nullptr);
        rows.storeScrollView->scrollRectToVisible(button->frame(), false);
        host.tap(testsupport::TestHost::centerInWindow(*button));
        host.advance(0.1);
    }

    platform::Button* buttonBeside(const platform::View& label) {
        for (const auto& child : label.superview()->subviews())
            if (auto* button = dynamic_cast<platform::Button*>(child.get()))
                if (button->frame().contains(label.center()))
                    return button;
        return nullptr;
    }

    void tap(platform::View& view) {
        host.tap(testsupport::TestHost::centerInWindow(view));
        host.advance(0.1);
    }
};

} // namespace shoptest
