/*
 * Puts a half-transparent black layer on screen as a controller's view and takes it off its
 * superview when the controller is destroyed. A request for a picker is at most logged and is
 * answered with failure.
 */
#include "ostrana/ui/OvImagePickerUnderlay.h"

#include "platform/foundation/Log.h"
#include "platform/services/PicturePicker.h"

#include <numbers>

OvImagePickerUnderlay::~OvImagePickerUnderlay() {
    if (isViewLoaded())
        view()->removeFromSuperview();
}

void OvImagePickerUnderlay::loadView() {
    auto layer = platform::View::make();
    layer->setBackgroundColor({0, 0, 0, 0.5});
    setView(layer);
}

bool OvImagePickerUnderlay::initiateImagePickerWithType(int sourceType) {
    // The desktop offers no source, so there is never a picker to present.
    if (!platform::PicturePicker::isSourceTypeAvailable(sourceType))
        platform::Log::write("Ostrana: no picture picker for source " + std::to_string(sourceType));
    return false;
}

void OvImagePickerUnderlay::implementTransformLeft() {
    auto& layer = *view();
    layer.setCenter({240, 160});
    // The turn is added to the transform already there, so two calls from an unturned layer leave
    // it at −π.
    layer.setTransform(layer.transform().rotated(-std::numbers::pi / 2));
    layer.setFrame(platform::Rect::make(0, 0, 320, 480));
}
