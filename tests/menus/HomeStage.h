#pragma once

#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "gameplay/GamePlayViewController.h"
#include "menus/HomeViewController.h"
#include "menus/LevelSelect.h"
#include "menus/PackRoom.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "shared/NavigationState.h"
#include "shared/SharedServices.h"
#include "shop/storeViewController.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

struct HomeLayoutCase {
    const char* name;
    platform::Screen screen;
};

inline const HomeLayoutCase kHomeLayouts[] = {{"tablet", platform::Screen::tablet()},
                                              {"phone", platform::Screen::phone()},
                                              {"tallphone", platform::Screen::tallPhone()}};

/// The game launched headless on the manual clock, past the splash and the skipped intro
/// movie, on the real home screen the movie hands over to.
struct HomeStage {
    /// `pastPoster`: also waits out the holiday poster of the first launch.
    explicit HomeStage(const platform::Screen& screen = platform::Screen::tablet(),
                       bool pastPoster = true,
                       std::function<void(testsupport::TestHost&)> beforeLaunch = {}) {
        if (beforeLaunch)
            beforeLaunch(host);
        app = &host.launch(screen);
        host.advance(6.0);
        if (pastPoster)
            host.advance(8.1);
    }

    platform::View& root() { return *app->viewController->view(); }

    template <typename T> T* screenOf() {
        for (const auto& view : root().subviews())
            if (auto* found = dynamic_cast<T*>(view.get()))
                return found;
        return nullptr;
    }
    template <typename T> int screensOf() {
        int n = 0;
        for (const auto& view : root().subviews())
            n += dynamic_cast<T*>(view.get()) != nullptr;
        return n;
    }
    /// The first view of kind T in `view`'s tree, `view` itself included.
    template <typename T> static T* findIn(platform::View& view) {
        if (auto* found = dynamic_cast<T*>(&view))
            return found;
        for (const auto& child : view.subviews())
            if (auto* found = findIn<T>(*child))
                return found;
        return nullptr;
    }
    /// The shop's BACK: its own button among its direct subviews (the rows' are in its list).
    static platform::Button* shopBack(storeViewController& shop) {
        platform::Button* back = nullptr;
        for (const auto& child : shop.subviews())
            if (auto* button = dynamic_cast<platform::Button*>(child.get()))
                back = button;
        return back;
    }
    HomeViewController& home() {
        auto* found = screenOf<HomeViewController>();
        EXPECT_NE(found, nullptr) << "no home screen on the root view";
        return *found;
    }

    /// Taps a view through the window, as a finger would.
    void tap(const platform::View& view) { host.tap(testsupport::TestHost::centerInWindow(view)); }
    /// Play, the first pack and its level 1, each tapped by a finger: the gameplay screen the
    /// last tap opened, at the start of its zoom, or null.
    GamePlayViewController* playFirstLevel() {
        tap(*home().playBtn);
        settle();
        tap(*home().packRoom().packButton(0));
        settle();
        tap(*home().levelSelect().levelButton(1));
        return screenOf<GamePlayViewController>();
    }
    /// Lets the fades and the bounce finish.
    void settle() { host.advance(1.0); }

    /// Views in the window's tree.
    static int viewCount(const platform::View& view) {
        int n = 1;
        for (const auto& child : view.subviews())
            n += viewCount(*child);
        return n;
    }
    int windowViews() { return viewCount(*app->window); }
    static std::size_t timers() { return platform::RunLoop::main().timerCount(); }

    testsupport::TestHost host;
    AppDelegate* app = nullptr;
};
