// The social pull tab over the phones' menus, with its news banner out: a tap on the menus'
// Back goes back at the first tap, since neither the tab nor its banner lies over it.
#include "ScreenTour.h"

#include "platform/ui/TouchScript.h"
#include "platform/ui/Window.h"
#include "shared/NavigationState.h"

#include <gtest/gtest.h>

namespace {

const layoutcheck::Stop& stopNamed(const std::string& name) {
    for (const auto& stop : layoutcheck::tourStops())
        if (stop.name == name)
            return stop;
    throw std::runtime_error("the tour has no stop " + name);
}

} // namespace

TEST(PullTabOverTheMenus, BackActsAtTheFirstTapWhileTheBannerIsOut) {
    struct Case {
        const char* stop;
        const char* back;
        GameState before, after;
    };
    const Case cases[] = {
        {"pulltab-banner", "packHomeBtn", GameState::PackRoom, GameState::Title},
        {"pulltab-banner-levels", "levelHomeBtn", GameState::LevelSelect, GameState::PackRoom}};
    for (const auto& layout : {layoutcheck::kTourLayouts[1], layoutcheck::kTourLayouts[2]})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.stop) + " " + layout.name);
            auto visit = stopNamed(c.stop).reach(layout.screen);
            ASSERT_FALSE(visit->overlays.empty()) << "the tab stands over the menus";
            ASSERT_EQ(navigationState().gameState, c.before);
            platform::View* back = platform::TouchScript::findOutlet(visit->window(), c.back);
            ASSERT_NE(back, nullptr);
            visit->host().tap(testsupport::TestHost::centerInWindow(*back));
            visit->host().advance(1.0);
            EXPECT_EQ(navigationState().gameState, c.after);
        }
}
