#include "ostrana/ui/OvModalViewController.h"

#include "ostrana/core/OvAbstractServerData.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <numbers>

using platform::AffineTransform;
using platform::Rect;
using platform::Value;
using platform::ViewAnimation;

namespace {

bool modalIsPad() {
    return platform::Screen::main().idiom() == platform::UserInterfaceIdiom::Pad;
}

// The dialog's element: the description's single element.
const Value& flatElement(const OvAbstractServerData& description) {
    return description.mainDataDictionary()["uidata"];
}

} // namespace

// Dialogs on the top window turn with it and keep their place; only a dialog inside a
// tablet popover on an older system, whose popover re-sizes after the turn, follows its
// parent's new bounds once the popover has settled.
void OvModalViewController::orientationDidChange() {
    if (!_isInPopover || _isFullScreen || _isAttachedToMainWindow ||
        !OvPrivateSession::sharedInstance().isOnPreiOS5())
        return;
    if (auto timer = _resizeTimer.lock())
        timer->invalidate();
    std::weak_ptr<bool> alive = _alive;
    _resizeTimer =
        platform::Timer::schedule(kRotationResizeDelay, false, [this, alive](platform::Timer&) {
            if (alive.expired() || !isViewLoaded())
                return;
            view()->setFrame(_parentView->bounds());
            if (_skinnedView)
                _skinnedView->setNeedsDisplay();
        });
}

std::shared_ptr<OvModalViewController> OvModalViewController::initWithUIDescription(
    const std::shared_ptr<OvAbstractServerData>& description, platform::View& parent,
    bool workarounds, bool fullScreen, bool inPopover) {
    if (!description || !description->dataAvailable())
        return nullptr;
    auto dialog = std::make_shared<OvModalViewController>(description, parent, workarounds,
                                                          fullScreen, inPopover);
    parent.addSubview(dialog->view());
    if (auto* scroll = dynamic_cast<platform::ScrollView*>(&parent))
        scroll->scrollEnabled = false;
    return dialog;
}

OvModalViewController::OvModalViewController(std::shared_ptr<OvAbstractServerData> description,
                                             platform::View& parent, bool workarounds,
                                             bool fullScreen, bool inPopover)
    : _currentUIDescription(std::move(description)), _parentView(&parent),
      _useWorkarounds(workarounds), _isFullScreen(fullScreen), _isInPopover(inPopover) {
    auto& session = OvPrivateSession::sharedInstance();
    auto* top = session.getTopApplicationWindow();
    _isAttachedToMainWindow = top && static_cast<platform::View*>(top) == &parent;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, OvPrivateSession::kOrientationDidChangeNotification,
        [this](const platform::Notification&) { orientationDidChange(); }, &session);
}

OvModalViewController::~OvModalViewController() {
    *_alive = false;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (auto timer = _resizeTimer.lock())
        timer->invalidate();
    if (_skinnedView) {
        _skinnedView->setDelegate(nullptr);
        _skinnedView->removeFromSuperview();
    }
}

Rect OvModalViewController::rectForDeviceOrientation(int orientation, bool fullScreen,
                                                     bool workarounds, bool pad) {
    bool landscape = orientation == 3 || orientation == 4;
    if (fullScreen) {
        double w = pad ? 768 : 320, h = pad ? 1024 : 480;
        return landscape ? Rect::make(0, 0, h, w) : Rect::make(0, 0, w, h);
    }
    if (workarounds)
        return pad ? Rect::make(244, 372, 280, 280) : Rect::make(20, 100, 280, 280);
    if (pad)
        return landscape ? Rect::make(100, 20, 280, 280) : Rect::make(20, 20, 280, 280);
    return Rect::make(0, 0, 280, 280);
}

AffineTransform OvModalViewController::workaroundTransformForOrientation(int orientation) {
    switch (orientation) {
    case 2:
        return AffineTransform::makeRotation(std::numbers::pi);
    case 3:
        return AffineTransform::makeRotation(std::numbers::pi / 2);
    case 4:
        return AffineTransform::makeRotation(-std::numbers::pi / 2);
    default:
        return AffineTransform::identity();
    }
}

