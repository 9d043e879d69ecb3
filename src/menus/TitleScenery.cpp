/*
 * Builds six cloud views from a fixed table, then moves the whole backdrop on by small steps.
 * `createHomeView` has to run first: it stores the layout and the borrowed views that the later
 * steps read, and until then `cloudMove` does nothing. `step` is the periodic entry; it moves
 * clouds and fan through `cloudMove` on each call and changes the water picture on every sixth.
 * `destroy` lets go of the clouds alone, so the borrowed fan and water views must stay valid for
 * as long as `step` is called.
 */
#include "menus/TitleScenery.h"

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"

#include <string>

namespace {

struct Frame {
    double x, y, w, h;
    platform::Rect rect() const { return platform::Rect::make(x, y, w, h); }
};

// One row of the cloud table; its index is also the index in `clouds` and in the pairs of
// `cloudMove`. The steps are points per call of `cloudMove`. A child frame is relative to its
// strip, not to the holder, so its y is 0 where the strip's own is 220.
struct Cloud {
    const char* stem; // "~ipad.png" or "~iphone.png" follows
    Frame tablet, phone;
    double tabletStep, phoneStep;
    const char* childStem; // the mirrored half of a strip; null for a single cloud
    Frame childTablet, childPhone;
};

// Fills the child frames of single clouds; they are not read, because `createHomeView` tests
// `childStem` first.
constexpr Frame kNone{0, 0, 0, 0};

// On phones cloud 3 drifts faster than cloud 2: the band of clouds 2 and 3 moves at 0.05
// points a step while cloud 2 leads and at 0.105 while cloud 3 does.
const Cloud kClouds[] = {
    {"Cloudbg 1", {675, -70, 496, 150}, {337, -35, 248, 75}, 2, 0.5, nullptr, kNone, kNone},
    {"Cloudbg 1", {-164, 87, 406, 123}, {-82, 43, 203, 61}, 0.8, 0.2, nullptr, kNone, kNone},
    {"Cloudbg 3",
     {0, 220, 750, 574},
     {0, 110, 375, 287},
     0.2,
     0.05,
     "Cloudbg 3Flip",
     {749, 0, 750, 574},
     {374, 0, 375, 287}},
    {"Cloudbg 3",
     {1500, 220, 750, 574},
     {750, 110, 375, 287},
     0.2,
     0.105,
     "Cloudbg 3Flip",
     {749, 0, 750, 574},
     {374, 0, 375, 287}},
    {"Cloudbg 2",
     {0, 350, 761, 430},
     {0, 175, 380, 215},
     0.4,
     0.1,
     "Cloudbg 2Flip",
     {760, 0, 761, 430},
     {379, 0, 380, 215}},
    {"Cloudbg 2",
     {1522, 350, 761, 430},
     {761, 175, 380, 215},
     0.4,
     0.1,
     "Cloudbg 2Flip",
     {760, 0, 761, 430},
     {379, 0, 380, 215}},
};

std::string layoutName(const char* stem, bool pad) {
    return std::string(stem) + (pad ? "~ipad.png" : "~iphone.png");
}

// The distance a single cloud is sent back by in `wrap`. A layout without a case of its own gets
// 480.
double wrapWidth(DeviceLayout layout) {
    switch (layout) {
    case DeviceLayout::Tablet:
        return 1024;
    case DeviceLayout::TallPhone:
        return 568;
    case DeviceLayout::Phone:
        break;
    }
    return 480;
}

void moveLeft(platform::View& view, double step) {
    platform::Point c = view.center();
    view.setCenter({c.x - step, c.y});
}

} // namespace

TitleScenery::TitleScenery() = default;

TitleScenery::~TitleScenery() {
    destroy();
}

// Null for an index out of range, and also before `createHomeView` and after `destroy`.
platform::ImageView* TitleScenery::cloud(int i) const {
    if (i < 0 || i >= kCloudCount)
        return nullptr;
    return clouds[static_cast<std::size_t>(i)].get();
}

// Names can repeat, since clouds share pictures: the table gives 10 names (6 stems and 4 mirrored
// halves), and a tall phone adds its front picture as the 11th.
std::vector<std::string> TitleScenery::picturesOf(DeviceLayout layout) {
    bool pad = layout == DeviceLayout::Tablet;
    std::vector<std::string> names;
    for (const Cloud& c : kClouds) {
        names.push_back(layoutName(c.stem, pad));
        if (c.childStem)
            names.push_back(layoutName(c.childStem, pad));
    }
    if (layout == DeviceLayout::TallPhone)
        names.emplace_back("BGFrontIphone5.png");
    return names;
}

