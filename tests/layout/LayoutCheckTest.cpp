// The layout check: every screen and pop-up of the game, reached through the real screens
// in the three layouts, as a player sees it: nothing covered, cut off, overflowing or too
// small (LayoutRules.h says what is measured), apart from the allowances of Allowances.cpp.
//
// With TOTTERMERE_SCREEN_PICTURES set to a folder, each screen's picture is written there as
// <screen>-<layout>.png (scripts/screen-pictures makes docs/pictures from them).
#include "Allowances.h"
#include "LayoutRules.h"
#include "ScreenTour.h"

#include "platform/foundation/Paths.h"
#include "platform/present/Snapshot.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace {

using layoutcheck::kTourLayouts;
using layoutcheck::tourStops;

struct Case {
    std::size_t stop;
    std::size_t layout;
};

// Pairs each stop with layouts 0 to 2. The 3 is written out, so it has to follow the length of
// kTourLayouts.
std::vector<Case> allCases() {
    std::vector<Case> cases;
    for (std::size_t s = 0; s < tourStops().size(); ++s)
        for (std::size_t l = 0; l < 3; ++l)
            cases.push_back({s, l});
    return cases;
}

// GoogleTest finds this by the argument's type and prints the screen and layout in place of the
// raw bytes of a Case.
void PrintTo(const Case& c, std::ostream* out) {
    *out << tourStops()[c.stop].name << " (" << kTourLayouts[c.layout].name << ")";
}

std::string describe(const layoutcheck::Finding& f) {
    return f.rule + ": " + f.first + (f.second.empty() ? "" : " / " + f.second) + ": " + f.detail;
}

class Screens : public ::testing::TestWithParam<Case> {};

TEST_P(Screens, NothingIsCoveredCutOffOrTooSmall) {
    const auto& stop = tourStops()[GetParam().stop];
    const std::string layout = kTourLayouts[GetParam().layout].name;
    auto visit = stop.reach(kTourLayouts[GetParam().layout].screen);
    ASSERT_TRUE(visit);
    // The picture is written before the rules are judged, so a screen that fails them still has
    // one. A failed write is reported without ending the test.
    if (const char* folder = std::getenv("TOTTERMERE_SCREEN_PICTURES")) {
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(platform::Snapshot::write(
            visit->window(), std::filesystem::path(folder) / (stop.name + "-" + layout + ".png")));
    }
    auto frames = layoutcheck::PanelFrames::fromManifest(platform::Paths::bundle() / "images" /
                                                         "manifest.json");
    // With no frames the rule about controls on boards would find no board and pass without
    // checking anything, so an unreadable manifest stops the test here.
    ASSERT_FALSE(frames.byImage.empty()) << "the art's manifest names no framed boards";
    auto findings =
        layoutcheck::check(visit->window(), frames,
                           {visit->touchTargets, visit->covers, visit->overlays, visit->panels});

    std::vector<const layoutcheck::Allowance*> allowances;
    for (const auto& allowance : layoutcheck::intendedOverlaps())
        if (layoutcheck::appliesTo(allowance, stop.name, layout))
            allowances.push_back(&allowance);
    // Runs parallel to allowances: used[i] tells whether allowances[i] has matched a finding on
    // this screen and layout.
    std::vector<bool> used(allowances.size(), false);
    for (const auto& f : findings) {
        bool allowed = false;
        // The loop goes on after a match, so that every allowance that fits is marked used.
        // Stopping at the first would let a second one that fits the same finding be reported
        // below as unneeded.
        for (std::size_t i = 0; i < allowances.size(); ++i)
            if (layoutcheck::allows(*allowances[i], f))
                allowed = used[i] = true;
        if (!allowed)
            ADD_FAILURE() << stop.name << " (" << layout << "): " << describe(f);
    }
    // An allowance that applies here but matched nothing fails the test as well, which keeps the
    // list from outliving the layouts it excuses.
    for (std::size_t i = 0; i < allowances.size(); ++i)
        if (!used[i])
            ADD_FAILURE() << stop.name << " (" << layout << "): the allowance for "
                          << allowances[i]->rule << " of \"" << allowances[i]->first << "\" ("
                          << allowances[i]->reason << ") is no longer needed: take it out";
}

// Test names may hold only letters, digits and underscores, so "packroom-stars" in layout "phone"
// becomes "packroom_stars_phone". Names must stay unique after this: two stops that differ only in
// punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Tour, Screens, ::testing::ValuesIn(allCases()), [](const auto& info) {
    std::string name =
        tourStops()[info.param.stop].name + "_" + kTourLayouts[info.param.layout].name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

} // namespace
