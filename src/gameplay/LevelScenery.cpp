/*
 * Fills the screen's background views with one of four sceneries from the tables below, then
 * shifts the pieces a little on each call. A build first clears what an earlier one left, makes
 * seven cloud views, and lets the pack's builder give them pictures and frames and raise the
 * foreground over them. The number it leaves in shown decides which motion cloudMove applies, so a
 * tick without a build does nothing. A row's place in its table ties it to its motion: the index
 * settles its speed and whether it travels alone, in a pair or not at all.
 */
#include "gameplay/LevelScenery.h"

#include "platform/animation/BasicAnimation.h"
#include "platform/animation/Layer.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"

#include <cstdio>
#include <functional>
#include <iterator>
#include <limits>
#include <string>

namespace {

struct Frame {
    double x, y, w, h;
    platform::Rect rect() const { return platform::Rect::make(x, y, w, h); }
};

// One cloud of the first three sceneries: its image stem ("~ipad" or "~iphone" follows),
// frames, alpha and the mirrored child that makes a strip of it.
struct Cloud {
    const char* stem;
    Frame tablet, phone;
    double alpha;
    const char* childStem; // null: none
    Frame childTablet, childPhone;
};

constexpr Frame kNoFrame{0, 0, 0, 0};

// Rows 0 and 1 drift alone; 2 with 3 and 4 with 5 are pairs for leapfrog. On the tablet row 2
// covers 0 to 750, its child 749 to 1499, and row 3 starts at 1498. These starts have to agree
// with leapfrog's spacing, 2 * 750 - 2 = 1498, or a strip jumps on the first tick.
const Cloud kFirst[] = {
    {"Cloudbg 1", {675, -70, 496, 150}, {337, -35, 248, 75}, 0.6, nullptr, kNoFrame, kNoFrame},
    {"Cloudbg 1", {-164, 87, 406, 123}, {-82, 43, 203, 61}, 0.6, nullptr, kNoFrame, kNoFrame},
    {"Cloudbg 3",
     {0, 220, 750, 574},
     {0, 110, 375, 287},
     1,
     "Cloudbg 3Flip",
     {749, 0, 750, 574},
     {374, 0, 375, 287}},
    {"Cloudbg 3",
     {1498, 220, 750, 574},
     {748, 110, 375, 287},
     1,
     "Cloudbg 3Flip",
     {749, 0, 750, 574},
     {374, 0, 375, 287}},
    {"Cloudbg 2",
     {0, 350, 761, 430},
     {0, 175, 380, 215},
     1,
     "Cloudbg 2Flip",
     {760, 0, 761, 430},
     {379, 0, 380, 215}},
    {"Cloudbg 2",
     {1520, 350, 761, 430},
     {758, 175, 380, 215},
     1,
     "Cloudbg 2Flip",
     {760, 0, 761, 430},
     {379, 0, 380, 215}},
};

// The row order matches the first table, as one builder reads both, but each pair is two plain
// halves without children. Phone frames are the tablet's times 480 / 1024: 675 becomes 316.40625.
const Cloud kSecond[] = {
    {"Cloudbg 1",
     {675, 10, 465, 150},
     {316.40625, 4.6875, 217.96875, 70.3125},
     1,
     nullptr,
     kNoFrame,
     kNoFrame},
    {"Cloudbg 1",
     {44, 137, 406, 123},
     {20.625, 64.21875, 190.3125, 57.65625},
     1,
     nullptr,
     kNoFrame,
     kNoFrame},
    {"BGCloud1", {0, 40, 1026, 504}, {0, 18.75, 480.9375, 236.25}, 1, nullptr, kNoFrame, kNoFrame},
    {"BGCloud1Flip",
     {1024, 40, 1026, 504},
     {480, 18.75, 480.9375, 236.25},
     1,
     nullptr,
     kNoFrame,
     kNoFrame},
    {"BGCloud2",
     {0, 330, 1026, 391},
     {0, 154.6875, 480.9375, 183.28125},
     1,
     nullptr,
     kNoFrame,
     kNoFrame},
    {"BGCloud2Flip",
     {1024, 330, 1026, 391},
     {480, 154.6875, 480.9375, 183.28125},
     1,
     nullptr,
     kNoFrame,
     kNoFrame},
};

const Cloud kThird[] = {
    {"Pack 3 Cloud A",
     {75, -50, 388, 116},
     {35.15625, -23.4375, 181.875, 54.375},
     1,
     nullptr,
     kNoFrame,
     kNoFrame},
    {"Pack 3 Cloud B",
     {264, 117, 324.8, 98.4},
     {123.75, 54.84375, 152.25, 46.125},
     0.8,
     nullptr,
     kNoFrame,
     kNoFrame},
    {"Pack 3 Cloud A",
     {800, 230, 232.8, 69.6},
     {375, 107.8125, 109.125, 32.625},
     0.6,
     nullptr,
     kNoFrame,
     kNoFrame},
};

// The seaside names its pictures per layout.
struct SeasideCloud {
    const char* tabletImage;
    Frame tablet;
    const char* phoneImage;
    Frame phone;
    const char* tallImage;
    Frame tall;
};

// The row number is the role: 0 and 1 are the backdrop pair that cycles, 2 and 6 stand still
// because cloudMove leaves them alone, and 3 to 5 are the small clouds. Row 6 also carries the
// water strip. The builder loops over the table's length, so it may not outgrow the seven cloud
// views.
const SeasideCloud kFourth[] = {
    {"Pack 4 BG-2.png",
     {0, 0, 1024, 768},
     "Pack 4 BG-2~iPhone.png",
     {0, 0, 480, 320},
     "Pack 4 BG-2~iPhone5.png",
     {0, 0, 568, 320}},
    {"Pack 4 BG-2.png",
     {1024, 0, 1024, 768},
     "Pack 4 BG-2~iPhone.png",
     {480, 0, 480, 320},
     "Pack 4 BG-2~iPhone5.png",
     {568, 0, 568, 320}},
    {"Pack 4 BG-2a.png",
     {0, 0, 1024, 768},
     "Pack 4 BG-2a~iPhone.png",
     {0, 0, 480, 360},
     "Pack 4 BG-2a~iPhone5.png",
     {0, 0, 568, 360}},
    {"Pack 4 cloud 1.png",
     {884, 170, 119, 52},
     "Pack 4 cloud 1~iPhone.png",
     {442, 85, 59, 26},
     "Pack 4 cloud 1~iPhone.png",
     {442, 85, 59, 26}},
    {"Pack 4 cloud 2.png",
     {604, 17, 124, 49},
     "Pack 4 cloud 2~iPhone.png",
     {302, 8, 29, 24},
     "Pack 4 cloud 2~iPhone.png",
     {302, 8, 29, 24}},
    {"Pack 4 cloud 3.png",
     {200, 220, 58, 49},
     "Pack 4 cloud 3~iPhone.png",
     {100, 110, 62, 24},
     "Pack 4 cloud 3~iPhone.png",
     {100, 110, 62, 24}},
    {"Pack 4 BG-3.png",
     {0, 0, 1024, 768},
     "Pack 4 BG-3~iPhone.png",
     {0, 0, 480, 320},
     "Pack 4 BG-3~iPhone5.png",
     {0, 0, 568, 320}},
};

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

std::string layoutName(const char* stem, bool pad) {
    return std::string(stem) + (pad ? "~ipad.png" : "~iphone.png");
}

void drift(platform::View& view, double step) {
    platform::Point c = view.center();
    view.setCenter({c.x - step, c.y});
}

void setCentreX(platform::View& view, double x) {
    view.setCenter({x, view.center().y});
}

} // namespace