// Each view leaves its superview before the reference goes, or the holder would go on showing it.
// Empty slots are skipped, so a second call does no harm.
void TitleScenery::destroy() {
    for (auto& c : clouds) {
        if (c)
            c->removeFromSuperview();
        c.reset();
    }
}

void TitleScenery::createHomeView(DeviceLayout newLayout, const Views& newViews) {
    destroy();
    layout = newLayout;
    views = newViews;
    bool pad = layout == DeviceLayout::Tablet;
    if (layout == DeviceLayout::TallPhone && views.frontImage)
        views.frontImage->setImage(platform::Image::named("BGFrontIphone5.png"));
    for (std::size_t i = 0; i < clouds.size(); ++i) {
        const Cloud& c = kClouds[i];
        auto view = platform::ImageView::make((pad ? c.tablet : c.phone).rect(),
                                              platform::Image::named(layoutName(c.stem, pad)));
        // A single cloud is made translucent. A strip stays opaque and gets its mirrored half one
        // point short of its own width (749 for 750), so no gap opens between the two.
        if (!c.childStem)
            view->setAlpha(0.6);
        else
            view->addSubview(
                platform::ImageView::make((pad ? c.childTablet : c.childPhone).rect(),
                                          platform::Image::named(layoutName(c.childStem, pad))));
        // Each cloud lies over the previous one and under the front picture and the fan.
        if (views.holder && views.frontImage && views.frontImage->superview() == views.holder)
            views.holder->insertSubviewBelow(view, views.frontImage);
        else if (views.holder)
            views.holder->addSubview(view);
        clouds[i] = view;
    }
    fanAngle = 0;
}

// Moves a single cloud and brings it back once it is wholly past the left edge. Tablet cloud 0 is
// 496 wide with its centre at 923; at 2 points a step the 586th step puts the centre at -249,
// below -248, and it restarts at 248 + 1024 = 1272, just beyond the right edge.
void TitleScenery::wrap(int i, double step) {
    auto& view = *clouds[static_cast<std::size_t>(i)];
    moveLeft(view, step);
    double width = view.frame().size.width;
    if (view.center().x < -width / 2)
        view.setCenter({width / 2 + wrapWidth(layout), view.center().y});
}

// Both strips move, then the one whose centre is below half its width leads and the other is set
// two widths behind it, which overrides the follower's own step. On the tablet cloud 2 goes from
// 375 to 374.8 and cloud 3 is put at 1874.8. When cloud 3 in turn falls below 375, cloud 2 jumps
// to the right of it and cloud 3 leads.
void TitleScenery::pair(int ia, int ib, double stepA, double stepB) {
    auto& a = *clouds[static_cast<std::size_t>(ia)];
    auto& b = *clouds[static_cast<std::size_t>(ib)];
    moveLeft(a, stepA);
    moveLeft(b, stepB);
    if (b.center().x < b.frame().size.width / 2)
        a.setCenter({b.center().x + 2 * b.frame().size.width, a.center().y});
    if (a.center().x < a.frame().size.width / 2)
        b.setCenter({a.center().x + 2 * a.frame().size.width, b.center().y});
}

void TitleScenery::cloudMove() {
    // The clouds are made and dropped together, so the first stands for all six. The fan stands
    // still without them too.
    if (!clouds[0])
        return;
    bool pad = layout == DeviceLayout::Tablet;
    auto stepOf = [pad](int i) {
        const Cloud& c = kClouds[i];
        return pad ? c.tabletStep : c.phoneStep;
    };
    wrap(0, stepOf(0));
    wrap(1, stepOf(1));
    pair(2, 3, stepOf(2), stepOf(3));
    pair(4, 5, stepOf(4), stepOf(5));
    // The rotation is set from the total angle, not added to the last one, and the angle changes
    // afterwards, so the first step after a build shows the fan at 0.
    if (views.fanImage)
        views.fanImage->setTransform(platform::AffineTransform::makeRotation(fanAngle));
    fanAngle -= pad ? 0.04f : 0.02f;
}

void TitleScenery::step() {
    cloudMove();
    waterTicks += 1;
    if (waterTicks % 6 != 0)
        return;
    // Runs 1 to 15 and back to 1; the starting 0 is never shown. Picture 15 comes at tick 90 and
    // picture 1 again at tick 96. The count goes on even without a water view.
    waterFrame = waterFrame >= 15 ? 1 : waterFrame + 1;
    if (!views.waterBaseAnim)
        return;
    const char* suffix = layout == DeviceLayout::Tablet ? "~ipad.png" : ".png";
    // Kept from step to step and made anew only when a changed layout needs the other suffix.
    // Phones use plain ".png" here, unlike the clouds.
    if (!waterFrames || waterFrames->suffix() != suffix)
        waterFrames.emplace(suffix);
    views.waterBaseAnim->setImage(waterFrames->show(waterFrame));
}
