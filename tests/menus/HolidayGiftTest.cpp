// The holiday poster's gift killed at any durable write, before or after its rename, or its
// user-defaults mark lost: after the next launch it was given exactly once, and no
// temporary file of a cut write is left. Files are read back by the independent reader.
#include "HomeStage.h"

#include "app/ProgressStore.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "support/IndependentPlist.h"
#include "support/KillAtWrite.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using platform::Value;

namespace {

fs::path userDefaultsFile() {
    return platform::Paths::preferences() / "tottermere.plist";
}

HomeViewController* homeOf(AppDelegate& app) {
    for (const auto& view : app.viewController->view()->subviews())
        if (auto* home = dynamic_cast<HomeViewController*>(view.get()))
            return home;
    return nullptr;
}

// Launches on the manual clock to the end of the home screen's set-up (the poster's moment).
AppDelegate& launchToTheHomeScreen(testsupport::TestHost& host,
                                   const platform::Screen& screen = platform::Screen::tablet()) {
    AppDelegate& app = host.launch(screen);
    host.advance(6.0);
    return app;
}

long long shellsOnDisk() {
    return leaf(readIndependently(ProgressStore::progressFilePath()), "shell.Count");
}

} // namespace

TEST(HolidayGift, KilledAtAnyWriteItIsGivenExactlyOnce) {
    testsupport::KillSweep sweep;
    sweep.counts = testsupport::isProgressOrUserDefaults;
    sweep.scenario = [](testsupport::TestHost& host, const std::function<void()>& arm) {
        host.launch();
        host.advance(3.0); // the home screen comes at 3.61 s
        arm();
        host.advance(3.0);
    };
    sweep.check = [](testsupport::TestHost& host, const std::string&) {
        launchToTheHomeScreen(host);
        auto files = readAllIndependently({ProgressStore::progressFilePath(), userDefaultsFile()});
        EXPECT_EQ(leaf(files, "0/shell.Count"), 500);
        EXPECT_EQ(leaf(files, "0/holidayGift.done"), 1);
        EXPECT_EQ(leaf(files, "1/Xmas_Img"), 1);
        EXPECT_EQ(testsupport::temporaryFilesLeft(), 0);
    };
    EXPECT_GE(sweep.run(), 4) << "before and after the gift's write and the poster's mark";
}

// A lost or damaged user-defaults file forgets "Xmas_Img"; the progress file still knows
// the gift was given, so it is neither shown nor paid again, and the mark comes back.
TEST(HolidayGift, ALostOrDamagedUserDefaultsFileDoesNotPayItAgain) {
    for (const char* damage : {"lost", "damaged"}) {
        SCOPED_TRACE(damage);
        testsupport::TestHost host;
        launchToTheHomeScreen(host);
        ASSERT_EQ(shellsOnDisk(), 500);
        host.restart();
        if (std::string(damage) == "lost")
            fs::remove(userDefaultsFile());
        else
            std::ofstream(userDefaultsFile(), std::ios::trunc) << "<plist><dict><key>";
        AppDelegate& app = launchToTheHomeScreen(host);
        ASSERT_NE(homeOf(app), nullptr);
        EXPECT_EQ(homeOf(app)->viewWithTag(786), nullptr) << "the poster came again";
        auto files = readAllIndependently({ProgressStore::progressFilePath(), userDefaultsFile()});
        EXPECT_EQ(leaf(files, "0/shell.Count"), 500);
        EXPECT_EQ(leaf(files, "1/Xmas_Img"), 1);
    }
}

// An older version's progress file with the poster shown ("Xmas_Img" set) but no record
// of the gift in the progress file: the user-defaults mark alone still means given.
TEST(HolidayGift, AnOlderInstallationsUserDefaultsMarkAloneMeansGiven) {
    testsupport::TestHost host;
    Value root = ProgressStore::defaultProgressFile();
    root.set("shell", Value::dictionary().set("Count", 700));
    ASSERT_TRUE(ProgressStore::writeProgressFile(root));
    platform::UserDefaults::standard().set("Xmas_Img", 1);
    AppDelegate& app = launchToTheHomeScreen(host);
    EXPECT_EQ(homeOf(app)->viewWithTag(786), nullptr);
    EXPECT_EQ(shellsOnDisk(), 700);
}
