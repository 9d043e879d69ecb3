// A theme package is judged by its own records before anything is unpacked: an entry too
// large to be a theme's file, or a package that would unpack to more than a theme may take,
// costs nothing but a log line that says why.
#include "ThemeTestSupport.h"

#include "ostrana/ui/OZipArchive.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Log.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>

namespace fs = std::filesystem;
using platform::Log;
using themetest::ThemeTest;
using themetest::ZipEntry;

namespace {

class ThemeCapsTest : public ThemeTest {
protected:
    /// A package whose entries' records declare `declared` bytes each over no data at all
    /// (stored entries): the records are all the reader may judge by.
    void writeDeclaringPackage(int entries, std::uint64_t declared) {
        zipFile zip = zipOpen64((bundle / "probe.ostranatheme").c_str(), APPEND_STATUS_CREATE);
        ASSERT_TRUE(zip);
        auto add = [&](const std::string& name, const std::string& bytes, std::uint64_t size) {
            zip_fileinfo info{};
            ASSERT_EQ(zipOpenNewFileInZip2(zip, name.c_str(), &info, nullptr, 0, nullptr, 0,
                                           nullptr, 0, 0, 1),
                      ZIP_OK);
            ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())),
                      ZIP_OK);
            uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()),
                              static_cast<uInt>(bytes.size()));
            ASSERT_EQ(zipCloseFileInZipRaw64(zip, size, crc), ZIP_OK);
        };
        add("probe/", "", 0);
        std::string master = R"({"accent": "3366CC"})";
        add("probe/master.otd", master, master.size());
        for (int i = 0; i < entries; ++i)
            add("probe/images/part" + std::to_string(i) + ".png", "", declared);
        ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
    }

    std::vector<std::string> cached() const {
        std::vector<std::string> found;
        if (fs::exists(cacheFolder()))
            for (const auto& entry : fs::recursive_directory_iterator(cacheFolder()))
                if (entry.is_regular_file())
                    found.push_back(entry.path().filename().string());
        return found;
    }
};

TEST_F(ThemeCapsTest, AnEntryLargerThanAnEntryMayBeIsNotUnpacked) {
    // A megabyte over the cap, a few KB in the package.
    std::string big(OZipArchive::kMaxEntryBytes + 1024 * 1024, '\0');
    writePackage("probe",
                 {{"master.otd", R"({"accent": "3366CC"})"},
                  {"images/huge.png", big},
                  {"small.otd", R"({"items": []})"}},
                 "probe");
    auto& theme = OvTheming::sharedInstance();
    ASSERT_EQ(theme.setCurrentTheme(std::string("probe")), "probe");
    Log::Capture log;
    EXPECT_FALSE(theme.getDataFromThemeForFilePath("images/huge.png", true));
    EXPECT_TRUE(log.contains("Unable to unzip theme file probe/images/huge.png - Zip entry of " +
                             std::to_string(big.size()) + " bytes is larger than an entry may be"));
    EXPECT_EQ(cached(), std::vector<std::string>{}) << "nothing of it reached the cache";
    EXPECT_NE(theme.getSkinDescription("small"), nullptr) << "the rest of the theme works";
}

TEST_F(ThemeCapsTest, APackageThatUnpacksToTooMuchIsNotOpened) {
    struct Case {
        const char* name;
        std::vector<ZipEntry> entries;
        std::string reason;
    };
    std::vector<ZipEntry> crowded{{"master.otd", R"({"accent": "3366CC"})"}};
    for (std::uint64_t i = 0; i < OZipArchive::kMaxEntries; ++i)
        crowded.push_back({"e" + std::to_string(i), "", 0u}); // stored: quick to write
    const Case cases[] = {
        {"more entries than a theme has", crowded,
         "Zip archive of " + std::to_string(OZipArchive::kMaxEntries + 2) + " entries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OvTheming::releaseSharedInstance();
        writePackage("probe", c.entries, "probe");
        Log::Capture log;
        auto& theme = OvTheming::sharedInstance();
        EXPECT_FALSE(theme.setCurrentTheme(std::string("probe")));
        EXPECT_TRUE(log.contains(c.reason));
        EXPECT_TRUE(log.contains("Unable to open the zip for theme 'probe'"));
        EXPECT_EQ(cached(), std::vector<std::string>{});
    }

    // Nine entries, each within the entry cap, together over the package's.
    OvTheming::releaseSharedInstance();
    writeDeclaringPackage(9, OZipArchive::kMaxEntryBytes);
    Log::Capture log;
    EXPECT_FALSE(OvTheming::sharedInstance().setCurrentTheme(std::string("probe")));
    EXPECT_TRUE(log.contains("Zip archive unpacks to more than " +
                             std::to_string(OZipArchive::kMaxArchiveBytes) + " bytes"));
    // Seven of them fit.
    OvTheming::releaseSharedInstance();
    fs::remove(bundle / "probe.ostranatheme");
    writeDeclaringPackage(7, OZipArchive::kMaxEntryBytes);
    EXPECT_EQ(OvTheming::sharedInstance().setCurrentTheme(std::string("probe")), "probe");
}

} // namespace
