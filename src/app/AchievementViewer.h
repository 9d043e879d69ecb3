#pragma once

#include "shared/AchievementData.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class ImageView;
class View;
} // namespace platform

/// The level-start achievement bar: up to three achievements the player can earn in the
/// level, on a strip one row high that slides up from the bottom edge of the root view
/// (0.5 s) into the band below the level's floor, where no piece of any level lies, so that
/// it hides nothing the player acts on. Its rows take turns in the strip, the last
/// achievement of the list first, each for `rowDuration(count)`; the strip stays
/// `stayDuration(count)` (5.0 s for one or two rows), slides back down (0.5 s) and then posts
/// "levelstarthidenotification" (no object). The bar stays below the edge until the observer
/// calls `removeAll`; the caller makes a fresh viewer for each bar.
///
/// `removeAll` and the viewer's destruction take the bar off at once and cancel the pending
/// slide-out and the running slides, so nothing runs on a bar that is gone and no
/// notification follows.
class AchievementViewer {
public:
    static constexpr const char* kHideNotification = "levelstarthidenotification";
    static constexpr double kSlideDuration = 0.5;
    /// How long the strip stays at least.
    static constexpr double kStayDuration = 5.0;
    /// Each row is read for at least this long.
    static constexpr double kRowDuration = 2.5;
    /// How long a strip of `rows` rows stays: 5.0 s, or 2.5 s a row when that is longer.
    static double stayDuration(std::size_t rows);
    /// How long each of `rows` rows shows.
    static double rowDuration(std::size_t rows);

    AchievementViewer();
    ~AchievementViewer();
    AchievementViewer(const AchievementViewer&) = delete;
    AchievementViewer& operator=(const AchievementViewer&) = delete;

    /// Builds the bar on the root view and slides it in; the last achievement of the list
    /// takes the top row.
    void addLevelStartAchievement(const std::vector<AchievementData>& achievements);
    void removeAll();
    /// Lays out one row (coin, title with its outline, description, status) in a view of its
    /// own in `inView`; every row takes the strip's one place, and only row 0 shows at first.
    void displayAchievementForData(const AchievementData& data, platform::View& inView, int index);
    /// The rows in turn order (row 0 shows first).
    std::vector<platform::View*> rows() const;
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
    /// Shows row `index` alone.
    void showRow(std::size_t index);
    /// When row `row`'s time is up: the next row, or the slide-out after the last.
    void turnAfter(std::size_t row);

    /// Completions hold this weakly, so none outlives the viewer.
    std::shared_ptr<int> life = std::make_shared<int>(0);
};