LevelScenery::LevelScenery() = default;

LevelScenery::~LevelScenery() {
    removeClouds();
}

// Null outside 0 to 6, before the first build and after removeClouds. The pointer is borrowed and
// must not be kept across a build.
platform::ImageView* LevelScenery::cloud(int i) const {
    if (i < 0 || i >= kCloudCount)
        return nullptr;
    return clouds[static_cast<std::size_t>(i)].get();
}

void LevelScenery::removeClouds() {
    for (auto& c : clouds) {
        if (c)
            c->removeFromSuperview();
        c.reset();
    }
    waterStrip.reset();
    stripFrames = {};
    // Stars and light hang from different views on tablet and phone, none of them a cloud, so they
    // do not leave with the clouds. The light's animations repeat for ever and are ended first.
    for (auto* extra : {&stars, &light}) {
        if (*extra) {
            (*extra)->layer()->removeAllAnimations();
            (*extra)->removeFromSuperview();
        }
        extra->reset();
    }
    // Makes cloudMove return at once; its steps dereference the cloud pointers that have just been
    // reset.
    shown = 0;
}

void LevelScenery::askAhead(int pack, DeviceLayout layout, double keepSeconds,
                            std::shared_ptr<const platform::Image> fanPicture) {
    // Built on views of its own that are never shown, so that what is asked for is exactly
    // what a level start of the pack shows.
    auto cloudView = platform::View::make(platform::Rect::make(0, 0, 1024, 768));
    auto bg = platform::ImageView::make(), bgStatic = platform::ImageView::make(),
         fan = platform::ImageView::make();
    if (fanPicture)
        fan->setImage(std::move(fanPicture));
    for (const auto& view : {bg, bgStatic, fan})
        cloudView->addSubview(view);
    // Declared after the views so that it is destroyed before them: it keeps plain pointers to
    // them and hangs its clouds in cloudView.
    LevelScenery built;
    built.cloudIntialization(pack, layout, {cloudView.get(), bg.get(), bgStatic.get(), fan.get()});
    // Walks the whole tree, since some pictures sit deeper, such as the mirrored children inside
    // their clouds. A hidden view's own picture is passed over, which leaves the fan out for packs
    // 1 to 3. The water frames are not asked for, because only cloudMove puts them in.
    std::function<void(platform::View&)> ask = [&](platform::View& view) {
        if (auto* image = dynamic_cast<platform::ImageView*>(&view); image && !view.isHidden())
            platform::Image::prefetch(image->image(), keepSeconds);
        for (const auto& child : view.subviews())
            ask(*child);
    };
    ask(*cloudView);
}

