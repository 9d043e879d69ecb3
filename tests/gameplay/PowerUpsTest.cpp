// The power-up buttons on the real gameplay screen: when they show, what a tap does to the
// jar, the flags and the stock in the progress file, and what it does once the jar is gone.
#include "NavigationStage.h"

#include "app/ProgressStore.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "shared/ElementKind.h"

namespace {

void seedPowerUpStock(int holyWater, int shield, int parachute) {
    seedProgress({{"holywater", platform::Value::Dictionary{{"Count", holyWater}}},
                  {"shield", platform::Value::Dictionary{{"Count", shield}}},
                  {"parachute", platform::Value::Dictionary{{"Count", parachute}}}});
}

// Reads the count back from the progress file itself and not from the running game, by a dotted
// path: "shield" becomes "shield.Count".
long long storedStock(const char* record) {
    return leaf(readIndependently(ProgressStore::progressFilePath()),
                std::string(record) + ".Count");
}

/// The sprite layers on the jar's view whose animation type is `type`.
int jarAnimations(const std::string& type) {
    // The view is reached through the jar's body, so this needs a jar that is still standing. It
    // looks at the direct sublayers only and counts by key, so two matching animations on one
    // layer count as two.
    platform::View* jar = Box2DAdapter::viewOf(jarScene().jarBody);
    int found = 0;
    for (const auto& layer : jar->layer()->sublayers())
        for (const auto& key : layer->animationKeys())
            if (auto animation = layer->animationForKey(key);
                animation && animation->value("animationType").stringValue() == type)
                found += 1;
    return found;
}

// The record name does double duty: it is the key of the stock in the progress file and it picks
// the button and the flag in the two helpers below.
struct PowerUpCase {
    const char* name;
    const char* record;
    const char* animation;
    // Used for all three power-ups in spite of its name: 2 for the parachute, with one animation
    // per wing, and 1 for the others.
    int wings; // animations of the type on the jar
};

class PowerUpButtons : public ::testing::TestWithParam<std::tuple<PowerUpCase, LayoutCase>> {};

// Whatever is neither "holywater" nor "shield" ends at the wings button, so a misspelt record
// would quietly test the parachute. flagOf chooses in the same way.
platform::Button* buttonOf(PowerUps& powerUps, const std::string& record) {
    return record == "holywater" ? powerUps.holyWaterButton()
           : record == "shield"  ? powerUps.shieldButton()
                                 : powerUps.wingsButton();
}
std::uint8_t flagOf(const std::string& record) {
    const auto& flags = powerUpFlags();
    return record == "holywater" ? flags.holyWaterActive
           : record == "shield"  ? flags.shieldActive
                                 : flags.parachuteActive;
}

TEST_P(PowerUpButtons, ATapSetsTheFlagPlaysOnTheJarAndSpendsOneFromTheStock) {
    const auto& [c, layout] = GetParam();
    NavigationStage stage(1, layout.screen);
    // One of each kind, so the tap takes the stock of the tapped one from 1 to 0 and the retry
    // further down finds nothing left to offer.
    seedPowerUpStock(1, 1, 1);
    stage.screen->initializePowerUps();
    PowerUps& powerUps = stage.screen->powerUps();
    platform::Button* button = buttonOf(powerUps, c.record);
    ASSERT_FALSE(button->isHidden());
    stage.tapButton(button);
    EXPECT_EQ(flagOf(c.record), 1);
    EXPECT_TRUE(button->isHidden());
    EXPECT_EQ(jarAnimations(c.animation), c.wings);
    EXPECT_EQ(storedStock(c.record), 0);
    if (std::string(c.record) == "parachute") {
        // The parachute is a body of its own in the world, held to the jar by a joint. In Box2D
        // the other body of a joint edge is the one at the far end, which must be the jar.
        b2Body* parachute = powerUpFlags().parachuteBody;
        ASSERT_TRUE(parachute);
        EXPECT_EQ(Box2DAdapter::kindOf(parachute), ElementKind::ParachuteBlock);
        ASSERT_TRUE(parachute->GetJointList());
        EXPECT_EQ(parachute->GetJointList()->other, jarScene().jarBody);
    }
    // The next level start: the flag clears and, with no stock left, the button stays away.
    stage.tapButton(stage.screen->retryButton());
    EXPECT_EQ(flagOf(c.record), 0);
    // The button is asked for again after the retry and not taken from the pointer fetched before
    // it.
    EXPECT_TRUE(buttonOf(stage.screen->powerUps(), c.record)->isHidden());
}

INSTANTIATE_TEST_SUITE_P(
    Each, PowerUpButtons,
    ::testing::Combine(::testing::Values(PowerUpCase{"HolyWater", "holywater", "HoliWaterAnim", 1},
                                         PowerUpCase{"Shield", "shield", "ShieldAnim", 1},
                                         PowerUpCase{"Parachute", "parachute", "WingAnim", 2}),
                       ::testing::ValuesIn(kLayouts)),
    [](const auto& info) {
        // Joins both parts of the parameter, so that the same power-up gets a different test name
        // on each layout.
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

TEST(PowerUps, AButtonShowsOnlyWithStock) {
    NavigationStage stage(1);
    // A stock below zero must count as none: a test for "not 0" would show the wings button at -3.
    seedPowerUpStock(0, 2, -3);
    stage.screen->initializePowerUps();
    PowerUps& powerUps = stage.screen->powerUps();
    EXPECT_TRUE(powerUps.holyWaterButton()->isHidden());
    EXPECT_FALSE(powerUps.shieldButton()->isHidden());
    EXPECT_TRUE(powerUps.wingsButton()->isHidden());
}

TEST(PowerUps, NoneShowsInTheRewardPackWhateverTheStock) {
    NavigationStage stage(97);
    // Five of each would show all three buttons in an ordinary level, so the pack alone must keep
    // them away.
    seedPowerUpStock(5, 5, 5);
    stage.screen->initializePowerUps();
    PowerUps& powerUps = stage.screen->powerUps();
    EXPECT_TRUE(powerUps.holyWaterButton()->isHidden());
    EXPECT_TRUE(powerUps.shieldButton()->isHidden());
    EXPECT_TRUE(powerUps.wingsButton()->isHidden());
}

TEST(PowerUps, AfterALossATapSpendsNothingAndReachesNoJar) {
    NavigationStage stage(1);
    seedPowerUpStock(1, 1, 1);
    stage.screen->initializePowerUps();
    PowerUps& powerUps = stage.screen->powerUps();
    // Tipped over: the jar breaks and its blast plays before the restart.
    b2Body* jar = stage.jar();
    // 1.5 radians are about 86 degrees, so the jar lies almost flat on its side, and two ticks are
    // enough for it to be lost.
    jar->SetTransform(jar->GetPosition(), 1.5f);
    stage.ticks(2);
    ASSERT_EQ(navigationState().gameState, GameState::JarLost);
    // The taps below are meant to find no jar; with one still there they would be ordinary uses
    // and the checks would fail for another reason.
    ASSERT_EQ(jarScene().jarBody, nullptr);
    for (platform::Button* button :
         {powerUps.holyWaterButton(), powerUps.shieldButton(), powerUps.wingsButton()})
        stage.tapButton(button);
    EXPECT_EQ(powerUpFlags().holyWaterActive, 0);
    EXPECT_EQ(powerUpFlags().shieldActive, 0);
    EXPECT_EQ(powerUpFlags().parachuteActive, 0);
    EXPECT_EQ(powerUpFlags().parachuteBody, nullptr);
    // The stock must still be 1 each: a tap that does nothing must not be paid for either.
    for (const char* record : {"holywater", "shield", "parachute"})
        EXPECT_EQ(storedStock(record), 1) << record;
}

TEST(PowerUps, TheParachuteStillLiftsAfterTheShopOpenedFromThePauseMenuCloses) {
    NavigationStage stage(1);
    // Two, so that one is left after the tap. The wings button staying hidden after the shop
    // closes then comes from the parachute being in use and not from an empty stock.
    seedPowerUpStock(0, 0, 2);
    stage.screen->initializePowerUps();
    stage.tapButton(stage.screen->powerUps().wingsButton());
    ASSERT_TRUE(powerUpFlags().parachuteBody);
    stage.openPause();
    stage.tapButton(stage.pause().shopButton());
    stage.exits.closeShop();
    EXPECT_EQ(powerUpFlags().parachuteActive, 1);
    EXPECT_TRUE(stage.screen->powerUps().wingsButton()->isHidden())
        << "in use: not offered again in this level";
    // The shop's close leads back to the open menu, so play returns only after continuing and the
    // 0.2 s slide.
    stage.tapButton(stage.pause().continueButton());
    stage.host.advance(0.2);
    EXPECT_EQ(navigationState().gameState, GameState::Playing);
}

} // namespace
