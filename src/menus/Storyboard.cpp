/*
 * Plays an animated comic of four panels for packs 2 to 4 over the home view, with two buttons
 * that slide in at the end. play builds the views, takes the layout and a timed list of steps from
 * script, and queues all steps at once as layer animations with their own begin times. Steps
 * marked as reported call back through StepListener: each start plays a swipe, and the stop of the
 * labelled last step brings up the buttons. Removing views can set off such reports, so fields are
 * cleared before their views are detached.
 */
#include "menus/Storyboard.h"

#include "app/AudioPlayerController.h"
#include "menus/PullTab.h"
#include "platform/animation/AnimationDelegate.h"
#include "platform/animation/BasicAnimation.h"
#include "platform/animation/Layer.h"
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewAnimation.h"
#include "shared/AppStatus.h"
#include "shared/SharedServices.h"

using platform::Point;
using platform::Rect;

namespace {

// Marks the cover picture so that it can be found among the home view's children. The buttons
// there are tagged with their pack, 2 to 4, so 10 cannot match them.
constexpr int kOverlayTag = 10;
// How far, in points, both buttons travel upwards when the comic ends.
constexpr double kSlide = 300;

void playSound(SoundId id) {
    if (auto& audio = sharedServices().audioPlayer)
        audio->playAudioWithID(id);
}

using Step = Storyboard::Step;

// `at` and `lasts` are in seconds, with `at` counted from the start of the storyboard. `from`
// should equal the scale the comic already has, or it jumps as the step begins.
Step scale(double at, double lasts, double from, double to, bool reported = false) {
    Step s;
    s.startsAt = at;
    s.lasts = lasts;
    s.isScale = true;
    s.fromScale = from;
    s.toScale = to;
    s.reported = reported;
    return s;
}

// Names only the target centre, in the container's coordinates. Unlike a scale step it has no
// starting value, so a move carries none that must match the one before.
Step move(double at, double lasts, double x, double y, bool reported = false) {
    Step s;
    s.startsAt = at;
    s.lasts = lasts;
    s.centre = {x, y};
    s.reported = reported;
    return s;
}

// Short form for the step tables: as a last argument it marks a step whose start and stop are
// reported.
constexpr bool R = true;

} // namespace

// Reports the storyboard's reported steps back to it while it lives.
class Storyboard::StepListener : public platform::AnimationDelegate {
public:
    explicit StepListener(Storyboard* owner) : owner(owner) {}
    void animationDidStart(const std::shared_ptr<const platform::Animation>& animation) override {
        if (owner)
            owner->animationDidStart(*animation);
    }
    void animationDidStop(const std::shared_ptr<const platform::Animation>& animation,
                          bool finished) override {
        if (owner)
            owner->animationDidStop(*animation, finished);
    }
    // Not owned, and null once the storyboard is gone. Animations share ownership of the listener
    // and can keep it alive longer, hence the test in each callback.
    Storyboard* owner;
};

// `pack` must be 2 to 4 and `panel` 1 to 4, as neither is checked. Pack 3, panel 2 reads
// names[1][1], "Pack Poster02.jpg".
const char* Storyboard::panelImage(int pack, int panel) {
    static const char* names[3][4] = {
        {"PP2_1 copy.jpg", "PP2_2.jpg", "PP2_3.jpg", "PP2_4 copy.jpg"},
        {"Pack Poster01.jpg", "Pack Poster02.jpg", "Pack Poster03.jpg", "Pack Poster04.jpg"},
        {"pack01.jpg", "pack02.jpg", "pack03.jpg", "pack04.jpg"}};
    return names[pack - 2][panel - 1];
}

// play attaches this text to the last step and animationDidStop compares against it, so both must
// get it from here. Pack 3 gives "Pack3_animStop".
std::string Storyboard::stopLabel(int pack) {
    return "Pack" + std::to_string(pack) + "_animStop";
}

