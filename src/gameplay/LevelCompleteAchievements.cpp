/*
 * Runs three displays over the level-complete view: a reveal of the level's achievements, a list
 * of all of them, and the Game Center sheet. In the reveal, completed tiles fly off one at a time:
 * the end of a tile's three animations scrolls the rows up by one, and the end of that scroll
 * starts the next waiting tile. The tiles' tags hold the progress, so a tile has to be retagged
 * before it flies. Whether the reveal or the list is up is read from its container's superview,
 * not from a flag.
 */
#include "gameplay/LevelCompleteAchievements.h"

#include "app/AcheivementTileView.h"
#include "app/AchievementManager.h"
#include "app/AppDelegate.h"
#include "app/AudioPlayerController.h"
#include "app/ViewController.h"
#include "platform/animation/BasicAnimation.h"
#include "platform/animation/KeyframeAnimation.h"
#include "platform/animation/Layer.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Path.h"
#include "platform/graphics/Transform3D.h"
#include "platform/services/AchievementSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/OutletTable.h"
#include "platform/ui/ScrollView.h"
#include "shared/NavigationState.h"
#include "shared/SharedServices.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Levels of this pack get no reveal; the player goes straight on.
constexpr int kRewardPack = 4;
// Tags inside the reveal and the list.
constexpr int kScrollTag = 100;
constexpr int kWaitingTag = 101; // a completed tile that has not flown (in the list: every tile)
constexpr int kOpenTag = 102;    // an achievement not completed
// A tile gets this tag as its flight starts, so the search for waiting tiles does not find it
// twice.
constexpr int kFlownTag = 103;
constexpr const char* kYellowPanel = "Yellow panel for aich.png";
constexpr const char* kGreenPanel = "Green panel for aich.png";

// Stays silent when there is no audio player.
void playSound(SoundId sound) {
    if (auto* player = sharedServices().audioPlayer.get())
        player->playAudioWithID(sound);
}

} // namespace

/// The tiles' animations outlive neither the reveal nor this object: the delegate they keep
/// alive forgets its owner when the owner goes.
class LevelCompleteAchievements::TileDelegate : public platform::AnimationDelegate {
public:
    // The pointer is plain and non-owning; the destructor of the owner sets it to null.
    explicit TileDelegate(LevelCompleteAchievements* owner) : owner(owner) {}
    void animationDidStop(const std::shared_ptr<const platform::Animation>& animation,
                          bool finished) override {
        if (owner && animation)
            owner->animationDidStop(*animation, finished);
    }
    LevelCompleteAchievements* owner;
};

// One delegate serves all the tiles' animations. The sheet's maker is a replaceable function, and
// an empty one counts as a sheet that cannot be shown.
LevelCompleteAchievements::LevelCompleteAchievements(Context c)
    : context(std::move(c)), delegate(std::make_shared<TileDelegate>(this)) {
    makeAchievementSheet = [] { return platform::AchievementSheet::make(); };
}

LevelCompleteAchievements::~LevelCompleteAchievements() {
    // Comes before the teardown: an animation that stops because its tile is removed then finds no
    // owner to call.
    delegate->owner = nullptr;
    destroy();
}

// An outlet can stay empty: the reveal is then skipped, and the list does not open.
void LevelCompleteAchievements::declareOutlets(platform::OutletTable& table) {
    table.bind("achievementEffectsView", achievementEffectsView);
    table.bind("achievementView", achievementView);
    table.bind("lcachievementBtn", lcachievementBtn);
    table.bind("achievementNextBtn", achievementNextBtn);
    table.bind("achievementBackBtn", achievementBackBtn);
    table.bind("achievementGCBtn", achievementGCBtn);
}

// Only takes the containers off; their tiles and scroll views stay until `closeReveal` and
// `closeList` clear them.
void LevelCompleteAchievements::takeOffScreen() {
    for (auto* container : {achievementEffectsView.get(), achievementView.get()})
        if (container)
            container->removeFromSuperview();
}

// The measures shared by the reveal and the list. `pitch` is both the distance between the tops of
// two rows and the step of the reveal's scroll, so the two stay in line: the third tile lies at
// twice the pitch, and two steps bring it to the top.
LevelCompleteAchievements::Geometry LevelCompleteAchievements::geometry() const {
    switch (context.layout()) {
    case DeviceLayout::Tablet:
        return {120, 515, 0, 490, 78};
    case DeviceLayout::Phone:
        return {72, 480, 30, 420, 60};
    case DeviceLayout::TallPhone:
        return {72, 480, 74, 420, 60};
    }
    return {};
}

