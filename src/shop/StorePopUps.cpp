/*
 * Shows one pop-up at a time over a host view, either a refusal or a notice, and takes it down
 * again. Showing clears the pop-up still up, moves the one shared backdrop onto the host, then
 * adds the picture and its button and labels, and starts the entrance last. Where the backdrop lay
 * is kept in weak pointers until closing puts it back. The part pointers stay set after closing,
 * so being shown is judged by the superview and not by the pointer.
 */
#include "shop/StorePopUps.h"

#include "app/AppDelegate.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "shared/SharedServices.h"

#include <algorithm>

using platform::Color;
using platform::Font;
using platform::Rect;

namespace {

constexpr const char* kGreatEscape = "The Great Escape";

// A label of a pop-up: centred, black on clear, in "The Great Escape".
std::shared_ptr<platform::Label> popUpLabel(const std::string& text, Rect frame, int lines,
                                            double size) {
    auto label = platform::Label::make(frame, text, Font::named(kGreatEscape, size), Color::black(),
                                       platform::TextAlignment::Center);
    label->numberOfLines = lines;
    return label;
}

// Detaches the view but keeps the pointer, so the views of the last pop-up can still be read
// afterwards. A part that was not built yet is null and is skipped.
template <typename T> void takeDownPopUpPart(std::shared_ptr<T>& view) {
    if (view)
        view->removeFromSuperview();
}

} // namespace

StorePopUps::StorePopUps(Context context) : context(std::move(context)) {
}

StorePopUps::~StorePopUps() = default;

// Without a layout function the phone sizes are used.
bool StorePopUps::tablet() const {
    return context.layout && context.layout() == DeviceLayout::Tablet;
}

// `popUp` is still set after a close, so only its superview tells whether it is on screen.
bool StorePopUps::isShown() const {
    return popUp && popUp->superview() != nullptr;
}

void StorePopUps::layBackdrop() {
    auto& backdrop = sharedServices().popupBackdrop;
    if (!backdrop || !context.host)
        return;
    // Clears the last position first: a backdrop that lies nowhere now must not be put back at an
    // old place.
    backdropParent.reset();
    backdropAbove.reset();
    // Where it lay, also when that is the host itself (the tablet's level-complete view lies
    // on it, in the gameplay screen that hosts the shop's copy): closing puts it back there.
    if (platform::View* parent = backdrop->superview()) {
        backdropParent = parent->shared_from_this();
        // The neighbour has to be looked up before addSubview moves the backdrop out of this list.
        // If the backdrop is the last sibling, `backdropAbove` stays empty and closing adds it at
        // the end again.
        const auto& siblings = parent->subviews();
        auto at = std::find(siblings.begin(), siblings.end(), backdrop);
        if (at != siblings.end() && at + 1 != siblings.end())
            backdropAbove = *(at + 1);
    }
    context.host->addSubview(backdrop);
}

// The backdrop goes back under the view it lay under before the pop-up took it.
void StorePopUps::restoreBackdrop() {
    auto& backdrop = sharedServices().popupBackdrop;
    if (!backdrop)
        return;
    backdrop->removeFromSuperview();
    // The pointers are weak, so a parent destroyed while the pop-up was up is not kept alive; the
    // backdrop then simply stays detached.
    auto parent = backdropParent.lock();
    if (!parent)
        return;
    // The neighbour may have gone or moved to another parent meanwhile. It serves as a position
    // only while it is still a child of this parent; otherwise the backdrop goes on top.
    auto above = backdropAbove.lock();
    if (above && above->superview() == parent.get())
        parent->insertSubviewBelow(backdrop, above.get());
    else
        parent->addSubview(backdrop);
    backdropParent.reset();
    backdropAbove.reset();
}

// Needs a host, which both display methods check before calling. The frame starts at 0, 0 and only
// gives the size; setCenter then places it in the host's coordinates.
std::shared_ptr<platform::ImageView> StorePopUps::makePopUp(double phoneWidth, double phoneHeight,
                                                            platform::Point centre) {
    bool pad = tablet();
    auto view = platform::ImageView::make(
        Rect::make(0, 0, pad ? 500.833 : phoneWidth, pad ? 399.167 : phoneHeight),
        platform::Image::named(pad ? "Popup@2x.png" : "Popup.png"));
    // The button is a child of this picture, so the picture has to take touches for a tap to reach
    // the button.
    view->userInteractionEnabled = true;
    context.host->addSubview(view);
    view->setCenter(centre);
    return view;
}

// Both frames are in the pop-up's own coordinates, and the device picks one. The handler holds its
// own copy of the action, and an empty action makes the tap do nothing.
std::shared_ptr<platform::Button> StorePopUps::makeButton(const std::string& title, Rect tablet,
                                                          Rect phone,
                                                          const std::function<void()>& action) {
    bool pad = this->tablet();
    auto button = platform::Button::make(pad ? tablet : phone);
    button->setBackgroundImage(platform::Image::named(pad ? "SmallBtn@2x.png" : "SmallBtn.png"));
    button->setTitle(title);
    button->titleLabel().font = Font::named("Cheri Liney", pad ? 35 : 17);
    button->setTitleColor(Color{131.0 / 255, 20.0 / 255, 0, 1});
    button->addTarget(platform::ControlEvent::TouchUpInside, [action](platform::Button&) {
        if (action)
            action();
    });
    return button;
}

