// The embedded container and the host application's entry points against the local
// service: launch options, opened links, pending links, push messages and push
// registration.
#include "ContainerTestSupport.h"

#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvPrivateOstranaTrimwellSession.h"
#include "ostrana/ui/OvEmbeddedViewController.h"
#include "ostrana/ui/OvGlobalNavController.h"
#include "ostrana/ui/OvLinkCommandDispatcher.h"
#include "ostrana/ui/OvPopupQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"

using containertest::ContainerFixture;
using containertest::hasData;
using containertest::urlOf;
using platform::Rect;
using platform::Value;

namespace {

// An empty string covers three cases: no interface is up, no page is displayed, or the page has no
// address. That lets a test poll this while the interface is still opening.
std::string topUrl() {
    auto* root = OvInterfaceActivation::sharedInstance().rootViewController();
    auto page = root ? root->currentDisplayedUiDescription() : nullptr;
    return page ? page->url().value_or("") : "";
}

// The page the phone container opens once signed in.
std::string launchUrl() {
    // The cast gives null both when nothing is open and when the root is another kind of
    // controller, so a wrong container shows up as an empty string in the comparison and not as a
    // crash.
    auto* phone = dynamic_cast<OvGlobalNavController*>(
        OvInterfaceActivation::sharedInstance().rootViewController());
    return phone ? phone->launchUrlStringMainNav().value_or("") : "";
}

} // namespace

TEST(EmbeddedContainer, ScalesItsPageAreaOntoTheRectangleAndFollowsLinksInIt) {
    ContainerFixture f;
    // This page is served first because its full address has to go into the home page's row, which
    // is the link tapped further down.
    std::string friends =
        f.servePage("friends.ouid", ContainerFixture::rowsJson("Friends", {{"Ann", ""}}));
    f.servePage("home.ouid", ContainerFixture::rowsJson("Home", {{"Friends", friends}}));
    auto host = platform::View::make(Rect::make(0, 0, 480, 320));
    f.host.window().addSubview(host);
    auto& activation = ContainerFixture::activation();
    // The rectangle has different proportions from the square page area, 160 / 320 = 0.5 across
    // but 240 / 320 = 0.75 down, so mixed-up axes or a single shared scale would fail the corner
    // checks.
    activation.activateOstranaEmbeddedUIOnPage("home.ouid", host.get(),
                                               Rect::make(40, 30, 160, 240));
    ASSERT_TRUE(activation.isOstranaEmbeddedUIActive());
    auto& embedded = *activation.embeddedViewController();
    EXPECT_EQ(embedded.view()->superview(), host.get());

    // 320 × 320 scaled by 0.5 across and 0.75 down, its corner at the rectangle's corner.
    auto* area = embedded.visiblePageArea();
    // The bounds stay at full size. The shrinking shows only when points are converted into the
    // host view's coordinates.
    EXPECT_EQ(area->bounds(), Rect::make(0, 0, 320, 320));
    platform::Point corner = area->convertPointTo({0, 0}, host.get());
    platform::Point far = area->convertPointTo({320, 320}, host.get());
    EXPECT_NEAR(corner.x, 40, 1e-9);
    EXPECT_NEAR(corner.y, 30, 1e-9);
    // The far corner is the origin plus the scaled size: 40 + 320 × 0.5 = 200 across and 30 + 320
    // × 0.75 = 270 down.
    EXPECT_NEAR(far.x, 200, 1e-9);
    EXPECT_NEAR(far.y, 270, 1e-9);

    // The page arrives from the local service over several turns of the loop, and there is no row
    // to tap until its data is in.
    ASSERT_TRUE(f.settle([&] { return hasData(embedded.primaryPage()); }));
    // The bare name passed at activation is resolved under lite/ on the service and gains the
    // inTabbedView=1 query.
    EXPECT_EQ(urlOf(embedded.primaryPage()), f.local.url("lite/home.ouid?inTabbedView=1"));
    f.tapRow(*embedded.primaryPage(), 0, 0);
    // Links to the service are asked for in their embedded form.
    ASSERT_TRUE(
        f.settle([&] { return urlOf(embedded.primaryPage()) == friends + "?inTabbedView=1"; }));
    // The history counts the page on show as well as those behind it, so one followed link makes
    // two entries and going back leaves one.
    EXPECT_EQ(embedded.urlHistoryCount(), 2u);
    // The address and the rows are waited for separately, so that going back starts from a page
    // that has finished loading.
    ASSERT_TRUE(f.settle([&] { return hasData(embedded.primaryPage()); }));

    // Back is called straight on the controller, without a tap on a bar. The first page must
    // return under the same address, query included.
    embedded.genericTableViewControllerGotBackNav();
    ASSERT_TRUE(f.settle([&] {
        return urlOf(embedded.primaryPage()) == f.local.url("lite/home.ouid?inTabbedView=1");
    }));
    EXPECT_EQ(embedded.urlHistoryCount(), 1u);

    activation.deactivateOstranaEmbeddedUI();
    EXPECT_FALSE(activation.isOstranaEmbeddedUIActive());
    // The active flag drops at once, but the host view is checked after one more turn of the loop,
    // which gives the removal of the container's view time to run.
    f.host.advance(0);
    EXPECT_TRUE(host->subviews().empty());
}

