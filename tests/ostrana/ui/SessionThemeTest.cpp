// The session's theme: selected and validated when the session starts, through the social
// interface's theme store, and its capability words on every request as the local service
// records them.

#include "../FetchTestSupport.h"
#include "../SocialTestSupport.h"
#include "ThemeTestSupport.h"

#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvPrivateSession.h"
#include "ostrana/core/OvSharedInstances.h"
#include "ostrana/core/OvUIDescription.h"
#include "ostrana/ui/OvSessionInterfaceControl.h"
#include "ostrana/ui/OvTheming.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

#include <gtest/gtest.h>

using testsupport::LocalService;
using themetest::ZipEntry;

namespace {

class SessionThemeTest : public themetest::ThemeTest {
protected:
    // This body runs before the members are destroyed, so the interface is taken out and fetching
    // stops while the local service and the social host still exist.
    ~SessionThemeTest() override {
        OvSessionInterfaceControl::uninstall();
        OvFetchManager::sharedInstance().stopFetching();
    }
    /// The interface installed, then the session started on `theme` as the game starts it.
    void start(const std::string& theme) {
        // The interface must be installed first: the theme is selected and checked during the
        // session's start, through the store that the interface brings.
        OvSessionInterfaceControl::install();
        OstranaTrimwellSession::initWithAppID(std::string(LocalService::kApplicationId), &social,
                                              2.1, theme,
                                              std::string(LocalService::kApplicationSecret));
    }
    /// The capability header of a page request the service received; none when absent.
    std::optional<std::string> capabilitiesSent(const std::string& page) {
        local.service().script({.path = "/lite/" + page, .body = socialtest::pageEnvelope("{}")});
        std::string url = local.url("lite/" + page);
        auto& fetch = OvFetchManager::sharedInstance();
        fetch.queueServerData(std::make_shared<OvUIDescription>(url, 0, 0), 10, 0);
        // A status of 0 means that there is no answer yet, so this waits until the fetch has ended
        // one way or another.
        EXPECT_TRUE(LocalService::waitUntil([&] { return fetch.statusForURL(url) != 0; }));
        // The first request for the page decides. The record reaches back over the whole test, so
        // a caller has to use a new page name each time or it would read an earlier theme's
        // header.
        for (const auto& request : local.service().requests())
            if (request.path == "/lite/" + page)
                return request.header("x-ostrana-themecaps");
        // An absent header also comes back as an empty optional. The recorded failure keeps a
        // request that never arrived from passing as a theme without capabilities.
        ADD_FAILURE() << "no request for " << page;
        return std::nullopt;
    }

    LocalService local{host};
    socialtest::Host social;
};

} // namespace

TEST_F(SessionThemeTest, RequestsCarryTheCapabilitiesOfTheThemeInUse) {
    const std::string empty = R"({"items": []})";
    const std::string master = R"({"accent": "3366CC"})";
    // Some words come from a file merely being there, such as group_footer.otd, whose item list is
    // empty. Others need a certain item: giftingtab is found in the landscape navigation and
    // challengestab in the portrait one.
    writePackage("every",
                 {{"master.otd", master},
                  {"form_switchpicturetwoline.otd", empty},
                  {"globalnav_landscape.otd", R"({"items": [{"id": "giftingtab"}]})"},
                  {"globalnav_portrait.otd", R"({"items": [{"id": "challengestab"}]})"},
                  {"find_friends_images.otd", R"({"items": [{"id": "contacts_find_friend"}]})"},
                  {"group_footer.otd", empty},
                  {"pulltab/bottom/ostranatrimwell_portrait_ipad.otd", empty}},
                 "every");
    // Here challengestab stands in the landscape navigation only, so between them the two packages
    // show that either orientation is enough.
    writePackage("some",
                 {{"master.otd", master},
                  {"globalnav_landscape.otd", R"({"items": [{"id": "challengestab"}]})"}},
                 "some");
    // Without any capability the header is left out altogether, which is why this theme expects no
    // value and not an empty one.
    writeMinimalPackage("none");
    struct Case {
        const char* theme;
        std::optional<std::string> sent;
    };
    const Case cases[] = {
        {"every", "form_switchpicturetwoline,giftingtab,challengestab,findfriendsimages,"
                  "groupfooterimage,tabletbanners"},
        {"some", "challengestab"},
        {"none", std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme);
        // Both releases are needed, or the theme selected in the pass before would still be in use
        // when the next session starts.
        OvSharedInstances::releaseAll();
        OvTheming::releaseSharedInstance();
        start(c.theme);
        EXPECT_EQ(OvTheming::sharedInstance().currentTheme(), std::optional<std::string>(c.theme))
            << "selected when the session started";
        EXPECT_EQ(capabilitiesSent("page" + std::to_string(++n) + ".ouid"), c.sent);
    }
}

TEST_F(SessionThemeTest, AThemeThatCannotBeUsedFailsTheStart) {
    writeMinimalPackage("fine");
    // The master file is there but holds an empty dictionary, which counts as missing data. The
    // theme named "absent" has no package at all and fails with a different message.
    writePackage("blank", {{"master.otd", "{}"}}, "blank");
    struct Case {
        const char* theme;
        const char* error; // none: the start succeeds
    };
    const Case cases[] = {{"fine", nullptr},
                          {"absent", "The theme is not setup"},
                          {"blank", "The theme master dictionary data is missing"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme);
        OvSharedInstances::releaseAll();
        OvTheming::releaseSharedInstance();
        // The store on disk outlives the released instances. Left in place, the firstrun and
        // appinstalldate written by the "fine" row would turn up in the failing rows and spoil the
        // check that those record nothing.
        std::filesystem::remove(platform::Paths::documents() / "DataStore");
        platform::Log::Capture log;
        start(c.theme);
        const platform::Value& fields = OvDataStore::sharedInstance().dictionary();
        // The row that succeeds shows what a start does record, which gives the absence checks
        // below their meaning.
        if (!c.error) {
            EXPECT_FALSE(log.contains("Session activation failed"));
            EXPECT_EQ(fields["firstrun"], platform::Value("YES"));
            EXPECT_TRUE(fields.contains("appinstalldate"));
            continue;
        }
        EXPECT_TRUE(log.contains(std::string("Session activation failed - ") + c.error))
            << (log.lines().empty() ? "" : log.lines().back());
        EXPECT_FALSE(fields.contains("firstrun")) << "a failed start records nothing";
        EXPECT_FALSE(fields.contains("appinstalldate"));
        // Every later try to show the interface fails too, and says so.
        log.clear();
        // The log was emptied just before, so the message found below must come from this call and
        // not from the failed start.
        OstranaTrimwellSession::activateOstranaUIFromScreenEdge("bottom");
        EXPECT_FALSE(OvPrivateSession::sharedInstance().isOstranaPullTabUIActive());
        EXPECT_TRUE(log.contains("Unable to show Ostrana tab overlay"));
    }
}
