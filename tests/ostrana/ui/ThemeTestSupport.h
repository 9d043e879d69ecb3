#pragma once

#include "support/TestHost.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace themetest {

/// One entry of a zip made for a test. `crc`, when set, is written in place of the real
/// CRC-32 (the bytes are then stored uncompressed).
struct ZipEntry {
    ZipEntry(std::string name, std::string bytes, std::optional<std::uint32_t> crc = std::nullopt)
        : name(std::move(name)), bytes(std::move(bytes)), crc(crc) {}
    std::string name;
    std::string bytes;
    std::optional<std::uint32_t> crc;
};

/// Writes a zip with minizip's writer, entries in the order given; false when it cannot.
bool writeZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries);

/// A PNG of one colour (0xRRGGBBAA), encoded here with zlib.
std::string pngBytes(int width, int height, std::uint32_t rgba);

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& bytes);

/// A test with a fresh home, a bundle folder of its own for theme packages, and no theme
/// object, image source or reachability source left from another test.
class ThemeTest : public ::testing::Test {
protected:
    ThemeTest();
    ~ThemeTest() override;

    /// Writes "<bundle>/<name>.ostranatheme" with the root folder "<root>/" first and the
    /// entries below it (names relative to the root).
    void writePackage(const std::string& name, const std::vector<ZipEntry>& entries,
                      const std::string& root);
    /// The minimal valid theme "probe": a master skin with one named colour.
    void writeMinimalPackage(const std::string& name = "probe");
    std::filesystem::path cacheFolder() const;

    testsupport::TestHost host;
    std::filesystem::path bundle;
};

/// The game's own theme from the real bundle, selected in a fresh home.
class GameThemeTest : public ::testing::Test {
protected:
    GameThemeTest();
    ~GameThemeTest() override;

    testsupport::TestHost host;
};

} // namespace themetest