TEST(EmbeddedContainer, APlayerSwitchTakesItBackToItsFirstPageFetchedAfresh) {
    ContainerFixture f;
    std::string profile = f.servePage("profile.ouid", ContainerFixture::rowsJson("Me", {}));
    // The "cache" value "switched_user" is what sets this page apart from an ordinary list. It is
    // written out by hand because the row helper used for the other pages takes just a title and
    // rows.
    std::string switched =
        f.servePage("switched.ouid", R"({"cache": "switched_user", "groups": [{"items": [{"type": )"
                                     R"("list_item", "text": "Signed in as Bo"}]}]})");
    f.servePage("home.ouid", ContainerFixture::rowsJson("Home", {{"Bo", switched}}));
    auto host = platform::View::make(Rect::make(0, 0, 480, 320));
    f.host.window().addSubview(host);
    auto& activation = ContainerFixture::activation();
    activation.activateOstranaEmbeddedUIOnPage("home.ouid", host.get(), Rect::make(0, 0, 320, 320));
    auto& embedded = *activation.embeddedViewController();
    ASSERT_TRUE(f.settle([&] { return hasData(embedded.primaryPage()); }));
    // Following the link is what loads the switched page. The test never tells the container
    // directly that the player changed.
    f.tapRow(*embedded.primaryPage(), 0, 0);
    // The switched page reports the new player: back to the first tab's page, from the
    // service, as the only page.
    ASSERT_TRUE(f.settle([&] {
        // The address is compared without inTabbedView=1, which the opening page and followed
        // links carry in the test above. Waiting for address and data together avoids passing on a
        // page that is still empty.
        return urlOf(embedded.primaryPage()) == profile && hasData(embedded.primaryPage());
    }));
    // One entry means that both the home page and the switched page have left the history, so the
    // new player cannot go back to a page fetched for the previous one.
    EXPECT_EQ(embedded.urlHistoryCount(), 1u);
    // The request log shows that the switched page was really fetched and that the first tab's
    // page came from the service.
    EXPECT_TRUE(f.requested("/lite/switched.ouid"));
    EXPECT_TRUE(f.requested("/lite/profile.ouid"));
    activation.deactivateOstranaEmbeddedUI();
}

TEST(EmbeddedContainer, NeedsAViewAndOpensOnlyOnce) {
    ContainerFixture f;
    auto& activation = ContainerFixture::activation();
    // Without a view to sit in, the call returns and leaves nothing active, so the valid call that
    // follows starts from a clean state.
    activation.activateOstranaEmbeddedUIOnPage("home.ouid", nullptr, Rect::make(0, 0, 160, 160));
    EXPECT_FALSE(activation.isOstranaEmbeddedUIActive());
    auto host = platform::View::make(Rect::make(0, 0, 480, 320));
    activation.activateOstranaEmbeddedUIOnPage("home.ouid", host.get(), Rect::make(0, 0, 160, 160));
    auto* first = activation.embeddedViewController();
    // A second activation while one is open is ignored. The same controller pointer and a single
    // subview together rule out both a replacement and a second container stacked on the first.
    activation.activateOstranaEmbeddedUIOnPage("home.ouid", host.get(), Rect::make(0, 0, 160, 160));
    EXPECT_EQ(activation.embeddedViewController(), first);
    EXPECT_EQ(host->subviews().size(), 1u);
}

