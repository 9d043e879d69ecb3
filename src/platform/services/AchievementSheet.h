#pragma once

#include "platform/services/GameCenterSheet.h"

#include <memory>

namespace platform {

/// The Game Center achievement sheet: every achievement the game describes, with the
/// player's progress as Game Center holds it ("Completed", a percentage, or "Not started").
/// The list is asked for when the view loads and arrives on a later run-loop turn; until
/// then, and when Game Center refuses (no signed-in player, no service), a line says so.
class AchievementSheet : public GameCenterSheet {
public:
    static std::shared_ptr<AchievementSheet> make();
    AchievementSheet();

    void viewDidLoad() override;
};

} // namespace platform
