/*
 * Queues achievement messages and shows them one at a time as a bar in the key window. A request
 * moves from `waiting` to `current`, the bar slides in, a run-loop timer starts the slide out, and
 * the end of that slide removes the bar and takes the next request. A non-null `bar` marks the
 * whole showing, so new requests just queue behind it. The animation and timer callbacks check the
 * `life` token before they touch the object, because they may run after it is destroyed.
 */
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

std::optional<Rect>& bannerPlace() {
    static std::optional<Rect> place;
    return place;
}

} // namespace

void AchievementBanner::setLook(Look look) {
    bannerLook() = std::move(look);
}

const AchievementBanner::Look& AchievementBanner::look() {
    return bannerLook();
}

void AchievementBanner::setPlace(std::optional<Rect> place) {
    bannerPlace() = place;
}

std::optional<Rect> AchievementBanner::place() {
    return bannerPlace();
}

AchievementBanner& AchievementBanner::shared() {
    auto& banner = sharedBanner();
    if (!banner)
        banner = std::make_unique<AchievementBanner>();
    return *banner;
}

// The place is forgotten with the banner, but the look set by `setLook` stays.
void AchievementBanner::resetShared() {
    sharedBanner().reset();
    bannerPlace().reset();
}

AchievementBanner::AchievementBanner() = default;

AchievementBanner::~AchievementBanner() {
    // The token is dropped before the bar is removed, so a slide completion that runs from here on
    // finds it expired and leaves the object alone.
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

void AchievementBanner::setHeld(bool hold) {
    held = hold;
    // If a bar is still up, nothing starts here: the end of its slide takes the next request.
    if (!held && !bar)
        showNext();
}

void AchievementBanner::withdraw() {
    if (!bar)
        return;
    // The stay's timer and the slides' ends find no bar of theirs and do nothing.
    RunLoop::main().cancelPerforms(this);
    // `current` holds the uncut strings, so the banner can be laid out afresh later, even in
    // another place. Nothing is started here; the request waits for the next `show` or release of
    // the hold.
    waiting.push_front(std::move(current));
    // `bar` becomes null before the view is removed, so a slide completion that follows sees a
    // different bar and returns.
    auto gone = std::move(bar);
    title.reset();
    text.reset();
    gone->removeFromSuperview();
}

// Callers must make sure that `bar` is null, as it is replaced here without a check. When the
// banner is held or there is no key window, the request stays in the queue.
void AchievementBanner::showNext() {
    Window* window = Application::shared().keyWindow();
    if (waiting.empty() || !window || held)
        return;
    current = std::move(waiting.front());
    waiting.pop_front();
    const Request& request = current;

    double windowHeight = window->bounds().height();
    // A window 1000 wide gives a bar of 440 at x 280; one 400 wide gives 360 at x 20.
    double width = std::min(window->bounds().width() - 40, 440.0);
    Rect shownFrame =
        Rect::make((window->bounds().width() - width) / 2, kTopMargin, width, kHeight);
    if (auto given = bannerPlace())
        shownFrame = *given;
    // Out of sight past the nearer edge.
    bool fromBelow = shownFrame.midY() > windowHeight / 2;
    // In a window 600 high, the default bar has its middle at 36 and hides at y -56; a place at y
    // 500 and 40 high has its middle at 520 and hides at y 600.
    hiddenY = fromBelow ? windowHeight : -shownFrame.height();
    double height = shownFrame.height();
    bool oneLine = height < kTwoLineHeight;
    const Look& style = look();
    std::string picture = oneLine && !style.lowImage.empty() ? style.lowImage : style.image;
    // The inset goes with the picture chosen: without a low picture, a one-line bar uses the
    // ordinary picture and its inset.
    double inset = oneLine && !style.lowImage.empty() ? style.lowLeftInset : style.leftInset;
    bar = View::make(Rect::make(shownFrame.minX(), hiddenY, shownFrame.width(), height));
    // A picture that is not named or cannot be found leaves the plain background colour.
    if (auto image = picture.empty() ? nullptr : Image::named(picture))
        bar->addSubview(ImageView::make(Rect::make(0, 0, shownFrame.width(), height), image));
    else
        bar->setBackgroundColor(style.background);
    bar->userInteractionEnabled = false;
    double room = shownFrame.width() - inset - 12;
    if (oneLine) {
        // Title and text side by side, the title whole where it can be, each cut to fit.
        std::string titleText = TextMetrics::truncateTail(request.title, style.titleFont, room / 2);
        // The title takes what it needs plus 2 points, up to half the room. In a bar 440 wide with
        // an inset of 12, the room is 416: a title measuring 100 gets 102, and the text gets 416 -
        // 102 - 8 = 306.
        double titleWidth = std::min(room / 2, TextMetrics::width(titleText, style.titleFont) + 2);
        title = Label::make(Rect::make(inset, 0, titleWidth, height), titleText, style.titleFont,
                            style.titleColour, TextAlignment::Left);
        double gap = 8;
        double textRoom = room - titleWidth - gap;
        text = Label::make(Rect::make(inset + titleWidth + gap, 0, textRoom, height),
                           TextMetrics::truncateTail(request.text, style.textFont, textRoom),
                           style.textFont, style.textColour, TextAlignment::Left);
    } else {
        // The lines are centred in the room right of the inset, cut to fit it.
        title = Label::make(Rect::make(inset, 5, room, 24),
                            TextMetrics::truncateTail(request.title, style.titleFont, room),
                            style.titleFont, style.titleColour, TextAlignment::Center);
        text = Label::make(Rect::make(inset, 29, room, 20),
                           TextMetrics::truncateTail(request.text, style.textFont, room),
                           style.textFont, style.textColour, TextAlignment::Center);
    }
    bar->addSubview(title);
    bar->addSubview(text);
    window->addSubview(bar);

    std::weak_ptr<int> alive = life;
    // The completion keeps its own pointer to this bar, so it can tell it from a later one. The
    // change block captures locals by reference and so must run before this function returns.
    auto shown = bar;
    ViewAnimation::animate(
        kSlideDuration, [&] { shown->setFrame(shownFrame); },
        [this, alive, shown](bool) {
            if (alive.expired() || bar != shown)
                return;
            // The timer is registered under `this`, which is how `withdraw` and the destructor
            // cancel it. That matters because `slideOut` acts on whichever bar is showing, so a
            // leftover timer would cut a later banner short.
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
    // The bar leaves by the edge it came from: `hiddenY` was fixed when it was shown, so a
    // `setPlace` made since does not affect it.
    ViewAnimation::animate(
        kSlideDuration,
        [&] { shown->setFrame(Rect::make(frame.minX(), hiddenY, frame.width(), frame.height())); },
        [this, alive, shown](bool done) {
            if (!alive.expired() && bar == shown)
                finished(done);
        });
}

void AchievementBanner::finished(bool slideEnded) {
    // Emptying `bar` first meets the condition `showNext` relies on, and the bar comes down
    // whether or not the slide ran to its end.
    auto gone = std::move(bar);
    title.reset();
    text.reset();
    if (gone)
        gone->removeFromSuperview();
    // A slide cut short means the window's animations were taken away (it is going): the
    // next banner waits for the next request rather than start on it.
    if (slideEnded)
        showNext();
}

} // namespace platform
