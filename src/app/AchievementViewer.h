#pragma once

#include "shared/AchievementData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class ImageView;
class View;
} // namespace platform

/// The level-start achievement bar: up to three achievements the player can earn in the
/// level, every one on a row of its own, on a bar that slides up from the bottom edge of the
/// root view (0.5 s), stays 5.0 s, slides back down (0.5 s) and then posts
/// "levelstarthidenotification" (no object). While it stands it covers the lower part of the
/// level; the gameplay screen takes it away at the player's first touch. The bar stays below
/// the edge until the observer calls `removeAll`; the caller makes a fresh viewer for each
/// bar.
///
/// `removeAll` and the viewer's destruction take the bar off at once and cancel the pending
/// slide-out and the running slides, so nothing runs on a bar that is gone and no
/// notification follows.
class AchievementViewer {
public:
    static constexpr const char* kHideNotification = "levelstarthidenotification";
    static constexpr double kSlideDuration = 0.5;
    static constexpr double kStayDuration = 5.0;

    AchievementViewer();
    ~AchievementViewer();
    AchievementViewer(const AchievementViewer&) = delete;
    AchievementViewer& operator=(const AchievementViewer&) = delete;

    /// Builds the bar on the root view and slides it in; the last achievement of the list
    /// takes the top row.
    void addLevelStartAchievement(const std::vector<AchievementData>& achievements);
    void removeAll();
    /// Lays out one row (coin, title with its outline, description, status) in `inView`.
    void displayAchievementForData(const AchievementData& data, platform::View& inView, int index);
    /// "Done" for a completed achievement, else "<progress> done".
    static std::string setCurrentStatus(const AchievementData& data);

    void slideInScreen();
    void slideOutScreen();
    void animationInDidStop();
    void animationOutDidStop();

    /// 44 on the tall phone, else 0; set each time a bar is built.
    std::int32_t offset_iphone = 0;
    /// The bar while one is built, else none.
    std::shared_ptr<platform::ImageView> bgView;

private:
    /// Slides the bar in from below the root view or back out; the matching "did stop"
    /// follows only while this viewer and the same bar are still there.
    void slideBar(bool in);

    /// Completions hold this weakly, so none outlives the viewer.
    std::shared_ptr<int> life = std::make_shared<int>(0);
};
