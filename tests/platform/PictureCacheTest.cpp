// The process's decoded pictures: decoded ahead on a worker and handed over on the main run
// loop, let go least recently used first while over the budget, decoded again to the same
// pixels.
#include "platform/present/PictureCache.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/ManualClock.h"
#include "platform/graphics/Image.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::Image;
using platform::PictureCache;

// An image in memory of `side` × `side` pixels whose pixels depend on `seed`.
std::shared_ptr<const Image> picture(const std::string& name, int side, int seed) {
    auto rgba = std::make_shared<std::vector<std::uint8_t>>();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            rgba->insert(rgba->end(),
                         {static_cast<std::uint8_t>(x + seed), static_cast<std::uint8_t>(y * seed),
                          77, static_cast<std::uint8_t>((x * y + seed) % 256)});
    return Image::fromPixels(name, {static_cast<double>(side), static_cast<double>(side)}, rgba);
}

std::vector<std::uint32_t> pixelsOf(const platform::Bitmap& bitmap) {
    std::vector<std::uint32_t> all;
    for (int y = 0; y < bitmap.height(); ++y)
        all.insert(all.end(), bitmap.row(y), bitmap.row(y) + bitmap.width());
    return all;
}

class PictureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<platform::ManualClock>(0, 100);
        platform::Clock::setCurrent(clock);
        PictureCache::shared().setBudgetBytes(0);
    }
    void TearDown() override {
        PictureCache::shared().waitUntilIdle(10);
        PictureCache::shared().setBudgetBytes(PictureCache::kDefaultBudgetBytes);
        platform::Clock::setCurrent(nullptr);
    }
    std::shared_ptr<platform::ManualClock> clock;
};

// In a window of one pixel a point, a picture made for twice that is drawn from its halved
// copy: the worker that decodes it makes that copy too, the same as a drawing would, and
// leaves a picture of the window's own scale whole.
TEST_F(PictureCacheTest, AWorkerHalvesThePicturesTheWindowDrawsAtHalfTheirSize) {
    auto makeAt = [](const std::string& name, double scale) {
        auto rgba = std::make_shared<std::vector<std::uint8_t>>();
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                rgba->insert(rgba->end(), {static_cast<std::uint8_t>(x * 4),
                                           static_cast<std::uint8_t>(y * 4), 77, 255});
        return Image::fromPixels(name, {64, 64}, rgba, scale);
    };
    struct Row {
        double windowScale;
        double pictureScale;
        /// Asked for as drawn at half its size whatever its scale (a phone's tablet sheet).
        bool askedHalved;
        bool halvedAhead;
    };
    const Row rows[] = {{1, 2, false, true},  {1, 1, false, false}, {2, 2, false, false},
                        {0, 2, false, false}, {1, 1, true, true},   {0, 1, true, true}};
    for (const Row& row : rows) {
        PictureCache::shared().setWindowScale(row.windowScale);
        auto image = makeAt("halves", row.pictureScale);
        Image::prefetch(image, Image::kUntilDrawn, row.askedHalved);
        ASSERT_TRUE(PictureCache::shared().waitUntilIdle(10));
        ASSERT_TRUE(image->bitmap());
        const std::size_t whole = image->bitmap()->byteSize();
        auto reference = makeAt("reference", row.pictureScale);
        const platform::Bitmap* plain = PictureCache::shared().pixels(reference);
        ASSERT_TRUE(plain);
        EXPECT_EQ(whole > plain->byteSize(), row.halvedAhead)
            << row.windowScale << " " << row.pictureScale << " " << row.askedHalved;
        // Whoever made it, the halved copy is the same.
        EXPECT_EQ(pixelsOf(*image->bitmap()->halved()), pixelsOf(*plain->halved()));
    }
    PictureCache::shared().setWindowScale(0);
}

TEST_F(PictureCacheTest, APictureAskedForAheadIsDecodedOffTheMainThreadAndHandedOver) {
    auto ahead = picture("ahead", 64, 3);
    auto direct = picture("direct", 64, 3);
    Image::prefetch(ahead);
    EXPECT_EQ(PictureCache::shared().pending(), 1u);
    Image::prefetch(ahead); // asked twice, decoded once
    EXPECT_EQ(PictureCache::shared().pending(), 1u);
    ASSERT_TRUE(PictureCache::shared().waitUntilIdle(10));
    ASSERT_TRUE(ahead->bitmap());
    const platform::Bitmap* drawn = PictureCache::shared().pixels(direct);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(pixelsOf(*ahead->bitmap()), pixelsOf(*drawn));
}

TEST_F(PictureCacheTest, ADrawingOfAPictureStillWithTheWorkersGetsItsPixelsAtOnce) {
    // Many queued: one the workers have not reached the drawing decodes itself, one they
    // have it waits for; either way it gets the pixels before it returns.
    std::vector<std::shared_ptr<const Image>> queued;
    for (int i = 0; i < 12; ++i)
        queued.push_back(picture("queued" + std::to_string(i), 96, i + 1));
    for (const auto& image : queued)
        Image::prefetch(image);
    auto reference = pixelsOf(*PictureCache::shared().pixels(picture("reference", 96, 12)));
    const platform::Bitmap* last = PictureCache::shared().pixels(queued.back());
    ASSERT_TRUE(last);
    EXPECT_EQ(pixelsOf(*last), reference);
    ASSERT_TRUE(PictureCache::shared().waitUntilIdle(10));
    EXPECT_EQ(queued.back()->bitmap().get(), last); // the handing over did not replace it
}

