#include "gameplay/LevelHints.h"

#include "platform/animation/BasicAnimation.h"
#include "platform/animation/Layer.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// One hint's text and where its label goes. On phones the label is centred on
// offset × `phoneShift` + `phoneCentre` (levels 73 and 83 do not move on the tall phone).
struct HintText {
    int level;
    const char* tablet;
    const char* phone; // null: as on the tablet
    double tabletTop, tabletWidth, tabletHeight;
    double phoneTop, phoneWidth, phoneHeight, phoneCentre;
    int phoneShift;
};

const HintText kTexts[] = {
    {1, "Slide the Bar,Save the Jar!!", nullptr, 350, 400, 80, 60, 200, 40, 240, 1},
    {2, "Save the Water,Save the Stars!!", "Save the Water, Save the Stars!!", 10, 600, 200, 20,
     150, 100, 140, 1},
    // Phones: beside its arrow; above the jar the retry button lay on its end.
    {6, "Ice breaks!!", nullptr, 150, 400, 80, 125, 120, 40, 400, 1},
    // Phones: between the two pillars; at the top the retry button covered a word.
    {10, "Multi-touch helps !!", nullptr, 80, 450, 200, 120, 225, 100, 240, 1},
    {12, "Why slide when you can drag!!", nullptr, 80, 450, 200, -5, 225, 100, 240, 1},
    {17, "Beware of sharp edges!!", nullptr, 120, 400, 80, 30, 100, 100, 390, 1},
    {21, "Watch before you act!!", nullptr, 130, 400, 80, 40, 100, 100, 390, 1},
    {25, "Watch out where you end up with the teleporting bars!!",
     "Watch out where you get teleported!!", 70, 600, 200, 50, 225, 100, 160, 1},
    // Phones: 52 points lower, its one line between the buttons and the stacks (at -60 it
    // stood above the top edge).
    {28, "Make sure you have space to teleport!!", nullptr, 80, 570, 200, -8, 285, 100, 240, 1},
    {34, "Act fast or the missile wrecks!!", nullptr, 80, 480, 200, 50, 190, 100, 370, 1},
    {39, "Removing the load triggers the bomb!  Act fast!!", nullptr, 100, 550, 200, 20, 275, 100,
     240, 1},
    {42, "You can't slide the bomb but can you push it?", nullptr, 80, 660, 200, -10, 330, 100, 240,
     1},
    {55, "Watch out for the cannon balls!!", nullptr, 110, 600, 200, -10, 300, 100, 240, 1},
    {59, "Plan your moves to achieve success!!", nullptr, 20, 600, 200, 50, 150, 100, 355, 1},
    {62, "Double tap to break the rolling bottles!!", nullptr, -20, 600, 400, 0, 150, 200, 400, 1},
    {73, "Sticky Bars! Use or Throw", nullptr, 120, 600, 400, 30, 300, 100, 240, 0},
    {83, "Connecting Bars! Dont get tangled", nullptr, 150, 600, 400, 30, 300, 100, 240, 0},
    {97, "You have 20 secs to collect all the Shells!!", nullptr, -20, 600, 400, 20, 150, 200, 90,
     1},
};

// One pulsing arrow. Phone x = `phoneX` + offset × `phoneShift`; the phones point some
// arrows another way (`phoneDirection`, 0: as on the tablet). Where the 480-point phone's
// buttons would cover it, that phone alone has the arrow at (`shortX`, `shortY`) pointing
// `shortDirection` (0: as on the tall phone). Directions: 1 down-left, 2 down-right,
// 3 right, 4 up. An arrow `atCountdown` points at a reward level's countdown and is drawn
// with it, over its stopwatches.
struct HintArrow {
    double tabletX, tabletY;
    double phoneX, phoneY;
    int phoneShift;
    int colour, direction;
    int phoneDirection = 0;
    double shortX = 0, shortY = 0;
    int shortDirection = 0;
    bool atCountdown = false;
    int onPhone() const { return phoneDirection ? phoneDirection : direction; }
};

enum class Special { None, Slide, Drag, Push, DangerStrip };

struct HintMarks {
    int level;
    HintArrow first;
    bool hasSecond;
    HintArrow second;
    Special special;
};

constexpr HintArrow kNone{0, 0, 0, 0, 0, 0, 0, 0};

