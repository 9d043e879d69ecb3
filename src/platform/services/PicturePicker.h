#pragma once

namespace platform {

/// The device's picture picker. This desktop has no photo library, camera or saved photos
/// album to pick from: no source is available, so no picker is ever shown.
class PicturePicker {
public:
    /// 0 the photo library, 1 the camera, 2 the saved photos album.
    static bool isSourceTypeAvailable(int sourceType) {
        (void)sourceType;
        return false;
    }
};

} // namespace platform
