#pragma once

#include "shared/DeviceLayout.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Button;
class ImageView;
class Label;
class ScrollView;
class View;
} // namespace platform

/// Level select of the home screen: the levels of `currentPack` with the stars won so far.
/// A normal pack shows 24 buttons in rows of six and opens one new level at a time; the
/// reward pack shows 20 buttons in four rows under headers, rows two to four opening only
/// when packs 1, 2 and 3 hold all 72 stars. Every opening builds the page afresh from the
/// pack file.
class LevelSelect {
public:
    static constexpr int kLevelsPerPack = 24;
    static constexpr int kRewardLevels = 20;

    struct Context {
        DeviceLayout layout = DeviceLayout::Tablet;
        int offset_iphone = 0;
        platform::View* levelSelectView = nullptr;
        platform::ScrollView* levelScroll = nullptr;
        platform::ImageView* levelBG = nullptr;
        platform::Label* totalLevelSL = nullptr;
        platform::Label* totalLevelSLScript = nullptr;
        platform::ImageView* starLevelImage = nullptr;
        /// Half stars of each pack as the pack room last counted them.
        std::function<int(int pack)> roomStarsCount;
        std::function<void(const std::string&, const std::string&, const std::string&, int)>
            displayPopUp;
        /// Hands the screen over to the gameplay screen for button `tag` of `currentPack`.
        std::function<void(int tag)> startLevel;
        /// Told once the levels of a pack are shown, for what may be made while the player
        /// chooses.
        std::function<void()> levelsShown;
    };

    /// What a level button shows, read back by tests and pictures.
    enum class Slot { Empty, Full, Half };

    explicit LevelSelect(Context context);

    /// The pictures the level select of `pack` shows in `layout` (its backdrop, its buttons
    /// open and locked, their stars), to be asked for ahead of it.
    static std::vector<std::string> picturesOf(int pack, DeviceLayout layout);
    void createLevelSelectView();
    /// A level's stored half stars, −1 when never completed; a missing pack file is made.
    static int getSavedStars(int levelIndex, int pack);
    /// Starts the level of button `tag` (1 to 24, or 1 to 20 in the reward pack) or shows
    /// why it cannot; false when it refused.
    bool levelBtnTapped(int tag);
    /// Back to the pack room.
    void levelHomeBtnTapped();

    /// The level button of `tag` on the page, or null.
    platform::Button* levelButton(int tag) const;
    /// Whether the button of `tag` shows the lock (disabled in a normal pack).
    bool isLocked(int tag) const;
    /// The number label over the button of `tag`.
    platform::Label* numberLabel(int tag) const;
    /// The three star slots of a level button, from the left.
    std::array<Slot, 3> stars(int tag) const;

private:
    void buildNormalPack(int pack);
    void buildRewardPack();
    void showTotal(int pack);
    bool pad() const { return context.layout == DeviceLayout::Tablet; }

    Context context;
    std::array<std::shared_ptr<platform::ImageView>, 4> levelSelectHeader{};
    /// Locked state of each button by tag − 1.
    std::array<bool, kLevelsPerPack> locked{};
    /// The level labels of the open levels' starts, whose texts are made while the page shows.
    std::shared_ptr<platform::View> levelLabelsAhead;
};
