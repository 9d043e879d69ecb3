/*
 * Picks the image to draw from the clock: `startAnimating` stores a start time, and
 * `displayedImage` derives the current frame from it on each call, falling back to the still
 * pictures once `isAnimating` turns false.
 */
#include "platform/ui/ImageView.h"

#include "platform/animation/MediaTime.h"

#include <cmath>

namespace platform {

std::shared_ptr<ImageView> ImageView::make(const Rect& frame, std::shared_ptr<const Image> image) {
    return std::make_shared<ImageView>(frame, std::move(image));
}

ImageView::ImageView(const Rect& frame, std::shared_ptr<const Image> image)
    : View(frame), picture(std::move(image)) {
    userInteractionEnabled = false;
}

// A call during a run moves the start time, so the sequence begins again at its first image.
void ImageView::startAnimating() {
    if (!animationImages.empty())
        animatingSince = MediaTime::now();
}

bool ImageView::isAnimating() const {
    if (!animatingSince || animationImages.empty())
        return false;
    if (animationRepeatCount <= 0)
        return true;
    double duration = animationDuration > 0 ? animationDuration
                                            : static_cast<double>(animationImages.size()) / 30;
    return MediaTime::now() - *animatingSince < duration * animationRepeatCount;
}

std::shared_ptr<const Image> ImageView::displayedImage() const {
    if (isAnimating()) {
        auto n = animationImages.size();
        double duration = animationDuration > 0 ? animationDuration : static_cast<double>(n) / 30;
        double elapsed = MediaTime::now() - *animatingSince;
        // With 4 images and no duration set, a round lasts 4/30 s; at 0.05 s this gives
        // floor(1.5), image 1, and the modulo wraps later rounds.
        auto frame =
            static_cast<std::size_t>(std::floor(elapsed / (duration / static_cast<double>(n))));
        return animationImages[frame % n];
    }
    if (highlighted && highlightedPicture)
        return highlightedPicture;
    return picture;
}

} // namespace platform