// Makes the empty scroll view, tall enough inside for `rows` tiles. The reveal's is shorter than
// the list's, 216 points against 240 on phones and 360 against 420 on the tablet.
std::shared_ptr<platform::ScrollView> LevelCompleteAchievements::makeList(bool reveal,
                                                                          double rows) {
    platform::Rect frame;
    switch (context.layout()) {
    case DeviceLayout::Tablet:
        frame = reveal ? platform::Rect::make(282, 228, 515, 360)
                       : platform::Rect::make(282, 178, 515, 420);
        break;
    case DeviceLayout::Phone:
        frame = platform::Rect::make(0, 90, 480, reveal ? 216 : 240);
        break;
    case DeviceLayout::TallPhone:
        frame = platform::Rect::make(0, 90, 568, reveal ? 216 : 240);
        break;
    }
    Geometry g = geometry();
    auto scroll = platform::ScrollView::make(frame);
    // `closeList` finds the scroll view by this tag, and `closeReveal` because the tag is not
    // zero.
    scroll->tag = kScrollTag;
    scroll->setContentSize({g.contentWidth, rows * g.pitch});
    return scroll;
}

// Gathers the achievements completed in the level and those offered for the next one, builds a
// tile for each and starts the first flight. With nothing completed it calls `showNxtLvl` instead.
void LevelCompleteAchievements::showAllAchievementsDataForEffect() {
    auto& nav = navigationState();
    if (isRevealShown())
        return;
    auto* manager = sharedServices().achievementManager.get();
    const auto& completed = sharedServices().completedAchievements;
    // A copy, so that adding the offered ones leaves the shared list as it was.
    std::vector<AchievementData> shown = completed;
    if (manager) {
        // The unlocking for the next level is asked for before the selection, and before the test
        // below, so it also happens when no reveal is shown.
        manager->checkAchievementToUnlockForLevel(nav.currentLevel + 1);
        // An offered achievement whose ID is already among the completed ones is left out, so it
        // gets no second tile.
        auto offered = manager->selectAchievementsForLevelID(nav.currentLevel + 1);
        // The offered ones come lowest ID first, after those completed in the level.
        for (auto it = offered.rbegin(); it != offered.rend(); ++it)
            if (std::none_of(shown.begin(), shown.end(),
                             [&](const AchievementData& a) { return a.ID == it->ID; }))
                shown.push_back(*it);
    }
    // Offered achievements alone do not open the reveal; at least one must have been completed.
    if (completed.empty() || nav.currentPack == kRewardPack || !achievementEffectsView) {
        context.showNxtLvl();
        return;
    }

    context.screen->addSubview(achievementEffectsView);
    revealScroll = makeList(true, static_cast<double>(shown.size()));
    // The player cannot drag the rows; they move only by the steps set in `animationDidStop`.
    revealScroll->scrollEnabled = false;
    // Below the container's own buttons, which its frame reaches over on the phones.
    achievementEffectsView->insertSubview(revealScroll, 0);
    Geometry g = geometry();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        auto tile = AcheivementTileView::initWithFrame(platform::Rect::make(
            g.tileX, g.pitch * static_cast<double>(i), g.tileWidth, g.tileHeight));
        bool done = shown[i].isCompleted();
        tile->addAchievementView(done ? kYellowPanel : kGreenPanel, shown[i]);
        // Only completed tiles wait for a flight; the others stay in their rows.
        tile->tag = done ? kWaitingTag : kOpenTag;
        revealScroll->addSubview(tile);
    }
    scrollIndex = 0;
    if (platform::View* first = revealScroll->viewWithTag(kWaitingTag)) {
        // Retagged before the flight, or the search after the scroll would return this tile again.
        first->tag = kFlownTag;
        showEffectForView(*first);
    }
}

