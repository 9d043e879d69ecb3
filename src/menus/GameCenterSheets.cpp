/*
 * Opens the platform's leaderboard and achievement sheets and the in-game achievement list, and
 * moves the shared `gameState` along with them. A sheet comes from its maker, passes through
 * `present` and reports back by `onFinish`, which ends in `finished`. The list is built afresh by
 * `showAllAchievementsData` inside a container view owned elsewhere, and `closeList` takes it
 * down. `listOpen` joins the two paths: it tells `finished` whether a closing sheet uncovers the
 * list or the title.
 */
#include "menus/GameCenterSheets.h"

#include "app/AcheivementTileView.h"
#include "app/AchievementManager.h"
#include "app/AppDelegate.h"
#include "app/AudioPlayerController.h"
#include "app/ViewController.h"
#include "platform/foundation/Log.h"
#include "platform/services/AchievementSheet.h"
#include "platform/services/LeaderboardSheet.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "shared/NavigationState.h"
#include "shared/SharedServices.h"

namespace {

// `closeList` picks what to remove by these tags, so the container's own heading and buttons must
// not carry either number.
constexpr int kListTag = 100;
constexpr int kRowTag = 101;

void playClick() {
    if (auto& audio = sharedServices().audioPlayer)
        audio->playAudioWithID(SoundId::Click);
}

} // namespace

// The makers are public members filled with defaults here, so they can be replaced before a sheet
// is asked for.
GameCenterSheets::GameCenterSheets(Context c) : context(std::move(c)) {
    makeLeaderboardSheet = [] { return platform::LeaderboardSheet::make(); };
    makeAchievementSheet = [] { return platform::AchievementSheet::make(); };
}

GameCenterSheets::~GameCenterSheets() {
    destroy();
}

void GameCenterSheets::GCLeaderBoardBtnTapped() {
    playClick();
    // Only a sheet that shows pauses the title; one that cannot be made leaves it running.
    if (showLeaderboard())
        navigationState().gameState = GameState::GameCenterOpen;
}

// The tablet goes straight to the platform's sheet, while the phones open the in-game list.
// Without a container view the phone tap makes its click and changes nothing else.
void GameCenterSheets::GCAchievementBtnTapped() {
    if (context.layout == DeviceLayout::Tablet) {
        playClick();
        showAchievements();
        return;
    }
    playClick();
    if (!context.achievementView)
        return;
    // The context holds a raw pointer but the view tree takes a shared one, so the container must
    // already be owned by a `shared_ptr`. That owner also has to keep it alive between openings,
    // since `closeList` takes it out of the tree.
    context.homeView->addSubview(context.achievementView->shared_from_this());
    showAllAchievementsData();
    navigationState().gameState = GameState::GameCenterOpen;
}

void GameCenterSheets::lcachievementBtnTapped() {
    if (!context.achievementView)
        return;
    context.homeView->addSubview(context.achievementView->shared_from_this());
    showAllAchievementsData();
    playClick();
    navigationState().gameState = GameState::GameCenterOpen;
}

void GameCenterSheets::lcachievementbackBtnTapped() {
    closeList();
    playClick();
    navigationState().gameState = GameState::Title;
}

void GameCenterSheets::achievementbackBtnTapped() {
    playClick();
    closeList();
    navigationState().gameState = GameState::Title;
}

void GameCenterSheets::achievementGCBtnTapped() {
    playClick();
    showAchievements();
}

// True only when the sheet is really up. A null sheet or a missing root controller is logged and
// refused.
bool GameCenterSheets::present(const std::shared_ptr<platform::GameCenterSheet>& sheet) {
    auto& root = AppDelegate::shared().viewController;
    if (!sheet || !root) {
        platform::Log::write("Game Center sheet cannot be shown");
        return false;
    }
    root->presentViewController(sheet, true);
    // Asking to present doesn't prove that it happened, so the root is asked which sheet it now
    // holds. `shown` is set only after this test, so a refused sheet can't replace the record of
    // one already open.
    if (root->presentedViewController() != sheet.get()) {
        platform::Log::write("Game Center sheet cannot be shown: another sheet is up");
        return false;
    }
    shown = sheet;
    return true;
}

bool GameCenterSheets::showLeaderboard() {
    // An empty maker and a maker that returns null both end as a null sheet, which `present` logs
    // and turns into false.
    auto sheet = makeLeaderboardSheet ? makeLeaderboardSheet() : nullptr;
    if (!sheet)
        return present(nullptr);
    sheet->category = AppDelegate::gameCenterIdentifier("oym");
    sheet->timeScope = platform::LeaderboardTimeScope::Week;
    // The handler captures `this`, which is why `destroy` clears it before this object goes away.
    sheet->onFinish = [this](platform::GameCenterSheet& s) {
        leaderboardViewControllerDidFinish(s);
    };
    return present(sheet);
}

