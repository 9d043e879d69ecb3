#include "platform/animation/BasicAnimation.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"
#include "platform/present/OffscreenCanvas.h"
#include "platform/present/Snapshot.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "support/TestHost.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace platform;

namespace {

SDL_Color pixelAt(SDL_Surface* surface, int x, int y) {
    Uint32 value = 0;
    SDL_LockSurface(surface);
    std::memcpy(&value, static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * 4, 4);
    SDL_UnlockSurface(surface);
    SDL_Color c;
    SDL_GetRGBA(value, surface->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

} // namespace

TEST(Image, ReadsItsSizeFromTheFileAndHalvesItForTwiceTheScale) {
    testsupport::TestHost host;
    Paths::setBundle(testsupport::TestHost::fixture("bundle"));
    auto dot = Image::named("dot.png");
    EXPECT_FALSE(dot->isMissing());
    EXPECT_EQ(dot->size(), (Size{4, 2}));
    auto retina = Image::named("dot@2x.png");
    EXPECT_EQ(retina->pixelSize(), (Size{8, 4}));
    EXPECT_EQ(retina->size(), (Size{4, 2}));
    EXPECT_EQ(Image::named("dot.png"), dot) << "cached by name";
}

TEST(Image, AMissingOrUnreadableFileGivesAnEmptyImageAndOneLogLine) {
    testsupport::TestHost host;
    Paths::setBundle(testsupport::TestHost::fixture("bundle"));
    Log::Capture log;
    // A real picture named by an absolute path is refused like one outside the bundle.
    std::string absolute =
        (testsupport::TestHost::fixture("bundle") / "images" / "dot.png").string();
    for (const std::string& name :
         {std::string("Pack1BG~ipad.png"), std::string("not-a-picture.png"),
          std::string("../dot.png"), absolute}) {
        auto image = Image::named(name);
        EXPECT_TRUE(image->isMissing()) << name;
        EXPECT_EQ(image->size(), (Size{0, 0})) << name;
        Image::clearCache();
        Image::named(name);
        EXPECT_EQ(log.count(name), 1u) << name << ": logged once for the process";
    }
    Image::named("");
    EXPECT_EQ(log.lines().size(), 4u) << "the empty name is the deliberate no-picture";
}

TEST(Snapshot, DrawsTheWindowWithImagesPlaceholdersSpriteCellsAndTransforms) {
    testsupport::TestHost host;
    Paths::setBundle(testsupport::TestHost::fixture("bundle"));
    auto& window = host.window();
    window.setBackgroundColor(Color::white());
    // A real image stretched over 100 × 100 points: red.
    window.addSubview(ImageView::make(Rect::make(0, 0, 100, 100), Image::named("dot.png")));
    // A missing image: a placeholder of its frame, in a colour of its name.
    window.addSubview(ImageView::make(Rect::make(200, 0, 100, 100), Image::named("Gone.png")));
    // Half transparent blue, turned a quarter: still covers its centre.
    auto turned = View::make(Rect::make(400, 0, 100, 100));
    turned->setBackgroundColor({0, 0, 1, 1});
    turned->setAlpha(0.5);
    turned->setTransform(AffineTransform::makeRotation(M_PI / 4));
    window.addSubview(turned);
    // A clipping parent hides the part of its child outside it.
    auto clip = View::make(Rect::make(600, 0, 50, 50));
    clip->setClipsToBounds(true);
    auto big = View::make(Rect::make(0, 0, 100, 100));
    big->setBackgroundColor(Color::black());
    clip->addSubview(big);
    window.addSubview(clip);
    auto label = Label::make(Rect::make(0, 200, 300, 40), "Loading...");
    label->font = Font::named("The Great Escape", 30);
    window.addSubview(label);

    OffscreenCanvas canvas(window.bounds().size);
    ASSERT_TRUE(canvas.isValid());
    canvas.draw(window);
    SDL_Surface* s = canvas.surface();
    SDL_Color red = pixelAt(s, 50, 50);
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);
    SDL_Color placeholder = pixelAt(s, 250, 50);
    EXPECT_FALSE(placeholder.r == 255 && placeholder.g == 255 && placeholder.b == 255);
    SDL_Color blend = pixelAt(s, 450, 50);
    EXPECT_NEAR(blend.b, 255, 4);
    EXPECT_NEAR(blend.r, 127, 4);
    SDL_Color corner = pixelAt(s, 402, 2);
    EXPECT_EQ(corner.r, 255) << "the turned square leaves its corner white";
    EXPECT_EQ(pixelAt(s, 625, 25).r, 0);
    EXPECT_EQ(pixelAt(s, 675, 75).r, 255) << "clipped away";
    bool anyText = false;
    for (int x = 0; x < 300 && !anyText; ++x)
        anyText = pixelAt(s, x, 220).r < 128;
    EXPECT_TRUE(anyText) << "the label's text is drawn";

    auto file = host.home() / "pictures" / "window.png";
    ASSERT_TRUE(host.writeSnapshot(file));
    Size pixels;
    ASSERT_TRUE(Image::readPixelSize(file, pixels));
    EXPECT_EQ(pixels, (Size{1024, 768}));
}

namespace {

// A full disk, as the program sees it: while this lives no file may grow past `bytes`, and a
// write past that fails with EFBIG rather than ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previous)(int) = SIG_DFL;
};

std::string pictureBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// A picture that does not fit is reported as not written, and the one it would have replaced
// stays whole: no cut file, no temporary file beside it.
TEST(Snapshot, APictureThatDoesNotFitOnTheDiskIsNotWrittenAndSaysWhy) {
    testsupport::TestHost host;
    auto view = View::make(Rect::make(0, 0, 64, 48));
    auto label = Label::make(Rect::make(0, 0, 64, 48), "Tottermere");
    label->font = Font::named("The Great Escape", 14);
    view->setBackgroundColor(Color::white());
    view->addSubview(label);
    auto folder = host.home() / "pictures";
    auto file = folder / "view.png";
    ASSERT_TRUE(Snapshot::write(*view, file));
    std::string before = pictureBytes(file);
    ASSERT_GT(before.size(), 200u);

    std::string why;
    {
        FileSizeLimit full(100);
        EXPECT_FALSE(Snapshot::write(*view, file, 2, &why));
    }
    EXPECT_EQ(why, "File too large");
    EXPECT_EQ(pictureBytes(file), before) << "the earlier picture is left whole";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left";

    // A device in the picture's place is refused, not replaced.
    EXPECT_FALSE(Snapshot::write(*view, "/dev/full", 1, &why));
    EXPECT_EQ(why, "a device, not a regular file");
}

TEST(Snapshot, AnImageReceivedAsBytesIsDrawnFromThem) {
    testsupport::TestHost host;
    std::ifstream in(testsupport::TestHost::fixture("bundle") / "images" / "dot.png",
                     std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    auto received = Image::fromData("https://example.invalid/dot.png", bytes);
    ASSERT_TRUE(received);
    auto& window = host.window();
    window.setBackgroundColor(Color::white());
    window.addSubview(ImageView::make(Rect::make(0, 0, 100, 100), received));
    OffscreenCanvas canvas(window.bounds().size);
    canvas.draw(window);
    SDL_Color c = pixelAt(canvas.surface(), 50, 50);
    EXPECT_EQ(c.r, 255) << "the red dot, not a placeholder";
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 0);
}

TEST(Snapshot, ASpriteSheetLayerDrawsTheCellOfTheMoment) {
    testsupport::TestHost host;
    Paths::setBundle(testsupport::TestHost::fixture("bundle"));
    auto& window = host.window();
    // cells.png holds two cells of 2 × 2 points, red then green; the layer is 100 × 100.
    auto sprite = SpriteSheetLayer::make(Image::named("cells.png"), {2, 2});
    sprite->setBounds(Rect::make(0, 0, 100, 100));
    sprite->setPosition({50, 50});
    window.layer()->addSublayer(sprite);
    BasicAnimation frames;
    frames.keyPath = "sampleIndex";
    frames.fromValue = 1.0;
    frames.toValue = 3.0;
    frames.duration = 1;
    sprite->addAnimation(frames, "animationkey");
    OffscreenCanvas canvas(window.bounds().size);
    canvas.draw(window);
    EXPECT_EQ(pixelAt(canvas.surface(), 50, 50).r, 255) << "cell 1 at first";
    host.advance(0.6);
    canvas.draw(window);
    EXPECT_EQ(pixelAt(canvas.surface(), 50, 50).g, 255) << "cell 2 at 0.6 s";
    EXPECT_EQ(pixelAt(canvas.surface(), 50, 50).r, 0);
}

TEST(Image, AnImageInMemoryIsDrawnAndANewOneOfTheSameNameReplacesItsPixels) {
    testsupport::TestHost host;
    auto& window = host.window();
    // 2 × 1 pixels, stretched over 200 × 100 points: left half one colour, right the other.
    auto pixels = [](std::array<std::uint8_t, 8> rgba) {
        return std::make_shared<const std::vector<std::uint8_t>>(rgba.begin(), rgba.end());
    };
    auto first = Image::fromPixels("picture", {2, 1}, pixels({255, 0, 0, 255, 0, 0, 255, 255}));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isMissing());
    EXPECT_TRUE(first->path().empty());
    auto view = ImageView::make(Rect::make(0, 0, 200, 100), first);
    window.addSubview(view);
    OffscreenCanvas canvas(window.bounds().size);
    canvas.draw(window);
    EXPECT_EQ(pixelAt(canvas.surface(), 20, 50).r, 255);
    EXPECT_EQ(pixelAt(canvas.surface(), 180, 50).b, 255);

