#pragma once

#include "app/AppDelegate.h"
#include "app/ProgressStore.h"
#include "app/ViewController.h"
#include "menus/HomeViewController.h"
#include "menus/TitleScene.h"
#include "menus/TitleScenery.h"
#include "physics/Box2DAdapter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Window.h"
#include "shared/ElementKind.h"
#include "shared/JarScene.h"
#include "shared/NavigationState.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <vector>

/// The game launched headless on the manual clock, past its splash and intro movie, with the
/// home screen's title up and its scene running.
struct TitleStage {
    explicit TitleStage(const platform::Screen& screen = platform::Screen::tablet()) {
        // The holiday poster of a first launch was seen at an earlier one: the title is up.
        platform::UserDefaults::standard().set("Xmas_Img", 1);
        AppDelegate& app = host.launch(screen);
        host.advance(6.0);
        for (const auto& child : app.viewController->view()->subviews())
            if (auto* found = dynamic_cast<HomeViewController*>(child.get()))
                home = found;
        EXPECT_NE(home, nullptr);
        EXPECT_EQ(navigationState().gameState, GameState::Title);
    }

    TitleScene& scene() { return *home->titleScene(); }
    TitleScenery& scenery() { return *home->titleScenery(); }
    void ticks(int n) { host.advance(n / 60.0); }

    /// The element bodies of the scene whose views carry `kind`, in the world's order.
    std::vector<b2Body*> bodiesOf(ElementKind kind) {
        std::vector<b2Body*> found;
        b2World* world = scene().physicsWorld();
        for (b2Body* body = world ? world->GetBodyList() : nullptr; body; body = body->GetNext())
            if (auto* view = Box2DAdapter::viewOf(body);
                view && view->tag == static_cast<int>(kind))
                found.push_back(body);
        return found;
    }

    /// Where a body's view is, in the window.
    platform::Point windowPoint(b2Body* body, double dx = 0, double dy = 0) {
        platform::Point c = Box2DAdapter::viewOf(body)->center();
        return home->titleView->convertPointTo({c.x + dx, c.y + dy}, nullptr);
    }

    /// The reward pack's "LockFlag" in the progress file, read as a file; −1 when missing.
    static int storedRewardUnlock() {
        auto root = platform::PropertyList::readFile(ProgressStore::progressFilePath());
        if (!root)
            return -1;
        return (*root)["rewardPack"]["LockFlag"].intValue(-1);
    }

    testsupport::TestHost host;
    HomeViewController* home = nullptr;
};