void LevelScenery::cloudIntialization(int pack, DeviceLayout newLayout, const Views& newViews) {
    removeClouds();
    views = newViews;
    layout = newLayout;
    for (auto& c : clouds) {
        // Fresh views at each build, so no child, alpha or picture carries over from the previous
        // scenery.
        c = platform::ImageView::make(platform::Rect::make(0, 0, 100, 100),
                                      platform::Image::named(""));
        if (views.cloudView)
            views.cloudView->addSubview(c);
    }
    fanAngle = 0;
    // On this return shown is still 0 from removeClouds, so cloudMove stays idle. A missing fan is
    // no reason to stop; the builders and cloudMove test for it themselves.
    if (pack > 4 || pack < 0 || !views.cloudView || !views.bgImage || !views.bgStaticImage)
        return;
    switch (pack) {
    case 0:
    case 4:
        buildFirstOrSecond(true);
        break;
    case 1:
        buildFirstOrSecond(false);
        break;
    case 2:
        buildThird();
        break;
    default:
        buildFourth();
        break;
    }
}

// Both tables have the same six-row shape; the seventh cloud stays as made. The tall phone has
// only a foreground of its own and shares the phone's cloud pictures and frames.
void LevelScenery::buildFirstOrSecond(bool first) {
    bool pad = layout == DeviceLayout::Tablet;
    bool tall = layout == DeviceLayout::TallPhone;
    shown = first ? 1 : 2;
    const char* tallBg = first ? "BgPack1Iphone5.png" : "BgPack2Iphone5.png";
    views.bgImage->setImage(platform::Image::named(
        tall ? std::string(tallBg) : layoutName(first ? "Pack1BG" : "Pack2BG", pad)));
    views.bgStaticImage->setImage(platform::Image::named(
        first ? (pad ? "BlueScreen~ipad.png" : "BlueScreen.png") : layoutName("BG Pack 2a", pad)));
    const Cloud* table = first ? kFirst : kSecond;
    for (std::size_t i = 0; i < 6; ++i) {
        const Cloud& c = table[i];
        auto& view = clouds[i];
        view->setImage(platform::Image::named(layoutName(c.stem, pad)));
        view->setFrame((pad ? c.tablet : c.phone).rect());
        view->setAlpha(c.alpha);
        // The child's frame is relative to its strip, so moving the strip carries the mirrored
        // half along.
        if (c.childStem)
            view->addSubview(
                platform::ImageView::make((pad ? c.childTablet : c.childPhone).rect(),
                                          platform::Image::named(layoutName(c.childStem, pad))));
    }
    // The clouds joined the layer last and would cover the foreground, so it is raised over them,
    // and the fan after it to stay in front.
    views.cloudView->bringSubviewToFront(views.bgImage);
    if (views.fanImage) {
        views.cloudView->bringSubviewToFront(views.fanImage);
        views.fanImage->setHidden(!first);
    }
}