// Starts three animations on the tile's layer: it rises, shrinks to a tenth and fades out. The end
// flags are cleared first, as they are shared by all tiles and only one flies at a time.
void LevelCompleteAchievements::showEffectForView(platform::View& tile) {
    playSound(SoundId::Star);
    firstAnimFinished = secondAnimFinished = thirdAnimFinished = 0;
    platform::Point c = tile.center();
    platform::Path path;
    path.moveTo(c);
    // The path leads 50 points to the right and about 100 up from the tile's centre.
    path.addQuadCurveTo({c.x + 50, c.y - 100}, {c.x + 50, c.y - 110});

    auto& layer = *tile.layer();
    // All three share this start, a second from now on the layer's own clock, and last a second,
    // so the tile is gone about two seconds after the call.
    double begin = layer.currentTime() + 1.0;
    auto prepare = [&](platform::Animation& animation, const char* name) {
        animation.beginTime = begin;
        animation.duration = 1.0;
        // Together with the forward fill this keeps the final look. The layer's own values are not
        // changed, so without it the tile would jump back to its row at full size.
        animation.removedOnCompletion = false;
        animation.fillMode = platform::FillMode::Forwards;
        animation.delegate = delegate;
        // The name by which `animationDidStop` tells the three apart.
        animation.setValue("anim", platform::Value(std::string(name)));
    };
    auto rise = platform::KeyframeAnimation::make("position");
    rise->path = path;
    prepare(*rise, "FirstAnim");
    auto shrink = platform::BasicAnimation::make("transform");
    shrink->fromValue = platform::Transform3D::identity();
    shrink->toValue = platform::Transform3D::makeScale(0.1, 0.1, 1);
    prepare(*shrink, "SecondAnim");
    auto fade = platform::BasicAnimation::make("opacity");
    fade->fromValue = 1.0;
    fade->toValue = 0.0;
    prepare(*fade, "ThirdAnim");
    layer.addAnimation(*rise, "FirstAnim");
    layer.addAnimation(*shrink, "SecondAnim");
    layer.addAnimation(*fade, "ThirdAnim");
}

// Waits until all three animations of the tile have ended, in whatever order they report, and then
// scrolls up by one row.
void LevelCompleteAchievements::animationDidStop(const platform::Animation& animation,
                                                 bool finished) {
    // An animation taken off early (the reveal closed under it) moves nothing on.
    if (!finished || !revealScroll)
        return;
    std::string name = animation.value("anim").stringValue();
    if (name == "FirstAnim")
        firstAnimFinished = 1;
    else if (name == "SecondAnim")
        secondAnimFinished = 1;
    else if (name == "ThirdAnim")
        thirdAnimFinished = 1;
    // The first two reports end here; the third goes on.
    if (!(firstAnimFinished && secondAnimFinished && thirdAnimFinished))
        return;
    firstAnimFinished = secondAnimFinished = thirdAnimFinished = 0;
    scrollIndex += 1;
    // Set before the scroll starts, so that its end is heard; `closeReveal` takes it off again.
    revealScroll->didEndScrollingAnimation = [this](platform::ScrollView& scroll) {
        scrollViewDidEndScrollingAnimation(scroll);
    };
    // The offset is counted from the top and not added to the current one: after the second tile
    // `scrollIndex` is 2 and the offset twice the pitch.
    revealScroll->setContentOffset({0, scrollIndex * geometry().pitch}, true);
}

void LevelCompleteAchievements::scrollViewDidEndScrollingAnimation(
    platform::ScrollView& scrollView) {
    // Nothing left to fly: the reveal rests on the next level's achievements until its
    // own Next.
    if (platform::View* next = scrollView.viewWithTag(kWaitingTag)) {
        next->tag = kFlownTag;
        showEffectForView(*next);
    }
}

// Closes the reveal before going on, so a second tap finds it gone and does not move on twice.
void LevelCompleteAchievements::lcnextBtnTapped() {
    if (!isRevealShown())
        return;
    closeReveal();
    context.showNxtLvl();
}

// Can be called with the reveal closed or never opened, as `destroy` does.
void LevelCompleteAchievements::closeReveal() {
    if (revealScroll) {
        // The container still holds the scroll view at this point, so the callback is cleared
        // before our own reference goes.
        revealScroll->didEndScrollingAnimation = nullptr;
        revealScroll.reset();
    }
    if (!achievementEffectsView)
        return;
    // A copy of the children, since removing a view changes the container's own list.
    auto children = achievementEffectsView->subviews();
    for (auto& view : children)
        if (view->tag != 0)
            view->removeFromSuperview();
    achievementEffectsView->removeFromSuperview();
    firstAnimFinished = secondAnimFinished = thirdAnimFinished = 0;
}