TEST(EntryPoints, LaunchOptionsAndOpenedLinksBecomeThePendingLink) {
    ContainerFixture f;
    auto& activation = ContainerFixture::activation();
    // Launch options without a link or a notification give false and leave nothing pending, which
    // is the plain start from the home screen.
    EXPECT_FALSE(activation.applicationDidFinishLaunchingWithOptions(Value::dictionary()));
    EXPECT_FALSE(activation.appWasStartedFromPendingUrl());

    Value remote = Value::dictionary();
    remote.set("href", "specific_challenge.ouid?id=7");
    Value options = Value::dictionary();
    options.set(OvInterfaceActivation::kLaunchOptionsRemoteNotificationKey, remote);
    // The notification's href is stored as it stands, with no scheme or service address added at
    // this point.
    EXPECT_TRUE(activation.applicationDidFinishLaunchingWithOptions(options));
    EXPECT_EQ(activation.pendingIncomingUrlString(), "specific_challenge.ouid?id=7");
    // The notification is still in the dictionary, so this launch carries both sources and the
    // test can show which one is taken.
    options.set(OvInterfaceActivation::kLaunchOptionsUrlKey,
                "tottermere://leaderboard_global.ouid?gameConfigID=5");
    EXPECT_TRUE(activation.applicationDidFinishLaunchingWithOptions(options));
    EXPECT_EQ(activation.pendingIncomingUrlString(),
              "tottermere://leaderboard_global.ouid?gameConfigID=5")
        << "the link wins over the notification";

    // A missing address is refused with false, and the link already waiting must survive it.
    EXPECT_FALSE(activation.applicationHandleOpenURL(std::nullopt));
    EXPECT_EQ(activation.pendingIncomingUrlString(),
              "tottermere://leaderboard_global.ouid?gameConfigID=5");
    // The result and the pending state differ here: the call answers true, yet afterwards no link
    // counts as pending, not even the leaderboard link that was waiting before.
    EXPECT_TRUE(activation.applicationOpenURL(std::string("x"), "mail"));
    EXPECT_FALSE(activation.appWasStartedFromPendingUrl()) << "one character is no link";
    EXPECT_TRUE(activation.applicationHandleOpenURL(std::string("tottermere://challenges")));
    EXPECT_TRUE(activation.appWasStartedFromPendingUrl());
}

// The parts are set up by hand here, without ContainerFixture, because the link has to be waiting
// before the session starts.
TEST(EntryPoints, AStartWithALinkWaitingRecordsNoFirstRun) {
    testsupport::TestHost host;
    testsupport::LocalService local{host};
    socialtest::Host social;
    pagetest::PageFixture::resetInterface();
    auto& activation = ContainerFixture::activation();
    ASSERT_TRUE(activation.applicationHandleOpenURL(
        std::string("tottermere://specific_challenge.ouid?id=7")));
    socialtest::startSession(social, local);
    auto& session = OvPrivateSession::sharedInstance();
    EXPECT_FALSE(session.validateSession()) << "the start itself went well";
    // The key must be absent altogether; a stored false value would also fail this check.
    EXPECT_FALSE(OvDataStore::sharedInstance().dictionary().contains("firstrun"));
    EXPECT_EQ(activation.pendingIncomingUrlString(), "tottermere://specific_challenge.ouid?id=7")
        << "the link still waits for the interface";

    // The next launch, with no link, is the one that records it.
    OvInterfaceActivation::releaseSharedInstance();
    // Dropping the shared instances stands in for quitting the application, while the test host
    // and the service live on. The data store is dropped too, so that the second start does not
    // read the first one's copy in memory.
    OvPrivateOstranaTrimwellSession::releaseSharedInstance();
    OvPrivateSession::releaseSharedInstance();
    OvDataStore::releaseSharedInstance();
    socialtest::startSession(social, local);
    // The new activation object has no link, which is the condition for the first run to be
    // recorded this time.
    EXPECT_FALSE(ContainerFixture::activation().pendingIncomingUrlString());
    // The mark is stored as the text "YES", not as a boolean, so code that reads it has to compare
    // strings.
    EXPECT_EQ(OvDataStore::sharedInstance().dictionary()["firstrun"], Value("YES"));
    OvInterfaceActivation::releaseSharedInstance();
    // Fetching is stopped before the interface is reset, so that no request started by this
    // session is still running during the clean-up.
    OvFetchManager::sharedInstance().stopFetching();
    pagetest::PageFixture::resetInterface();
}

