/*
 * Turns taps on three buttons into power-ups for the level in play. Each tap handler passes the
 * jar check, raises its flag in the shared power-up flags, hides its button, attaches a looping
 * animation to the jar's view, then spends one from stock and clicks. Button visibility is derived
 * from those flags and the progress tables, so the flags must be reset at level start before the
 * buttons are laid out.
 */
#include "gameplay/PowerUps.h"

#include "app/AppDelegate.h"
#include "app/AudioPlayerController.h"
#include "gameplay/GamePlayViewController.h"
#include "physics/Animation.h"
#include "physics/AnimationSheet.h"
#include "physics/Box2DAdapter.h"
#include "physics/PhysicsElements.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Transform3D.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/OutletTable.h"
#include "shared/JarScene.h"
#include "shared/NavigationState.h"
#include "shared/PowerUpFlags.h"
#include "shared/SharedServices.h"

#include <algorithm>
#include <numbers>

namespace {

// Compared with the current pack's index; ResultsSaving::kRewardPack holds the same 4, and the two
// must change together.
constexpr int kPowerUpRewardPack = 4;

void playPowerUpClick() {
    if (auto* player = sharedServices().audioPlayer.get())
        player->playAudioWithID(SoundId::Click);
}

float powerUpsMediaNow() {
    return static_cast<float>(platform::Clock::current().mediaTime());
}

// A record without a usable count falls back to 0, which keeps its button hidden.
int stockOf(ProgressRecord record) {
    return progressTables()[record]["Count"].intValue(0);
}

} // namespace

// The actions capture this object by pointer, so it must still be alive and at the same address
// whenever a button fires.
void PowerUps::declareOutlets(platform::OutletTable& table) {
    table.bind("holyWaterBtn", holyWaterBtn);
    table.bind("wingsBtn", wingsBtn);
    table.bind("shieldBtn", shieldBtn);
    table.action("holywaterBtnTapped", [this](platform::Button&) { holywaterBtnTapped(); });
    table.action("shieldBtnTapped", [this](platform::Button&) { shieldBtnTapped(); });
    table.action("wingsBtnTapped", [this](platform::Button&) { wingsBtnTapped(); });
}

// The flags are cleared first because the button pass reads them: a flag left at 1 would keep its
// button hidden in the new level.
void PowerUps::initializePowerUps() {
    auto& flags = powerUpFlags();
    flags.holyWaterActive = 0;
    flags.parachuteActive = 0;
    flags.shieldActive = 0;
    showButtonsByStock();
}

void PowerUps::refreshPowerUpButtons() {
    showButtonsByStock();
}

void PowerUps::showButtonsByStock() {
    AppDelegate::shared().checkValueOfAllKeys();
    const auto& flags = powerUpFlags();
    bool reward = navigationState().currentPack == kPowerUpRewardPack;
    // With a stock of 2 and its flag at 0 a button is shown; with the flag at 1, or a stock of 0,
    // it is hidden.
    const std::pair<platform::Button*, bool> buttons[] = {
        {holyWaterBtn.get(), !flags.holyWaterActive && stockOf(ProgressRecord::HolyWater) >= 1},
        {shieldBtn.get(), !flags.shieldActive && stockOf(ProgressRecord::Shield) >= 1},
        {wingsBtn.get(), !flags.parachuteActive && stockOf(ProgressRecord::Parachute) >= 1}};
    for (auto [button, shown] : buttons)
        if (button)
            button->setHidden(reward || !shown);
}

// The body is tested before its view is looked up, and the view is part of the test because the
// tap handlers dereference it without checking again.
bool PowerUps::jarInPlay() const {
    GameState state = navigationState().gameState;
    return state == GameState::Playing && jarScene().jarBody && jarScene().levelInPlay &&
           Box2DAdapter::viewOf(jarScene().jarBody);
}

// Works on a reference into the progress tables, so the lower count is visible to the next stock
// check at once, and the whole record is then saved. A count of 3 becomes 2; 0 gives max(0, -1)
// and stays 0.
void PowerUps::spendOne(ProgressRecord record) {
    auto& app = AppDelegate::shared();
    app.checkValueOfAllKeys();
    platform::Value& stored = progressTables()[record];
    stored.set("Count", std::max(0, stored["Count"].intValue(0) - 1));
    app.saveValueForKey(progressRecordName(record), stored);
}