void LevelCompleteAchievements::lcachievementBtnTapped() {
    if (!achievementView || isListShown())
        return;
    context.screen->addSubview(achievementView);
    showAllAchievementsData();
    playSound(SoundId::Click);
}

// Builds the list anew from the manager's records, or an empty one without a manager. It needs
// `achievementView`, which `lcachievementBtnTapped` checks before calling.
void LevelCompleteAchievements::showAllAchievementsData() {
    std::vector<AchievementData> records;
    if (auto* manager = sharedServices().achievementManager.get())
        records = manager->getAllAchievementsData();
    // The previous list goes first, so a repeated call does not lay one over the other.
    if (listScroll)
        listScroll->removeFromSuperview();
    listScroll = makeList(false, static_cast<double>(records.size()));
    Geometry g = geometry();
    for (std::size_t i = 0; i < records.size(); ++i) {
        auto tile = AcheivementTileView::initWithFrame(platform::Rect::make(
            g.tileX, g.pitch * static_cast<double>(i), g.tileWidth, g.tileHeight));
        tile->addAchievementView(records[i].isCompleted() ? kYellowPanel : kGreenPanel, records[i]);
        tile->tag = kWaitingTag;
        listScroll->addSubview(tile);
    }
    // Put at the bottom, so the container's own views lie above it.
    achievementView->insertSubview(listScroll, 0);
}

void LevelCompleteAchievements::lcachievementbackBtnTapped() {
    if (!isListShown())
        return;
    closeList();
    playSound(SoundId::Click);
}

// Dropping `listScroll` does not take the list off the container, which holds it too; the loop
// below finds it by its tag.
void LevelCompleteAchievements::closeList() {
    listScroll.reset();
    if (!achievementView)
        return;
    auto children = achievementView->subviews();
    for (auto& view : children)
        if (view->tag == kScrollTag || view->tag == kWaitingTag)
            view->removeFromSuperview();
    achievementView->removeFromSuperview();
}

// The click sounds whether or not the sheet could be shown.
void LevelCompleteAchievements::lcachievementGCBtnTapped() {
    showAchievements();
    playSound(SoundId::Click);
}

// Presents the sheet over the app's root controller and returns whether it really came up.
bool LevelCompleteAchievements::showAchievements() {
    auto made = makeAchievementSheet ? makeAchievementSheet() : nullptr;
    auto& root = AppDelegate::shared().viewController;
    if (!made || !root) {
        platform::Log::write("Game Center sheet cannot be shown");
        return false;
    }
    made->onFinish = [this](platform::GameCenterSheet& s) {
        achievementViewControllerDidFinish(s);
    };
    root->presentViewController(made, true);
    // Presenting gives no answer, so the root is asked what it shows. If that is another sheet,
    // ours is let go and its callback cleared.
    if (root->presentedViewController() != made.get()) {
        made->onFinish = nullptr;
        platform::Log::write("Game Center sheet cannot be shown: another sheet is up");
        return false;
    }
    // Kept only after success, so a failed attempt does not replace a sheet that is still up.
    sheet = made;
    return true;
}

void LevelCompleteAchievements::achievementViewControllerDidFinish(
    platform::GameCenterSheet& finished) {
    (void)finished;
    // Dismisses what the root presents; moving `sheet` out afterwards makes `sheetShown` give null
    // at once, though the object lives until the next turn.
    if (auto& root = AppDelegate::shared().viewController)
        root->dismissViewController(true);
    // The sheet goes on the next turn: its own Done button is still calling in.
    platform::RunLoop::main().perform([keep = std::move(sheet)] {});
}

platform::GameCenterSheet* LevelCompleteAchievements::sheetShown() const {
    return sheet.get();
}

bool LevelCompleteAchievements::isRevealShown() const {
    return achievementEffectsView && achievementEffectsView->superview() != nullptr;
}

bool LevelCompleteAchievements::isListShown() const {
    return achievementView && achievementView->superview() != nullptr;
}

// Closes all three displays. It can run more than once: the sheet is reset, and the two closing
// methods accept what is already closed.
void LevelCompleteAchievements::destroy() {
    if (sheet) {
        // Cleared before the dismissal, so the sheet cannot call back into an object being torn
        // down.
        sheet->onFinish = nullptr;
        if (auto& root = AppDelegate::shared().viewController)
            if (root->presentedViewController() == sheet.get())
                root->dismissViewController(false);
        sheet.reset();
    }
    closeReveal();
    closeList();
}