TEST_F(PictureCacheTest, OverTheBudgetTheLeastRecentlyDrawnGoFirstAndComeBackTheSame) {
    auto older = picture("older", 32, 5), newer = picture("newer", 32, 6);
    auto olderPixels = pixelsOf(*PictureCache::shared().pixels(older));
    clock->advance(5);
    PictureCache::shared().pixels(newer);
    std::size_t one = newer->bitmap()->byteSize();
    PictureCache::shared().setBudgetBytes(one + one / 2);
    PictureCache::shared().trim();
    EXPECT_FALSE(older->bitmap());
    EXPECT_TRUE(newer->bitmap());
    // Drawn again: the same pixels, decoded anew; what was drawn within the last second stays
    // even over the budget.
    clock->advance(5);
    const platform::Bitmap* again = PictureCache::shared().pixels(older);
    ASSERT_TRUE(again);
    EXPECT_EQ(pixelsOf(*again), olderPixels);
    PictureCache::shared().setBudgetBytes(0);
    PictureCache::shared().trim();
    EXPECT_TRUE(older->bitmap());
    EXPECT_TRUE(newer->bitmap() == nullptr);
}

TEST_F(PictureCacheTest, APictureAskedForAheadStaysUntilItIsFirstDrawn) {
    auto ahead = picture("kept ahead", 32, 9);
    Image::prefetch(ahead);
    ASSERT_TRUE(PictureCache::shared().waitUntilIdle(10));
    clock->advance(30);
    PictureCache::shared().trim();
    ASSERT_TRUE(ahead->bitmap());
    PictureCache::shared().pixels(ahead);
    clock->advance(30);
    PictureCache::shared().trim();
    EXPECT_FALSE(ahead->bitmap());
}

TEST_F(PictureCacheTest, APictureAskedForAheadForAWhileStaysThatLongDrawnOrNot) {
    auto ahead = picture("kept a while", 32, 7);
    Image::prefetch(ahead, 20);
    ASSERT_TRUE(PictureCache::shared().waitUntilIdle(10));
    clock->advance(5);
    PictureCache::shared().pixels(ahead); // drawn: the time asked for still holds
    clock->advance(10);
    PictureCache::shared().trim();
    ASSERT_TRUE(ahead->bitmap());
    // Asked for again while decoded: kept the longer of the two.
    Image::prefetch(ahead, 30);
    clock->advance(25);
    PictureCache::shared().trim();
    ASSERT_TRUE(ahead->bitmap());
    clock->advance(10);
    PictureCache::shared().trim();
    EXPECT_FALSE(ahead->bitmap());
}

// Drawn before the workers have handed it over (taken from their queue, or waited for), a
// picture asked for a while is still kept that long.
TEST_F(PictureCacheTest, APictureAskedForAWhileAndDrawnAtOnceStaysThatLong) {
    std::vector<std::shared_ptr<const Image>> queued;
    for (int i = 0; i < 12; ++i) {
        queued.push_back(picture("busy" + std::to_string(i), 96, i + 1));
        Image::prefetch(queued.back(), 20);
    }
    for (const auto& image : {queued.front(), queued.back()})
        ASSERT_TRUE(PictureCache::shared().pixels(image));
    ASSERT_TRUE(PictureCache::shared().waitUntilIdle(10));
    clock->advance(15);
    PictureCache::shared().trim();
    EXPECT_TRUE(queued.front()->bitmap());
    EXPECT_TRUE(queued.back()->bitmap());
    clock->advance(10);
    PictureCache::shared().trim();
    EXPECT_FALSE(queued.front()->bitmap());
    EXPECT_FALSE(queued.back()->bitmap());
}

TEST_F(PictureCacheTest, APictureThatCannotBeDecodedIsMarkedSoAndNotTriedAgain) {
    // A PNG's signature and header, and nothing of its pixels.
    std::ifstream file(std::string(TOTTERMERE_FIXTURES) + "/bundle/images/dot.png",
                       std::ios::binary);
    std::vector<std::uint8_t> bytes(33);
    ASSERT_TRUE(file.read(reinterpret_cast<char*>(bytes.data()), 33));
    auto broken = Image::fromData("broken.png", bytes);
    ASSERT_TRUE(broken);
    Image::prefetch(broken);
    ASSERT_TRUE(PictureCache::shared().waitUntilIdle(10));
    EXPECT_TRUE(broken->decodeFailed());
    EXPECT_EQ(PictureCache::shared().pixels(broken), nullptr);
    Image::prefetch(broken);
    EXPECT_EQ(PictureCache::shared().pending(), 0u);
}

