#pragma once

#include "shared/DeviceLayout.h"
#include "shared/GameState.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class Button;
class Label;
class ScrollView;
class Timer;
} // namespace platform

/// The pack room of the home screen: a paged strip of six pack buttons (four packs, the
/// reward pack and a "coming soon" page) with the stars collected. The centred page is
/// opaque and its neighbours fade by their distance; locked packs show their lock image and,
/// on the tablet, a badge that names the stars that open them and leads to the shop.
class PackRoom {
public:
    static constexpr int kPackCount = 6;
    static constexpr int kRewardPack = 4;
    /// The level select's pictures of the open pack in the middle of the room are asked for
    /// ahead, as the room opens or comes to rest on a pack, and kept this long once decoded.
    static constexpr double kLevelsAheadSeconds = 15;

    /// What the room reaches of its screen. The views are the screen's outlets, alive while
    /// the room is.
    struct Context {
        DeviceLayout layout = DeviceLayout::Tablet;
        platform::ScrollView* packScroll = nullptr;
        platform::Label* totalPackStars = nullptr;
        platform::Label* totalPackStarsScript = nullptr;
        /// Opens level select of `currentPack` (`gameState` is `LevelSelect` by then).
        std::function<void()> createLevelSelectView;
        /// The screen's three-line pop-up, layout 1 or 2.
        std::function<void(const std::string&, const std::string&, const std::string&, int)>
            displayPopUp;
        /// Plays the storyboard of locked pack 1, 2 or 3.
        std::function<void(int pack)> playStoryboard;
        /// Opens the shop over the room; it restores `PackRoom` and posts "StoreClose".
        /// False when no shop opened, with nothing changed.
        std::function<bool()> openStore;
    };

    explicit PackRoom(Context context);
    ~PackRoom();
    PackRoom(const PackRoom&) = delete;
    PackRoom& operator=(const PackRoom&) = delete;

    /// Builds the six buttons, the badges and the total.
    void createRoomView();
    /// Refreshes images, badges, counts and the total on the buttons already built.
    void updateRoomView();
    /// A pack button: level select, the reward pack's message or a locked pack's storyboard.
    void packBtnTapped(int pack);

    // The strip's scroll-view callbacks.
    void scrollViewWillBeginDragging();
    void scrollViewDidScroll();
    void scrollViewDidEndDecelerating();
    /// The squash pulse of the settled page.
    void changePackBtn(int page);

    void addUnlockBtnForPackBtn(platform::Button& button);
    void removeUnlockBtnForPackBtn(platform::Button& button);
    void unlockBtnTapped();
    /// Opens the shop over the room and redraws the room when it closes ("StoreClose").
    /// Whether the shop opened.
    bool openStoreOverRoom();
    /// The shop closed over the room: refresh it; phones show the pull tab.
    void storeClosed();
    /// Offset 0 now and, 0.1 s later, the animated scroll to `currentPack` (`scroll`).
    void scrollToCurrentPack();
    void scroll();
    /// Removes the six slots' buttons, badges and caption labels; `createRoomView` builds
    /// them again.
    void clearSlots();
    /// Removes every view the room made and stops its timer and observation.
    void destroy();

    /// 550 points on the tablet, 260 on phones.
    double pageWidth() const;
    /// Half stars stored in pack `pack`'s file at the last build or refresh.
    int roomStarsCount(int pack) const { return starsCount[static_cast<std::size_t>(pack)]; }
    platform::Button* packButton(int pack) const {
        return packBtn[static_cast<std::size_t>(pack)].get();
    }
    /// Whether pack 0 to 3 opens by the progress records (pack 0 always does).
    static bool packOpen(int pack);

private:
    void askAheadForLevelsOf(int pack);
    void refreshPack(int pack);
    void showTotal();
    bool pad() const { return context.layout == DeviceLayout::Tablet; }

    Context context;
    std::array<std::shared_ptr<platform::Button>, kPackCount> packBtn{};
    std::array<std::shared_ptr<platform::Label>, kPackCount> packLbl{}, packLblScript{};
    std::array<int, kPackCount> starsCount{};
    std::shared_ptr<platform::Timer> scrollTimer;
    bool observingStore = false;
};