    auto second = Image::fromPixels("picture", {2, 1}, pixels({0, 255, 0, 255, 0, 255, 0, 255}));
    EXPECT_NE(second->pixelSerial(), first->pixelSerial());
    view->setImage(second);
    canvas.draw(window);
    EXPECT_EQ(pixelAt(canvas.surface(), 20, 50).g, 255) << "the same canvas draws the new pixels";
    EXPECT_EQ(pixelAt(canvas.surface(), 20, 50).r, 0);

    EXPECT_FALSE(Image::fromPixels("short", {2, 2}, pixels({0, 0, 0, 0, 0, 0, 0, 0})))
        << "pixels that do not fill the size make no image";
}

TEST(ImageView, PlaysItsImageSequenceForItsRepeatsThenShowsItsImage) {
    testsupport::TestHost host;
    Paths::setBundle(testsupport::TestHost::fixture("bundle"));
    auto view = ImageView::make(Rect::make(0, 0, 10, 10), Image::named("dot.png"));
    view->animationImages = {Image::named("cells.png"), Image::named("dot@2x.png")};
    view->animationDuration = 1.0;
    view->animationRepeatCount = 2;
    view->startAnimating();
    EXPECT_EQ(view->displayedImage()->name(), "cells.png");
    host.advance(0.6);
    EXPECT_EQ(view->displayedImage()->name(), "dot@2x.png");
    host.advance(0.6);
    EXPECT_EQ(view->displayedImage()->name(), "cells.png");
    host.advance(1);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->displayedImage()->name(), "dot.png");
}

