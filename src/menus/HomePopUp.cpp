/*
 * Shows a three-line message panel with an OK button over the home view, and takes it down again.
 * `displayPopUp` builds every view anew and `hidePopUp` removes and releases them, so a non-null
 * `popUp` means that a message is up. The backdrop is shared with the rest of the app and is only
 * borrowed while the panel shows.
 */
#include "menus/HomePopUp.h"

#include "app/AppDelegate.h"
#include "app/AudioPlayerController.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "shared/SharedServices.h"

using platform::Color;
using platform::Font;
using platform::Label;
using platform::Rect;

// `home` is kept by reference and used again when the panel is hidden, so the home view must
// outlive this object.
HomePopUp::HomePopUp(platform::View& homeView, DeviceLayout l, int offset)
    : home(homeView), layout(l), offset_iphone(offset) {
}

// Takes the OK button off the screen, as its handler captures `this`.
HomePopUp::~HomePopUp() {
    hidePopUp();
}

void HomePopUp::displayPopUp(const std::string& text1, const std::string& text2,
                             const std::string& text3, int which) {
    // A second message replaces the first instead of stacking two panels.
    hidePopUp();
    bool pad = layout == DeviceLayout::Tablet;
    // Added before the panel, so that it lies beneath it.
    if (auto& backdrop = sharedServices().popupBackdrop)
        home.addSubview(backdrop);
    popUp = platform::ImageView::make(pad ? Rect::make(0, 0, 500.833, 399.167)
                                          : Rect::make(0, 0, 250.417, 199.583),
                                      platform::Image::named(pad ? "Popup@2x.png" : "Popup.png"));
    // The OK button is a child of this image view, so the panel itself has to accept touches for
    // them to reach the button.
    popUp->userInteractionEnabled = true;
    home.addSubview(popUp);
    // With an offset of 44 the phone centre is x 284, the middle of a 568-point screen.
    popUp->setCenter(pad ? platform::Point{512, 384} : platform::Point{240.0 + offset_iphone, 160});

    OKBtn =
        platform::Button::make(pad ? Rect::make(200, 280, 139, 72) : Rect::make(100, 140, 69, 36));
    OKBtn->setBackgroundImage(platform::Image::named(pad ? "SmallBtn@2x.png" : "SmallBtn.png"));
    OKBtn->setTitle(" OK ");
    OKBtn->setTitleColor(Color::fromRGB255(131, 20, 0));
    OKBtn->titleLabel().font = Font::named("Cheri Liney", pad ? 35 : 17);
    OKBtn->addTarget(platform::ControlEvent::TouchUpInside, [this](platform::Button&) {
        hidePopUp();
        if (auto& audio = sharedServices().audioPlayer)
            audio->playAudioWithID(SoundId::Click);
    });
    popUp->addSubview(OKBtn);

    // Frames are in the panel's own coordinates, so the lines move with it when it is centred.
    auto line = [&](Rect frame, const std::string& text, double size, int lines) {
        auto label = Label::make(frame, text, Font::named("The Great Escape", size), Color::black(),
                                 platform::TextAlignment::Center);
        label->numberOfLines = lines;
        popUp->addSubview(label);
        return label;
    };
    popUPText = line(pad ? Rect::make(40, 103, 440, 50) : Rect::make(20, 51, 220, 25), text1,
                     pad ? 35 : 17, 1);
    // Kind 1 stresses the middle line with a larger font and a taller frame. Other kinds keep it
    // at the first line's size and give the third line smaller type on up to two lines. Each frame
    // starts where the one above ends: on the tablet 153 + 70 = 223 for kind 1, and 153 + 60 = 213
    // otherwise.
    if (which == 1) {
        popUPText1 = line(pad ? Rect::make(40, 153, 440, 70) : Rect::make(20, 76, 220, 35), text2,
                          pad ? 45 : 22, 1);
        popUPText2 = line(pad ? Rect::make(40, 223, 440, 50) : Rect::make(20, 111, 220, 25), text3,
                          pad ? 35 : 17, 1);
    } else {
        popUPText1 = line(pad ? Rect::make(40, 153, 440, 60) : Rect::make(20, 76, 220, 30), text2,
                          pad ? 35 : 17, 1);
        popUPText2 = line(pad ? Rect::make(40, 213, 440, 50) : Rect::make(20, 106, 220, 25), text3,
                          pad ? 24 : 12, 2);
    }
    // Called last, when the panel already has its button and all three lines.
    AppDelegate::shared().initialDelayEnded(popUp);
}

// Does nothing when no message is up, so `displayPopUp`, the OK button and the destructor can all
// call it freely.
void HomePopUp::hidePopUp() {
    if (!popUp)
        return;
    // Another view may have taken the shared backdrop since, so it is removed only while it still
    // hangs in this home view.
    if (auto& backdrop = sharedServices().popupBackdrop)
        if (backdrop->superview() == &home)
            backdrop->removeFromSuperview();
    // The casts give the list one element type. The pointers are raw, so the owners are reset only
    // after the loop.
    for (platform::View* view :
         {static_cast<platform::View*>(OKBtn.get()), static_cast<platform::View*>(popUPText.get()),
          static_cast<platform::View*>(popUPText1.get()),
          static_cast<platform::View*>(popUPText2.get()),
          static_cast<platform::View*>(popUp.get())})
        if (view)
            view->removeFromSuperview();
    OKBtn.reset();
    popUPText.reset();
    popUPText1.reset();
    popUPText2.reset();
    popUp.reset();
}

// 0 is the top line, 1 the middle one, and any other number the bottom one. The text is empty
// while no message is up.
std::string HomePopUp::text(int line) const {
    const Label* label = line == 0   ? popUPText.get()
                         : line == 1 ? popUPText1.get()
                                     : popUPText2.get();
    return label ? label->text : std::string();
}
