/*
 * Pictures a view by sizing an offscreen canvas to its frame, drawing it there and saving the
 * canvas as a PNG; without a valid canvas it stops before any file is touched.
 */
#include "platform/present/Snapshot.h"

#include "platform/present/OffscreenCanvas.h"
#include "platform/ui/View.h"

namespace platform {

bool Snapshot::write(const View& root, const std::filesystem::path& file, double scale,
                     std::string* why) {
    Rect frame = root.frame();
    OffscreenCanvas canvas({frame.width(), frame.height()}, scale);
    if (!canvas.isValid()) {
        if (why)
            *why = "the picture could not be made";
        return false;
    }
    canvas.draw(root);
    return canvas.savePng(file, why);
}

} // namespace platform
