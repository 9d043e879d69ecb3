#pragma once

#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "gameplay/GamePlayViewController.h"
#include "gameplay/LevelScript.h"
#include "levels/LevelLayout.h"
#include "platform/ui/Window.h"
#include "shared/NavigationState.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct LayoutCase {
    const char* name;
    platform::Screen screen;
};

inline const LayoutCase kLayouts[] = {{"tablet", platform::Screen::tablet()},
                                      {"phone", platform::Screen::phone()},
                                      {"tallphone", platform::Screen::tallPhone()}};

/// The game launched headless on the manual clock, past its splash, with a level opened on
/// the real gameplay screen as the level select would open it; its file comes from
/// `levels` when given, else from the bundle. `beforeLaunch` runs on the fresh host first.
struct GameplayStage {
    explicit GameplayStage(int level, const platform::Screen& screen = platform::Screen::tablet(),
                           std::optional<std::filesystem::path> levels = std::nullopt,
                           const std::function<void()>& beforeLaunch = {}) {
        if (levels)
            LevelLayout::setFolder(*levels);
        if (beforeLaunch)
            beforeLaunch();
        AppDelegate& app = host.launch(screen);
        host.advance(6.0); // the splash; the intro movie is skipped as it shows
        std::string error;
        root = app.viewController->view().get();
        this->screen = GamePlayViewController::openLevel(level, *root, error);
        EXPECT_TRUE(this->screen) << error;
    }

    /// Ticks of 1/60 s on the clock.
    void ticks(int n) { host.advance(n / 60.0); }

    LevelScriptPlayer::Outcome play(const std::string& steps) {
        std::string error;
        auto script = LevelScript::parse(nlohmann::json::parse(steps), error);
        EXPECT_TRUE(script) << error;
        LevelScriptPlayer player(host.window(), *screen,
                                 [this](double seconds) { host.advance(seconds); });
        return player.play(*script);
    }

    b2Body* element(int n) const { return screen->elementBodies()[static_cast<std::size_t>(n)]; }

    testsupport::TestHost host;
    platform::View* root = nullptr;
    std::shared_ptr<GamePlayViewController> screen;
};
