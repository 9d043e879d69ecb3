#include "LevelPlaySession.h"

#include "gameplay/GamePlayViewController.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A window run ends when the player presses Esc; the session then tells how the level stood
// and frees everything it held (the sanitizer build fails the test on any leak at exit).
TEST(LevelPlayWindow, EscEndsTheRunAndTheOutcomeSoFarIsTold) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    LevelPlaySession::Options options;
    options.layout = DeviceLayout::Phone;
    options.window = true;
    std::string error;
    auto session = LevelPlaySession::launch(options, error);
    ASSERT_TRUE(session) << error;
    ASSERT_TRUE(session->windowed()) << session->headlessReason();
    ASSERT_TRUE(session->openLevel(1, error)) << error;

    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    ASSERT_EQ(SDL_PushEvent(&escape), 1) << SDL_GetError();
    session->runUntilClosed();
    auto outcome = session->outcomeSoFar();
    EXPECT_FALSE(outcome.won);
    EXPECT_FALSE(outcome.lost);
    EXPECT_EQ(outcome.how, "the level had not ended");
    session.reset();
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
}

} // namespace
