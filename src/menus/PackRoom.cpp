/*
 * Builds the strip's buttons once and afterwards redraws them from the progress records. The build
 * and each refresh read the locks and stars pack by pack, keep the half stars in one array and sum
 * that array into the total line. Scrolling fades the pages by distance, and a page that comes to
 * rest pulses while the level pictures of an open pack are requested. A tap sets the navigation
 * state before it asks the screen for the level select. The button, scroll, timer and shop
 * callbacks hold a plain pointer to the room, so the teardown has to detach them before the room
 * goes.
 */
#include "menus/PackRoom.h"

#include "app/AppDelegate.h"
#include "app/AudioPlayerController.h"
#include "menus/HalfStarLabel.h"
#include "menus/LevelSelect.h"
#include "menus/PullTab.h"
#include "platform/animation/BasicAnimation.h"
#include "platform/animation/Layer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Transform3D.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawAhead.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "shared/NavigationState.h"
#include "shared/ProgressMirror.h"
#include "shared/ProgressRecord.h"
#include "shared/SharedServices.h"

#include <cstdio>
#include <cstdlib>

using platform::Button;
using platform::Color;
using platform::Font;
using platform::Image;
using platform::Label;
using platform::Rect;

namespace {

// Badges lie in the strip beside the pack buttons, whose tags are 0 to 5. The offset keeps the two
// apart: the badge of pack 2 has tag 102, which is how it is found again for removal.
constexpr int kBadgeTagOffset = 100;

// The pattern must take exactly one int. Text beyond 63 characters is cut off, not overrun.
std::string formatted(const char* pattern, int value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// The callers compare the result with 1, so another value counts as locked.
int lockOf(ProgressRecord record) {
    return progressTables()[record]["Lock"].intValue(0);
}

// This one record opens packs 1 to 3 whatever their own records say. `packOpen` does not look at
// it, so callers have to test both.
bool everyPackUnlocked() {
    return lockOf(ProgressRecord::AllLevelUnlocked) == 1;
}

void playPackRoomClick() {
    if (auto& audio = sharedServices().audioPlayer)
        audio->playAudioWithID(SoundId::Click);
}

// The stars that open packs 1, 2 and 3 by play, as the badge names them.
int starsToOpen(int pack) {
    switch (pack) {
    case 2:
        return 125;
    case 3:
        return 200;
    // `refreshPack` adds badges for packs 1 to 3, so from there this case is pack 1.
    default:
        return 60;
    }
}

} // namespace

PackRoom::PackRoom(Context c) : context(std::move(c)) {
}

PackRoom::~PackRoom() {
    destroy();
}

// The distance from one button's left edge to the next, not the button's width: 470 + 80 points of
// gap on the tablet, 240 + 20 on phones.
double PackRoom::pageWidth() const {
    return pad() ? 550 : 260;
}

// The records count packs from 1 and this index from 0, so pack 1 reads `Pack2Unlocked`. The
// reward pack gives false here, as its lock is a flag in the progress mirror.
bool PackRoom::packOpen(int pack) {
    switch (pack) {
    case 0:
        return true;
    case 1:
        return lockOf(ProgressRecord::Pack2Unlocked) == 1;
    case 2:
        return lockOf(ProgressRecord::Pack3Unlocked) == 1;
    case 3:
        return lockOf(ProgressRecord::Pack4Unlocked) == 1;
    default:
        return false;
    }
}

// Needs `packScroll` set and the slots empty: it adds new buttons without taking old ones out of
// the strip, so a rebuild has to go through `clearSlots` first.
void PackRoom::createRoomView() {
    if (auto& audio = sharedServices().audioPlayer)
        audio->stopAllFishSounds();
    auto& scroll = *context.packScroll;
    // Without clipping, the neighbouring pages stay visible outside the strip's own bounds.
    scroll.setClipsToBounds(false);
    scroll.pagingEnabled = true;
    AppDelegate::shared().checkValueOfAllKeys();
    progressMirror().shellBalance = progressTables()[ProgressRecord::Shell]["Count"].intValue(0);
    for (int p = 0; p < kPackCount; ++p) {
        auto frame = pad() ? Rect::make(550 * p, 0, 470, 451) : Rect::make(260 * p, 0, 240, 225);
        auto button = Button::make(frame);
        button->tag = p;
        button->exclusiveTouch = true;
        button->adjustsImageWhenDisabled = false;
        button->addTarget(platform::ControlEvent::TouchUpInside,
                          [this, p](Button&) { packBtnTapped(p); });
        scroll.addSubview(button);
        packBtn[static_cast<std::size_t>(p)] = button;
        // Two caption labels that stay hidden: the pack's name is drawn on its image.
        for (auto* slot :
             {&packLbl[static_cast<std::size_t>(p)], &packLblScript[static_cast<std::size_t>(p)]}) {
            *slot = Label::make(Rect::make(0, 0, frame.size.width, 40));
            (*slot)->setHidden(true);
            button->addSubview(*slot);
        }
    }
    // `refreshPack` uses the button and both captions of its slot, and `showTotal` below needs the
    // counts it stores.
    for (int p = 0; p < kPackCount; ++p)
        refreshPack(p);
    scroll.showsHorizontalScrollIndicator = false;
    // Six pages: 6 × 550 = 3300 or 6 × 260 = 1560. The width has to change with `kPackCount` and
    // `pageWidth`.
    scroll.setContentSize(pad() ? platform::Size{3300, 0} : platform::Size{1560, 0});
    scroll.didScroll = [this](platform::ScrollView&) { scrollViewDidScroll(); };
    scroll.willBeginDragging = [this](platform::ScrollView&) { scrollViewWillBeginDragging(); };
    scroll.didEndDecelerating = [this](platform::ScrollView&) { scrollViewDidEndDecelerating(); };
    scroll.didEndDragging = [](platform::ScrollView&, bool) {};
    showTotal();
    // Sets the alphas once by hand, so that the fade is right before the first scroll.
    scrollViewDidScroll();
}

// Uses the same conditions as `packBtnTapped`, so pictures are requested just for a pack that a
// tap would open. A locked pack, the last page or a negative number requests nothing.
void PackRoom::askAheadForLevelsOf(int pack) {
    bool opens = pack == kRewardPack
                     ? progressMirror().rewardPackUnlocked
                     : pack >= 0 && pack < kRewardPack && (everyPackUnlocked() || packOpen(pack));
    if (opens)
        Image::prefetchNamed(LevelSelect::picturesOf(pack, context.layout), kLevelsAheadSeconds);
}

void PackRoom::updateRoomView() {
    AppDelegate::shared().checkValueOfAllKeys();
    progressMirror().shellBalance = progressTables()[ProgressRecord::Shell]["Count"].intValue(0);
    for (int p = 0; p < kPackCount; ++p) {
        auto& button = packBtn[static_cast<std::size_t>(p)];
        // With empty slots nothing is redrawn, and the total comes from the counts last read.
        if (!button)
            continue;
        button->setImage(Image::named(formatted("PackBtn%d@2x.png", p + 1)));
        // The old badge goes first, because `refreshPack` adds a new one whenever the pack is
        // still locked. Otherwise badges would pile up, or stay on a pack that has opened.
        if (pad())
            removeUnlockBtnForPackBtn(*button);
        refreshPack(p);
    }
    showTotal();
    // The room fades in: its pictures and texts are made meanwhile, and the level select of
    // the first pack, where it opens, is asked for.
    platform::DrawAhead::ask(context.packScroll);
    askAheadForLevelsOf(0);
}

// The image, count and badge of one pack.
void PackRoom::refreshPack(int p) {
    auto& button = *packBtn[static_cast<std::size_t>(p)];
    const char* suffix = pad() ? "@2x.png" : ".png";
    if (p < kRewardPack)
        button.setImage(Image::named(formatted("PackBtn%d", p + 1) + suffix));
    // Entries of -1 are left out, not subtracted: 5, 4 and -1 give 9 half stars, shown as four and
    // a half.
    int halfStars = 0;
    for (int stars : AppDelegate::shared().getSavedStarsOfPack(p))
        if (stars != -1)
            halfStars += stars;
    starsCount[static_cast<std::size_t>(p)] = halfStars;
    // The reward pack is not covered here: it shows the same picture open or locked, and the tap
    // tells the difference.
    if (!everyPackUnlocked() && p >= 1 && p <= 3 && !packOpen(p)) {
        button.setImage(Image::named(formatted("LockPackBtn%d@2x.png", p + 1)));
        if (pad())
            addUnlockBtnForPackBtn(button);
    }
    if (p == kRewardPack)
        button.setImage(Image::named(std::string("RewardBtn") + suffix));
    if (p == kRewardPack + 1)
        button.setImage(Image::named(std::string("coming soon") + suffix));
    button.setEnabled(true);
    packLbl[static_cast<std::size_t>(p)]->setHidden(true);
    packLblScript[static_cast<std::size_t>(p)]->setHidden(true);
}

void PackRoom::showTotal() {
    int total = 0;
    // Packs 0 to 3 count. The reward pack's stars are stored by `refreshPack` but stay out of the
    // total.
    for (int p = 0; p < 4; ++p)
        total += starsCount[static_cast<std::size_t>(p)];
    // An odd total needs the half-star label: 25 half stars give "Total Collected: 12 " with a
    // trailing space and the second label shown, 24 give "Total Collected: 12" and hide it.
    bool odd = total % 2 != 0;
    if (auto* label = context.totalPackStars) {
        label->text = formatted(odd ? "Total Collected: %d " : "Total Collected: %d", total / 2);
        label->textColor = Color::white();
        label->setBackgroundColor(Color::clear());
        label->font = Font::named("The Great Escape", pad() ? 42 : 28);
        label->shadowColor = Color::black();
        label->shadowOffset = pad() ? platform::Size{2, 2} : platform::Size{1, 1};
    }
    if (auto* script = context.totalPackStarsScript) {
        script->textColor = Color::white();
        script->setBackgroundColor(Color::clear());
        script->font = Font::named("The Great Escape", pad() ? 28 : kPhoneHalfStarSize);
        script->shadowColor = Color::black();
        script->shadowOffset = pad() ? platform::Size{2, 2} : platform::Size{1, 1};
        script->setHidden(!odd);
        if (odd && context.totalPackStars)
            placeHalfStar(*context.totalPackStars, *script,
                          formatted("Total Collected: %d", total / 2));
    }
}

// The last page matches neither branch, so a tap on it just clicks. `createLevelSelectView` and
// `displayPopUp` are called untested and must be set, while `playStoryboard` may be empty.
void PackRoom::packBtnTapped(int pack) {
    AppDelegate::shared().checkValueOfAllKeys();
    auto& nav = navigationState();
    if (pack == kRewardPack) {
        if (progressMirror().rewardPackUnlocked) {
            nav.currentPack = kRewardPack;
            nav.gameState = GameState::LevelSelect;
            context.createLevelSelectView();
        } else {
            context.displayPopUp("Beat the home screen", "challenge.",
                                 "(Bring the jar safely to the ground)", 2);
        }
    } else if (pack >= 0 && pack < kRewardPack) {
        if (everyPackUnlocked() || packOpen(pack)) {
            nav.currentPack = pack;
            nav.gameState = GameState::LevelSelect;
            context.createLevelSelectView();
        } else {
            if (context.playStoryboard)
                context.playStoryboard(pack);
            if (!pad())
                PullTab::hide("locked pack's storyboard");
        }
    }
    playPackRoomClick();
}

// Ends a pulse still running from `changePackBtn`, so no button is dragged along half squashed.
void PackRoom::scrollViewWillBeginDragging() {
    for (auto& button : packBtn)
        if (button)
            button->layer()->removeAllAnimations();
}

void PackRoom::scrollViewDidScroll() {
    double x = context.packScroll->contentOffset().x;
    for (int i = 0; i < kPackCount; ++i) {
        auto& button = packBtn[static_cast<std::size_t>(i)];
        if (!button)
            continue;
        // The distance is truncated toward zero, so alphas change in whole steps.
        int d = static_cast<int>(i - x / pageWidth());
        // At offset 550 on the tablet page 1 has alpha 1, pages 0 and 2 have 0.8 and page 3 has
        // 0.6. At offset 275 pages 0 and 1 are both opaque, since half a page truncates to 0. At
        // offset 0 page 5 reaches 0.
        button->setAlpha(1 - 0.2 * std::abs(d));
    }
}

// The division truncates, so it relies on paging having stopped on a whole page: 1100 / 550 is
// page 2, but 1099 would give page 1.
void PackRoom::scrollViewDidEndDecelerating() {
    changePackBtn(static_cast<int>(context.packScroll->contentOffset().x / pageWidth()));
}

void PackRoom::changePackBtn(int page) {
    if (page < 0 || page >= kPackCount || !packBtn[static_cast<std::size_t>(page)])
        return;
    askAheadForLevelsOf(page);
    auto& button = *packBtn[static_cast<std::size_t>(page)];
    button.setAlpha(1);
    auto pulse = platform::BasicAnimation::make("transform");
    pulse->toValue = platform::Transform3D::makeScale(0.95, 1.05, 1);
    pulse->timingFunction = platform::TimingFunction::easeInEaseOut();
    pulse->duration = 0.4;
    pulse->repeatCount = 1;
    // The button narrows and stretches by 5% in 0.4 s and takes as long to return.
    pulse->autoreverses = true;
    button.layer()->addAnimation(*pulse);
}

// The sizes are the tablet's, and `refreshPack` calls it there alone. The badge is the button's
// sibling in the strip, so removing the button does not remove it.
void PackRoom::addUnlockBtnForPackBtn(Button& packButton) {
    auto badge = Button::make(Rect::make(0, 0, 269, 78));
    badge->setImage(Image::named("BigBtn@2x.png"));
    // Places the badge below the picture: pack 1's button has its centre at (785, 225.5), so the
    // badge's centre is (785, 495.5).
    badge->setCenter({packButton.center().x, packButton.center().y + 270});
    badge->exclusiveTouch = true;
    badge->addTarget(platform::ControlEvent::TouchUpInside, [this](Button&) { unlockBtnTapped(); });
    badge->tag = packButton.tag + kBadgeTagOffset;
    badge->addSubview(Label::make(Rect::make(40, 5, 110, 78),
                                  "UNLOCK:", Font::named("The Great Escape", 26), Color::black(),
                                  platform::TextAlignment::Left));
    badge->addSubview(Label::make(
        Rect::make(100, 5, 100, 78), formatted("%d", starsToOpen(packButton.tag)),
        Font::named("The Great Escape", 26), Color::black(), platform::TextAlignment::Right));
    badge->addSubview(
        platform::ImageView::make(Rect::make(205, 24, 30, 30), Image::named("Level Star@2x.png")));
    context.packScroll->addSubview(badge);
}

void PackRoom::removeUnlockBtnForPackBtn(Button& packButton) {
    if (!context.packScroll)
        return;
    for (const auto& view : context.packScroll->subviews())
        if (view->tag == packButton.tag + kBadgeTagOffset) {
            auto badge = view; // keeps it alive while it leaves the list
            badge->removeFromSuperview();
            // Stops at once, since the list being walked has just lost a view. One match is
            // enough, as a pack has at most one badge.
            return;
        }
}

void PackRoom::unlockBtnTapped() {
    // The shop clicks as it opens; a tap that opens none still clicks once.
    if (!openStoreOverRoom())
        playPackRoomClick();
}

bool PackRoom::openStoreOverRoom() {
    // A shop that cannot open leaves the room as it was, waiting on no close.
    if (!context.openStore || !context.openStore())
        return false;
    // The flag prevents a second registration, which would refresh the room twice for one close.
    if (!observingStore) {
        observingStore = true;
        platform::NotificationCenter::defaultCenter().addObserver(
            this, "StoreClose", [this](const platform::Notification&) { storeClosed(); });
    }
    return true;
}

// The observation serves one opening, and the next one registers again. The refresh reads the
// locks anew, so a pack opened meanwhile loses its lock image and badge.
void PackRoom::storeClosed() {
    platform::NotificationCenter::defaultCenter().removeObserver(this, "StoreClose");
    observingStore = false;
    updateRoomView();
    if (!pad())
        PullTab::show("shop closed over the pack room");
}

void PackRoom::scrollToCurrentPack() {
    context.packScroll->setContentOffset({0, 0}, false);
    // Drops a scroll still waiting, so that repeated calls end in a single one.
    if (scrollTimer)
        scrollTimer->invalidate();
    scrollTimer = platform::Timer::schedule(0.1, false, [this](platform::Timer&) { scroll(); });
}

// The pack is read when the timer fires, not when it was set: pack 3 on phones scrolls to 3 × 260
// = 780.
void PackRoom::scroll() {
    scrollTimer.reset();
    askAheadForLevelsOf(navigationState().currentPack);
    context.packScroll->setContentOffset({navigationState().currentPack * pageWidth(), 0}, true);
}

void PackRoom::clearSlots() {
    for (std::size_t p = 0; p < packBtn.size(); ++p) {
        if (packBtn[p]) {
            // Must come before the button is dropped, because the badge is found through the
            // button's tag.
            if (pad())
                removeUnlockBtnForPackBtn(*packBtn[p]);
            packBtn[p]->removeFromSuperview();
        }
        packBtn[p].reset();
        packLbl[p].reset();
        packLblScript[p].reset();
    }
}

// May run twice, by a direct call and again from the destructor, so each step copes with work
// already done.
void PackRoom::destroy() {
    if (scrollTimer) {
        scrollTimer->invalidate();
        scrollTimer.reset();
    }
    if (observingStore) {
        platform::NotificationCenter::defaultCenter().removeObserver(this, "StoreClose");
        observingStore = false;
    }
    // Needs `packScroll` still set: without it the badges could not be found and would stay in the
    // strip.
    clearSlots();
    // The strip belongs to the screen and can outlive the room, so its callbacks must not keep
    // pointing here.
    if (auto* scroll = context.packScroll) {
        scroll->didScroll = nullptr;
        scroll->willBeginDragging = nullptr;
        scroll->didEndDecelerating = nullptr;
        scroll->didEndDragging = nullptr;
    }
    context.packScroll = nullptr;
    context.totalPackStars = nullptr;
    context.totalPackStarsScript = nullptr;
}
