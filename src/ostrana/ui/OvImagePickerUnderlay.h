#pragma once

#include "platform/ui/ViewController.h"

/// The dimmed layer a picture picker is presented from. This desktop has no picture
/// picker (`platform::PicturePicker` offers no source), so `initiateImagePickerWithType`
/// presents nothing and answers false; the layer itself is built as on a phone.
class OvImagePickerUnderlay : public platform::ViewController {
public:
    ~OvImagePickerUnderlay() override;
    /// A black layer at alpha 0.5 with a null frame until its owner sizes it.
    void loadView() override;
    /// 0 photo library, 1 camera, 2 saved photos album; false when no picker could be shown.
    bool initiateImagePickerWithType(int sourceType);

    /// Turns the layer for a landscape window: centred at (240, 160), its transform turned
    /// by a further −π/2, then framed (0, 0, 320, 480).
    void implementTransformLeft();
    /// The other landscape side needs nothing.
    void implementTransformRight() {}
};
