// Reading what comes from outside: only regular files, never more than the cap.
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/PropertyList.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using platform::RegularFile;

void writeRegularFile(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

struct ReadCase {
    const char* name;
    // Makes the thing to read under the home and answers its path.
    fs::path (*make)(const fs::path& home);
    RegularFile::Outcome outcome;
    const char* why;
    const char* bytes;
};

class Reads : public ::testing::TestWithParam<ReadCase> {};

// Each of these returns at once: a FIFO without a writer and /dev/zero would each hold a
// reader that opened them as files (the one waiting, the other reading for ever).
TEST_P(Reads, OnlyARegularFileWithinTheCap) {
    testsupport::TestHost host;
    const auto& c = GetParam();
    fs::path path = c.make(host.home());
    auto reading = RegularFile::read(path, 8);
    EXPECT_EQ(reading.outcome, c.outcome) << reading.why;
    EXPECT_EQ(reading.why, c.why);
    EXPECT_EQ(reading.bytes, c.bytes);
    EXPECT_EQ(static_cast<bool>(reading), c.outcome == RegularFile::Outcome::Read);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Reads,
    ::testing::Values(
        ReadCase{"regular",
                 [](const fs::path& home) {
                     writeRegularFile(home / "f", "12345678");
                     return home / "f";
                 },
                 RegularFile::Outcome::Read, "", "12345678"},
        ReadCase{"empty",
                 [](const fs::path& home) {
                     writeRegularFile(home / "f", "");
                     return home / "f";
                 },
                 RegularFile::Outcome::Read, "", ""},
        ReadCase{"oneByteOverTheCap",
                 [](const fs::path& home) {
                     writeRegularFile(home / "f", "123456789");
                     return home / "f";
                 },
                 RegularFile::Outcome::TooLarge, "larger than 8 bytes", ""},
        ReadCase{"missing", [](const fs::path& home) { return home / "nothing"; },
                 RegularFile::Outcome::Missing, "No such file or directory", ""},
        ReadCase{"folder", [](const fs::path& home) { return home; },
                 RegularFile::Outcome::NotRegular, "a folder, not a regular file", ""},
        ReadCase{"fifo",
                 [](const fs::path& home) {
                     ::mkfifo((home / "fifo").c_str(), 0600);
                     return home / "fifo";
                 },
                 RegularFile::Outcome::NotRegular, "a FIFO, not a regular file", ""},
        ReadCase{"endlessDevice", [](const fs::path&) { return fs::path("/dev/zero"); },
                 RegularFile::Outcome::NotRegular, "a device, not a regular file", ""},
        ReadCase{"linkToADevice",
                 [](const fs::path& home) {
                     fs::create_symlink("/dev/zero", home / "link");
                     return home / "link";
                 },
                 RegularFile::Outcome::NotRegular, "a device, not a regular file", ""}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(RegularFile, AWriteIsRefusedOnlyWhereSomethingOtherThanAFileStands) {
    testsupport::TestHost host;
    writeRegularFile(host.home() / "file", "x");
    ::mkfifo((host.home() / "fifo").c_str(), 0600);
    EXPECT_EQ(RegularFile::refusalToWrite(host.home() / "file"), "");
    EXPECT_EQ(RegularFile::refusalToWrite(host.home() / "new"), "");
    EXPECT_EQ(RegularFile::refusalToWrite(host.home() / "new" / "deeper"), "");
    EXPECT_EQ(RegularFile::refusalToWrite(host.home() / "fifo"), "a FIFO, not a regular file");
    EXPECT_EQ(RegularFile::refusalToWrite(host.home()), "a folder, not a regular file");
    EXPECT_EQ(RegularFile::refusalToWrite("/dev/full"), "a device, not a regular file");
}

// The atomic write that saves and pictures go through never renames its temporary file over
// a FIFO or a device, and says why.
TEST(RegularFile, TheAtomicWriteLeavesAFifoInItsTargetsPlaceAsItWas) {
    testsupport::TestHost host;
    fs::path fifo = host.home() / "Tottermere.plist";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string why;
    EXPECT_FALSE(platform::PropertyList::writeFileAtomically(fifo, {'x'}, 0644, &why));
    EXPECT_EQ(why, "a FIFO, not a regular file");
    EXPECT_TRUE(fs::is_fifo(fifo));
    // Nor is a temporary file left beside it.
    for (const auto& entry : fs::directory_iterator(host.home()))
        EXPECT_NE(entry.path().filename().string().rfind(".Tottermere.plist", 0), 0u)
            << entry.path();
}

} // namespace
