// The picture folder that stands in for the photo album.
#include "platform/services/PhotoAlbum.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using platform::PhotoAlbum;

// Makes the missing parent folders first, so a test can name a file in a folder that does not
// exist yet. The temporary stream closes at the end of the statement, and the bytes can be read
// right after.
void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the completions have reported so far: a count of the calls, and the path and error of the
// latest one.
struct Saved {
    int calls = 0;
    fs::path path;
    std::string error;
};

// The returned callback holds a reference, so the Saved must live until the host has run the turn
// that calls it. Two saves may share one Saved; calls then adds up.
PhotoAlbum::Completion into(Saved& saved) {
    return [&saved](const fs::path& path, const std::string& error) {
        ++saved.calls;
        saved.path = path;
        saved.error = error;
    };
}

TEST(PhotoAlbum, CopiesTheFileIntoThePictureFolderAndAnswersOnTheNextTurn) {
    testsupport::TestHost host;
    fs::path source = host.home() / "bundle" / "Stamp 1.png";
    write(source, "picture bytes");
    Saved saved;
    PhotoAlbum::saveFile(source, into(saved));
    EXPECT_EQ(saved.calls, 0) << "never inside the call";
    // Advancing by zero seconds lets the waiting completion run without moving the clock.
    host.advance(0);
    EXPECT_EQ(saved.calls, 1);
    EXPECT_EQ(saved.error, "");
    EXPECT_EQ(saved.path, host.home() / "Pictures" / "Tottermere" / "Stamp 1.png");
    EXPECT_EQ(read(saved.path), "picture bytes");
    EXPECT_EQ(
        std::distance(fs::directory_iterator(saved.path.parent_path()), fs::directory_iterator()),
        1)
        << "no temporary file left";
    ASSERT_EQ(PhotoAlbum::requests().size(), 1u);
    EXPECT_EQ(PhotoAlbum::requests()[0].source, source);
}

TEST(PhotoAlbum, ASecondSaveReplacesTheFirstWhole) {
    testsupport::TestHost host;
    fs::path source = host.home() / "bundle" / "Video.mp4";
    write(source, "a long first movie");
    Saved saved;
    PhotoAlbum::saveFile(source, into(saved));
    // Being shorter, the second content exposes an overwrite in place that leaves the old tail:
    // that would read "shortg first movie".
    write(source, "short");
    PhotoAlbum::saveFile(source, into(saved));
    host.advance(0);
    EXPECT_EQ(saved.calls, 2);
    EXPECT_EQ(read(saved.path), "short");
}

TEST(PhotoAlbum, AMissingFileIsAnErrorThatSaysWhich) {
    testsupport::TestHost host;
    Saved saved;
    PhotoAlbum::saveFile(host.home() / "bundle" / "Stamp 9.png", into(saved));
    host.advance(0);
    EXPECT_EQ(saved.calls, 1);
    EXPECT_NE(saved.error.find("Stamp 9.png"), std::string::npos) << saved.error;
    EXPECT_FALSE(fs::exists(saved.path));
}

TEST(PhotoAlbum, AFolderThatCannotBeMadeIsAnError) {
    testsupport::TestHost host;
    fs::path source = host.home() / "bundle" / "Stamp 1.png";
    write(source, "picture");
    // A regular file named Pictures takes the place of the parent folder, so Pictures/Tottermere
    // cannot be created beneath it.
    write(host.home() / "Pictures", "a file where the folder should be");
    Saved saved;
    PhotoAlbum::saveFile(source, into(saved));
    host.advance(0);
    EXPECT_NE(saved.error, "");
}

// Whatever stands in a picture's place that is not a file stays as it is: a FIFO there is
// neither opened (which would wait for a reader) nor replaced.
TEST(PhotoAlbum, AFifoInThePicturesPlaceIsLeftAloneAndTheSaveFails) {
    testsupport::TestHost host;
    fs::path source = host.home() / "bundle" / "Stamp 1.png";
    write(source, "picture");
    fs::path target = host.home() / "Pictures" / "Tottermere" / "Stamp 1.png";
    fs::create_directories(target.parent_path());
    // An ASSERT, because without the FIFO the save would meet an empty place and the checks below
    // would fail for the wrong reason.
    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    Saved saved;
    PhotoAlbum::saveFile(source, into(saved));
    host.advance(0);
    EXPECT_NE(saved.error.find("a FIFO, not a regular file"), std::string::npos) << saved.error;
    EXPECT_TRUE(fs::is_fifo(target));
}

// Without a home override the folder follows the desktop's settings.
struct FolderCase {
    const char* name;
    const char* picturesVariable; // XDG_PICTURES_DIR, or null
    const char* userDirsLine;     // the line of user-dirs.dirs, or null
    const char* expected;         // under HOME
};

class Folder : public ::testing::TestWithParam<FolderCase> {};

// Builds a desktop home under the host's home, lifts the override for the one call to folder() and
// puts it back before comparing, so the real home of the machine running the test plays no part.
TEST_P(Folder, FollowsTheDesktopsPicturesSetting) {
    testsupport::TestHost host;
    const auto& c = GetParam();
    fs::path fakeHome = host.home() / "user";
    // Copied into a string, since a later setenv may invalidate the pointer getenv returned.
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", fakeHome.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (fakeHome / ".config").c_str(), 1);
    // Set or removed in every case; a value inherited from the machine would otherwise decide the
    // result.
    if (c.picturesVariable)
        ::setenv("XDG_PICTURES_DIR", (fakeHome / c.picturesVariable).c_str(), 1);
    else
        ::unsetenv("XDG_PICTURES_DIR");
    if (c.userDirsLine)
        write(fakeHome / ".config" / "user-dirs.dirs",
              std::string("# written by the desktop\n") + c.userDirsLine + "\n");
    platform::Paths::setHome(std::nullopt);
    fs::path folder = PhotoAlbum::folder();
    platform::Paths::setHome(host.home());
    ::setenv("HOME", oldHome.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_PICTURES_DIR");
    EXPECT_EQ(folder, fakeHome / c.expected);
}

// The cases fix the order of precedence: the variable wins over user-dirs.dirs, so Photos beats
// Bilder; the file wins over the default; and an entry equal to $HOME itself counts as no picture
// folder, which gives Pictures/Tottermere again.
INSTANTIATE_TEST_SUITE_P(
    Settings, Folder,
    ::testing::Values(
        FolderCase{"Default", nullptr, nullptr, "Pictures/Tottermere"},
        FolderCase{"UserDirs", nullptr, "XDG_PICTURES_DIR=\"$HOME/Bilder\"", "Bilder/Tottermere"},
        FolderCase{"UserDirsSaysNone", nullptr, "XDG_PICTURES_DIR=\"$HOME\"",
                   "Pictures/Tottermere"},
        FolderCase{"Variable", "Photos", "XDG_PICTURES_DIR=\"$HOME/Bilder\"", "Photos/Tottermere"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
