#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "support/BinaryListBuilder.h"
#include "support/TestHost.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

using platform::UserDefaults;
using platform::Value;
namespace fs = std::filesystem;

namespace {

// A change stored for later is seen at once in memory and reaches the file at the next
// synchronise, or with the next change written at once; what a new process reads before
// either is the file as it was.
TEST(UserDefaults, ChangesStoredForLaterReachTheFileAtTheNextWrite) {
    struct Case {
        const char* name;
        bool byOtherWrite;
    };
    for (const Case& c : {Case{"synchronise", false}, Case{"another key written at once", true}}) {
        SCOPED_TRACE(c.name);
        testsupport::TestHost host;
        auto& defaults = UserDefaults::standard();
        defaults.set("retryCount", 1);
        defaults.setLater("sliderCount", 3);
        defaults.setLater("retryCount", Value());
        EXPECT_EQ(defaults.integer("sliderCount"), 3);
        EXPECT_EQ(defaults.integer("retryCount"), 0);
        EXPECT_TRUE(defaults.hasUnwrittenChanges());
        {
            UserDefaults fromFile(defaults.path());
            EXPECT_EQ(fromFile.integer("sliderCount"), 0) << "not written yet";
            EXPECT_EQ(fromFile.integer("retryCount"), 1);
        }
        if (c.byOtherWrite)
            defaults.set("Xmas_Img", 1);
        else
            ASSERT_TRUE(defaults.synchronize());
        EXPECT_FALSE(defaults.hasUnwrittenChanges());
        UserDefaults fromFile(defaults.path());
        EXPECT_EQ(fromFile.integer("sliderCount"), 3);
        EXPECT_TRUE(fromFile.object("retryCount").isNone());
    }
}

TEST(UserDefaults, ValuesSurviveAReloadAndANewProcessStore) {
    testsupport::TestHost host;
    auto& defaults = UserDefaults::standard();
    defaults.set("replayCount", 4);
    defaults.set("ratio", 0.25);
    defaults.set("Xmas_Img", "poster");
    defaults.set("allachievementdata", Value::Data{1, 2, 3});
    defaults.set("RollingArr", Value::array().append(1).append(0));
    defaults.set("nested", Value::dictionary().set("a", 1));
    ASSERT_TRUE(defaults.synchronize());

    defaults.reload();
    UserDefaults::resetStandard();
    auto& again = UserDefaults::standard();
    EXPECT_EQ(again.integer("replayCount"), 4);
    EXPECT_DOUBLE_EQ(again.real("ratio"), 0.25);
    EXPECT_EQ(again.string("Xmas_Img"), "poster");
    EXPECT_EQ(again.data("allachievementdata"), (Value::Data{1, 2, 3}));
    EXPECT_EQ(again.object("RollingArr").count(), 2u);
    EXPECT_EQ(again.object("nested")["a"].intValue(), 1);
    EXPECT_EQ(again.integer("absent"), 0);
    EXPECT_FALSE(again.data("replayCount").has_value());
}

TEST(UserDefaults, RemoveAndSettingNoneDeleteTheKey) {
    testsupport::TestHost host;
    auto& defaults = UserDefaults::standard();
    defaults.set("a", 1);
    defaults.set("b", 2);
    defaults.remove("a");
    defaults.set("b", Value());
    defaults.reload();
    EXPECT_TRUE(defaults.object("a").isNone());
    EXPECT_TRUE(defaults.object("b").isNone());
}

TEST(UserDefaults, TheStoreLivesUnderTheHomesPreferences) {
    testsupport::TestHost host;
    UserDefaults::standard().set("Notification", 1);
    EXPECT_EQ(UserDefaults::standard().path().parent_path(), platform::Paths::preferences());
    EXPECT_TRUE(fs::exists(host.home() / "Preferences" / "tottermere.plist"));
}

TEST(UserDefaults, AnUnreadableStoreIsMovedAsideNotOverwritten) {
    testsupport::TestHost host;
    fs::path file = platform::Paths::preferences() / "tottermere.plist";
    std::ofstream(file) << "this is not a property list";
    platform::Log::Capture log;
    auto& defaults = UserDefaults::standard();
    EXPECT_EQ(log.count("moved aside"), 1u);
    defaults.set("Notification", 1);

    int asideFiles = 0;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().find(".unreadable-") != std::string::npos) {
            ++asideFiles;
            std::ifstream in(entry.path());
            std::string text((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(text, "this is not a property list");
        }
    EXPECT_EQ(asideFiles, 1);
    EXPECT_EQ(defaults.integer("Notification"), 1);
}

// Files that once crashed or hung the launch: each is moved aside whole and the store starts
// empty, at this launch and the next.
TEST(UserDefaults, DeepOrOversizedStoresAreMovedAsideWhole) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    auto binary = [](const testsupport::BinaryListBuilder::Bytes& bytes) {
        return std::string(bytes.begin(), bytes.end());
    };
    std::string padded = "<plist version=\"1.0\"><dict><key>replayCount</key><integer>4</integer>"
                         "</dict></plist>";
    padded += std::string(UserDefaults::kMaxFileBytes + 1 - padded.size(), ' ');
    const Case cases[] = {
        {"100,000 levels of XML", testsupport::nestedXmlArrays(100000)},
        {"100,000 levels of binary arrays",
         binary(testsupport::BinaryListBuilder::nestedArrays(100000))},
        {"65 levels", testsupport::nestedXmlArrays(65)},
        {"one byte over the cap", padded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestHost host;
        fs::path file = platform::Paths::preferences() / "tottermere.plist";
        std::ofstream(file, std::ios::binary) << c.bytes;
        platform::Log::Capture log;
        auto& defaults = UserDefaults::standard();
        EXPECT_EQ(log.count("moved aside"), 1u);
        EXPECT_TRUE(defaults.object("replayCount").isNone());
        EXPECT_FALSE(fs::exists(file));

        int asideFiles = 0;
        for (const auto& entry : fs::directory_iterator(file.parent_path())) {
            ++asideFiles;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), {});
            EXPECT_TRUE(bytes == c.bytes) << "the aside copy differs from the file";
        }
        EXPECT_EQ(asideFiles, 1);

        defaults.set("Notification", 1);
        UserDefaults::resetStandard();
        EXPECT_EQ(UserDefaults::standard().integer("Notification"), 1) << "the next launch reads";
    }
}

TEST(UserDefaults, TwoUnreadableStoresInOneSecondAreBothKept) {
    testsupport::TestHost host;
    fs::path file = platform::Paths::preferences() / "tottermere.plist";
    for (const char* text : {"first damaged store", "second damaged store"}) {
        std::ofstream(file) << text;
        UserDefaults::resetStandard();
        UserDefaults::standard();
    }
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        std::ifstream in(entry.path());
        kept.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first damaged store", "second damaged store"}));
}

} // namespace