// The steps act on panel 1, and the other three are its children, so the whole sheet scales and
// moves as one. The entry listed last in each table must be a reported step that ends last,
// because play labels that entry and the buttons wait for its stop.
Storyboard::Script Storyboard::script(int pack, DeviceLayout layout) {
    Script s;
    s.pack = pack;
    bool tall = layout == DeviceLayout::TallPhone;
    if (layout == DeviceLayout::Tablet) {
        s.panelWidth = 1024;
        s.panelHeight = 768;
        switch (pack) {
        case 2:
            // Panels 2, 3 and 4 lie to the right of, below and diagonally from panel 1, making a
            // sheet of two by two. An offset of 1023 for a width of 1024 overlaps the neighbours
            // by one point.
            s.panels[0] = {1023, 0};
            s.panels[1] = {0, 767};
            s.panels[2] = {1023.3, 768};
            s.startScale = 5.8;
            s.startCentre = {1924, 1908};
            // Both buttons start below the container's 768 points. The slide of 300 takes them
            // from 820 and 907 to 520 and 607.
            s.unlockFrame = Rect::make(400, 820, 269, 78);
            s.backFrame = Rect::make(400, 907, 269, 78);
            // The scales form a chain that begins at startScale: 5.8, 2.6, 1.35, 1.8, 1. The final
            // centre (-446, -282) at scale 1 puts panel 1's corner at (-958, -666), so panel 4,
            // offset by (1023.3, 768), lands near (65, 102) and fills most of the container.
            s.steps = {scale(1.5, 0.3, 5.8, 2.6, R),  move(1.5, 0.3, 1024, 708),
                       move(3.0, 0.2, -376, 708, R),  move(3.3, 0.9, -376, 408),
                       scale(4.6, 0.2, 2.6, 1.35, R), move(4.6, 0.2, -76, 208),
                       move(5.1, 1.4, 74, 208),       move(7.2, 0.2, -1226, -222, R),
                       scale(7.2, 0.2, 1.35, 1.8),    scale(8.6, 0.3, 1.8, 1),
                       move(8.6, 0.3, -446, -282, R)};
            break;
        case 3:
            s.panels[0] = {1023, 0};
            s.panels[1] = {0, 767};
            s.panels[2] = {1023, 767};
            s.startScale = 2;
            s.startCentre = {800, 768};
            s.unlockFrame = Rect::make(600, 830, 269, 78);
            s.backFrame = Rect::make(600, 917, 269, 78);
            s.steps = {scale(0.5, 0.5, 2, 1.3, R),    move(0.5, 0.5, 630, 458),
                       move(1.5, 1.6, 570, 458),      move(2.95, 0.2, 370, 458, R),
                       move(3.25, 0.6, 370, 458),     scale(3.95, 0.4, 1.3, 1.6, R),
                       move(3.95, 0.4, -480, -642),   move(4.55, 1.2, -550, -572),
                       move(5.05, 0.3, -1380, 8, R),  move(5.55, 1.2, -1380, 58),
                       scale(7.05, 0.3, 1.6, 0.7, R), move(7.05, 0.3, 20, 8, R)};
            break;
        // Pack 4 lands here, as would any other number; play lets only 2 to 4 through.
        default:
            s.panels[0] = {1023, 0};
            s.panels[1] = {2, 766};
            s.panels[2] = {1023, 767};
            s.startScale = 1.5;
            s.startCentre = {360, 0};
            s.unlockFrame = Rect::make(400, 910, 269, 78);
            s.backFrame = Rect::make(400, 990, 269, 78);
            // At the last scale of 0.55 panel 1 is about 563 by 422 points. Centred on (260, 140),
            // the sheet reaches from about -22 to 1104 across and -71 to 773 down, so all four
            // panels show and cover the container.
            s.steps = {scale(1.0, 1.5, 1.5, 1.4),    scale(2.7, 0.2, 1.4, 1.1, R),
                       move(2.7, 0.2, 360, 130),     move(3.1, 3.3, -40, -110),
                       scale(6.6, 0.4, 1.1, 1.5, R), move(6.6, 0.4, -840, 190),
                       move(7.1, 0.7, -840, 150),    scale(7.5, 0.5, 1.5, 0.55, R),
                       move(7.5, 0.5, 260, 140, R)};
            break;
        }
        return s;
    }
    // Phone panels are half the tablet's size, and many centres are halved with them: (1024, 708)
    // becomes (512, 354). Timings differ in places, so a change to one table does not carry over
    // to the other.
    s.panelWidth = 512;
    s.panelHeight = 384;
    double w = 134, h = 31.2;
    // On the tall phone the last frames of the second and fourth comics stand 28 points right
    // and 27 points left of where they would, so that the comic covers its wider window: no
    // strip of the pack room 24 or 19 points wide shows beside it.
    switch (pack) {
    case 2:
        s.panels[0] = {511, 0};
        s.panels[1] = {0, 383};
        s.panels[2] = {511, 384};
        s.startScale = 5.8;
        s.startCentre = {962, 954};
        s.unlockFrame = Rect::make(tall ? 230 : 200, 555, w, h);
        s.backFrame = Rect::make(tall ? 230 : 200, 588, w, h);
        // Phones have an extra opening pair, 5.8 to 4.8 from 0.5 seconds. It is not reported, so
        // the first swipe still comes at 1.5 seconds, as on the tablet.
        s.steps = {scale(0.5, 0.8, 5.8, 4.8),
                   move(0.5, 0.8, 812, 804),
                   scale(1.5, 0.5, 4.8, 2.6, R),
                   move(1.5, 0.5, 512, 354),
                   move(3.0, 0.2, -188, 354, R),
                   move(3.3, 0.9, -188, 204),
                   scale(4.6, 0.2, 2.6, 1.35, R),
                   move(4.6, 0.2, -38, 104),
                   move(5.1, 1.4, 37, 104),
                   move(6.5, 0.2, -1238, -411, R),
                   scale(6.5, 0.2, 1.35, 3),
                   scale(7.9, 0.3, 3, 1),
                   move(7.9, 0.3, tall ? -195 : -223, -141, R)};
        break;
    case 3: {
        s.panels[0] = {511, 0};
        s.panels[1] = {0, 383};
        s.panels[2] = {511, 383};
        s.startScale = 2;
        s.startCentre = {tall ? 415.0 : 400.0, 384};
        s.unlockFrame = Rect::make(300, 545, w, h);
        s.backFrame = Rect::make(300, 583, w, h);
        // The tall phone's wider screen shifts most centres to the right.
        auto x = [tall](double phone, double tallPhone) { return tall ? tallPhone : phone; };
        // The shift is 15 points up to the step at 5.4 seconds, as in 315 to 330, and 65 from 5.9
        // seconds on, as in -715 to -650 and -27 to 38.
        s.steps = {scale(1.0, 1.0, 2, 1.3, R),          move(1.0, 1.0, x(315, 330), 229),
                   move(2.1, 1.6, x(285, 300), 229),    move(3.8, 0.2, x(185, 200), 229, R),
                   move(4.1, 0.6, x(173, 188), 217),    scale(4.8, 0.4, 1.3, 1.6, R),
                   move(4.8, 0.4, x(-252, -237), -383), move(5.4, 1.2, x(-287, -272), -298),
                   move(5.9, 0.3, x(-715, -650), 4, R), move(6.4, 1.2, x(-715, -650), 29),
                   scale(7.9, 0.3, 1.6, 0.7, R),        move(7.9, 0.3, x(-27, 38), -16, R)};
        break;
    }
    default:
        s.panels[0] = {511, 0};
        s.panels[1] = {0, 383};
        s.panels[2] = {511, 383};
        s.startScale = 1.5;
        s.startCentre = {180, 0};
        s.unlockFrame = Rect::make(tall ? 224 : 180, 550, w, h);
        s.backFrame = Rect::make(tall ? 224 : 180, 585, w, h);
        // The last scale decides how wide the whole sheet, 1023 points at full size, ends up:
        // about 512 at 0.5 and 583 at 0.57 on the tall phone.
        s.steps = {scale(1.0, 1.5, 1.5, 1.4),
                   scale(2.7, 0.2, 1.4, 1.1, R),
                   move(2.7, 0.2, 180, 65),
                   move(3.1, 3.3, -20, -55),
                   scale(6.6, 0.4, 1.1, 1.5, R),
                   move(6.6, 0.4, -420, 95),
                   move(7.1, 0.7, -420, 95),
                   scale(7.5, 0.5, 1.5, tall ? 0.57 : 0.5, R),
                   tall ? move(7.5, 0.5, 138, 45, R) : move(7.5, 0.5, 130, 95, R)};
        break;
    }
    return s;
}

