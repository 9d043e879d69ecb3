// The theme package reader takes archives that may be damaged or made to harm; it must
// survive anything. The test feeds it 10,000 archives made by seeded random mutations of
// valid packages and checks what must hold for each: nothing is written outside the
// unpacking folder, no partial file is left, and a skin that reads is a JSON object.
#include "ThemeTestSupport.h"

#include "ostrana/ui/OZipArchive.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Log.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace fs = std::filesystem;
using Bytes = std::string;

namespace {

constexpr int kInputs = 10000;

class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : random(seed) {}

    Bytes mutate(const std::vector<Bytes>& seeds) {
        Bytes bytes = seeds[pick(seeds.size())];
        int steps = 1 + static_cast<int>(pick(4));
        for (int i = 0; i < steps; ++i)
            step(bytes, seeds);
        return bytes;
    }

private:
    std::size_t pick(std::size_t n) { return n == 0 ? 0 : random() % n; }

    void step(Bytes& bytes, const std::vector<Bytes>& seeds) {
        // Zip-shaped trouble: signatures, huge sizes and counts, hostile names.
        static const std::vector<std::string> tokens = {std::string("PK\x03\x04", 4),
                                                        std::string("PK\x01\x02", 4),
                                                        std::string("PK\x05\x06", 4),
                                                        std::string("\xff\xff\xff\xff", 4),
                                                        std::string("\x00\x00\x00\x00", 4),
                                                        std::string("\xff\xff", 2),
                                                        "../",
                                                        "..\\",
                                                        "/",
                                                        std::string("\0", 1),
                                                        "probe/../../x.otd",
                                                        "probe/master.otd"};
        std::size_t at = pick(bytes.size() + 1);
        switch (pick(7)) {
        case 0:
            if (!bytes.empty())
                bytes[pick(bytes.size())] ^= static_cast<char>(1u << pick(8));
            break;
        case 1:
            if (!bytes.empty())
                bytes[pick(bytes.size())] = "\x00\xff\x7f\x80\x08\x14"[pick(6)];
            break;
        case 2:
            bytes.insert(at, tokens[pick(tokens.size())]);
            break;
        case 3:
            bytes.erase(at, pick(16) + 1);
            break;
        case 4:
            if (!bytes.empty()) {
                std::size_t from = pick(bytes.size());
                bytes.insert(at, bytes.substr(from, pick(48) + 1));
            }
            break;
        case 5:
            bytes.resize(at);
            break;
        default: {
            const Bytes& other = seeds[pick(seeds.size())];
            std::size_t from = pick(other.size() + 1);
            bytes = bytes.substr(0, at) + other.substr(from);
            break;
        }
        }
    }

    std::mt19937 random;
};

std::uint32_t crcOf(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

class ThemeZipMutationTest : public themetest::ThemeTest {
protected:
    Bytes seedPackage(const std::vector<themetest::ZipEntry>& entries) {
        fs::path file = host.home() / "seed.zip";
        EXPECT_TRUE(themetest::writeZip(file, entries));
        return themetest::readFile(file);
    }
};

TEST_F(ThemeZipMutationTest, TheReaderSurvivesTenThousandMutatedPackages) {
    const std::string master = R"({"accent": "3366CC", "tablebackgroundcolor": "accent"})";
    const std::string skin = R"({"items": [{"id": "title", "type": "onelinetext", "x": 1}]})";
    std::vector<Bytes> seeds = {
        seedPackage({{"probe/", ""},
                     {"probe/master.otd", master},
                     {"probe/popup.otd", skin},
                     {"probe/images/a.png", themetest::pngBytes(3, 2, 0x112233ff)}}),
        // Stored entries with their CRCs given, so mutations reach the raw bytes.
        seedPackage({{"probe/", ""},
                     {"probe/master.otd", master, crcOf(master)},
                     {"probe/popup.otd", skin, crcOf(skin)}}),
        seedPackage({{"probe/", ""}, {"probe/../escape.otd", "{}"}, {"probe\\win.otd", "{}"}}),
    };

    fs::path package = bundle / "probe.ostranatheme";
    fs::path unpack = host.home() / "unpack";
    fs::path destination = unpack / "inside";
    fs::create_directories(destination);
    Mutator mutator(20260302);
    platform::Log::Capture quiet; // the reader's complaints are expected here
    int unpacked = 0;
    int skinsRead = 0;
    for (int i = 0; i < kInputs; ++i) {
        Bytes input = mutator.mutate(seeds);
        // A new file each time rather than one rewritten in place, which the file system
        // would flush on every close.
        fs::remove(package);
        themetest::writeFile(package, input);

        OZipArchive zip;
        if (zip.UnzipOpenFile(package)) {
            std::string root = zip.rootDirectory();
            EXPECT_EQ(root.find('/'), std::string::npos);
            EXPECT_NE(root, "..");
            for (const char* entry : {"probe/master.otd", "probe/popup.otd", "probe/images/a.png",
                                      "probe/../escape.otd", "probe\\win.otd"})
                unpacked += zip.UnzipSpecifiedFile(entry, destination) ? 1 : 0;
        }
        // Every fifth input also goes through the theme, as the game would read it.
        if (i % 5 == 0) {
            OvTheming::releaseSharedInstance();
            auto& theme = OvTheming::sharedInstance();
            theme.setCurrentTheme(std::string("probe"));
            theme.validateTheme();
            if (auto popup = theme.getSkinDescription("popup")) {
                EXPECT_TRUE(popup->isDictionary());
                ++skinsRead;
            }
            theme.getImageFromPath("images/a.png");
            theme.uiColorFromString("accent");
        }

        // Nothing outside the destination, nothing half-written inside it.
        for (const auto& found : fs::directory_iterator(unpack))
            ASSERT_EQ(found.path().filename(), "inside") << "input " << i;
        for (const auto& found : fs::recursive_directory_iterator(destination))
            ASSERT_EQ(found.path().string().find(".part-"), std::string::npos) << "input " << i;
        if (fs::exists(OvTheming::themeRootPath())) {
            for (const auto& found : fs::recursive_directory_iterator(OvTheming::themeRootPath()))
                ASSERT_EQ(found.path().string().find(".part-"), std::string::npos) << "input " << i;
        }
        // Cleared only when something landed: folders made and removed on every input
        // would cost more than the reading itself.
        for (const auto& found : fs::directory_iterator(destination))
            fs::remove_all(found.path());
        if (fs::exists(OvTheming::themeRootPath()))
            fs::remove_all(OvTheming::themeRootPath());
    }
    // The mutations leave enough whole to reach the unpacking and the skin parser.
    EXPECT_GT(unpacked, 100);
    EXPECT_GT(skinsRead, 10);
    EXPECT_FALSE(fs::exists(host.home() / "escape.otd"));
    EXPECT_FALSE(fs::exists(unpack / "escape.otd"));
}

} // namespace
