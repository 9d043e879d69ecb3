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

#include <algorithm>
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

// The strip: one row high, below the floor of every level (its top stands at 703 points on
// tablets, 290 on phones), along the bottom edge.
Rect stripBounds() {
    return pad() ? Rect::make(0, 0, 907, 56) : Rect::make(0, 0, 453, 28);
}
double shownCentreY() {
    return pad() ? 740.0 : 306.0;
}
double hiddenCentreY() {
    return pad() ? 800.0 : 336.0;
}

} // namespace

double AchievementViewer::stayDuration(std::size_t rows) {
    return std::max(kStayDuration, kRowDuration * static_cast<double>(rows));
}

double AchievementViewer::rowDuration(std::size_t rows) {
    return rows == 0 ? stayDuration(0) : stayDuration(rows) / static_cast<double>(rows);
}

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
    removeAll();
    bgView = platform::ImageView::make(stripBounds(),
                                       platform::Image::named("Achievement bar opening.png"));
    window->subviews().front()->addSubview(bgView);
    int count = static_cast<int>(list.size());
    for (int i = 0; i < count; ++i)
        displayAchievementForData(list[static_cast<std::size_t>(count - 1 - i)], *bgView, i);
    slideInScreen();
}

void AchievementViewer::displayAchievementForData(const AchievementData& data,
                                                  platform::View& inView, int index) {
    bool tablet = pad();
    auto row = platform::View::make(stripBounds());
    row->userInteractionEnabled = false;
    row->setHidden(index != 0);
    auto coin =
        platform::ImageView::make(tablet ? Rect::make(15, 13.5, 28, 29) : Rect::make(10, 7, 14, 14),
                                  platform::Image::named("opening bar coin.png"));
    row->addSubview(coin);

    double titleSize = tablet ? 24 : 11;
    Rect titleFrame = tablet ? Rect::make(70, 8, 200, 40) : Rect::make(30, 4, 140, 20);
    auto title = platform::Label::make(titleFrame, data.title, Font::named("Cheri", titleSize),
                                       kTitleColor, platform::TextAlignment::Left);
    // The outline: the same title in the outline face, covering the first exactly.
    title->addSubview(platform::Label::make(
        Rect::make(0, 0, titleFrame.width(), titleFrame.height()), data.title,
        Font::named("Cheri Liney", titleSize), kOutlineColor, platform::TextAlignment::Left));
    row->addSubview(title);

    Font text = Font::named("The Great Escape", tablet ? 22 : 10);
    row->addSubview(
        platform::Label::make(tablet ? Rect::make(250, 13, 500, 30) : Rect::make(145, 4, 220, 20),
                              data.description, text, kTextColor, platform::TextAlignment::Left));
    row->addSubview(platform::Label::make(
        tablet ? Rect::make(760, 13, 140, 30) : Rect::make(370, 4, 80, 20), setCurrentStatus(data),
        text, kTextColor, platform::TextAlignment::Right));
    inView.addSubview(row);
}

std::vector<platform::View*> AchievementViewer::rows() const {
    std::vector<platform::View*> out;
    if (bgView)
        for (const auto& row : bgView->subviews())
            out.push_back(row.get());
    return out;
}

void AchievementViewer::showRow(std::size_t index) {
    auto all = rows();
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i]->setHidden(i != index);
}

std::string AchievementViewer::setCurrentStatus(const AchievementData& data) {
    if (data.completeStatus == -1)
        return "Done";
    char text[32];
    std::snprintf(text, sizeof text, "%d done", data.completeStatus);
    return text;
}

void AchievementViewer::slideInScreen() {
    slideBar(true);
}

void AchievementViewer::animationInDidStop() {
    turnAfter(0);
}

void AchievementViewer::turnAfter(std::size_t row) {
    // One timer at a time: the next row's turn, or the slide-out after the last row.
    std::size_t count = rows().size();
    double wait = count > 1 ? rowDuration(count) : stayDuration(count);
    std::weak_ptr<int> alive = life;
    platform::RunLoop::main().performAfterDelay(this, wait, [this, alive, row, count] {
        if (alive.expired())
            return;
        if (row + 1 < count) {
            showRow(row + 1);
            turnAfter(row + 1);
        } else {
            slideOutScreen();
        }
    });
}

void AchievementViewer::slideOutScreen() {
    slideBar(false);
}

void AchievementViewer::slideBar(bool in) {
    if (!bgView)
        return;
    double x = pad() ? 512 : offset_iphone + 240;
    platform::Point hidden{x, hiddenCentreY()};
    platform::Point shown{x, shownCentreY()};
    platform::Point to = in ? shown : hidden;
    auto bar = bgView;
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
    platform::RunLoop::main().cancelPerforms(this);
    if (!bgView)
        return;
    auto bar = std::move(bgView); // cleared first: the slides' ends then find no bar
    bar->removeFromSuperview();
}