Storyboard::Storyboard(Context c) : context(std::move(c)) {
}

Storyboard::~Storyboard() {
    // Steps still on a layer outlive this object; they must not call back into it.
    if (listener)
        listener->owner = nullptr;
}

// Returns the field itself, not a copy, so play can fill it and removeComic can empty it through
// the reference. Any number other than 2 or 3 gives pack 4's field.
std::shared_ptr<platform::ImageView>& Storyboard::comic(int pack) {
    return pack == 2 ? Pack2_SBview1 : pack == 3 ? Pack3_SBview1 : Pack4_SBview1;
}

std::shared_ptr<platform::Button>
Storyboard::makeButton(const Rect& frame, const std::string& title, int pack, bool back) {
    auto button = platform::Button::make(frame);
    button->setBackgroundImage(platform::Image::named("BigBtn@2x.png"));
    button->setTitle(title);
    button->titleLabel().font = platform::Font::named("Cheri Liney", pad() ? 25 : 12);
    button->setTitleColor(platform::Color{131 / 255.0, 20 / 255.0, 0, 1});
    button->exclusiveTouch = true;
    // The tag carries the pack number to the tap handlers, which use it to pick the comic to
    // remove.
    button->tag = pack;
    // The handler holds a bare `this`, so the button must be off the screen before the storyboard
    // is destroyed.
    button->addTarget(platform::ControlEvent::TouchUpInside, [this, back](platform::Button& b) {
        if (back)
            SB_backBtnTapped(b.tag);
        else
            SB_unlockBtnTapped(b.tag);
    });
    // The button is a child of the home view, not of SB_view, so removing the container does not
    // take it along; removeButtonsAndContainer detaches it separately.
    context.homeView->addSubview(button);
    return button;
}

