#include "platform/services/AchievementBanner.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/present/TextMetrics.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace platform {

namespace {

constexpr double kHeight = 56;
constexpr double kTopMargin = 8;

std::unique_ptr<AchievementBanner>& sharedBanner() {
    static std::unique_ptr<AchievementBanner> banner;
    return banner;
}

AchievementBanner::Look& bannerLook() {
    static AchievementBanner::Look look;
    return look;
}

} // namespace

void AchievementBanner::setLook(Look look) {
    bannerLook() = std::move(look);
}

const AchievementBanner::Look& AchievementBanner::look() {
    return bannerLook();
}

AchievementBanner& AchievementBanner::shared() {
    auto& banner = sharedBanner();
    if (!banner)
        banner = std::make_unique<AchievementBanner>();
    return *banner;
}

void AchievementBanner::resetShared() {
    sharedBanner().reset();
}

AchievementBanner::AchievementBanner() = default;

AchievementBanner::~AchievementBanner() {
    RunLoop::main().cancelPerforms(this);
    life.reset();
    if (bar)
        bar->removeFromSuperview();
}

void AchievementBanner::show(std::string titleText, std::string bodyText) {
    waiting.push_back({std::move(titleText), std::move(bodyText)});
    if (!bar)
        showNext();
}

void AchievementBanner::showNext() {
    Window* window = Application::shared().keyWindow();
    if (waiting.empty() || !window)
        return;
    Request request = std::move(waiting.front());
    waiting.pop_front();

    double width = std::min(window->bounds().width() - 40, 440.0);
    double x = (window->bounds().width() - width) / 2;
    const Look& style = look();
    bar = View::make(Rect::make(x, -kHeight, width, kHeight));
    if (auto picture = style.image.empty() ? nullptr : Image::named(style.image))
        bar->addSubview(ImageView::make(Rect::make(0, 0, width, kHeight), picture));
    else
        bar->setBackgroundColor(style.background);
    bar->userInteractionEnabled = false;
    // The lines are centred in the room right of the inset, cut to fit it.
    double room = width - style.leftInset - 12;
    title = Label::make(Rect::make(style.leftInset, 5, room, 24),
                        TextMetrics::truncateTail(request.title, style.titleFont, room),
                        style.titleFont, style.titleColour, TextAlignment::Center);
    bar->addSubview(title);
    text = Label::make(Rect::make(style.leftInset, 29, room, 20),
                       TextMetrics::truncateTail(request.text, style.textFont, room),
                       style.textFont, style.textColour, TextAlignment::Center);
    bar->addSubview(text);
    window->addSubview(bar);

    std::weak_ptr<int> alive = life;
    auto shown = bar;
    ViewAnimation::animate(
        kSlideDuration, [&] { shown->setFrame(Rect::make(x, kTopMargin, width, kHeight)); },
        [this, alive, shown](bool) {
            if (alive.expired() || bar != shown)
                return;
            RunLoop::main().performAfterDelay(this, kStayDuration, [this, alive] {
                if (!alive.expired())
                    slideOut();
            });
        });
}

void AchievementBanner::slideOut() {
    if (!bar)
        return;
    std::weak_ptr<int> alive = life;
    auto shown = bar;
    Rect frame = shown->frame();
    ViewAnimation::animate(
        kSlideDuration,
        [&] { shown->setFrame(Rect::make(frame.minX(), -kHeight, frame.width(), kHeight)); },
        [this, alive, shown](bool) {
            if (!alive.expired() && bar == shown)
                finished();
        });
}

void AchievementBanner::finished() {
    auto gone = std::move(bar);
    title.reset();
    text.reset();
    if (gone)
        gone->removeFromSuperview();
    showNext();
}

} // namespace platform