void StorePopUps::displayPopUp(const std::string& text) {
    if (!context.host)
        return;
    // The order matters: the old parts go first, then the backdrop is added, then the picture, so
    // that the picture lies above the backdrop.
    removeAll();
    layBackdrop();
    bool pad = tablet();
    popUp = makePopUp(273.182, 217.727,
                      context.refusalCentre ? context.refusalCentre() : platform::Point{});
    NOBtn = makeButton(" OK ", Rect::make(280, 285, 139, 72), Rect::make(140, 142, 69, 36),
                       context.noTapped);
    popUp->addSubview(NOBtn);
    popUPText = popUpLabel(text, pad ? Rect::make(40, 0, 440, 380) : Rect::make(20, 0, 220, 190), 3,
                           pad ? 34 : 20);
    popUp->addSubview(popUPText);
    // Started once the button and the text are children, so they enter together with the picture.
    AppDelegate::shared().initialDelayEnded(popUp);
}

// Counterpart of displayPopUp: it takes down just the parts that the refusal has, after the
// backdrop is back in its place.
void StorePopUps::hidePopUp() {
    restoreBackdrop();
    takeDownPopUpPart(NOBtn);
    takeDownPopUpPart(popUPText);
    takeDownPopUpPart(popUp);
}

void StorePopUps::displayAlertPopUp(const std::string& title, const std::string& message,
                                    const std::string& footnote, int layout) {
    if (!context.host)
        return;
    removeAll();
    layBackdrop();
    bool pad = tablet();
    popUp = makePopUp(250.417, 199.583,
                      context.noticeCentre ? context.noticeCentre() : platform::Point{});
    OKBtn = makeButton(" OK ", Rect::make(200, 280, 139, 72), Rect::make(100, 140, 69, 36),
                       context.okTapped);
    popUp->addSubview(OKBtn);
    // Any layout value other than 1 is treated as layout 2.
    bool second = layout != 1;
    // In layout 2 the message's box runs through the footnote's. A notice with a footnote
    // ("Not saved") moves its message up and the footnote down, above the button, or their
    // lines print over each other; one without keeps the layout's frames.
    bool apart = second && !footnote.empty();
    // Tablet numbers for layout 2: the plain message box runs from 153 to 283 and the footnote
    // from 213 to 263, so they overlap. Set apart, the message takes 150 to 228 and the footnote
    // 228 to 278, just above the button at 280. Layout 1 stacks its three lines without overlap:
    // 103, 153 and 223 to 273.
    if (pad) {
        popUPText = popUpLabel(title, Rect::make(40, 103, 440, 50), 1, 35);
        popUPText1 = !second ? popUpLabel(message, Rect::make(40, 153, 440, 70), 1, 45)
                     : apart ? popUpLabel(message, Rect::make(40, 150, 440, 78), 3, 25)
                             : popUpLabel(message, Rect::make(40, 153, 440, 130), 3, 25);
        popUPText2 = !second ? popUpLabel(footnote, Rect::make(40, 223, 440, 50), 1, 35)
                     : apart ? popUpLabel(footnote, Rect::make(40, 228, 440, 50), 2, 24)
                             : popUpLabel(footnote, Rect::make(40, 213, 440, 50), 2, 24);
    } else {
        // The phone follows the same three cases in smaller frames; the button's top is at 140,
        // which is where the footnote that is set apart ends (118 + 22).
        popUPText = popUpLabel(title, Rect::make(20, 51, 220, 25), 1, second ? 18 : 17);
        popUPText1 = !second ? popUpLabel(message, Rect::make(20, 76, 220, 35), 1, 22)
                     : apart ? popUpLabel(message, Rect::make(20, 74, 220, 46), 3, 15)
                             : popUpLabel(message, Rect::make(20, 76, 220, 65), 3, 15);
        popUPText2 = !second ? popUpLabel(footnote, Rect::make(20, 111, 220, 25), 1, 17)
                     : apart ? popUpLabel(footnote, Rect::make(20, 118, 220, 22), 2, 12)
                             : popUpLabel(footnote, Rect::make(20, 106, 220, 25), 2, 12);
    }
    popUp->addSubview(popUPText);
    popUp->addSubview(popUPText1);
    popUp->addSubview(popUPText2);
    AppDelegate::shared().initialDelayEnded(popUp);
}

void StorePopUps::hideAlertPopUp() {
    restoreBackdrop();
    takeDownPopUpPart(OKBtn);
    takeDownPopUpPart(popUPText);
    takeDownPopUpPart(popUPText1);
    takeDownPopUpPart(popUPText2);
    takeDownPopUpPart(popUp);
}

// A new pop-up replaces one still shown (a save that ends while the refusal is up).
void StorePopUps::removeAll() {
    // After a normal close the parts are already detached, so there is nothing to do.
    if (!isShown())
        return;
    // Either kind may be up, so the parts of both are taken down.
    takeDownPopUpPart(NOBtn);
    takeDownPopUpPart(OKBtn);
    takeDownPopUpPart(popUPText);
    takeDownPopUpPart(popUPText1);
    takeDownPopUpPart(popUPText2);
    takeDownPopUpPart(popUp);
}
