// The window's first frame, in SDL's offscreen video driver (a window in memory, drawn by
// the graphics driver as a display's would be).
#include "platform/present/SdlPresenter.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>

namespace {

// The calling thread's page faults so far: each the first writing of a fresh page of memory
// (or the first reading of a page of code), dear on a virtual machine.
long pageFaultsSoFar() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The first frame shown finds the driver's memory for showing a frame (its surfaces, the
// code it compiles for the copy) already made as the window opened: it faults in about as
// few pages as a later frame does, where it took some seven hundred more when the window
// first showed a picture with it.
TEST(WindowFirstFrame, FindsTheMemoryForShowingItMadeAsTheWindowOpened) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string reason;
    auto presenter = platform::SdlPresenter::open({480, 320}, "first frame", reason);
    ASSERT_TRUE(presenter) << reason;
    platform::Window window(platform::Rect::make(0, 0, 480, 320));
    window.setBackgroundColor(platform::Color{0.2, 0.4, 0.6, 1});

    long before = pageFaultsSoFar();
    presenter->showFrame(window);
    long first = pageFaultsSoFar() - before;
    before = pageFaultsSoFar();
    presenter->showFrame(window);
    long second = pageFaultsSoFar() - before;

    // The drawing writes a piece of memory ahead each time (for a kept picture to come), the
    // same in both frames; what the driver made for the first would come on top.
    EXPECT_LT(first, second + 200) << "first frame " << first << ", second " << second;
    // The frame was shown as drawn.
    EXPECT_EQ(presenter->pixels()[0], 0xff336699u);
    presenter.reset();
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
}

} // namespace