bool GameCenterSheets::showAchievements() {
    auto sheet = makeAchievementSheet ? makeAchievementSheet() : nullptr;
    if (!sheet)
        return present(nullptr);
    sheet->onFinish = [this](platform::GameCenterSheet& s) {
        achievementViewControllerDidFinish(s);
    };
    return present(sheet);
}

void GameCenterSheets::leaderboardViewControllerDidFinish(platform::GameCenterSheet& sheet) {
    (void)sheet;
    finished();
}

void GameCenterSheets::achievementViewControllerDidFinish(platform::GameCenterSheet& sheet) {
    (void)sheet;
    finished();
}

// Both sheets end here. `shown` is emptied so that a later `destroy` finds no sheet to dismiss.
void GameCenterSheets::finished() {
    if (auto& root = AppDelegate::shared().viewController)
        root->dismissViewController(true);
    shown.reset();
    // Over the open list the list's state stays, so the title scene keeps still under it.
    navigationState().gameState = listOpen ? GameState::GameCenterOpen : GameState::Title;
}

// Uses the container without a null test, so callers check `achievementView` first. Without an
// achievement manager the list opens with no rows.
void GameCenterSheets::showAllAchievementsData() {
    std::vector<AchievementData> records;
    if (auto& manager = sharedServices().achievementManager)
        records = manager->getAllAchievementsData();
    double n = static_cast<double>(records.size());
    bool pad = context.layout == DeviceLayout::Tablet;
    int o = context.offset_iphone;
    // Filling the list again while it is open replaces the old scroll view instead of laying a
    // second one over it.
    if (listScroll)
        listScroll->removeFromSuperview();
    // The phone list spans the whole width: an offset of 44 gives 568 points. Its rows then start
    // at x 74 and are 420 wide, which leaves 74 on the right too.
    listScroll = platform::ScrollView::make(pad ? platform::Rect::make(282, 178, 515, 420)
                                                : platform::Rect::make(0, 90, 480 + 2 * o, 240));
    listScroll->tag = kListTag;
    // The height is the row pitch times the record count: ten records make 1200 points on the
    // tablet, scrolled in a 420-point window.
    listScroll->setContentSize(pad ? platform::Size{515, 120 * n} : platform::Size{480, 72 * n});
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The row with index 2 lies at y 240 on the tablet and 144 on a phone. Rows are lower than
        // their pitch, which leaves gaps of 42 and 12 points.
        double y = static_cast<double>(i);
        auto row =
            AcheivementTileView::initWithFrame(pad ? platform::Rect::make(0, 120 * y, 490, 78)
                                                   : platform::Rect::make(30 + o, 72 * y, 420, 60));
        row->addAchievementView(records[i].isCompleted() ? "Yellow panel for aich.png"
                                                         : "Green panel for aich.png",
                                records[i]);
        row->tag = kRowTag;
        listScroll->addSubview(row);
    }
    context.achievementView->setHidden(false);
    // On the container's board where it has one (the tablet's), below its own heading and
    // buttons, which the phones' list reaches down over.
    const platform::View* board = nullptr;
    // The first image view among the container's direct children counts as the board, so the order
    // of its subviews matters.
    for (const auto& child : context.achievementView->subviews())
        if (dynamic_cast<const platform::ImageView*>(child.get())) {
            board = child.get();
            break;
        }
    if (board)
        context.achievementView->insertSubviewAbove(listScroll, board);
    else
        context.achievementView->insertSubview(listScroll, 0);
    listOpen = true;
}

void GameCenterSheets::closeList() {
    if (!context.achievementView)
        return;
    // Iterates over a copy, because removing a view changes the container's own list of children.
    // The rows sit inside the scroll view and leave with it.
    auto children = context.achievementView->subviews();
    for (auto& view : children)
        if (view->tag == kListTag || view->tag == kRowTag)
            view->removeFromSuperview();
    listScroll.reset();
    context.achievementView->removeFromSuperview();
    listOpen = false;
}

// Leaves `gameState` alone. A second call, such as the destructor's after an explicit one, finds
// nothing left to close.
void GameCenterSheets::destroy() {
    if (shown) {
        // Cleared before the dismissal, so that closing the sheet can't lead back into `finished`
        // during teardown.
        shown->onFinish = nullptr;
        if (auto& root = AppDelegate::shared().viewController)
            if (root->presentedViewController() == shown.get())
                root->dismissViewController(false);
        shown.reset();
    }
    if (listOpen && context.achievementView)
        closeList();
    // Comes after `closeList`, which needs the container. From here on the list's buttons find
    // null and open nothing.
    context.achievementView = nullptr;
}
