#include "MachineStage.h"

#include "gameplay/LevelHints.h"
#include "physics/Box2DAdapter.h"

#include "platform/present/OffscreenCanvas.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "shared/ElementKind.h"
#include "shared/PowerUpFlags.h"
#include "support/DrawnAlone.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Level 59 past its zoom, with its clamp.
struct Level59 : MachineStage {
    explicit Level59(const platform::Screen& s) : MachineStage(59, s) {
        pastTheZoom();
        clamp = levelState().clampBody[0];
        if (clamp)
            clampView = Box2DAdapter::viewOf(clamp)->weak_from_this();
    }
    /// Where the jar is held: `clampAboveJar` metres below the clamp's height, near the
    /// screen's edge across from the clamp, clear of the level's stacks.
    b2Vec2 beside(float clampAboveJar) const {
        double edge = levelState().clampMovesRight[0] ? landscapeWidth() - 60 : 60;
        return b2Vec2(static_cast<float>(edge / kPointsPerMetre),
                      clamp->GetPosition().y - clampAboveJar);
    }
    double landscapeWidth() const { return screen->playView()->bounds().size.width; }
    b2Body* clamp = nullptr;
    /// The first clamp's view: a restarted level's clamp may sit where the old body was,
    /// but never has the old view.
    std::weak_ptr<platform::View> clampView;
};

struct ClampCase {
    const char* name;
    platform::Screen screen;
    /// Metres from the jar up to the clamp.
    float clampAboveJar;
    bool slides;
    float speed;
};

// Whole metres between the heights, truncated: −1 to 1 on tablets, 0 on phones.
const ClampCase kClampCases[] = {
    {"tabletClampOnePointNineAbove", platform::Screen::tablet(), 1.9f, true, 3.0f},
    {"tabletClampOnePointNineBelow", platform::Screen::tablet(), -1.9f, true, 3.0f},
    {"tabletClampHalfBelow", platform::Screen::tablet(), -0.5f, true, 3.0f},
    {"tabletClampTwoPointOneAbove", platform::Screen::tablet(), 2.1f, false, 3.0f},
    {"phoneClampOnePointNineAbove", platform::Screen::phone(), 1.9f, false, 1.5f},
    {"phoneClampHalfBelow", platform::Screen::phone(), -0.5f, true, 1.5f},
    {"phoneClampHalfAbove", platform::Screen::phone(), 0.5f, true, 1.5f},
    {"phoneClampOnePointOneBelow", platform::Screen::phone(), -1.1f, false, 1.5f},
};

class Level59Clamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(Level59Clamp, SlidesOnTheFirstCheckWithTheJarLevelWithIt) {
    const ClampCase& c = GetParam();
    Level59 stage(c.screen);
    ASSERT_TRUE(stage.clamp);
    EXPECT_EQ(stage.clamp->GetLinearVelocity().x, 0.0f);
    int held = stage.tick() + 1;
    stage.holdJar(20, stage.beside(c.clampAboveJar));
    auto slide = stage.first("clamp-slide");
    if (!c.slides) {
        EXPECT_FALSE(slide) << c.name;
        EXPECT_EQ(stage.clamp->GetLinearVelocity().x, 0.0f);
        return;
    }
    ASSERT_TRUE(slide) << c.name;
    EXPECT_EQ(slide->tick, held);
    EXPECT_EQ(slide->element, stage.numberOf(stage.clamp));
    float v = levelState().clampMovesRight[0] ? c.speed : -c.speed;
    EXPECT_FLOAT_EQ(stage.clamp->GetLinearVelocity().x, v);
    EXPECT_FLOAT_EQ(stage.clamp->GetLinearVelocity().y, 0.0f);
    EXPECT_EQ(stage.named("clamp-slide").size(), 1u);
    EXPECT_EQ(MachineStage::soundRequests(SoundId::Clamp, platform::SoundAction::PlayEffect), 1);
}