void LevelScenery::buildThird() {
    bool pad = layout == DeviceLayout::Tablet;
    shown = 3;
    views.bgImage->setImage(platform::Image::named(layout == DeviceLayout::TallPhone
                                                       ? std::string("BgPack3Iphone5.png")
                                                       : layoutName("Pack3BG", pad)));
    views.bgStaticImage->setImage(platform::Image::named(layoutName("BG Pack 3 Black", pad)));
    for (std::size_t i = 0; i < 3; ++i) {
        const Cloud& c = kThird[i];
        clouds[i]->setImage(platform::Image::named(layoutName(c.stem, pad)));
        clouds[i]->setFrame((pad ? c.tablet : c.phone).rect());
        clouds[i]->setAlpha(c.alpha);
    }
    // Its place in the sequence differs by layout: what joins cloudView before the call ends up
    // under the foreground, what joins after it lies on top.
    auto bringForward = [this] {
        views.cloudView->bringSubviewToFront(views.bgImage);
        if (views.fanImage) {
            views.cloudView->bringSubviewToFront(views.fanImage);
            views.fanImage->setHidden(true);
        }
    };
    auto starsImage = platform::Image::named(layoutName("Pack 3 Stars", pad));
    auto lightImage = platform::Image::named(layoutName("Pack 3 Light", pad));
    if (pad) {
        // On the tablet the stars hang in the sky picture and the light over everything.
        bringForward();
        stars = platform::ImageView::make(platform::Rect::make(0, 0, 1024, 177), starsImage);
        views.bgStaticImage->addSubview(stars);
        // cloudMove reads 1 as fading out and 0 as fading in, so a new night starts by dimming.
        twinkleDirection = 1;
        light = platform::ImageView::make(platform::Rect::make(805, 484, 150, 36), lightImage);
        views.cloudView->addSubview(light);
    } else {
        // On phones the stars sit under the foreground and the light hangs from it.
        stars = platform::ImageView::make(platform::Rect::make(0, -30, 480, 82.96875), starsImage);
        views.cloudView->addSubview(stars);
        twinkleDirection = 1;
        bringForward();
        light = platform::ImageView::make(platform::Rect::make(377.34375, 184.875, 70.3125, 16.875),
                                          lightImage);
        views.bgImage->addSubview(light);
    }
    startLightSwing();
}

