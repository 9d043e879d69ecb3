/*
 * Lays a clear, full-size view over another view, with a dark box in the middle holding a spinner
 * and a label. The static methods find an overlay by searching the covered view's subviews, so no
 * separate list is kept. Hiding is one way: once `hiding` is set, the search passes the overlay
 * by, even while it is still fading out.
 */
#include "platform/services/ProgressHud.h"

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewAnimation.h"

#include <algorithm>

namespace platform {

namespace {
constexpr double kFade = 0.3;
}

ProgressHud::ProgressHud(const Rect& frame) : View(frame) {
    setBackgroundColor(Color{0, 0, 0, 0});
    // Three fifths of the view, within limits: 320 wide gives 192, 150 gives 120 (90 raised), 1024
    // gives 320 (614.4 cut).
    double width = std::clamp(frame.size.width * 0.6, 120.0, 320.0);
    box = View::make(
        Rect{{(frame.size.width - width) / 2, frame.size.height / 2 - 50}, {width, 100}});
    box->setBackgroundColor(Color{0, 0, 0, 0.8});
    box->userInteractionEnabled = false;
    addSubview(box);
    spinner = ActivityIndicatorView::make(ActivityIndicatorStyle::WhiteLarge);
    spinner->sizeToFit();
    // In the box's own coordinates, hence half the box width rather than half the frame's.
    spinner->setCenter({width / 2, 38});
    box->addSubview(spinner);
    spinner->startAnimating();
    label = Label::make(Rect{{8, 66}, {width - 16, 24}}, "", Font::boldSystem(16), Color::white(),
                        TextAlignment::Center);
    box->addSubview(label);
}

std::shared_ptr<ProgressHud> ProgressHud::showHUDAddedTo(View& view, const std::string& text,
                                                         bool animated) {
    auto hud = std::make_shared<ProgressHud>(view.bounds());
    hud->label->text = text;
    view.addSubview(hud);
    if (animated) {
        // Must come before the animation, or there is nothing to fade from.
        hud->setAlpha(0);
        ViewAnimation::animate(kFade, 0, ViewAnimation::kAllowUserInteraction,
                               [raw = hud.get()] { raw->setAlpha(1); });
    }
    return hud;
}

ProgressHud* ProgressHud::hudForView(View& view) {
    const auto& children = view.subviews();
    // Later subviews lie on top, so the walk runs backwards to meet the topmost overlay first.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (auto* hud = dynamic_cast<ProgressHud*>(it->get()); hud && !hud->hiding)
            return hud;
    return nullptr;
}

bool ProgressHud::hideHUDForView(View& view, bool animated) {
    ProgressHud* hud = hudForView(view);
    if (!hud)
        return false;
    hud->hide(animated);
    return true;
}

const std::string& ProgressHud::labelText() const {
    return label->text;
}

void ProgressHud::hide(bool animated) {
    hiding = true;
    spinner->stopAnimating();
    userInteractionEnabled = false;
    if (!animated) {
        // The parent may hold the last reference, so no member is touched after this.
        removeFromSuperview();
        return;
    }
    // The completion holds this pointer, which keeps the overlay alive until it is removed. It
    // needs an overlay owned by a shared_ptr, as showHUDAddedTo makes it.
    auto self = std::static_pointer_cast<ProgressHud>(shared_from_this());
    ViewAnimation::animate(
        kFade, 0, ViewAnimation::kAllowUserInteraction, [raw = self.get()] { raw->setAlpha(0); },
        [self](bool) { self->removeFromSuperview(); });
}

} // namespace platform