const HintMarks kMarks[] = {
    {1, kNone, false, kNone, Special::Slide},
    {2, {420, 130, 185, 20, 1, 1, 2}, false, kNone, Special::None},
    {6, {660, 400, 320, 110, 1, 1, 1}, false, kNone, Special::None},
    {10, {220, 430, 95, 125, 1, 1, 2}, true, {770, 430, 365, 125, 1, 1, 1}, Special::None},
    {12, kNone, false, kNone, Special::Drag},
    // Phones: below the pause button (which covered it at y 10), at the teeth's top.
    {17, {700, 210, 320, 40, 1, 2, 1}, false, kNone, Special::None},
    {21, {700, 330, 312, 57, 1, 2, 1}, false, kNone, Special::None},
    {25, {250, 520, 97, 200, 1, 1, 2}, true, {765, 520, 370, 200, 1, 1, 1}, Special::None},
    {28, {740, 320, 370, 50, 1, 1, 1}, false, kNone, Special::None},
    // Phones: the first arrow's tip stops short of the red rocket (at 95, 230 the red arrow lay
    // on its body and window).
    {34, {220, 560, 88, 212, 1, 2, 2}, true, {760, 430, 355, 140, 1, 2, 1}, Special::None},
    {39, {320, 490, 125, 175, 1, 2, 2}, false, kNone, Special::None},
    {42, {670, 490, 285, 175, 1, 2, 1}, false, kNone, Special::Push},
    {55, {120, 540, 35, 205, 1, 2, 2}, false, kNone, Special::None},
    {59, {170, 390, 420, 130, 1, 2, 2, 1}, false, kNone, Special::DangerStrip},
    {62, {290, 460, 300, 97, 1, 1, 3, 1}, false, kNone, Special::None},
    {73, {700, 520, 320, 180, 1, 1, 1}, false, kNone, Special::None},
    {83, {690, 480, 310, 150, 1, 1, 1}, false, kNone, Special::None},
    // Phones: the second arrow's x moves twice the tall phone's offset; on the 480-point phone
    // the pause button would cover it, so there it points up at the countdown from below. On
    // the tall phone its head reaches over the left stopwatch, and more so as it pulses: it is
    // drawn over the stopwatch, not under it.
    {97,
     {320, 330, 145, 40, 1, 1, 2},
     true,
     {750, 30, 325, 15, 2, 1, 3, 0, 380, 46, 4, true},
     Special::None},
};

// The third pack's levels are played at night.
bool nightPack(int level) {
    return (level - 1) / 24 == 2;
}

const HintText* textOf(int level) {
    for (const auto& t : kTexts)
        if (t.level == level)
            return &t;
    return nullptr;
}

const HintMarks* marksOf(int level) {
    for (const auto& m : kMarks)
        if (m.level == level)
            return &m;
    return nullptr;
}

void takeAway(std::shared_ptr<platform::ImageView>& view) {
    if (!view)
        return;
    view->layer()->removeAllAnimations();
    view->removeFromSuperview();
    view.reset();
}

} // namespace

struct LevelHints::Placement {
    platform::View& restView;
    platform::View* countdownView;
    bool pad;
    DeviceLayout layout;
    int o;
    double phoneLeft(double x, int shift) const { return x + o * shift; }
};

bool LevelHints::hasHint(int level) {
    return std::find(std::begin(kHintedLevels), std::end(kHintedLevels), level) !=
           std::end(kHintedLevels);
}

LevelHints::LevelHints() = default;

LevelHints::~LevelHints() {
    destroy();
}

void LevelHints::addInstructions(int level, platform::View& restView, DeviceLayout layout,
                                 int offsetIphone, platform::View* countdownView) {
    destroy();
    const HintText* text = textOf(level);
    const HintMarks* marks = marksOf(level);
    if (!text || !marks)
        return;
    bool pad = layout == DeviceLayout::Tablet;
    Placement at{restView, countdownView, pad, layout, pad ? 0 : offsetIphone};
    auto first = [&] {
        const HintArrow& a = marks->first;
        if (marks->special == Special::Slide)
            addSlideDemonstration(at);
        else if (marks->special == Special::Drag)
            addDragDemonstration(at);
        else if (pad)
            instAnim(at, a.tabletX, a.tabletY, a.colour, a.direction);
        else
            instAnim(at, at.phoneLeft(a.phoneX, a.phoneShift), a.phoneY, a.colour, a.onPhone());
    };
    auto second = [&] {
        const HintArrow& a = marks->second;
        if (marks->hasSecond) {
            if (pad)
                addArrow(at, a.tabletX, a.tabletY, a.colour, a.direction, a.atCountdown);
            else if (layout == DeviceLayout::Phone && a.shortDirection)
                addArrow(at, a.shortX, a.shortY, a.colour, a.shortDirection, a.atCountdown);
            else
                addArrow(at, at.phoneLeft(a.phoneX, a.phoneShift), a.phoneY, a.colour, a.onPhone(),
                         a.atCountdown);
        }
        if (marks->special == Special::Push)
            addPushDemonstration(at);
        else if (marks->special == Special::DangerStrip)
            addDangerStrip(at);
    };
    double top = pad ? text->tabletTop : text->phoneTop;
    // The early levels put their text under the marks, the later ones over the first arrow.
    if (level <= 21) {
        addLabel(at, level, top);
        first();
        second();
    } else {
        first();
        addLabel(at, level, top);
        second();
    }
}