void OvModalViewController::loadView() {
    int orientation = OvPrivateSession::sharedInstance().currentDeviceOrientation();
    bool pad = modalIsPad();
    // The top window of a phone keeps its portrait coordinates while the interface turns,
    // so a dialog on it turns itself. A top window that already stands in the interface's
    // orientation (this desktop's takes its root controller's landscape) needs no turn: the
    // dialog lays itself out in its bounds, upright, as in any other parent.
    bool landscape = orientation == 3 || orientation == 4;
    Rect parentBounds = _parentView->bounds();
    bool turnsWithWindow =
        _isAttachedToMainWindow && (parentBounds.width() > parentBounds.height()) != landscape;
    Rect container = _isFullScreen || turnsWithWindow
                         ? rectForDeviceOrientation(orientation, true, false, pad)
                         : parentBounds;
    auto root = platform::View::make(container);
    setView(root);

    Rect rect = rectForDeviceOrientation(orientation, _isFullScreen, _useWorkarounds, pad);
    if (!_isFullScreen) {
        double dx = (container.width() - rect.width()) / 2;
        double dy = (container.height() - rect.height()) / 2;
        if (_isInPopover)
            dy = std::max(dy, 20.0);
        rect =
            Rect::make(container.minX() + dx, container.minY() + dy, rect.width(), rect.height());
    }

    Value element = flatElement(*_currentUIDescription);
    if (!element.isDictionary())
        element = Value::dictionary();
    auto& theme = OvTheming::sharedInstance();
    OvTheming::Skin skin;
    if (auto type = element["type"]; type.isString())
        skin = theme.getSkinDescription(type.stringValue());
    if (!skin) {
        // No skin for the dialog: the one-button dialog says the same and can be closed.
        _usesFallback = true;
        platform::Log::write(std::string(OvTheming::kErrorPrefix) + "no skin for the dialog \"" +
                             element["type"].stringValue() + "\"; showing it with an OK button");
        skin = theme.getSkinDescription("dialog_onebutton");
        element.set("type", "dialog_onebutton");
        element.set("buttontext1", "OK");
    }
    if (skin) {
        _skinnedView = OvSkinnedView::initWithUIElement(std::make_shared<Value>(std::move(element)),
                                                        skin, rect, nullptr, false);
        _skinnedView->setDelegate(this);
        root->addSubview(_skinnedView);
        _skinnedView->setNeedsDisplay();
    } else {
        buildFallbackPanel(rect);
    }
    platform::View& dialogView =
        _skinnedView ? static_cast<platform::View&>(*_skinnedView) : *root->subviews().back();

    if (_useWorkarounds && turnsWithWindow)
        root->setTransform(workaroundTransformForOrientation(orientation));
    dialogView.setTransform(AffineTransform::makeScale(0.2, 0.2));
    dialogView.setAlpha(0.2);
    if (turnsWithWindow) {
        double shorter = std::min(container.width(), container.height());
        double longer = std::max(container.width(), container.height());
        root->setCenter({shorter / 2, longer / 2});
        root->setBounds(container);
    } else {
        root->setBounds(container);
        root->setFrame(container);
    }
    root->setBackgroundColor({0, 0, 0, 0.2});

    std::weak_ptr<bool> alive = _alive;
    platform::View* shown = &dialogView;
    ViewAnimation::animate(
        kStepDuration,
        [shown, root] {
            shown->setTransform(AffineTransform::makeScale(1.1, 1.1));
            shown->setAlpha(0.5);
            root->setBackgroundColor({0, 0, 0, 0.5});
        },
        [alive, shown, root](bool) {
            if (alive.expired())
                return;
            ViewAnimation::animate(kStepDuration, [shown, root] {
                shown->setTransform(AffineTransform::identity());
                shown->setAlpha(1.0);
                root->setBackgroundColor({0, 0, 0, 0.4});
            });
        });
}

// The last resort when the theme has no dialog skin at all: a plain panel with the
// description's title and body and a button that closes it.
void OvModalViewController::buildFallbackPanel(const Rect& rect) {
    const Value& element = flatElement(*_currentUIDescription);
    auto panel = platform::View::make(rect);
    panel->setBackgroundColor({0.95, 0.95, 0.95, 1});
    auto title = platform::Label::make(
        Rect::make(10, 10, rect.width() - 20, 30), element["title"].stringValue(),
        platform::Font::boldSystem(18), platform::Color::black(), platform::TextAlignment::Center);
    auto body = platform::Label::make(Rect::make(10, 50, rect.width() - 20, rect.height() - 120),
                                      element["body"].stringValue(), platform::Font::system(15),
                                      platform::Color::black(), platform::TextAlignment::Center);
    body->numberOfLines = 0;
    auto button =
        platform::Button::make(Rect::make((rect.width() - 120) / 2, rect.height() - 60, 120, 44));
    button->setTitle("OK");
    button->setBackgroundColor({0.8, 0.8, 0.8, 1});
    button->addTarget(platform::ControlEvent::TouchUpInside,
                      [this](platform::Button&) { buttonPressed(kFallbackButtonId); });
    panel->addSubview(title);
    panel->addSubview(body);
    panel->addSubview(button);
    _fallbackButton = button;
    view()->addSubview(panel);
}

void OvModalViewController::dismiss() {
    if (isViewLoaded())
        view()->removeFromSuperview();
}

void OvModalViewController::skinnedViewButtonPressedWithId(OvSkinnedView&,
                                                           const std::string& itemId,
                                                           const std::string&,
                                                           const std::optional<std::string>&) {
    buttonPressed(itemId);
}

void OvModalViewController::buttonPressed(const std::string& buttonId) {
    if (_pendingButtonId)
        return; // already closing
    _pendingButtonId = buttonId;
    if (auto* scroll = dynamic_cast<platform::ScrollView*>(_parentView))
        scroll->scrollEnabled = true;
    auto root = view();
    platform::View* shown =
        _skinnedView ? _skinnedView.get()
                     : (root->subviews().empty() ? nullptr : root->subviews().back().get());
    std::weak_ptr<bool> alive = _alive;
    ViewAnimation::animate(
        kStepDuration,
        [shown, root] {
            if (shown) {
                shown->setTransform(shown->transform().scaled(2, 2));
                shown->setAlpha(0);
            }
            root->setAlpha(0);
        },
        [this, alive](bool) {
            if (alive.expired() || !_delegate || !_pendingButtonId)
                return;
            _delegate->modalViewControllerButtonPressedWithId(*this, *_pendingButtonId);
        });
}