// A fork made while the workers decode waits for the pictures in their hands: a child copied
// from a worker in the middle of a decode would wait for it for good (or find the allocator's
// lock held). The child has no workers: it decodes what it draws and what it waits for itself.
TEST_F(PictureCacheTest, AForkWaitsForTheDecodesInHandAndTheChildDecodesOnItsOwn) {
    std::vector<std::shared_ptr<const Image>> large;
    for (int i = 0; i < 6; ++i)
        large.push_back(picture("large " + std::to_string(i), 1024, i + 1));
    for (const auto& image : large)
        Image::prefetch(image);
    std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the workers take the first
    pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        for (const auto& image : large) {
            const platform::Bitmap* pixels = PictureCache::shared().pixels(image);
            if (!pixels || pixels->width() != 1024)
                ::_exit(2);
        }
        auto ahead = picture("asked for in the child", 32, 3);
        Image::prefetch(ahead);
        if (!PictureCache::shared().waitUntilIdle(5))
            ::_exit(3);
        ::_exit(ahead->bitmap() ? 0 : 4);
    }
    int status = 0;
    pid_t ended = 0;
    for (int tenth = 0; tenth < 600 && ended == 0; ++tenth) {
        ended = ::waitpid(child, &status, WNOHANG);
        if (ended == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the child still waited after a minute";
    }
    ASSERT_EQ(ended, child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: a picture not drawn; 3: the wait for the workers "
                                         "timed out; 4: the picture asked for not decoded";
    // The parent's workers go on.
    ASSERT_TRUE(PictureCache::shared().waitUntilIdle(30));
    for (const auto& image : large)
        EXPECT_TRUE(image->bitmap()) << image->name();
}

// A screen of pictures not yet decoded: an opaque picture over the whole of it (which hides
// what lies below once it is known to be opaque), translucent pictures and a button over it,
// and, in `hiddenBelow`, a picture under an opaque colour that covers everything.
struct PictureScreen {
    std::shared_ptr<platform::View> root = platform::View::make(platform::Rect::make(0, 0, 64, 48));
    std::vector<std::shared_ptr<const Image>> shown;
    std::shared_ptr<const Image> hiddenBelow;

    explicit PictureScreen(const std::string& tag) {
        auto opaque = std::make_shared<std::vector<std::uint8_t>>();
        for (int i = 0; i < 64 * 48; ++i)
            opaque->insert(opaque->end(), {static_cast<std::uint8_t>(i), 90, 30, 255});
        shown.push_back(Image::fromPixels(tag + " backdrop", {64, 48}, opaque));
        for (int i = 0; i < 6; ++i)
            shown.push_back(picture(tag + " piece " + std::to_string(i), 20 + i, i + 2));
        hiddenBelow = picture(tag + " under the colour", 16, 4);
        root->addSubview(
            platform::ImageView::make(platform::Rect::make(0, 0, 16, 16), hiddenBelow));
        auto colour = platform::View::make(platform::Rect::make(0, 0, 64, 48));
        colour->setBackgroundColor({0.1, 0.2, 0.3, 1});
        root->addSubview(colour);
        root->addSubview(platform::ImageView::make(platform::Rect::make(0, 0, 64, 48), shown[0]));
        for (int i = 1; i < 6; ++i)
            root->addSubview(platform::ImageView::make(
                platform::Rect::make(i * 7.5, i * 5.25, 20 + i, 20 + i), shown[i]));
        auto button = platform::Button::make(platform::Rect::make(30, 20, 30, 24));
        button->setBackgroundImage(shown[6]);
        root->addSubview(button);
    }
};

TEST_F(PictureCacheTest, ADrawingOfPicturesNotYetDecodedDrawsWhatItDrawsOnceTheyAre) {
    // The drawing asks the workers for all of them before it draws any, and takes over those
    // they have not reached: the same picture as when every one was decoded beforehand.
    PictureCache::shared().setBudgetBytes(PictureCache::kDefaultBudgetBytes);
    PictureScreen fresh("fresh"), decoded("decoded");
    for (const auto& image : decoded.shown)
        ASSERT_TRUE(PictureCache::shared().pixels(image));
    platform::OffscreenCanvas canvas({64, 48}), reference({64, 48});
    canvas.draw(*fresh.root);
    reference.draw(*decoded.root);
    EXPECT_EQ(canvas.rgba(), reference.rgba());
    std::vector<const platform::Bitmap*> kept;
    for (const auto& image : fresh.shown) {
        ASSERT_TRUE(image->bitmap()) << image->name();
        kept.push_back(image->bitmap().get());
    }
    ASSERT_TRUE(PictureCache::shared().waitUntilIdle(10));
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(fresh.shown[i]->bitmap().get(), kept[i]) << "replaced when handed over";
    // Under an opaque colour that covers the whole canvas nothing is asked for or drawn.
    EXPECT_FALSE(fresh.hiddenBelow->bitmap());
    canvas.draw(*fresh.root);
    EXPECT_EQ(canvas.rgba(), reference.rgba());
}

} // namespace
