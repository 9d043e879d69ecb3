#pragma once

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

#include <vector>

namespace platform {

/// A view that shows an image, stretched to its bounds, or a sequence of images in turn.
/// Touches pass through it (user interaction is off) unless it is turned on.
class ImageView : public View {
public:
    static std::shared_ptr<ImageView> make(const Rect& frame = {},
                                           std::shared_ptr<const Image> image = nullptr);
    explicit ImageView(const Rect& frame = {}, std::shared_ptr<const Image> image = nullptr);

    const std::shared_ptr<const Image>& image() const { return picture; }
    void setImage(std::shared_ptr<const Image> image) { picture = std::move(image); }
    const std::shared_ptr<const Image>& highlightedImage() const { return highlightedPicture; }
    void setHighlightedImage(std::shared_ptr<const Image> image) {
        highlightedPicture = std::move(image);
    }
    bool highlighted = false;

    /// The image sequence: each image shows for duration ÷ count seconds, from
    /// `startAnimating`, `animationRepeatCount` times (0: until stopped).
    std::vector<std::shared_ptr<const Image>> animationImages;
    double animationDuration = 0;
    int animationRepeatCount = 0;
    void startAnimating();
    void stopAnimating() { animatingSince.reset(); }
    bool isAnimating() const;
    /// What is drawn now.
    std::shared_ptr<const Image> displayedImage() const;

    const char* className() const override { return "ImageView"; }
    static const char* staticClassName() { return "ImageView"; }

private:
    std::shared_ptr<const Image> picture;
    std::shared_ptr<const Image> highlightedPicture;
    std::optional<double> animatingSince;
};

} // namespace platform