TEST(EntryPoints, APendingLeaderboardLinkOpensThatLeaderboardAndIsUsedOnce) {
    ContainerFixture f;
    auto& activation = ContainerFixture::activation();
    activation.applicationHandleOpenURL(
        std::string("tottermere://leaderboard_global.ouid?gameConfigID=5"));
    // Opening uses up the link: its scheme is replaced by the service's lite/ address, while the
    // page name and gameConfigID=5 carry over to the launch address.
    activation.activateOstranaUIFromPendingUrl();
    ASSERT_TRUE(activation.isOstranaUIActive());
    // The link is cleared by the opening itself, not by the later close, so the next opening is
    // not sent to the same leaderboard again.
    EXPECT_FALSE(activation.pendingIncomingUrlString());
    // Not signed in: the splash shows first, the leaderboard waits for the signed-in look.
    EXPECT_EQ(launchUrl(), f.local.url("lite/leaderboard_global.ouid?gameConfigID=5"));
    activation.deactivateOstranaUI();
    EXPECT_FALSE(activation.isOstranaUIActive());
}

TEST(EntryPoints, APendingLinkWithoutItsPartsOpensNothingAndIsCleared) {
    ContainerFixture f;
    auto& activation = ContainerFixture::activation();
    // The part left out is gameConfigID, without which there is no telling which leaderboard to
    // open.
    activation.applicationHandleOpenURL(std::string("tottermere://leaderboard_global.ouid"));
    // A tab is named here, but the waiting link decides: nothing opens, not even that tab. Since
    // the link is cleared all the same, it cannot block a later opening.
    activation.activateOstranaUIOnTabId("leaderboardtab", std::nullopt);
    EXPECT_FALSE(activation.isOstranaUIActive());
    EXPECT_FALSE(activation.pendingIncomingUrlString());
}

TEST(EntryPoints, APendingChallengeLinkOpensItsPathUnderTheLitePages) {
    ContainerFixture f;
    std::string page = f.servePage("specific_challenge.ouid",
                                   ContainerFixture::rowsJson("Challenge", {{"Ann", ""}}));
    auto& activation = ContainerFixture::activation();
    activation.applicationHandleOpenURL(std::string("tottermere://specific_challenge.ouid?id=7"));
    activation.activateOstranaUIFromPendingUrl();
    ASSERT_TRUE(activation.isOstranaUIActive());
    // The interface is active before its page is on show, so the address is polled until it is no
    // longer empty.
    ASSERT_TRUE(f.settle([&] { return !topUrl().empty(); }));
    // Path and query both come from the link, so ?id=7 ends up behind the served page's address
    // with nothing added.
    EXPECT_EQ(topUrl(), page + "?id=7");
}

TEST(EntryPoints, AGameConfigurationIdIsPercentEncodedInTheLeaderboardLink) {
    ContainerFixture f;
    auto& activation = ContainerFixture::activation();
    // Left as it is, the & in this id would end gameConfigID at 5 and start a second parameter
    // called admin. Encoded, & becomes %26, = becomes %3D and the space %20, so the whole text
    // stays one value.
    activation.activateOstranaUIAtLeaderboardWithId("5&admin=1 x");
    ASSERT_TRUE(activation.isOstranaUIActive());
    EXPECT_EQ(launchUrl(),
              f.local.url("lite/leaderboard_global.ouid?gameConfigID=5%26admin%3D1%20x"));
}

TEST(EntryPoints, APushMessageWhileClosedShowsAPopup) {
    ContainerFixture f;
    auto& activation = ContainerFixture::activation();
    Value note = Value::dictionary();
    note.set("href", "challenge_results.ouid");
    activation.applicationDidReceiveRemoteNotification(note);
    // The queue is tested first because the next line goes through the pointer. The message is
    // announced by a popup and does not open the interface by itself.
    ASSERT_TRUE(activation.popups());
    EXPECT_TRUE(activation.popups()->current());
    EXPECT_FALSE(activation.isOstranaUIActive());
}