TEST(Snapshot, AnImageBesideTheCanvasDrawsNothingThere) {
    testsupport::TestHost host;
    auto& window = host.window();
    window.setBackgroundColor(Color::white());
    // Opaque 4 × 4 pixels drawn one to one, level with the canvas's rows but past its left
    // and right edges: nothing of them lands on it.
    std::vector<std::uint8_t> red;
    for (int i = 0; i < 16; ++i)
        red.insert(red.end(), {255, 0, 0, 255});
    auto pixels = std::make_shared<const std::vector<std::uint8_t>>(red);
    auto image = Image::fromPixels("beside", {4, 4}, pixels);
    ASSERT_TRUE(image);
    double width = window.bounds().size.width;
    for (double x : {-300.0, width + 50})
        window.addSubview(ImageView::make(Rect::make(x, 10, 4, 4), image));
    auto marker = ImageView::make(Rect::make(20, 10, 4, 4), image);
    window.addSubview(marker);
    OffscreenCanvas canvas(window.bounds().size);
    canvas.draw(window);
    EXPECT_EQ(pixelAt(canvas.surface(), 21, 11).g, 0) << "the image on the canvas is drawn";
    EXPECT_EQ(pixelAt(canvas.surface(), 0, 11).g, 255);
    EXPECT_EQ(pixelAt(canvas.surface(), static_cast<int>(width) - 1, 11).g, 255);
}