INSTANTIATE_TEST_SUITE_P(Heights, Level59Clamp, ::testing::ValuesIn(kClampCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct StrikeCase {
    const char* name;
    platform::Screen screen;
    float speed;
};

class Level59ClampStrike : public ::testing::TestWithParam<StrikeCase> {};

TEST_P(Level59ClampStrike, BreaksTheJarWhenItReachesItAndTheRestartedClampWaits) {
    const StrikeCase& c = GetParam();
    Level59 stage(c.screen);
    b2Vec2 at = stage.beside(0);
    stage.holdJar(1, at);
    auto slide = stage.first("clamp-slide");
    ASSERT_TRUE(slide) << c.name;
    // The gap between the clamp's near edge and the jar's, closed at speed / 30 m a tick
    // (the world moves 1/30 s a tick).
    platform::View* clampView = Box2DAdapter::viewOf(stage.clamp);
    platform::View* jarView = Box2DAdapter::viewOf(jarScene().jarBody);
    double gap = (std::fabs(at.x - stage.clamp->GetPosition().x) * kPointsPerMetre -
                  (clampView->bounds().size.width + jarView->bounds().size.width) / 2) /
                 kPointsPerMetre;
    int expected = slide->tick + static_cast<int>(std::ceil(gap / (c.speed / 30.0)));
    ASSERT_TRUE(stage.tickUntil([&] { return stage.first("loss").has_value(); }, 400,
                                [&] {
                                    if (jarScene().jarBody)
                                        MachineStage::placeJar(at);
                                }));
    auto loss = stage.first("loss");
    EXPECT_EQ(loss->value("reason"), "touched a hazard");
    EXPECT_EQ(loss->value("hazard"), "clamp");
    EXPECT_NEAR(loss->tick, expected, 1) << c.name;
    // After the blast the level starts again, its clamp waiting.
    ASSERT_TRUE(stage.tickUntilEvent("level-start", 120));
    ASSERT_TRUE(levelState().clampBody[0]);
    EXPECT_NE(Box2DAdapter::viewOf(levelState().clampBody[0]), stage.clampView.lock().get());
    EXPECT_EQ(levelState().clampBody[0]->GetLinearVelocity(), b2Vec2(0, 0));
}

TEST_P(Level59ClampStrike, AShieldedJarSurvivesAndOnPhonesKnocksTheClampOutOfTheWorld) {
    const StrikeCase& c = GetParam();
    Level59 stage(c.screen);
    powerUpFlags().shieldActive = 1;
    int number = stage.numberOf(stage.clamp);
    std::shared_ptr<platform::View> look = Box2DAdapter::viewOf(stage.clamp)->shared_from_this();
    b2Vec2 at = stage.beside(0);
    bool phone = c.speed < 3;
    // Until the clamp is knocked away, or has passed the jar.
    auto past = [&] {
        return stage.inWorld(stage.clamp) && std::fabs(stage.clamp->GetPosition().x - at.x) > 4 &&
               (stage.clamp->GetPosition().x > at.x) == (levelState().clampMovesRight[0] != 0);
    };
    stage.tickUntil([&] { return stage.first("clamp-knocked").has_value() || past(); }, 400,
                    [&] {
                        if (jarScene().jarBody)
                            MachineStage::placeJar(at);
                    });
    EXPECT_FALSE(stage.first("loss")) << c.name;
    EXPECT_TRUE(jarScene().jarBody);
    if (!phone) {
        // On the tablet the clamp is left alone and slides on through the jar.
        EXPECT_FALSE(stage.first("clamp-knocked"));
        EXPECT_TRUE(past());
        return;
    }
    ASSERT_TRUE(stage.first("clamp-knocked"));
    // The body went the one way every body goes: no list still holds it.
    EXPECT_FALSE(stage.inWorld(stage.clamp));
    EXPECT_EQ(levelState().clampBody[0], nullptr);
    EXPECT_EQ(stage.element(number), nullptr);
    // Its look stays where it was, to fade (Level59ClampKnock watches it go).
    EXPECT_EQ(look->superview(), stage.screen->playView().get());
}

INSTANTIATE_TEST_SUITE_P(Layouts, Level59ClampStrike,
                         ::testing::Values(StrikeCase{"tablet", platform::Screen::tablet(), 3.0f},
                                           StrikeCase{"phone", platform::Screen::phone(), 1.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

// How opaque the window draws a view now: 1 less the least of what lies below that still
// shows through it (the clamp's picture has opaque pixels, so this is the opacity it is drawn
// with); 0 when it is not in the window or draws nothing.
double drawnOpacity(const platform::View& window, const platform::View& view) {
    if (!view.isDescendantOf(&window))
        return 0;
    onscreen::AloneDrawer drawer(window, 1, window.bounds().height());
    onscreen::Drawn drawn = drawer.draw(view);
    int least = 255;
    drawn.forEachPixelIn(view.convertRectTo(view.bounds(), nullptr),
                         [&](int x, int y) { least = std::min<int>(least, drawn.at(x, y)); });
    return 1 - least / 255.0;
}

// Whether the jar touches the clamp now.
bool jarTouches(const b2Body* clamp) {
    b2Body* jar = jarScene().jarBody;
    for (b2ContactEdge* e = jar ? jar->GetContactList() : nullptr; e; e = e->next)
        if (e->other == clamp && e->contact->IsTouching())
            return true;
    return false;
}

// What the window draws of the clamp from the tick a shielded jar first touches it, at
// these times (ticks of 1/60 s) after it, and how opaque: on the phones the clamp fades
// out over a second with the default ease in and out (about 87 %, half and 13 % shown at a
// quarter, a half and three quarters of it) and then leaves the scene; on the tablet it is
// left alone and slides on through the jar, drawn whole.
struct KnockMoment {
    int ticks;
    double least, most; // drawn opacity, on the phones
};
const KnockMoment kKnockMoments[] = {
    {0, 0.95, 1}, {15, 0.75, 0.95}, {30, 0.4, 0.6}, {45, 0.05, 0.25}, {60, 0, 0}, {90, 0, 0},
};

class Level59ClampKnock : public ::testing::TestWithParam<LayoutCase> {};

// With TOTTERMERE_SCREEN_PICTURES set to a folder, the window at each moment up to a second
// is written there as clamp-fade-<layout>-<milliseconds>.png (scripts/screen-pictures).
TEST_P(Level59ClampKnock, OnThePhonesTheClampFadesOutInASecondAsDrawn) {
    const LayoutCase& c = GetParam();
    Level59 stage(c.screen);
    ASSERT_TRUE(stage.clamp);
    bool phone = std::string(c.name) != "tablet";
    powerUpFlags().shieldActive = 1;
    std::shared_ptr<platform::View> look = stage.clampView.lock();
    b2Vec2 at = stage.beside(0);
    platform::View& window = stage.host.window();
    EXPECT_GT(drawnOpacity(window, *look), 0.95) << c.name;
    // The jar is held where the clamp reaches it, before and after the touch.
    ASSERT_TRUE(stage.tickUntil(
        [&] { return stage.first("clamp-knocked").has_value() || jarTouches(stage.clamp); }, 400,
        [&] { MachineStage::placeJar(at); }))
        << c.name;
    EXPECT_EQ(stage.first("clamp-knocked").has_value(), phone) << c.name;
    // On the phones the body leaves the world in the tick of the touch.
    EXPECT_EQ(stage.inWorld(stage.clamp), !phone) << c.name;
    EXPECT_EQ(levelState().clampBody[0] != nullptr, !phone) << c.name;

    const char* folder = std::getenv("TOTTERMERE_SCREEN_PICTURES");
    int done = 0;
    for (const KnockMoment& m : kKnockMoments) {
        for (; done < m.ticks; ++done) {
            MachineStage::placeJar(at);
            stage.ticks(1);
        }
        double shown = drawnOpacity(window, *look);
        std::string when = std::to_string(m.ticks * 1000 / 60) + " ms after the touch";
        if (phone) {
            EXPECT_GE(shown, m.least) << c.name << ", " << when;
            EXPECT_LE(shown, m.most) << c.name << ", " << when;
            // Until its end the fading look stays in the scene; then it is gone.
            EXPECT_EQ(look->superview() != nullptr, m.ticks < 60) << c.name << ", " << when;
        } else if (m.ticks <= 60) { // later it has slid off the screen's edge
            EXPECT_GT(shown, 0.95) << c.name << ", " << when;
            EXPECT_TRUE(stage.inWorld(stage.clamp)) << c.name << ", " << when;
        }
        if (folder && m.ticks <= 60) {
            std::filesystem::create_directories(folder);
            std::string name = std::string("clamp-fade-") + c.name + "-" +
                               std::to_string(m.ticks * 1000 / 60) + ".png";
            EXPECT_TRUE(stage.host.writeSnapshot(std::filesystem::path(folder) / name));
        }
    }
    EXPECT_FALSE(stage.first("loss")) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Layouts, Level59ClampKnock, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// How much of the clamp's contrast against what lies behind it the window shows where the
// danger strip lies over it: the change the clamp makes to those pixels drawn with the strip,
// over the change it makes without the strip (1 where the strip lets all of it through, 0
// where it hides the clamp). `bare` is the clamp's mean change per pixel without the strip.
double clampShowsThrough(const platform::View& window, platform::View& clamp, platform::View& strip,
                         double* bare = nullptr) {
    platform::Rect c = clamp.convertRectTo(clamp.bounds(), nullptr);
    platform::Rect s = strip.convertRectTo(strip.bounds(), nullptr);
    int x0 = static_cast<int>(std::ceil(std::max(c.minX(), s.minX())));
    int x1 = static_cast<int>(std::floor(std::min(c.maxX(), s.maxX())));
    int y0 = static_cast<int>(std::ceil(std::max(c.minY(), s.minY())));
    int y1 = static_cast<int>(std::floor(std::min(c.maxY(), s.maxY())));
    auto drawn = [&](bool clampShown, bool stripShown) {
        bool clampWas = clamp.isHidden(), stripWas = strip.isHidden();
        clamp.setHidden(!clampShown);
        strip.setHidden(!stripShown);
        platform::OffscreenCanvas canvas(window.bounds().size, 1);
        canvas.draw(window);
        clamp.setHidden(clampWas);
        strip.setHidden(stripWas);
        return canvas.rgba();
    };
    auto withStrip = drawn(true, true), stripAlone = drawn(false, true);
    auto withoutStrip = drawn(true, false), neither = drawn(false, false);
    int width = static_cast<int>(window.bounds().width());
    double through = 0, without = 0;
    int pixels = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++pixels)
            for (int k = 0; k < 3; ++k) {
                std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4 + k;
                through += std::abs(withStrip[i] - stripAlone[i]);
                without += std::abs(withoutStrip[i] - neither[i]);
            }
    if (bare)
        *bare = pixels ? without / pixels : 0;
    return without > 0 ? through / without : 0;
}

// How opaque the danger strip is over its band on average, drawn alone as the window shows
// it now.
double stripOpacity(const platform::View& window, const platform::View& strip) {
    onscreen::AloneDrawer drawer(window, 1, window.bounds().height());
    onscreen::Drawn drawn = drawer.draw(strip);
    double sum = 0;
    int pixels = 0;
    drawn.forEachPixelIn(strip.convertRectTo(strip.bounds(), nullptr), [&](int x, int y) {
        sum += 1 - drawn.at(x, y) / 255.0;
        ++pixels;
    });
    return pixels ? sum / pixels : 0;
}

enum class StripMoment { Start, Knock };

struct StripCase {
    const char* name;
    const char* layout;
    platform::Screen screen;
    StripMoment moment;
    /// At the knock, the two flicks that lower the jar level with the clamp and leave it
    /// there: the clamp slides into it and breaks it.
    const char* knock;
};

const char* const kTabletKnock = R"([{"tick": 170, "flick": 7, "dx": -240},
                                     {"tick": 240, "flick": 6, "dx": -240}])";
const char* const kPhoneKnock = R"([{"tick": 170, "flick": 7, "dx": 120},
                                    {"tick": 240, "flick": 6, "dx": 120}])";

const StripCase kStripCases[] = {
    {"startTablet", "tablet", platform::Screen::tablet(), StripMoment::Start, nullptr},
    {"startPhone", "phone", platform::Screen::phone(), StripMoment::Start, nullptr},
    {"startTallphone", "tallphone", platform::Screen::tallPhone(), StripMoment::Start, nullptr},
    {"knockTablet", "tablet", platform::Screen::tablet(), StripMoment::Knock, kTabletKnock},
    {"knockPhone", "phone", platform::Screen::phone(), StripMoment::Knock, kPhoneKnock},
    {"knockTallphone", "tallphone", platform::Screen::tallPhone(), StripMoment::Knock, kPhoneKnock},
};

class Level59ClampUnderTheStrip : public ::testing::TestWithParam<StripCase> {};

// The danger strip is drawn over the level's pieces, and the clamp lies in its row (wholly
// on the tablet, 22 of its 26 points on the phones): the strip lets most of the clamp
// through at every frame of its loop after the zoom, and at the moment the sliding clamp
// breaks the jar, while it still marks its band. With TOTTERMERE_SCREEN_PICTURES set to a
// folder, the window at those moments is written there as level59-clamp-<moment>-<layout>.png
// (scripts/screen-pictures).
TEST_P(Level59ClampUnderTheStrip, ShowsTheClampThroughItAtTheStartAndAtTheKnock) {
    const StripCase& c = GetParam();
    MachineStage stage(59, c.screen);
    platform::View& window = stage.host.window();
    const char* folder = std::getenv("TOTTERMERE_SCREEN_PICTURES");
    auto picture = [&](const char* moment) {
        if (!folder)
            return;
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(stage.host.writeSnapshot(
            std::filesystem::path(folder) /
            ("level59-clamp-" + std::string(moment) + "-" + c.layout + ".png")));
    };
    ASSERT_TRUE(levelState().clampBody[0]) << c.name;
    std::shared_ptr<platform::View> clamp =
        Box2DAdapter::viewOf(levelState().clampBody[0])->shared_from_this();

    // The hints, the strip with them, come with the end of the zoom.
    auto check = [&](const std::string& when) {
        SCOPED_TRACE(c.name + std::string(", ") + when);
        platform::ImageView* strip = stage.screen->levelHints().dangerStrip();
        ASSERT_TRUE(strip);
        ASSERT_TRUE(clamp->superview());
        EXPECT_TRUE(strip->isAnimating());
        platform::Rect place = clamp->convertRectTo(clamp->bounds(), nullptr);
        platform::Rect band = strip->convertRectTo(strip->bounds(), nullptr);
        // The clamp lies in the strip's row: all of its height on the tablet, 22 of 26
        // points on the phones.
        double under = std::min(place.maxY(), band.maxY()) - std::max(place.minY(), band.minY());
        EXPECT_GE(under / place.height(), 0.8);
        double bare = 0;
        EXPECT_GE(clampShowsThrough(window, *clamp, *strip, &bare), 0.7);
        EXPECT_GT(bare, 20) << "the clamp draws little over what lies behind it";
        EXPECT_GE(stripOpacity(window, *strip), 0.15) << "the strip barely shows";
    };

    if (c.moment == StripMoment::Start) {
        stage.pastTheZoom();
        picture("start");
        // The strip's eight frames take 0.8 s: a look every 0.1 s sees each of them.
        for (int i = 0; i < 8; ++i) {
            check("0." + std::to_string(i) + " s after the zoom");
            stage.ticks(6);
        }
        return;
    }
    std::string error;
    auto script = LevelScript::parse(nlohmann::json::parse(c.knock), error);
    ASSERT_TRUE(script) << error;
    // The clamp's picture within 4 points of the jar's: the tick before they touch.
    auto reachesTheJar = [&] {
        b2Body* jar = jarScene().jarBody;
        platform::View* jarLook = jar ? Box2DAdapter::viewOf(jar) : nullptr;
        if (!jarLook)
            return false;
        platform::Rect j = jarLook->convertRectTo(jarLook->bounds(), nullptr);
        platform::Rect k = clamp->convertRectTo(clamp->bounds(), nullptr);
        return std::max(j.minX() - k.maxX(), k.minX() - j.maxX()) <= 4;
    };
    LevelScriptPlayer player(stage.host.window(), *stage.screen,
                             [&](double seconds) { stage.host.advance(seconds); });
    player.stopped = [&] { return reachesTheJar() || stage.first("loss").has_value(); };
    player.play(*script);
    ASSERT_TRUE(stage.first("clamp-slide")) << c.name;
    EXPECT_FALSE(stage.first("loss")) << c.name << ": the jar broke before the clamp reached it";
    picture("knock");
    check("the sliding clamp reaching the jar");
    ASSERT_TRUE(stage.tickUntil([&] { return stage.first("loss").has_value(); }, 60)) << c.name;
    EXPECT_EQ(stage.first("loss")->value("hazard"), "clamp") << c.name;
    check("the clamp breaking the jar");
}

INSTANTIATE_TEST_SUITE_P(Moments, Level59ClampUnderTheStrip, ::testing::ValuesIn(kStripCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The ways the game takes a sliding clamp's look off the scene during play.
enum class LookGoes { KnockedAway, Restarted, Skipped };

struct LookCase {
    const char* name;
    platform::Screen screen;
    LookGoes how;
};

class Level59ClampLook : public ::testing::TestWithParam<LookCase> {};

// Whenever a clamp's look leaves the scene, its body leaves the world in the same step: no
// clamp slides on unseen, or strikes the jar, once its look has gone.
TEST_P(Level59ClampLook, LeavesTheWorldWithTheBodyWhileTheLevelPlaysOn) {
    const LookCase& c = GetParam();
    Level59 stage(c.screen);
    ASSERT_TRUE(stage.clamp);
    b2Vec2 at = stage.beside(0);
    if (c.how == LookGoes::KnockedAway)
        powerUpFlags().shieldActive = 1;
    stage.holdJar(1, at);
    ASSERT_TRUE(stage.first("clamp-slide")) << c.name;
    ASSERT_NE(stage.clamp->GetLinearVelocity().x, 0.0f);
    std::shared_ptr<platform::View> look = stage.clampView.lock();
    ASSERT_TRUE(look);

    switch (c.how) {
    case LookGoes::KnockedAway:
        ASSERT_TRUE(stage.tickUntil([&] { return stage.first("clamp-knocked").has_value(); }, 400,
                                    [&] {
                                        if (jarScene().jarBody)
                                            MachineStage::placeJar(at);
                                    }));
        stage.ticks(70); // the look's fade
        break;
    case LookGoes::Restarted:
        stage.ticks(5);
        stage.screen->resetBtnTapped();
        break;
    case LookGoes::Skipped:
        stage.ticks(5);
        stage.screen->pauseBtnTapped();
        stage.host.advance(1.0);
        stage.screen->skipBtnTapped();
        break;
    }
    ASSERT_EQ(look->superview(), nullptr) << c.name;

    // From here on, every clamp in the world shows in the scene, and none strikes the jar.
    platform::View* play = stage.screen->playView().get();
    auto clampWithoutItsLook = [&]() -> std::string {
        b2World* world = stage.screen->physicsWorld();
        for (b2Body* body = world ? world->GetBodyList() : nullptr; body; body = body->GetNext()) {
            if (Box2DAdapter::kindOf(body) != ElementKind::Clamp)
                continue;
            platform::View* view = Box2DAdapter::viewOf(body);
            if (!view || view == look.get() || view->superview() != play)
                return "a clamp in the world without its look, moving at " +
                       std::to_string(body->GetLinearVelocity().x) + " m/s";
        }
        return "";
    };
    std::string unseen;
    for (int i = 0; i < 240 && unseen.empty(); ++i) {
        unseen = clampWithoutItsLook();
        stage.ticks(1);
    }
    EXPECT_EQ(unseen, "") << c.name;
    EXPECT_FALSE(stage.first("loss", "hazard", "clamp")) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Level59ClampLook,
    ::testing::Values(LookCase{"phoneKnockedAway", platform::Screen::phone(),
                               LookGoes::KnockedAway},
                      LookCase{"tabletRestarted", platform::Screen::tablet(), LookGoes::Restarted},
                      LookCase{"phoneRestarted", platform::Screen::phone(), LookGoes::Restarted},
                      LookCase{"tabletSkipped", platform::Screen::tablet(), LookGoes::Skipped}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Level59ClampAndALostJar, AJarThatTipsOverLevelWithTheClampLeavesItWaiting) {
    Level59 stage(platform::Screen::tablet());
    MachineStage::placeJar(stage.beside(0), 0.95f);
    stage.ticks(1);
    ASSERT_TRUE(stage.first("loss"));
    EXPECT_EQ(stage.first("loss")->value("reason"), "tipped over");
    EXPECT_FALSE(stage.first("clamp-slide"));
    EXPECT_EQ(stage.clamp->GetLinearVelocity(), b2Vec2(0, 0));
}

} // namespace
