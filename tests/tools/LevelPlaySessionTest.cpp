#include "LevelPlaySession.h"

#include "platform/foundation/PropertyList.h"
#include "support/IndependentPlist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A session in a temporary home writes its files without flushing them to the disk, as the
// home goes with it; in a home it is given to keep, every write is flushed as the game's
// are. Either way the files are whole, and the process flushes again once the session ends.
TEST(LevelPlaySession, FlushesItsWritesOnlyInAHomeItKeeps) {
    std::string pattern = (fs::temp_directory_path() / "tottermere-kept-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path kept = pattern;
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "a home to keep" : "a temporary home");
        LevelPlaySession::Options options;
        if (keep)
            options.home = kept;
        std::string error;
        auto session = LevelPlaySession::launch(options, error);
        ASSERT_TRUE(session) << error;
        EXPECT_EQ(platform::PropertyList::flushesToDisk(), keep);
        ASSERT_TRUE(session->openLevel(1, error)) << error;
        session->advance(1);
        session.reset();
        EXPECT_TRUE(platform::PropertyList::flushesToDisk());
    }
    auto progress = readIndependently(kept / "Documents" / "JarRoom0.plist");
    EXPECT_EQ(leaf(progress, "level1", 99), -1) << "read back whole: level 1 not won";
    fs::remove_all(kept);
}

// Headless, the session counts the game time it has run: the splash, then all it was asked
// to play.
TEST(LevelPlaySession, CountsTheGameTimeItHasRun) {
    LevelPlaySession::Options options;
    std::string error;
    auto session = LevelPlaySession::launch(options, error);
    ASSERT_TRUE(session) << error;
    EXPECT_DOUBLE_EQ(session->gameSeconds(), 6.0) << "the splash";
    ASSERT_TRUE(session->openLevel(1, error)) << error;
    session->advance(2.5);
    EXPECT_DOUBLE_EQ(session->gameSeconds(), 8.5);
}

} // namespace
