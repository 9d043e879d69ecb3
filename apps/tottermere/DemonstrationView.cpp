#include "DemonstrationView.h"

#include "platform/animation/BasicAnimation.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "platform/foundation/Log.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/ViewAnimation.h"

#include <string>

using namespace platform;

void DemonstrationView::registerClass() {
    InterfaceLoader::registerClass("DemonstrationView",
                                   [] { return std::make_shared<DemonstrationView>(); });
}

void DemonstrationView::declareOutlets(OutletTable& table) {
    table.bind("tapLabel", tapLabel);
    table.bind("playBtn", playBtn);
    table.bind("skipBtn", skipBtn);
    table.bind("spriteHost", spriteHost);
    table.bind("mover", mover);
    table.bind("popup", popup);
    table.bind("packScroll", packScroll);
    table.action("playTapped", [this](Button&) {
        ++taps;
        tapLabel->text = "Tapped " + std::to_string(taps) + (taps == 1 ? " time" : " times");
        bounce();
    });
    table.action("skipDown", [this](Button&) { tapLabel->text = "Touch-down action"; });
}

void DemonstrationView::start() {
    // A sprite sheet of ten 60-point cells; its art is not in the bundle, so the layer is
    // told the sheet's size and draws a placeholder naming the sheet and the cell.
    Rect host = spriteHost->bounds();
    auto sprite = SpriteSheetLayer::make(Image::named("StarStaticAnim~ipad.png"), {60, 60});
    sprite->setSheetSize({600, 60});
    sprite->setPosition({host.midX(), host.midY()});
    BasicAnimation frames;
    frames.keyPath = SpriteSheetLayer::kSampleIndexKey;
    frames.fromValue = 1.0;
    frames.toValue = 11.0;
    frames.duration = 0.8;
    frames.repeatCount = 2147483648.0;
    sprite->addAnimation(frames, "animationkey");
    spriteHost->layer()->addSublayer(sprite);

    // A view animation that goes back and forth for as long as the screen shows.
    Point home = mover->center();
    ViewAnimation::animate(1.5, 0,
                           ViewAnimation::kRepeat | ViewAnimation::kAutoreverse |
                               ViewAnimation::kAllowUserInteraction,
                           [&] {
                               mover->setCenter({home.x + bounds().width() * 0.23, home.y});
                               mover->setTransform(AffineTransform::makeRotation(0.6));
                           });
    bounce();
}

void DemonstrationView::bounce() {
    // The pop-up bounce: from nothing to full size, a little under, and back.
    popup->setTransform(AffineTransform::makeScale(0.001, 0.001));
    popup->setAlpha(1);
    auto target = popup;
    ViewAnimation::animate(
        0.2, [&] { target->setTransform(AffineTransform::identity()); },
        [target](bool) {
            ViewAnimation::animate(
                0.1, [&] { target->setTransform(AffineTransform::makeScale(0.9, 0.9)); },
                [target](bool) {
                    ViewAnimation::animate(
                        0.1, [&] { target->setTransform(AffineTransform::identity()); });
                });
        });
}
