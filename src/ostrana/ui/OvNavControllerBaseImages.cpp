// The navigation base's image helpers for image submits and its splash-banner request.
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvImageData.h"
#include "ostrana/core/OvServiceSettings.h"
#include "ostrana/ui/OvNavControllerBase.h"
#include "platform/graphics/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using platform::Bitmap;

namespace {

constexpr int kImageQualityNone = 1;

// One 8-bit channel of a premultiplied pixel.
int imageChannel(std::uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFFu);
}

// The four pixels around (x, y), blended by their distances (channels stay premultiplied).
std::uint32_t imageBlend(const Bitmap& source, double x, double y) {
    // Enlarging asks for points outside the source: at twice the size the first pixel gives x =
    // -0.25, whose floor is -1. Clamping x0 to 0, and fx to 0 below, turns that into the plain
    // edge pixel.
    int x0 = std::clamp(static_cast<int>(std::floor(x)), 0, source.width() - 1);
    int y0 = std::clamp(static_cast<int>(std::floor(y)), 0, source.height() - 1);
    // In the last column or row the neighbour is the pixel itself, so the read stays inside the
    // bitmap and the weight no longer matters.
    int x1 = std::min(x0 + 1, source.width() - 1);
    int y1 = std::min(y0 + 1, source.height() - 1);
    double fx = std::clamp(x - x0, 0.0, 1.0);
    double fy = std::clamp(y - y0, 0.0, 1.0);
    std::uint32_t p00 = source.pixel(x0, y0), p10 = source.pixel(x1, y0);
    std::uint32_t p01 = source.pixel(x0, y1), p11 = source.pixel(x1, y1);
    std::uint32_t out = 0;
    // Each byte is blended alone with the same weights, so channel order is irrelevant and no
    // colour ends up above its alpha.
    for (int shift = 0; shift < 32; shift += 8) {
        double top = imageChannel(p00, shift) * (1 - fx) + imageChannel(p10, shift) * fx;
        double bottom = imageChannel(p01, shift) * (1 - fx) + imageChannel(p11, shift) * fx;
        auto value = static_cast<std::uint32_t>(std::lround(top * (1 - fy) + bottom * fy));
        out |= std::min(value, 255u) << shift;
    }
    return out;
}

} // namespace

std::shared_ptr<const Bitmap>
OvNavControllerBase::makeResizedImage(platform::Size size,
                                      const std::shared_ptr<const Bitmap>& image, int quality) {
    // NaN would pass every size comparison below and then be cast to int, which is undefined.
    if (!image || image->width() < 1 || image->height() < 1 || !std::isfinite(size.width) ||
        !std::isfinite(size.height))
        return nullptr;
    // The limits apply to the rounded sides: 0.3 becomes 1 and is accepted, 4096.2 becomes 4097
    // and is refused.
    double width = std::ceil(size.width);
    double height = std::ceil(size.height);
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide)
        return nullptr;
    auto made = std::make_shared<Bitmap>(static_cast<int>(width), static_cast<int>(height));
    // Source pixels per target pixel, separate for each axis, so the picture stretches when the
    // proportions differ. From 200 to 50 wide, sx is 4 and target pixel 0 samples u = 2.
    double sx = image->width() / width;
    double sy = image->height() / height;
    for (int y = 0; y < made->height(); ++y) {
        std::uint32_t* row = made->row(y);
        for (int x = 0; x < made->width(); ++x) {
            // The source point under this pixel's centre.
            double u = (x + 0.5) * sx;
            double v = (y + 0.5) * sy;
            // Truncating u gives the pixel that contains the point. The blend counts from pixel
            // centres instead, hence the half taken off: u = 2 becomes 1.5, an even mix of pixels
            // 1 and 2.
            if (quality == kImageQualityNone)
                row[x] = image->pixel(std::min(static_cast<int>(u), image->width() - 1),
                                      std::min(static_cast<int>(v), image->height() - 1));
            else
                row[x] = imageBlend(*image, u - 0.5, v - 0.5);
        }
    }
    made->finish();
    return made;
}

std::shared_ptr<const Bitmap>
OvNavControllerBase::makeSquareImageFromImage(const std::shared_ptr<const Bitmap>& image) {
    if (!image || image->width() == image->height())
        return image;
    int side = std::min(image->width(), image->height());
    // 301 by 200 gives side 200 and left 50; the odd column is dropped on the right.
    int left = (image->width() - side) / 2;
    int top = (image->height() - side) / 2;
    auto square = std::make_shared<Bitmap>(side, side);
    for (int y = 0; y < side; ++y)
        std::copy_n(image->row(top + y) + left, side, square->row(y));
    square->finish();
    return square;
}

void OvNavControllerBase::requestSplashScreenBanner() {
    auto base = OvServiceSettings::liteBaseUrl();
    if (!base)
        return;
    // The name is appended as it is, so the base URL must bring its own trailing slash.
    auto banner = std::make_shared<OvImageData>(*base + "advert_global.img");
    banner->setPlaceInPermanentCache(true);
    OvFetchManager::sharedInstance().queueServerData(banner, 10, 0);
}
