#include "platform/services/AchievementBanner.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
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

} // namespace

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
    bar = View::make(Rect::make(x, -kHeight, width, kHeight));
    bar->setBackgroundColor({0.08, 0.12, 0.3, 0.92});
    bar->userInteractionEnabled = false;
    title = Label::make(Rect::make(12, 6, width - 24, 22), std::move(request.title));
    title->font = Font::boldSystem(16);
    title->textColor = Color::white();
    title->textAlignment = TextAlignment::Center;
    bar->addSubview(title);
    text = Label::make(Rect::make(12, 29, width - 24, 20), std::move(request.text));
    text->font = Font::system(13);
    text->textColor = {0.85, 0.88, 0.95, 1};
    text->textAlignment = TextAlignment::Center;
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