void LevelHints::removeHint() {
    takeAway(firstArrow);
    takeAway(secondArrow);
    takeAway(line);
    takeAway(handView);
    if (label) {
        label->removeFromSuperview();
        label.reset();
    }
}

void LevelHints::setCovered(bool cover) {
    if (!cover) {
        for (const auto& weak : covered)
            if (auto view = weak.lock())
                view->setHidden(false);
        covered.clear();
        return;
    }
    const std::shared_ptr<platform::View> views[] = {label, firstArrow, secondArrow, line,
                                                     handView};
    for (const auto& view : views)
        if (view && !view->isHidden()) {
            view->setHidden(true);
            covered.push_back(view);
        }
}

void LevelHints::destroy() {
    removeHint();
    if (danger) {
        danger->stopAnimating();
        danger->removeFromSuperview();
        danger.reset();
    }
}

std::shared_ptr<platform::ImageView> LevelHints::makeArrow(const Placement& at, double x, double y,
                                                           int colour, int direction,
                                                           bool atCountdown) {
    const char* name = colour == 2 ? (at.pad ? "Arrow Red@2x.png" : "Arrow Red.png")
                                   : (at.pad ? "Arrow Yellow@2x.png" : "Arrow Yellow.png");
    platform::Size size = at.pad ? platform::Size{60, 40} : platform::Size{30, 20};
    // (x, y) is in the play view's points, wherever the arrow is drawn.
    platform::View& host = atCountdown && at.countdownView ? *at.countdownView : at.restView;
    platform::Point corner = at.restView.convertPointTo({x, y}, &host);
    auto view =
        platform::ImageView::make(platform::Rect::make(corner.x, corner.y, size.width, size.height),
                                  platform::Image::named(name));
    view->setHidden(false);
    host.addSubview(view);
    double angle = direction == 2   ? -2.3561945
                   : direction == 3 ? 3.14159265358979
                   : direction == 4 ? 1.5707963
                                    : -0.7853982;
    view->setTransform(platform::AffineTransform::makeRotation(angle));
    // The arrow nudges towards what it points at and back, five times, then rests.
    double k = at.pad ? 1 : 0.5;
    platform::Point towards = direction == 2   ? platform::Point{10 * k, 10 * k}
                              : direction == 3 ? platform::Point{10 * k, 0}
                              : direction == 4 ? platform::Point{0, -10 * k}
                                               : platform::Point{-10 * k, 10 * k};
    platform::Point centre = view->center();
    auto pulse = platform::BasicAnimation::make("position");
    pulse->fromValue = centre;
    pulse->toValue = platform::Point{centre.x + towards.x, centre.y + towards.y};
    pulse->timingFunction = platform::TimingFunction::linear();
    pulse->duration = 0.3;
    pulse->autoreverses = true;
    pulse->repeatCount = 5;
    view->layer()->addAnimation(*pulse, "position");
    return view;
}

void LevelHints::instAnim(const Placement& at, double x, double y, int colour, int direction) {
    takeAway(firstArrow);
    firstArrow = makeArrow(at, x, y, colour, direction);
}

void LevelHints::addArrow(const Placement& at, double x, double y, int colour, int direction,
                          bool atCountdown) {
    takeAway(secondArrow);
    secondArrow = makeArrow(at, x, y, colour, direction, atCountdown);
}

void LevelHints::addLabel(const Placement& at, int level, double y) {
    const HintText* text = textOf(level);
    if (!text)
        return;
    if (label)
        label->removeFromSuperview();
    double width = at.pad ? text->tabletWidth : text->phoneWidth;
    double height = at.pad ? text->tabletHeight : text->phoneHeight;
    double centreX = at.pad ? 512 : text->phoneCentre + at.o * text->phoneShift;
    label = platform::Label::make(platform::Rect::make(centreX - width / 2, y, width, height),
                                  at.pad || !text->phone ? text->tablet : text->phone);
    // Black on the day packs' skies. The night pack's sky is dark navy, where black reads at
    // about 1.5 to 1: there the text is white like the level's number (about 13 to 1), with a
    // dark shadow for the lamp's glow.
    if (nightPack(level)) {
        label->textColor = platform::Color::white();
        label->shadowColor = platform::Color::black();
        label->shadowOffset = at.pad ? platform::Size{2, 2} : platform::Size{1, 1};
    } else {
        label->textColor = platform::Color::black();
    }
    label->numberOfLines = 2;
    label->setBackgroundColor(platform::Color::clear());
    label->textAlignment = platform::TextAlignment::Center;
    label->font = platform::Font::named("The Great Escape", at.pad ? 30 : 15);
    label->setHidden(false);
    // Phones draw the text on whole points.
    if (!at.pad)
        label->setFrame(label->frame().integral());
    at.restView.addSubview(label);
}