// The size comes from the header alone: a PNG's first bytes, or a JPEG's frame header, which
// may follow up to 256 KB of metadata.
TEST(Image, ReadsThePixelSizeFromTheHeader) {
    testsupport::TestHost host;
    // A JPEG: start of image, an APP1 block of `metadata` bytes in 60 KB segments, a frame
    // header of 640 x 480, then nothing more (the reader stops at the frame header).
    auto jpeg = [](std::size_t metadata) {
        std::vector<unsigned char> bytes = {0xFF, 0xD8};
        while (metadata > 0) {
            std::size_t part = std::min<std::size_t>(metadata, 60000);
            std::size_t length = part + 2;
            bytes.insert(bytes.end(), {0xFF, 0xE1, static_cast<unsigned char>(length >> 8),
                                       static_cast<unsigned char>(length & 0xFF)});
            bytes.insert(bytes.end(), part, 0x20);
            metadata -= part;
        }
        bytes.insert(bytes.end(), {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80, 0x03});
        bytes.insert(bytes.end(), 12, 0x00);
        return bytes;
    };
    std::vector<unsigned char> png = {0x89, 'P',  'N',  'G',  0x0D, 0x0A, 0x1A, 0x0A,
                                      0x00, 0x00, 0x00, 0x0D, 'I',  'H',  'D',  'R',
                                      0x00, 0x00, 0x01, 0x2C, 0x00, 0x00, 0x00, 0xC8};
    png.insert(png.end(), 40, 0x00);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        std::optional<Size> size;
    };
    const Case cases[] = {
        {"png", png, Size{300, 200}},
        {"jpeg", jpeg(0), Size{640, 480}},
        {"jpeg after 3 KB of metadata", jpeg(3000), Size{640, 480}},
        {"jpeg after 100 KB of metadata", jpeg(100000), Size{640, 480}},
        {"jpeg after 300 KB of metadata", jpeg(300000), std::nullopt},
        {"a png cut short", std::vector<unsigned char>(png.begin(), png.begin() + 12),
         std::nullopt},
        {"empty", {}, std::nullopt},
        {"text", std::vector<unsigned char>(5000, 'a'), std::nullopt},
    };
    for (const auto& c : cases) {
        auto file = host.home() / "header.bin";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        Size pixels;
        bool read = Image::readPixelSize(file, pixels);
        EXPECT_EQ(read, c.size.has_value()) << c.name;
        if (read && c.size) {
            EXPECT_EQ(pixels, *c.size) << c.name;
        }
    }
    Size pixels;
    EXPECT_FALSE(Image::readPixelSize(host.home() / "missing.png", pixels));
}

// An outline face draws only the outline of its letters. Over a label that is all there is;
// a button's title has nothing under it, so its letters are filled with a pale tint.
TEST(Snapshot, AButtonTitleInAnOutlineFaceIsFilledWhereALabelStaysHollow) {
    testsupport::TestHost host;
    auto& window = host.window();
    window.setBackgroundColor(Color::white());
    const Font liney = Font::named("Cheri Liney", 120);
    auto label =
        Label::make(Rect::make(0, 0, 400, 200), "Hm", liney, Color::black(), TextAlignment::Center);
    auto button = Button::make(Rect::make(400, 0, 400, 200));
    button->setTitle("Hm");
    button->setTitleColor(Color::black());
    button->titleLabel().font = liney;
    window.addSubview(label);
    window.addSubview(button);
    OffscreenCanvas canvas(window.bounds().size);
    canvas.draw(window);
    // Pixels of the pale fill (the black title mixed most of the way to white) in each half.
    auto pale = [&](int x0) {
        int n = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = x0; x < x0 + 400; ++x)
                if (int r = pixelAt(canvas.surface(), x, y).r; r > 200 && r < 235)
                    ++n;
        return n;
    };
    EXPECT_LT(pale(0), 300) << "the label's letters are hollow";
    EXPECT_GT(pale(400), 3000) << "the button's letters are filled";
}

// A label of two lines aligns each line, not only the block: the short second line stands
// at the left, in the middle or at the right of the label's box.
TEST(Snapshot, EachLineOfAWrappedLabelSitsWhereTheLabelAlignsIt) {
    struct Case {
        TextAlignment alignment;
        double lowest, highest; // where the short line's middle may lie
    };
    for (const Case& c : {Case{TextAlignment::Left, 0, 100}, Case{TextAlignment::Center, 185, 215},
                          Case{TextAlignment::Right, 300, 400}}) {
        testsupport::TestHost host;
        auto& window = host.window();
        window.setBackgroundColor(Color::white());
        auto label = Label::make(Rect::make(0, 0, 400, 200), "MMMMMMMMM\nii",
                                 Font::named("The Great Escape", 40), Color::black(), c.alignment);
        label->numberOfLines = 2;
        window.addSubview(label);
        OffscreenCanvas canvas(window.bounds().size);
        canvas.draw(window);
        // The ink of the lower line: the columns with dark pixels below the middle.
        int first = -1, last = -1;
        for (int x = 0; x < 400; ++x)
            for (int y = 100; y < 200; ++y)
                if (pixelAt(canvas.surface(), x, y).r < 100) {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
        ASSERT_GE(first, 0);
        double middle = (first + last) / 2.0;
        EXPECT_GE(middle, c.lowest) << static_cast<int>(c.alignment);
        EXPECT_LE(middle, c.highest) << static_cast<int>(c.alignment);
    }
}