void PowerUps::holywaterBtnTapped() {
    if (!jarInPlay())
        return;
    bool pad = screen.deviceLayout() == DeviceLayout::Tablet;
    powerUpFlags().holyWaterActive = 1;
    if (holyWaterBtn)
        holyWaterBtn->setHidden(true);
    platform::View& jarView = *Box2DAdapter::viewOf(jarScene().jarBody);
    if (auto* service = sharedServices().animationPlayer.get()) {
        // Tablet sizes and offsets are twice the phone's, here and in the other two handlers.
        auto layer = service->playAnimation(
            "HoliWaterAnim.png", jarView, pad ? platform::Size{120, 60} : platform::Size{60, 30},
            pad ? platform::Point{50, -20} : platform::Point{25, -10}, powerUpsMediaNow(), 1, 20,
            1.0f, Animation::kForever, "HoliWaterAnim",
            static_cast<std::int32_t>(AnimationSheet::HolyWater));
        // Shrinks the layer to four fifths of the size it was created with: 120 by 60 becomes 96
        // by 48, and 60 by 30 becomes 48 by 24.
        if (layer)
            layer->setBounds(pad ? platform::Rect::make(0, 0, 96, 48)
                                 : platform::Rect::make(0, 0, 48, 24));
    }
    if (pad)
        platform::Log::write("HolyWaterBtn");
    spendOne(ProgressRecord::HolyWater);
    playPowerUpClick();
}

void PowerUps::shieldBtnTapped() {
    if (!jarInPlay())
        return;
    bool pad = screen.deviceLayout() == DeviceLayout::Tablet;
    powerUpFlags().shieldActive = 1;
    if (shieldBtn)
        shieldBtn->setHidden(true);
    platform::View& jarView = *Box2DAdapter::viewOf(jarScene().jarBody);
    if (auto* service = sharedServices().animationPlayer.get())
        service->playAnimation(
            "ShieldAnim.png", jarView, pad ? platform::Size{120, 120} : platform::Size{60, 60},
            pad ? platform::Point{50, 50} : platform::Point{25, 25}, powerUpsMediaNow(), 1, 6, 0.7f,
            Animation::kForever, "ShieldAnim", static_cast<std::int32_t>(AnimationSheet::Shield));
    spendOne(ProgressRecord::Shield);
    playPowerUpClick();
}

// Needs the element factory and the physics world besides a jar in play; all are checked before
// the flag or the stock changes, so a refused tap costs nothing.
void PowerUps::wingsBtnTapped() {
    PhysicsElements* elements = screen.elementFactory();
    if (!jarInPlay() || !elements || !screen.physicsWorld())
        return;
    bool pad = screen.deviceLayout() == DeviceLayout::Tablet;
    powerUpFlags().parachuteActive = 1;
    if (wingsBtn)
        wingsBtn->setHidden(true);
    // Must come before the parachute body is read from the flags below.
    elements->createParachuteEffect(screen.physicsWorld(), screen.playView().get());
    // The block only carries the lift; the wings on the jar are what the player sees.
    if (b2Body* parachute = powerUpFlags().parachuteBody)
        if (auto* view = dynamic_cast<platform::ImageView*>(Box2DAdapter::viewOf(parachute)))
            view->setImage(platform::Image::named(""));
    platform::View& jarView = *Box2DAdapter::viewOf(jarScene().jarBody);
    if (auto* service = sharedServices().animationPlayer.get()) {
        // The two points lie evenly about the x the shield uses: (-32 + 132) / 2 = 50 on tablets,
        // (-16 + 66) / 2 = 25 on phones.
        const platform::Point wings[2] = {pad ? platform::Point{-32, 10} : platform::Point{-16, 5},
                                          pad ? platform::Point{132, 10} : platform::Point{66, 5}};
        for (int i = 0; i < 2; ++i) {
            auto layer = service->playAnimation(
                "WingAnim.png", jarView, pad ? platform::Size{80, 80} : platform::Size{40, 40},
                wings[i], powerUpsMediaNow(), 1, 7, 0.5f, Animation::kForever, "WingAnim",
                static_cast<std::int32_t>(AnimationSheet::Wing));
            // Half a turn about the vertical axis mirrors the second wing, so one sheet serves
            // both sides.
            if (layer && i == 1)
                layer->setTransform(platform::Transform3D::makeRotation(std::numbers::pi, 0, 1, 0));
        }
    }
    spendOne(ProgressRecord::Parachute);
    playPowerUpClick();
}