void Storyboard::play(int pack) {
    if (pack < 2 || pack > 4 || !context.homeView)
        return;
    if (SB_view)
        tearDown(); // one storyboard at a time
    Script s = script(pack, context.layout);
    if (!listener)
        listener = std::make_shared<StepListener>(this);

    SB_view = platform::View::make(Rect::make(0, 0, 1024, 768));
    context.homeView->addSubview(SB_view);

    auto& view = comic(pack);
    view = platform::ImageView::make(Rect::make(0, 0, s.panelWidth, s.panelHeight),
                                     platform::Image::named(panelImage(pack, 1)));
    SB_view->addSubview(view);
    // Index 0 is panel 2: panel 1 is the parent view itself, hence `i + 2` for the picture.
    for (int i = 0; i < 3; ++i)
        view->addSubview(platform::ImageView::make(
            Rect::make(s.panels[i].x, s.panels[i].y, s.panelWidth, s.panelHeight),
            platform::Image::named(panelImage(pack, i + 2))));

    SB_backBtn = makeButton(s.backFrame, "Back ", pack, true);
    SB_unlockBtn = makeButton(s.unlockFrame, "Unlock Pack ", pack, false);

    // The first step begins 0.5 to 1.5 seconds after the start. Setting the opening pose here
    // keeps the comic from showing at its plain size and place until then.
    view->setTransform(view->transform().scaled(s.startScale, s.startScale));
    view->setCenter(s.startCentre);

    // The cover is added last, so it lies over both the comic and the buttons. The first reported
    // step, at 1.5 seconds, removes it through animationDidStart.
    if (pad() && pack == 2) {
        auto cover = platform::ImageView::make(Rect::make(0, 0, 1024, 768),
                                               platform::Image::named("zoomImage.jpg"));
        cover->tag = kOverlayTag;
        context.homeView->addSubview(cover);
    }

    auto& layer = *view->layer();
    // Read once for all steps, so their begin times keep the script's spacing however long this
    // loop takes.
    double now = layer.currentTime();
    for (std::size_t i = 0; i < s.steps.size(); ++i) {
        const Step& step = s.steps[i];
        auto animation =
            platform::BasicAnimation::make(step.isScale ? "transform.scale" : "position");
        if (step.isScale) {
            animation->fromValue = step.fromScale;
            animation->toValue = step.toScale;
        } else {
            animation->toValue = step.centre;
            animation->repeatCount = 1;
            animation->autoreverses = false;
        }
        animation->beginTime = now + step.startsAt;
        animation->duration = step.lasts;
        // The view's own centre and transform stay at the opening pose throughout. Keeping
        // finished animations with a forwards fill is what holds each end value; without it the
        // comic would snap back after a step.
        animation->removedOnCompletion = false;
        animation->fillMode = platform::FillMode::Forwards;
        if (step.reported)
            animation->delegate = listener;
        // Only the last entry is labelled, which lets animationDidStop tell the end of the comic
        // from the other reported stops.
        if (i + 1 == s.steps.size())
            animation->setValue("SBanim", platform::Value(stopLabel(pack)));
        layer.addAnimation(*animation);
    }
}