void LevelScenery::startLightSwing() {
    auto* layer = light->layer().get();
    // Turning about the left edge, the lamp swings out of the picture and back.
    layer->setAnchorPoint({0, 0});
    auto swing = platform::BasicAnimation::make("transform.rotation.y");
    swing->fromValue = 0.0;
    swing->toValue = static_cast<double>(3.14159265f);
    swing->duration = 5;
    swing->repeatCount = std::numeric_limits<double>::infinity();
    swing->autoreverses = true;
    layer->addAnimation(*swing, "rotate");
    // The same timing now drives a constant shift in depth, with equal start and end. Turning
    // about its edge moves a point of the light at most one width in depth, so a shift of one
    // width, 150 on the tablet, keeps it from dipping behind its neighbours.
    swing->keyPath = "transform.translation.z";
    swing->fromValue = layer->bounds().size.width;
    swing->toValue = layer->bounds().size.width;
    layer->addAnimation(*swing, "zPosition");
}

void LevelScenery::buildFourth() {
    bool pad = layout == DeviceLayout::Tablet;
    bool tall = layout == DeviceLayout::TallPhone;
    shown = 4;
    views.bgImage->setImage(platform::Image::named(
        pad ? "Pack 4 BG-4.png" : (tall ? "BgPack4Iphone5.png" : "Pack 4 BG-4~iPhone.png")));
    views.bgStaticImage->setImage(platform::Image::named(
        pad ? "Pack 4 BG-1.png" : (tall ? "Pack4BGIphone5.png" : "Pack4BG1~iPhone.png")));
    if (pad)
        views.bgImage->setCenter({views.bgImage->center().x, 384});
    for (std::size_t i = 0; i < std::size(kFourth); ++i) {
        const SeasideCloud& c = kFourth[i];
        clouds[i]->setImage(platform::Image::named(pad    ? c.tabletImage
                                                   : tall ? c.tallImage
                                                          : c.phoneImage));
        clouds[i]->setFrame((pad ? c.tablet : tall ? c.tall : c.phone).rect());
    }
    // The frame is in cloud 6's coordinates; that cloud sits at 0, 0 and does not move, so they
    // match the cloud layer's. The first cloudMove supplies the picture.
    waterStrip = platform::ImageView::make(pad    ? platform::Rect::make(0, 613, 1024, 60)
                                           : tall ? platform::Rect::make(0, 305, 568, 30)
                                                  : platform::Rect::make(0, 305, 480, 30),
                                           platform::Image::named(""));
    clouds[6]->addSubview(waterStrip);
    // Cloud 6 was added after the small clouds and would cover them, so they are raised before the
    // foreground goes over them all.
    for (std::size_t i : {3u, 4u, 5u})
        views.cloudView->bringSubviewToFront(clouds[i].get());
    views.cloudView->bringSubviewToFront(views.bgImage);
    if (views.fanImage) {
        views.cloudView->bringSubviewToFront(views.fanImage);
        views.fanImage->setHidden(true);
    }
}

// Moves a single cloud and sends it back once its right edge has left the screen on the left,
// which is when its centre falls below minus half its width. On the tablet a cloud 496 wide turns
// past -248 and returns at 248 + 1024 = 1272, left edge at 1024. With far it returns half a width
// further out and stays away longer: 119 wide gives a centre of 1143.
void LevelScenery::wrap(int i, double step, bool far) {
    auto& view = *clouds[static_cast<std::size_t>(i)];
    drift(view, step);
    double width = view.frame().size.width;
    double W = wrapWidth(layout);
    if (view.center().x < -width / 2)
        setCentreX(view, far ? width + W : width / 2 + W);
}

