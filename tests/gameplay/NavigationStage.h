#pragma once

#include "ResultsStage.h"

#include "gameplay/GameplayExits.h"
#include "gameplay/PauseMenu.h"
#include "gameplay/PowerUps.h"
#include "gameplay/RewardLevel.h"
#include "gameplay/ShopPromoPopUp.h"
#include "ostrana/core/OstranaTrimwellSession.h"
#include "platform/animation/Layer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Button.h"
#include "shared/PowerUpFlags.h"
#include "shared/PromoPopupState.h"
#include "shared/SharedServices.h"
#include "support/StandInPullTab.h"

#include <functional>
#include <string>
#include <vector>

/// What the gameplay screen asked of the places above it: the home screen's entries and
/// the shop, in order.
struct ExitLog {
    struct Call {
        std::string exit;
        platform::View* into = nullptr;
        /// Shop only.
        std::string file;
        GameState previous = GameState::None;
    };
    std::vector<Call> calls;
    /// How often the screen asked ahead for the menus' pictures.
    int askedAhead = 0;
    /// The shop's stand-in view while one is open.
    std::shared_ptr<platform::View> shop;
    /// What the opener asked to be told when the shop closes.
    std::function<void()> shopClosed;

    /// Records every exit of `screen`; the shop is a plain view over the screen.
    void install(GamePlayViewController& screen) {
        screen.exits.displayHome = [this](platform::View& into) {
            calls.push_back({"displayHome", &into, {}, GameState::None});
        };
        screen.exits.displayLevelSelectView = [this](platform::View& into) {
            calls.push_back({"displayLevelSelectView", &into, {}, GameState::None});
        };
        screen.exits.scrollToCurrentPack = [this](platform::View& into) {
            calls.push_back({"scrollToCurrentPack", &into, {}, GameState::None});
        };
        screen.exits.askAheadForMenus = [this] { ++askedAhead; };
        screen.exits.loadStoreView = [this](platform::View& over, const std::string& file,
                                            GameState previous, std::function<void()> closed) {
            calls.push_back({"loadStoreView", &over, file, previous});
            shop = std::make_shared<platform::View>(over.bounds());
            over.addSubview(shop);
            shopClosed = std::move(closed);
            return true;
        };
    }
    /// The shop's back button: the state it was given comes back, the shop goes, from the
    /// pause menu it says so, and then whoever opened it is told.
    void closeShop() {
        ASSERT_FALSE(calls.empty());
        GameState previous = calls.back().previous;
        navigationState().gameState = previous;
        if (shop)
            shop->removeFromSuperview();
        shop.reset();
        if (previous == GameState::Paused || previous == GameState::PackRoom)
            platform::NotificationCenter::defaultCenter().post("StoreClose");
        if (auto closed = std::move(shopClosed))
            closed();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& call : calls)
            out.push_back(call.exit);
        return out;
    }
};

/// A level on the real gameplay screen past its zoom, whose exits are recorded and whose
/// buttons the test taps through the window as a player would.
struct NavigationStage : WinStage {
    explicit NavigationStage(int level = 1, const platform::Screen& s = platform::Screen::tablet())
        : WinStage(level, s, [] {
              // A social session that can show its pull tab.
              platform::Settings::overrideForTesting(platform::Settings::kOstranaApplicationId,
                                                     std::string("app-1234"));
          }) {
        exits.install(*screen);
        testsupport::StandInPullTab::install(pullTabs);
        // The tablet's movie end showed the tab; it goes, so that only the screen's own
        // calls are counted.
        OstranaTrimwellSession::deactivateOstranaUI();
        host.advance(0.2);
        pullTabs.clear();
    }

    /// A tap on `button` where it shows in the window, as a finger would.
    void tapButton(platform::Button* button) {
        ASSERT_TRUE(button);
        host.tap(testsupport::TestHost::centerInWindow(*button));
    }
    PauseMenu& pause() { return screen->pauseMenu(); }
    /// Pauses with the real button and lets the menu slide in.
    void openPause() {
        tapButton(screen->pauseButton());
        host.advance(0.2);
        ASSERT_EQ(navigationState().gameState, GameState::Paused);
    }
    bool backdropShown() const {
        auto& backdrop = sharedServices().popupBackdrop;
        return backdrop && backdrop->superview() == screen.get();
    }
    bool onScreen() const { return screen->superview() == root; }

    ExitLog exits;
    std::vector<testsupport::StandInPullTab::Made> pullTabs;
};