// Runs once for each reported step, so every marked jump gets its swipe. The cover goes at the
// first call, and later calls find none.
void Storyboard::animationDidStart(const platform::Animation&) {
    playSound(SoundId::LogoSwipe);
    if (!pad() || !context.homeView)
        return;
    // Works on a copy of the child list, since removing a view changes the original during the
    // loop.
    auto children = context.homeView->subviews();
    for (auto& child : children)
        if (child->tag == kOverlayTag)
            child->removeFromSuperview();
}

void Storyboard::animationDidStop(const platform::Animation& animation, bool finished) {
    // A step that stops while the app is in the background ends the whole storyboard, whichever
    // step it was.
    if (appStatus().appState == AppState::Background) {
        tearDown();
        return;
    }
    // Steps cut short arrive with `finished` false, and the buttons are null once the storyboard
    // is being taken down; neither case may start the slide.
    if (!finished || !SB_unlockBtn || !SB_backBtn)
        return;
    const auto& label = animation.value("SBanim");
    if (!label.isString())
        return;
    std::string value = label.stringValue();
    if (value != stopLabel(2) && value != stopLabel(3) && value != stopLabel(4))
        return;
    // The block captures shared pointers rather than the fields, so the buttons stay valid for the
    // slide even if the fields are cleared meanwhile.
    auto unlock = SB_unlockBtn;
    auto back = SB_backBtn;
    platform::ViewAnimation::animate(
        0.2, 0, platform::ViewAnimation::kBeginFromCurrentState, [unlock, back] {
            unlock->setCenter({unlock->center().x, unlock->center().y - kSlide});
            back->setCenter({back->center().x, back->center().y - kSlide});
        });
}

// Does nothing when the pack has no comic, which lets tearDown call it for all three. The field is
// emptied while `keep` holds the view: a report during the removal may run tearDown, which then
// finds nothing to remove a second time.
void Storyboard::removeComic(int pack) {
    auto& view = comic(pack);
    if (!view)
        return;
    auto keep = view;
    view.reset();
    auto panels = keep->subviews();
    for (auto& panel : panels)
        panel->removeFromSuperview();
    keep->removeFromSuperview();
}

void Storyboard::removeButtonsAndContainer() {
    // The fields are cleared first: removing a comic reports its steps at once, and those
    // reports must find the storyboard already gone.
    auto back = std::move(SB_backBtn);
    auto unlock = std::move(SB_unlockBtn);
    auto container = std::move(SB_view);
    if (back)
        back->removeFromSuperview();
    if (unlock)
        unlock->removeFromSuperview();
    if (container)
        container->removeFromSuperview();
}

// `tag` is the pack number set in makeButton. Only phones get the pull tab back here.
void Storyboard::SB_backBtnTapped(int tag) {
    removeComic(tag);
    removeButtonsAndContainer();
    playSound(SoundId::Click);
    if (!pad())
        PullTab::show("storyboard closed");
}

void Storyboard::SB_unlockBtnTapped(int tag) {
    // The shop opens over the storyboard, which then goes; a shop that cannot open leaves
    // the storyboard up as it was, with its buttons. The shop clicks as it opens; a tap
    // that opens none still clicks once.
    if (!context.openShop || !context.openShop()) {
        playSound(SoundId::Click);
        return;
    }
    // The click is left to the shop on this path, and the pull tab is not asked for, unlike after
    // the back button.
    removeComic(tag);
    removeButtonsAndContainer();
}

void Storyboard::tearDown() {
    // Whatever step ended: each comic's panels, then the comic, then the rest.
    for (int pack = 2; pack <= 4; ++pack)
        removeComic(pack);
    removeButtonsAndContainer();
    if (context.homeView) {
        // The cover can still be up if the storyboard ends before its first reported step, so it
        // is looked for here as well.
        auto children = context.homeView->subviews();
        for (auto& child : children)
            if (child->tag == kOverlayTag)
                child->removeFromSuperview();
    }
}