TEST(EntryPoints, ThePushTokenGoesToTheHttpsPushPages) {
    ContainerFixture f;
    auto& activation = ContainerFixture::activation();
    // The two bytes travel as lower-case hex with leading zeros kept, so 0x0a 0xff becomes "0aff"
    // and not "aff".
    EXPECT_TRUE(activation.postDeviceToken(Value::Data{0x0a, 0xff}, true));
    EXPECT_TRUE(activation.postDeviceToken(Value::Data{0x0a, 0xff}, false));
    // A true result says that the request was accepted, not that it has arrived, so both paths are
    // awaited before their bodies are read.
    ASSERT_TRUE(f.settle([&] {
        return f.requested("/ostrana/apns_device_token.apns") &&
               f.requested("/ostrana/apns_off.apns");
    }));
    // The wait above has already shown that both paths were requested, so each of the two body
    // checks runs at least once.
    for (const auto& request : f.local.service().requests()) {
        if (request.path == "/ostrana/apns_device_token.apns") {
            EXPECT_EQ(request.body, "0aff");
        }
        if (request.path == "/ostrana/apns_off.apns") {
            EXPECT_EQ(request.body.find("0aff"), std::string::npos)
                << "no token with the switch-off";
        }
    }
}

TEST(EntryPoints, NoPushTokenLeavesOverPlainHttp) {
    ContainerFixture f;
    // The setting is shared by the whole test program, so the https address is kept here and put
    // back once the refused call is done.
    auto https = platform::Settings::get(platform::Settings::kOstranaServiceUrl);
    // The plain address points at the local service's own port, so a request sent to it would not
    // be heading for some other machine.
    std::string plain = "http://127.0.0.1:" + std::to_string(f.local.service().port()) + "/";
    platform::Settings::overrideForTesting(platform::Settings::kOstranaServiceUrl, plain);
    EXPECT_FALSE(ContainerFixture::activation().postDeviceToken(Value::Data{0x0a}, true));
    platform::Settings::overrideForTesting(platform::Settings::kOstranaServiceUrl, *https);
    // A request that had been queued despite the false result gets half a second to show itself
    // before its absence is checked.
    f.host.advance(0.5);
    EXPECT_FALSE(f.requested("/ostrana/apns_device_token.apns"));
}

TEST(EntryPoints, TheMainInterfaceRunsTheLocationManagerWhileOpen) {
    ContainerFixture f;
    auto& activation = ContainerFixture::activation();
    auto& session = OvPrivateSession::sharedInstance();
    EXPECT_FALSE(session.locationManager()) << "made only when the interface opens";

    activation.activateOstranaUIOnTabId("profiletab", std::nullopt, false);
    ASSERT_TRUE(activation.isOstranaUIActive());
    const auto* manager = session.locationManager();
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->isUpdating());
    EXPECT_EQ(manager->desiredAccuracy(), OvPrivateSession::kLocationAccuracyMetres);
    // This desktop has no location service: forms carry no coordinates, even with a fix.
    session.locationManagerDidUpdateToLocation({51.5, -0.12});
    EXPECT_FALSE(session.locationServicesAvailable());
    Value form = Value::dictionary();
    // The fields are added to the caller's dictionary in place. Both coordinates are present as
    // text even without a position, so the service receives the same set of keys either way.
    OvLinkCommandDispatcher::addCommonFieldsToFormModel(form);
    EXPECT_EQ(form["ostrana-latitude"], Value("unavailable"));
    EXPECT_EQ(form["ostrana-longitude"], Value("unavailable"));
    EXPECT_EQ(form["_spring_security_remember_me"], Value("true"));

    activation.deactivateOstranaUI();
    EXPECT_FALSE(activation.isOstranaUIActive());
    // The pointers are compared: closing stops the updates but keeps the manager object, and
    // reopening starts that same object again.
    EXPECT_EQ(session.locationManager(), manager) << "kept for the next opening";
    EXPECT_FALSE(manager->isUpdating());
    activation.activateOstranaUIOnTabId("profiletab", std::nullopt, false);
    EXPECT_EQ(session.locationManager(), manager);
    EXPECT_TRUE(manager->isUpdating());
}