void LevelHints::addSlideDemonstration(const Placement& at) {
    platform::Rect track = at.pad ? platform::Rect::make(380, 550, 300, 22)
                                  : platform::Rect::make(at.o + 175, 192, 150, 11);
    line = platform::ImageView::make(
        track, platform::Image::named(at.pad ? "Arrow line@2x.png" : "Arrow line.png"));
    at.restView.addSubview(line);
    double lineCentre = line->center().x;
    platform::Size size = at.pad ? platform::Size{63, 100} : platform::Size{31, 50};
    handView =
        platform::ImageView::make(platform::Rect::make(lineCentre - (at.pad ? 20 : 10),
                                                       track.origin.y, size.width, size.height),
                                  platform::Image::named(at.pad ? "Hand@2x.png" : "Hand.png"));
    at.restView.addSubview(handView);
    // The hand slides right along the track and back, then left and back.
    double reach = at.pad ? 150 : 75;
    double now = handView->layer()->currentTime();
    double y = handView->center().y;
    for (auto [delay, dx, key] :
         {std::tuple{0.3, reach, "slideRight"}, std::tuple{1.8, -reach, "slideLeft"}}) {
        auto slide = platform::BasicAnimation::make("position");
        slide->toValue = platform::Point{lineCentre + dx, y};
        slide->timingFunction = platform::TimingFunction::linear();
        slide->duration = 0.2;
        slide->autoreverses = true;
        slide->beginTime = now + delay;
        slide->fillMode = platform::FillMode::Forwards;
        slide->removedOnCompletion = false;
        handView->layer()->addAnimation(*slide, key);
    }
}

void LevelHints::addDragDemonstration(const Placement& at) {
    platform::Rect track = at.pad ? platform::Rect::make(455, 510, 129, 24)
                                  : platform::Rect::make(at.o + 190, 165, 64, 12);
    line = platform::ImageView::make(
        track, platform::Image::named(at.pad ? "Arrow line 01@2x.png" : "Arrow line 01.png"));
    at.restView.addSubview(line);
    platform::Size size = at.pad ? platform::Size{63, 100} : platform::Size{31, 50};
    handView = platform::ImageView::make(
        platform::Rect::make(track.origin.x, track.origin.y, size.width, size.height),
        platform::Image::named(at.pad ? "Hand@2x.png" : "Hand.png"));
    at.restView.addSubview(handView);
    platform::Point centre = handView->center();
    auto drag = platform::BasicAnimation::make("position");
    drag->fromValue = centre;
    drag->toValue = platform::Point{centre.x + (at.pad ? 100 : 50), centre.y};
    drag->timingFunction = platform::TimingFunction::linear();
    drag->duration = 5.0;
    drag->autoreverses = true;
    handView->layer()->addAnimation(*drag, "position");
}

void LevelHints::addPushDemonstration(const Placement& at) {
    platform::Size size = at.pad ? platform::Size{63, 100} : platform::Size{31, 50};
    platform::Point corner =
        at.pad ? platform::Point{340, 550} : platform::Point{at.o + 133.0, 195};
    if (handView)
        takeAway(handView);
    handView =
        platform::ImageView::make(platform::Rect::make(corner.x, corner.y, size.width, size.height),
                                  platform::Image::named(at.pad ? "Hand@2x.png" : "Hand.png"));
    at.restView.addSubview(handView);
    auto push = platform::BasicAnimation::make("position");
    push->toValue = platform::Point{at.pad ? 500.0 : at.o + 225.0, handView->center().y};
    push->timingFunction = platform::TimingFunction::linear();
    push->duration = 0.7;
    push->beginTime = handView->layer()->currentTime() + 0.3;
    push->repeatCount = std::numeric_limits<double>::infinity();
    push->fillMode = platform::FillMode::Forwards;
    push->removedOnCompletion = false;
    handView->layer()->addAnimation(*push, "position");
}

void LevelHints::addDangerStrip(const Placement& at) {
    platform::Rect frame = at.pad ? platform::Rect::make(0, 500, 1024, 45)
                                  : platform::Rect::make(0, 160, 480 + 2.0 * at.o, 22);
    danger = platform::ImageView::make(frame);
    for (int i = 1; i <= 8; ++i) {
        char name[48];
        std::snprintf(name, sizeof name,
                      at.pad ? "Denger Zone%04d~ipad.png" : "Denger Zone%04d~iphone.png", i);
        danger->animationImages.push_back(platform::Image::named(name));
    }
    danger->setImage(danger->animationImages.front());
    danger->animationDuration = 0.8;
    danger->animationRepeatCount = 0;
    at.restView.addSubview(danger);
    danger->startAnimating();
}
