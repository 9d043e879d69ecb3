#include "ostrana/ui/OvModalPopupController.h"

#include "ostrana/core/OvAbstractServerData.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/ui/OvModalPopupView.h"
#include "ostrana/ui/OvModalViewController.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewAnimation.h"

using platform::AffineTransform;
using platform::Rect;
using platform::Value;
using platform::ViewAnimation;

std::shared_ptr<OvModalPopupController> OvModalPopupController::initWithUIDescription(
    const std::shared_ptr<OvAbstractServerData>& description, platform::View& parent,
    bool workarounds, OvModalPopupObserver* observer) {
    if (!description || !description->dataAvailable())
        return nullptr;
    auto popup =
        std::make_shared<OvModalPopupController>(description, parent, workarounds, observer);
    popup->view(); // builds the popup, which adds it to its parent and starts it
    return popup;
}

OvModalPopupController::OvModalPopupController(std::shared_ptr<OvAbstractServerData> description,
                                               platform::View& parent, bool workarounds,
                                               OvModalPopupObserver* observer)
    : _currentUIDescription(std::move(description)), _parentView(&parent),
      _useWorkarounds(workarounds), _observer(observer) {
    auto& center = platform::NotificationCenter::defaultCenter();
    const void* session = &OvPrivateSession::sharedInstance();
    center.addObserver(
        this, OvPrivateSession::kOrientationWillChangeNotification,
        [this](const platform::Notification&) { orientationWillChange(); }, session);
    center.addObserver(
        this, OvPrivateSession::kOrientationDidChangeNotification,
        [this](const platform::Notification&) { orientationDidChange(); }, session);
}

OvModalPopupController::~OvModalPopupController() {
    *_alive = false;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    dismiss();
}

void OvModalPopupController::orientationWillChange() {
    if (auto* popup = popupView()) {
        popup->setAlpha(0);
        popup->setHidden(true);
    }
}

// The popup keeps its turn; it moves to the new orientation's place at its current size.
void OvModalPopupController::orientationDidChange() {
    auto* popup = popupView();
    if (!popup || _finished)
        return;
    bool pad = platform::Screen::main().idiom() == platform::UserInterfaceIdiom::Pad;
    Rect place =
        rectForOrientation(OvPrivateSession::sharedInstance().currentDeviceOrientation(), pad);
    platform::Size natural = popup->sizeThatFits();
    popup->setBounds(Rect::make(0, 0, natural.width, natural.height));
    Rect frame = popup->frame();
    popup->setCenter({place.minX() + frame.width() / 2, place.minY() + frame.height() / 2});
    popup->setAlpha(1.0);
    popup->setHidden(false);
    auto keep = view();
    _parentView->addSubview(keep);
    _parentView->bringSubviewToFront(popup);
    popup->setNeedsDisplay();
}

Rect OvModalPopupController::rectForOrientation(int orientation, bool pad) {
    double x = 0, y = 0;
    switch (orientation) {
    case 3:
        x = 20, y = pad ? 849 : 288;
        break;
    case 4:
        x = pad ? 738 : 290, y = pad ? 125 : 128;
        break;
    case 2:
        x = 128, y = 20;
        break;
    default:
        x = pad ? 576 : 128, y = pad ? 994 : 450;
        break;
    }
    return Rect::make(x, y, 300, 50);
}

OvModalPopupView* OvModalPopupController::popupView() const {
    return isViewLoaded() ? dynamic_cast<OvModalPopupView*>(
                                const_cast<OvModalPopupController*>(this)->view().get())
                          : nullptr;
}

void OvModalPopupController::loadView() {
    Value element = _currentUIDescription->mainDataDictionary()["uidata"];
    if (!element.isDictionary())
        element = Value::dictionary();
    OvTheming::Skin skin;
    if (element["type"].isString())
        skin = OvTheming::sharedInstance().getSkinDescription(element["type"].stringValue());
    auto popup = std::make_shared<OvModalPopupView>(std::make_shared<Value>(std::move(element)),
                                                    skin, Rect{}, nullptr, false);
    std::weak_ptr<bool> alive = _alive;
    popup->popupViewClose = [this, alive] {
        if (!alive.expired())
            popupViewClose();
    };
    popup->setAlpha(0.2);
    setView(popup);

    int orientation = OvPrivateSession::sharedInstance().currentDeviceOrientation();
    bool pad = platform::Screen::main().idiom() == platform::UserInterfaceIdiom::Pad;
    Rect place = Rect::make(0, 0, 300, 50);
    _baseTransform = AffineTransform::identity();
    if (_useWorkarounds) {
        _baseTransform = OvModalViewController::workaroundTransformForOrientation(orientation);
        place = rectForOrientation(orientation, pad);
    }
    popup->setTransform(_baseTransform.scaled(0.2, 0.2));
    platform::Size natural = popup->sizeThatFits();
    popup->setBounds(Rect::make(0, 0, natural.width, natural.height));
    // The scaled popup's top-left point goes to the place; it then grows about its centre.
    Rect frame = popup->frame();
    popup->setCenter({place.minX() + frame.width() / 2, place.minY() + frame.height() / 2});
    _parentView->addSubview(popup);
    _parentView->bringSubviewToFront(popup.get());
    popup->displayIfNeeded();
    popup->setNeedsDisplay();
    step(1);
}

// Each step starts the next when it ends, unless the popup is closing by then; the slide
// ("step 5") always runs to its end.
void OvModalPopupController::step(int number) {
    auto popup = popupView();
    if (!popup)
        return;
    std::weak_ptr<bool> alive = _alive;
    auto next = [this, alive, number](bool) {
        if (alive.expired())
            return;
        if (number == 5) {
            finish();
            return;
        }
        if (!_dismissed)
            step(number + 1);
    };
    AffineTransform base = _baseTransform;
    switch (number) {
    case 1:
        ViewAnimation::animate(
            kStepDuration,
            [popup, base] {
                popup->setTransform(base.scaled(1.1, 1.1));
                popup->setAlpha(0.5);
            },
            next);
        break;
    case 2:
        ViewAnimation::animate(
            kStepDuration,
            [popup, base] {
                popup->setTransform(base);
                popup->setAlpha(1.0);
            },
            next);
        break;
    case 3:
        ViewAnimation::animate(
            kStepDuration, kHold, ViewAnimation::kAllowUserInteraction,
            [popup] { popup->setAlpha(0.99); }, next);
        break;
    case 4:
        ViewAnimation::animate(
            kStepDuration, 0, ViewAnimation::kAllowUserInteraction,
            [popup] { popup->setAlpha(1.0); }, next);
        break;
    default:
        _dismissed = true;
        ViewAnimation::animate(
            kStepDuration, 0, ViewAnimation::kBeginFromCurrentState,
            [popup] {
                popup->setAlpha(1.0);
                popup->setTransform(popup->transform().translated(0, kSlide));
            },
            next);
        break;
    }
}

void OvModalPopupController::popupViewClose() {
    if (_dismissed)
        return;
    step(5);
}

void OvModalPopupController::finish() {
    if (_finished)
        return;
    _finished = true;
    dismiss();
    if (_observer)
        _observer->modalPopupFinished(*this);
}

void OvModalPopupController::dismiss() {
    if (auto* popup = popupView())
        popup->removeFromSuperview();
}
