// A picture of one element of every kind the game makes, in the tablet layout, written to
// element-kinds-tablet.png in the test's working directory (build/test/tests under ctest).
#include "ElementStage.h"

#include "platform/ui/Window.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Elements are laid out in rows by their top left corners. The test calls no frame(), so dynamic
// pieces stay where they were placed instead of falling out of the picture.
TEST(ElementGallery, WritesAPictureOfEveryKind) {
    ElementStage stage;
    auto& f = stage.factory;
    stage.groundBox();
    // Unlike at(), this has no default for isStatic, so each line below has to say whether its
    // element is fixed.
    auto place = [&](float x, float y, float hw, float hh, ElementKind kind, bool isStatic) {
        return stage.at(x, y, hw, hh, kind, isStatic);
    };
    f.addBlockWithWorld(place(40, 80, 80, 20, ElementKind::Block, false));
    f.addBlockWithWorld(place(220, 80, 100, 20, ElementKind::Block, false));
    // The block is twice as high as its neighbours and starts 20 points higher, so all three share
    // the centre line y = 100.
    f.addBlockWithWorld(place(440, 60, 80, 40, ElementKind::Block, false));
    f.addIceWithWorld(place(620, 80, 80, 20, ElementKind::Ice, false));
    auto teeth = place(800, 80, 80, 20, ElementKind::Teeth, true);
    f.addTeethWithWorld(teeth);
    f.addFlipTeethWithWorld(place(40, 200, 80, 20, ElementKind::FlipTeeth, false));
    f.addFixBlockWithWorld(place(220, 200, 80, 20, ElementKind::FixedBlock, true));
    f.addFixBlockWithWorld(place(400, 180, 30, 60, ElementKind::FixedBlock, true));
    auto exit = place(500, 200, 80, 20, ElementKind::TeleportBox, false);
    exit.extra = 1;
    f.addTeleBoxWithWorld(exit);
    auto entry = place(700, 200, 80, 20, ElementKind::TeleportBox, false);
    entry.extra = 1;
    f.addTeleBoxSWithWorld(entry);
    f.addRocketWithWorld(place(40, 330, 60, 20, ElementKind::Rocket, false));
    f.addBombWithWorld(place(200, 330, 20, 20, ElementKind::Bomb, false));
    f.addVerticalBarWithWorld(place(300, 290, 15, 60, ElementKind::VerticalBar, true));
    f.addGunBoxWithWorld(place(380, 330, 33, 7.5f, ElementKind::Gun, true));
    // The clamp appears twice because extra selects its form: 1 for the one named right, 2 for the
    // one named left.
    auto clampRight = place(500, 330, 64, 20, ElementKind::Clamp, true);
    clampRight.extra = 1;
    f.addClampBoxWithWorld(clampRight);
    auto clampLeft = place(660, 330, 64, 20, ElementKind::Clamp, true);
    clampLeft.extra = 2;
    f.addClampBoxWithWorld(clampLeft);
    f.addMovingTeethWithWorld(place(820, 330, 80, 20, ElementKind::MovingTeeth, true));
    f.addGlueBlockWithWorld(place(40, 450, 80, 20, ElementKind::GlueBlock, false));
    auto bottle = place(220, 440, 0, 0, ElementKind::WineBottle, false);
    // Round elements have no half sizes, so without a radius they would have no extent.
    bottle.radius = 25;
    f.addWineBottle(bottle);
    auto shell = place(320, 440, 0, 0, ElementKind::RewardShell, true);
    shell.radius = 22.5f;
    f.addRewardBody(shell);
    auto particle = place(420, 450, 0, 0, ElementKind::BombParticle, false);
    particle.radius = 8;
    f.addBombParticleWithWorld(particle);
    auto bullet = place(480, 455, 10, 4, ElementKind::Bullet, true);
    f.addBulletWithWorld(bullet);
    f.addTitleBlock1WithWorld(place(560, 420, 122, 60, ElementKind::TitleBlock1, false));
    // Set before jar() so that the maker starts the idle loop and the picture shows a living fish.
    jarScene().fishAnimState = phaseValue(FishAnim::Ready);
    stage.jar(860, 420);
    // Gives the animations some time to run before the picture is taken.
    stage.host.advance(0.3);

    std::filesystem::path picture = "element-kinds-tablet.png";
    // Must succeed before the next line, because file_size() throws when the file does not exist.
    // The size check only tells that something substantial was written; how the elements look is
    // for a person to judge.
    ASSERT_TRUE(stage.host.writeSnapshot(picture));
    EXPECT_GT(std::filesystem::file_size(picture), 10000u);
}

} // namespace
