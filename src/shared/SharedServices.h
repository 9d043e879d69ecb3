#pragma once

#include "shared/AchievementData.h"

#include <memory>
#include <vector>

class Animation;
class AudioPlayerController;
class AchievementManager;
namespace platform {
class View;
}

/// The objects that the root view controller makes once at launch and every screen reaches.
/// The sound player is released at termination; the rest live until the process ends.
struct SharedServices {
    /// The sprite-sheet animation service.
    std::shared_ptr<Animation> animationPlayer;
    std::shared_ptr<AudioPlayerController> audioPlayer;
    std::shared_ptr<AchievementManager> achievementManager;
    /// The achievements completed since the gameplay screen last showed them, in order.
    std::vector<AchievementData> completedAchievements;
    /// Shells paid per star, indexed by global level − 1; 144 entries, of which 117 to 144
    /// are never read.
    std::vector<int> levelShellValue;
    /// Full-screen white view, hidden when idle: the loading screen's background and the
    /// level-start fade.
    std::shared_ptr<platform::View> fadeView;
    /// Full-screen black view at alpha 0.7 laid under pop-ups.
    std::shared_ptr<platform::View> popupBackdrop;
};

SharedServices& sharedServices();

/// The 144 entries of `levelShellValue`: 25, 30, 35 for in-pack levels 1–5, 6–15 and 16–24
/// of packs 0 and 1; 30, 35, 40 in packs 2 and 3; 40 from level 97 on.
std::vector<int> makeLevelShellValues();
