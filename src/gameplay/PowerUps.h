#pragma once

#include "shared/ProgressRecord.h"

#include <memory>

class GamePlayViewController;
namespace platform {
class Button;
class OutletTable;
} // namespace platform

/// The three power-up buttons of the display: holy water (no spill), the shield (hazards
/// and bullets do not break the jar) and the parachute (a block hinged above the jar that
/// the world update lifts). A button shows while its stock ("Count" of its progress record)
/// is at least 1, never in the reward pack; a tap sets the power-up's flag for the rest of
/// the level, starts its endless animation on the jar, hides the button and takes one from
/// the stock in the progress file. The effects themselves live with their readers (the
/// spill checks, the contact rules, the world update). Main thread only.
class PowerUps {
public:
    /// `screen` owns this object and outlives it.
    explicit PowerUps(GamePlayViewController& screen) : screen(screen) {}

    void declareOutlets(platform::OutletTable& table);

    /// The level start: the three flags cleared, each button shown by its stock.
    void initializePowerUps();
    /// After the shop opened from the pause menu closes: the buttons follow the new stock,
    /// while a power-up already used in this level keeps acting and keeps its button hidden.
    void refreshPowerUpButtons();

    void holywaterBtnTapped();
    void shieldBtnTapped();
    void wingsBtnTapped();

    platform::Button* holyWaterButton() const { return holyWaterBtn.get(); }
    platform::Button* shieldButton() const { return shieldBtn.get(); }
    platform::Button* wingsButton() const { return wingsBtn.get(); }

private:
    /// A jar in play that a power-up can act on: the level is being played and its jar is
    /// alive. After a loss the jar is gone and a tap does nothing (and costs nothing).
    bool jarInPlay() const;
    /// Shows or hides each button by its stock; in the reward pack all three stay hidden.
    /// A button whose power-up is active in this level stays hidden.
    void showButtonsByStock();
    /// One taken from the power-up's stock (never below 0), saved in the progress file.
    static void spendOne(ProgressRecord record);

    GamePlayViewController& screen;
    std::shared_ptr<platform::Button> holyWaterBtn, wingsBtn, shieldBtn;
};