void LevelScenery::leapfrog(int ia, int ib, double step, bool firstScenery) {
    auto& a = *clouds[static_cast<std::size_t>(ia)];
    auto& b = *clouds[static_cast<std::size_t>(ib)];
    drift(a, step);
    drift(b, step);
    // A first-scenery strip and its mirrored child span twice its width less the point by
    // which the child overlaps it; the next strip overlaps that child by the same point, so
    // the hills never open a seam. The second scenery's two halves overlap by two points.
    auto spacing = [firstScenery](const platform::View& v) {
        double w = v.frame().size.width;
        return firstScenery ? 2 * w - 2 : w - 2;
    };
    // Once b's left edge passes the screen's, b leads and a is placed behind it; the test below
    // does the reverse. The trailing strip is set from the leader at each tick, so the overlap
    // does not wander. In the first scenery on the tablet a leads at the start: its centre goes
    // from 375 to 374.9, and b is put at 374.9 + 1498.
    if (b.center().x < b.frame().size.width / 2)
        setCentreX(a, b.center().x + spacing(b));
    if (a.center().x < a.frame().size.width / 2)
        setCentreX(b, a.center().x + spacing(a));
}

void LevelScenery::cloudMove(int waterCounter) {
    if (shown == 0)
        return;
    bool pad = layout == DeviceLayout::Tablet;
    // Phone layouts are about half as wide, so half the step crosses them in about the same time.
    double k = pad ? 1 : 0.5;
    switch (shown) {
    case 1:
        wrap(0, 1.0 * k, false);
        wrap(1, 0.4 * k, false);
        leapfrog(2, 3, 0.1 * k, true);
        leapfrog(4, 5, 0.2 * k, true);
        // The angle is applied before it changes, so the first tick after a build shows 0. A full
        // turn takes about 157 ticks on the tablet, 314 on phones.
        if (views.fanImage)
            views.fanImage->setTransform(platform::AffineTransform::makeRotation(fanAngle));
        fanAngle -= pad ? 0.04f : 0.02f;
        break;
    case 2:
        wrap(0, 0.8 * k, false);
        wrap(1, 0.3 * k, false);
        leapfrog(2, 3, 0.1 * k, false);
        leapfrog(4, 5, 0.2 * k, false);
        break;
    case 3: {
        wrap(0, 0.3 * k, false);
        wrap(1, 0.15 * k, false);
        wrap(2, 0.05 * k, false);
        if (!stars)
            break;
        // The stars fade out and in again; on phones they come back about twice as fast.
        double alpha = stars->alpha();
        alpha += twinkleDirection > 0 ? -(pad ? 0.01 : 0.005) : (pad ? 0.01 : 0.0105);
        stars->setAlpha(alpha);
        if (stars->alpha() < 0)
            twinkleDirection = 0;
        if (stars->alpha() > 1)
            twinkleDirection = 1;
        break;
    }
    default: {
        // The strip's own layout's frames; the first frame stands until the water advances.
        // Each frame is named once (a name's look-up costs more than the rest of the step)
        // and set when the water advances or something else gave the strip another picture.
        int frame = waterCounter < 1 ? 1 : waterCounter;
        // Frames count from 1, so slot 0 stays empty. A frame past 15 has no slot and is looked up
        // by name on every tick.
        auto* known = frame < static_cast<int>(stripFrames.size())
                          ? &stripFrames[static_cast<std::size_t>(frame)]
                          : nullptr;
        if (waterStrip && (!known || !*known || waterStrip->image() != *known)) {
            char name[48];
            std::snprintf(name, sizeof name,
                          pad ? "Water100%02d~ipad.png" : "Water100%02d~iphone.png", frame);
            auto image = known && *known ? *known : platform::Image::named(name);
            if (known)
                *known = image;
            waterStrip->setImage(std::move(image));
        }
        // Each backdrop is as wide as the screen, so one that has left returns behind the other:
        // on the tablet its centre goes from just past -512 to 1536. The small clouds take the
        // longer way round.
        wrap(0, 0.3 * k, false);
        wrap(1, 0.3 * k, false);
        wrap(3, 0.2 * k, true);
        wrap(4, 0.4 * k, true);
        wrap(5, 0.6 * k, true);
        break;
    }
    }
}
