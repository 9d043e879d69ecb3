// The navigation base's image helpers for image submits (the centred square, the resize)
// and its splash-banner request against the local service.
#include "PageTestSupport.h"

#include "ostrana/core/OvImageData.h"
#include "platform/graphics/Bitmap.h"

#include <cmath>

using platform::Bitmap;

namespace {

// Each pixel says where it is: red = x, green = y.
std::shared_ptr<const Bitmap> imagesGrid(int width, int height) {
    // Each coordinate is kept in a single byte, so values wrap past 255: in a 300-wide grid column
    // 256 reads as 0 again. A check on a pixel is only meaningful where its source column and row
    // lie below 256.
    auto bitmap = std::make_shared<Bitmap>(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap->row(y)[x] = Bitmap::premultiplied(static_cast<std::uint8_t>(x),
                                                      static_cast<std::uint8_t>(y), 0, 255);
    bitmap->finish();
    return bitmap;
}

// Red sits in bits 16 to 23 of the pixel word. Alpha is 255 in the grid, so premultiplying leaves
// the channel as it was and the source column reads back exactly.
int imagesRed(std::uint32_t pixel) {
    return static_cast<int>((pixel >> 16) & 0xFF);
}
int imagesGreen(std::uint32_t pixel) {
    return static_cast<int>((pixel >> 8) & 0xFF);
}

} // namespace

TEST(NavigationImages, TheSquareIsTheCentredCutOfTheShorterSide) {
    struct Case {
        int width, height;
        int side, left, top;
    };
    // The offset is half the excess of the longer side, rounded down: (300 - 200) / 2 = 50, and (7
    // - 4) / 2 = 1.5 gives 1.
    for (const Case c :
         {Case{300, 200, 200, 50, 0}, Case{200, 300, 200, 0, 50}, Case{7, 4, 4, 1, 0}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        auto square = OvNavControllerBase::makeSquareImageFromImage(imagesGrid(c.width, c.height));
        ASSERT_TRUE(square);
        EXPECT_EQ(square->width(), c.side);
        EXPECT_EQ(square->height(), c.side);
        EXPECT_EQ(imagesRed(square->pixel(0, 0)), c.left);
        EXPECT_EQ(imagesGreen(square->pixel(0, 0)), c.top);
        // The far corner shows that the square is cut and not scaled: for 300 x 200 it must come
        // from column 50 + 200 - 1 = 249, still below the byte's wrap.
        EXPECT_EQ(imagesRed(square->pixel(c.side - 1, c.side - 1)), c.left + c.side - 1);
        EXPECT_EQ(imagesGreen(square->pixel(c.side - 1, c.side - 1)), c.top + c.side - 1);
    }
    // An image that is already square comes back as the same shared pointer, without a copy, and a
    // null image gives null.
    auto square = imagesGrid(50, 50);
    EXPECT_EQ(OvNavControllerBase::makeSquareImageFromImage(square), square) << "the same image";
    EXPECT_FALSE(OvNavControllerBase::makeSquareImageFromImage(nullptr));
}

TEST(NavigationImages, AResizeFillsTheWholeIntegralSize) {
    auto grid = imagesGrid(200, 100);
    // Nearest pixel: each output pixel takes the source pixel under its centre.
    auto nearest = OvNavControllerBase::makeResizedImage({4, 2}, grid, 1);
    ASSERT_TRUE(nearest);
    EXPECT_EQ(nearest->width(), 4);
    EXPECT_EQ(nearest->height(), 2);
    // Each output pixel spans 200 / 4 = 50 source pixels, so the centres are 0.5 * 50 = 25 for
    // column 0, 3.5 * 50 = 175 for column 3 and 1.5 * 50 = 75 for row 1.
    EXPECT_EQ(imagesRed(nearest->pixel(0, 0)), 25);
    EXPECT_EQ(imagesRed(nearest->pixel(3, 0)), 175);
    EXPECT_EQ(imagesGreen(nearest->pixel(0, 1)), 75);

    // Blended: a straight ramp stays a straight ramp, ends included.
    auto blended = OvNavControllerBase::makeResizedImage({114, 114}, imagesGrid(228, 228), 0);
    ASSERT_TRUE(blended);
    EXPECT_EQ(blended->width(), 114);
    // Halving makes output column x the mean of source columns 2x and 2x + 1, which is 2x + 0.5;
    // the tolerance of 1 leaves room for rounding to a byte. Column 113 expects 226.5.
    for (int x : {0, 57, 113})
        EXPECT_NEAR(imagesRed(blended->pixel(x, 10)), 2 * x + 0.5, 1) << x;
    EXPECT_TRUE(blended->isOpaque());

    // Fractional sizes go up to the next whole pixel on each side, so 2.2 becomes 3 and 3.7
    // becomes 4.
    auto rounded = OvNavControllerBase::makeResizedImage({2.2, 3.7}, grid, 0);
    ASSERT_TRUE(rounded);
    EXPECT_EQ(rounded->width(), 3);
    EXPECT_EQ(rounded->height(), 4);
}

TEST(NavigationImages, ResizesThatCannotBeMadeGiveNothing) {
    auto grid = imagesGrid(10, 10);
    // NAN needs its own case because ordered comparisons with it are false, so a plain "not above
    // zero" test would let it through. The last size is refused for being too large.
    for (platform::Size size : {platform::Size{0, 10}, platform::Size{10, -3},
                                platform::Size{NAN, 10}, platform::Size{100000, 10}})
        EXPECT_FALSE(OvNavControllerBase::makeResizedImage(size, grid, 0))
            << size.width << " x " << size.height;
    EXPECT_FALSE(OvNavControllerBase::makeResizedImage({10, 10}, nullptr, 0));
}

TEST(NavigationImages, TheSplashBannerIsFetchedForThePermanentCache) {
    pagetest::PageFixture f;
    f.container.requestSplashScreenBanner();
    std::string url = f.local.url("lite/advert_global.img");
    auto record = std::dynamic_pointer_cast<OvImageData>(
        OvFetchManager::sharedInstance().serverDataForURL(url));
    // The record is looked up straight after the request, with no wait, so it has to be registered
    // by the call itself and not when the answer arrives.
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->placeInPermanentCache());
    ASSERT_TRUE(testsupport::LocalService::waitUntil(
        [&] { return socialtest::requestsFor(f.local, "/lite/advert_global.img") == 1; }));
}
