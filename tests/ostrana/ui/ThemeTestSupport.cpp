/*
 * Makes the material for theme tests (zip archives, one-colour PNGs, plain files) and the fixtures
 * around it. Both fixtures clear the shared theme object, image source and reachability source
 * before and after a test, so tests in one process do not see each other's state. One fixture then
 * points the bundle at a folder in the test's home, where writePackage() puts archives made by
 * writeZip(). The other selects a theme by name and sets no bundle.
 */
#include "ThemeTestSupport.h"

#include "ostrana/ui/OvRemoteImageSource.h"
#include "ostrana/ui/OvSkinnedView.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Paths.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace themetest {

namespace {

// The length counts only the data, while the CRC covers the type and the data. An empty chunk such
// as IEND therefore has length 0 but still a CRC over its four letters. The type must have at
// least four characters.
void appendChunk(std::string& png, const char* type, const std::string& data) {
    auto length = static_cast<std::uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        png += static_cast<char>((length >> shift) & 0xff);
    std::string body = std::string(type, 4) + data;
    png += body;
    uLong crc =
        crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        png += static_cast<char>((crc >> shift) & 0xff);
}

std::string bigEndian(std::uint32_t value) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xff);
    return out;
}

void resetInterfaceState() {
    OvTheming::releaseSharedInstance();
    OvRemoteImageSource::install(nullptr);
    OvSkinnedView::setReachabilityStatusSource(nullptr);
}

} // namespace

bool writeZip(const fs::path& file, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto& entry : entries) {
        zip_fileinfo info{};
        // A fixed time stamp keeps the archive's bytes the same from run to run, so seeded
        // mutations of it can be repeated.
        info.tmz_date = {0, 0, 12, 1, 0, 2026};
        // In raw mode minizip takes the bytes as they are and gets the size and CRC from the
        // caller at closing, which lets a wrong CRC into the archive.
        bool raw = entry.crc.has_value();
        int method = raw ? 0 : Z_DEFLATED;
        ok = ok &&
             zipOpenNewFileInZip2(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  method, Z_DEFAULT_COMPRESSION, raw ? 1 : 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, entry.bytes.data(),
                                       static_cast<unsigned>(entry.bytes.size())) == ZIP_OK;
        if (raw)
            ok = ok && zipCloseFileInZipRaw(zip, entry.bytes.size(), *entry.crc) == ZIP_OK;
        else
            ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose() stands first so that the archive is closed even after an entry failed.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

std::string pngBytes(int width, int height, std::uint32_t rgba) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header = bigEndian(static_cast<std::uint32_t>(width)) +
                         bigEndian(static_cast<std::uint32_t>(height));
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA
    appendChunk(png, "IHDR", header);
    std::string rows;
    for (int y = 0; y < height; ++y) {
        // Each PNG row begins with a filter byte, 0 for none. A picture of 3 by 2 thus packs 2 *
        // (1 + 3 * 4) = 26 bytes.
        rows += '\0';
        for (int x = 0; x < width; ++x)
            rows += bigEndian(rgba);
    }
    // compressBound() gives the largest possible size; compress() then sets size to the real one,
    // and the string is cut to it.
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()));
    packed.resize(size);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", "");
    return png;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// bundle is built from host, so host must stay declared before it.
ThemeTest::ThemeTest() : bundle(host.home() / "bundle") {
    resetInterfaceState();
    fs::create_directories(bundle);
    platform::Paths::setBundle(bundle);
}

ThemeTest::~ThemeTest() {
    resetInterfaceState();
}

void ThemeTest::writePackage(const std::string& name, const std::vector<ZipEntry>& entries,
                             const std::string& root) {
    // The root folder gets an entry of its own ahead of the rest. With root "probe", "master.otd"
    // is stored as "probe/master.otd".
    std::vector<ZipEntry> all{{root + "/", "", std::nullopt}};
    for (const auto& entry : entries)
        all.push_back({root + "/" + entry.name, entry.bytes, entry.crc});
    ASSERT_TRUE(writeZip(bundle / (name + ".ostranatheme"), all));
}

void ThemeTest::writeMinimalPackage(const std::string& name) {
    writePackage(name, {{"master.otd", R"({"accent": "3366CC"})", std::nullopt}}, name);
}

fs::path ThemeTest::cacheFolder() const {
    return OvTheming::themeRootPath();
}

// The reset has to come first: afterwards it would release the object that holds the selection.
GameThemeTest::GameThemeTest() {
    resetInterfaceState();
    OvTheming::sharedInstance().setCurrentTheme(std::string("ttmr_02"));
}

GameThemeTest::~GameThemeTest() {
    resetInterfaceState();
}

} // namespace themetest
