/*
 * Draws the bar of achievements shown at a level's start and runs its timed passage over the root
 * view. Building a bar removes an earlier one, lays out the rows and starts the slide in; the end
 * of that slide starts the stay timer, the timer starts the slide out, and the end of that posts
 * the notification. Late callbacks check `life` to learn whether the viewer still exists, and the
 * slides' ends also compare `bgView` to learn whether their bar is still the current one.
 */
#include "app/AchievementViewer.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "shared/DeviceLayout.h"
#include "shared/SharedRecords.h"

#include <cstdio>

using platform::Color;
using platform::Font;
using platform::Rect;

namespace {

const Color kTitleColor = Color::fromRGB255(250, 253, 1);
const Color kOutlineColor = Color::fromRGB255(45, 64, 3);
const Color kTextColor = Color::fromRGB255(18, 44, 3);

bool pad() {
    return appStatus().deviceIsPad;
}

} // namespace

AchievementViewer::AchievementViewer() = default;

AchievementViewer::~AchievementViewer() {
    removeAll();
}

void AchievementViewer::addLevelStartAchievement(const std::vector<AchievementData>& list) {
    DeviceLayout layout = deviceLayoutFor(pad(), platform::Screen::main().bounds().height());
    offset_iphone = phoneOffset(layout);
    platform::Window* window = platform::Application::shared().keyWindow();
    if (!window || window->subviews().empty()) {
        platform::Log::write("Level-start achievements not shown: there is no root view");
        return;
    }
    // This also cancels an earlier bar's stay timer, which would otherwise slide the new bar out
    // too soon.
    removeAll();
    bgView =
        platform::ImageView::make(pad() ? Rect::make(0, 0, 907, 142) : Rect::make(0, 0, 453, 71),
                                  platform::Image::named("Achievement bar opening.png"));
    window->subviews().front()->addSubview(bgView);
    int count = static_cast<int>(list.size());
    for (int i = 0; i < count; ++i)
        displayAchievementForData(list[static_cast<std::size_t>(count - 1 - i)], *bgView, i);
    slideInScreen();
}

void AchievementViewer::displayAchievementForData(const AchievementData& data,
                                                  platform::View& inView, int index) {
    // Rows are 35 units apart on the tablet and 22 on the phone, so three fit: the coin of row 2
    // ends at 119 of 142, or at 68 of 71.
    double i = index;
    bool tablet = pad();
    auto coin = platform::ImageView::make(tablet ? Rect::make(15, 35 * i + 20, 28, 29)
                                                 : Rect::make(10, 22 * i + 10, 14, 14),
                                          platform::Image::named("opening bar coin.png"));
    inView.addSubview(coin);

    double titleSize = tablet ? 24 : 11;
    Rect titleFrame =
        tablet ? Rect::make(70, 35 * i + 15, 200, 40) : Rect::make(30, 22 * i + 7, 140, 20);
    auto title = platform::Label::make(titleFrame, data.title, Font::named("Cheri", titleSize),
                                       kTitleColor, platform::TextAlignment::Left);
    // The outline: the same title in the outline face, covering the first exactly.
    title->addSubview(platform::Label::make(
        Rect::make(0, 0, titleFrame.width(), titleFrame.height()), data.title,
        Font::named("Cheri Liney", titleSize), kOutlineColor, platform::TextAlignment::Left));
    inView.addSubview(title);

    Font text = Font::named("The Great Escape", tablet ? 22 : 10);
    inView.addSubview(platform::Label::make(
        tablet ? Rect::make(250, 35 * i + 23, 500, 30) : Rect::make(145, 22 * i + 7, 220, 20),
        data.description, text, kTextColor, platform::TextAlignment::Left));
    inView.addSubview(platform::Label::make(
        tablet ? Rect::make(760, 35 * i + 23, 140, 30) : Rect::make(370, 22 * i + 7, 80, 20),
        setCurrentStatus(data), text, kTextColor, platform::TextAlignment::Right));
}

std::string AchievementViewer::setCurrentStatus(const AchievementData& data) {
    if (data.completeStatus == -1)
        return "Done";
    // The longest int takes 11 characters, so with " done" and the terminator the text needs at
    // most 17 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "%d done", data.completeStatus);
    return text;
}

void AchievementViewer::slideInScreen() {
    slideBar(true);
}

void AchievementViewer::animationInDidStop() {
    std::weak_ptr<int> alive = life;
    // The timer is filed under `this` so that `removeAll` can cancel it by the same key.
    platform::RunLoop::main().performAfterDelay(this, kStayDuration, [this, alive] {
        if (!alive.expired())
            slideOutScreen();
    });
}

void AchievementViewer::slideOutScreen() {
    slideBar(false);
}

void AchievementViewer::slideBar(bool in) {
    if (!bgView)
        return;
    // Both points are centres. On the phone the 71-high bar has its top at 319.5 when hidden and
    // spans 249.5 to 320.5 when shown; x is 240, or 284 with the offset of 44.
    double x = pad() ? 512 : offset_iphone + 240;
    platform::Point hidden{x, pad() ? 850.0 : 355.0};
    platform::Point shown{x, pad() ? 700.0 : 285.0};
    platform::Point to = in ? shown : hidden;
    auto bar = bgView;
    // The start is set outside the animation block, so only the move to `to` is animated.
    bar->setCenter(in ? hidden : shown);
    std::weak_ptr<int> alive = life;
    platform::ViewAnimation::animate(
        kSlideDuration, 0,
        in ? platform::ViewAnimation::kBeginFromCurrentState : platform::ViewAnimation::kNone,
        [&] {
            bar->setCenter(to);
            bar->setFrame(bar->frame().integral());
        },
        [this, alive, bar, in](bool) {
            // `alive` is tested first because reading `bgView` needs a living viewer. The captured
            // `bar` keeps the old view allocated, so a newer bar cannot reuse its address and pass
            // for it.
            if (alive.expired() || bgView != bar)
                return;
            if (in)
                animationInDidStop();
            else
                animationOutDidStop();
        });
}

void AchievementViewer::animationOutDidStop() {
    platform::NotificationCenter::defaultCenter().post(kHideNotification);
}

void AchievementViewer::removeAll() {
    // This comes before the early return, so pending timers are cancelled even when no bar is
    // built.
    platform::RunLoop::main().cancelPerforms(this);
    if (!bgView)
        return;
    auto bar = std::move(bgView); // cleared first: the slides' ends then find no bar
    bar->removeFromSuperview();
}
