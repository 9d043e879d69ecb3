// The session's dialogs as a host calls them (nothing in the game does): the splash, the
// challenge results with their signed link, which the local service checks, the top
// window's delegate under setting 3, and the close that a confirmed challenge brings.

#include "ContainerTestSupport.h"
#include "PullTabTestSupport.h"

#include "ServiceSignature.h"
#include "ostrana/core/OvAsyncPostManager.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvLoginHandler.h"
#include "ostrana/ui/OvGlobalNavController.h"
#include "ostrana/ui/OvModalViewController.h"
#include "ostrana/ui/OvSessionInterfaceControl.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using containertest::ContainerFixture;
using Control = OvSessionInterfaceControl;
using State = OvSessionInterfaceControl::DialogState;
using platform::Value;
using testsupport::LocalService;

namespace {

// Builds the signature expected for a value from the local service's application id, secret and
// two salts, so a test can spell out a whole signed link by itself instead of reading it back from
// the dialogs.
std::string dialogsSig(const std::string& value) {
    return ServiceSignature::expected(value, LocalService::kApplicationId,
                                      LocalService::kApplicationSecret, LocalService::kSalt1,
                                      LocalService::kSalt2);
}

// The session's dialog once it has popped in.
OvModalViewController& shownDialog(ContainerFixture& f) {
    // The reference handed back is good only while the dialog shows. Pressing a button takes the
    // controller down, so a test that looks at the dialog afterwards has to hold something of its
    // own, such as a weak pointer to the view.
    f.host.advance(0.5);
    EXPECT_NE(Control::modalViewController(), nullptr);
    return *Control::modalViewController();
}

// Presses a button of the session's dialog and lets it pop out.
void pressDialogButton(ContainerFixture& f, const std::string& id) {
    // The controller is looked up at the moment of the tap, so a dialog must be showing. The time
    // that passes afterwards is part of the contract: callers expect the controller to be null and
    // the state to be None as soon as this returns.
    f.tapItem(*Control::modalViewController()->skinnedView(), id);
    f.host.advance(0.3);
}

// The requests for the challenge result that reached the service.
std::vector<RecordedRequest> resultRequests(ContainerFixture& f) {
    // Filtering by path keeps other traffic, such as the main interface's own pages, out of the
    // counts. The list covers everything the service has recorded so far, not just what came since
    // the last call.
    std::vector<RecordedRequest> found;
    for (const auto& request : f.local.service().requests())
        if (request.path == "/lite/challenge_result")
            found.push_back(request);
    return found;
}

// A challenge started from a page, and the post queue free to send its notices.
void challengeStarted(const std::string& id) {
    // The id goes where the posting code finds it; without one no result is sent at all. Each
    // caller builds its fixture first, since all three lines change shared instances.
    OvDataStore::sharedInstance().dictionary().set("challengeid", id);
    OvLoginHandler::sharedInstance().setActivatedUiProxy(true);
    OvPrivateSession::sharedInstance().updateOstranaLastViewedTimestamp();
}

// The first parameter of that name wins. An absent one gives "(none)" rather than an empty string,
// so a missing parameter cannot pass for one that was sent empty.
std::string paramOf(const RecordedRequest& request, const std::string& name) {
    for (const auto& [key, value] : request.params)
        if (key == name)
            return value;
    return "(none)";
}

} // namespace

// Each button gets a fresh fixture, because the first pass leaves shared state behind once the
// main interface has been open.
TEST(SessionDialogs, TheSplashOkOpensTheMainInterfaceAndItsOtherButtonOnlyCloses) {
    struct Case {
        const char* button;
        bool opens;
    };
    for (const Case c : {Case{"okbutton", true}, Case{"closebutton", false}}) {
        SCOPED_TRACE(c.button);
        ContainerFixture f;
        Control::activateSplashDialog();
        EXPECT_EQ(Control::dialogState(), State::Splash);
        auto& dialog = shownDialog(f);
        // A weak pointer, so that the test does not itself keep the view alive and the expiry
        // check further down means something.
        std::weak_ptr<platform::View> view = dialog.view();
        EXPECT_EQ(view.lock()->superview(), &f.host.window()) << "over the top window";
        // Upright in the middle of the game's landscape window, which needs no turning.
        EXPECT_EQ(view.lock()->frame(), f.host.window().bounds());
        EXPECT_EQ(view.lock()->transform(), platform::AffineTransform::identity());
        // Centring gives the origin: in a window of 480 by 320 a dialog of 280 by 280 leaves 100
        // on the left and right and 20 above and below.
        EXPECT_EQ(dialog.skinnedView()->frame(), platform::Rect::make(100, 20, 280, 280));
        ASSERT_NE(dialog.skinnedView()->skinItemForId("emblem"), nullptr) << "the splash skin";

        pressDialogButton(f, c.button);
        EXPECT_EQ(Control::modalViewController(), nullptr);
        EXPECT_EQ(Control::dialogState(), State::None);
        // The controller and the state are already cleared at this point. The view is only
        // expected to lose its last owner by the next tick, hence this one small step.
        f.host.advance(0.01);
        EXPECT_TRUE(view.expired()) << "the dialog is gone with its view";
        EXPECT_EQ(ContainerFixture::activation().isOstranaUIActive(), c.opens);
        if (c.opens) {
            // Waiting for the interface's page to be asked for shows that it really opened, beyond
            // the active flag. It is then closed so that it does not outlive the pass.
            ASSERT_TRUE(f.settle([&] { return f.requested("/lite/splash.ouid"); }));
            ContainerFixture::activation().deactivateOstranaUI();
        }
    }
}

// There is a window but no session was started, so the unset application id is the one thing in
// the way. The refusal must leave no dialog behind and must name its reason in the log.
TEST(SessionDialogs, NoSplashWithoutAUsableSession) {
    testsupport::TestHost host;
    host.makeWindow(platform::Screen::phone());
    platform::Log::Capture log;
    Control::activateSplashDialog();
    EXPECT_EQ(Control::modalViewController(), nullptr);
    EXPECT_TRUE(log.contains("Unable to show Ostrana splash dialog - The application ID is unset"));
}

// With false as the second argument no dialog comes up and the signed link goes straight to the
// post queue.
TEST(SessionDialogs, AResultPostedQuietlyCarriesItsSignedLinkToTheService) {
    // The id came from a page's link: whatever it holds stays one value of the query.
    for (const std::string id : {"7", "7&result=99999"}) {
        SCOPED_TRACE(id);
        ContainerFixture f;
        f.local.service().script({.path = "/lite/challenge_result", .body = "{}"});
        challengeStarted(id);
        Control::postChallengeResultForLastChallenge(1250.5, false);
        EXPECT_EQ(Control::modalViewController(), nullptr) << "nobody is asked";
        // The queue has to drain before the requests are counted, so that the count of one is a
        // final figure and not a snapshot taken too early.
        ASSERT_TRUE(f.settle([&] { return OvAsyncPostManager::sharedInstance().queue().empty(); }));
        auto seen = resultRequests(f);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].linkSignature, RecordedRequest::Signature::Valid);
        EXPECT_EQ(seen[0].signature, RecordedRequest::Signature::Valid);
        // With the second id this is the check that matters. Put into the link unescaped,
        // "7&result=99999" would split in two: challengeID would read "7", and a result the game
        // never reported would join the query.
        EXPECT_EQ(paramOf(seen[0], "challengeID"), id);
        // The number travels as text with six decimals, so 1250.5 becomes "1250.500000". The
        // signature covers exactly that text, so a change to the formatting must reach the signing
        // as well.
        EXPECT_EQ(paramOf(seen[0], "result"), "1250.500000");
        EXPECT_EQ(paramOf(seen[0], "sig"), dialogsSig("1250.500000"));
    }
}

TEST(SessionDialogs, WithoutAChallengeNoResultIsSent) {
    ContainerFixture f;
    platform::Log::Capture log;
    // The notices are allowed to go out here, which leaves the missing challenge id as the only
    // reason for the empty queue.
    OvLoginHandler::sharedInstance().setActivatedUiProxy(true);
    Control::postChallengeResultForLastChallenge(3, false);
    EXPECT_TRUE(OvAsyncPostManager::sharedInstance().queue().empty());
    EXPECT_FALSE(Control::challengeResultLink());
    EXPECT_TRUE(log.contains("no challenge to post a result for"));
}

TEST(SessionDialogs, OnlineTheResultDialogAsksAndYesOpensTheResultInTheMainInterface) {
    struct Case {
        const char* button;
        bool opensInterface;
    };
    for (const Case c : {Case{"button1", true}, Case{"button2", false}}) {
        SCOPED_TRACE(c.button);
        ContainerFixture f;
        f.local.service().script({.path = "/lite/challenge_result", .body = "{}"});
        challengeStarted("42");
        Control::postChallengeResultForLastChallenge(300, true);
        EXPECT_EQ(Control::dialogState(), State::ChallengeResultOnline);
        // The result is kept here while the question is on the screen, since the link is needed
        // only once a button is pressed.
        EXPECT_DOUBLE_EQ(Control::pendingResult(), 300);
        auto& dialog = shownDialog(f);
        EXPECT_EQ((*dialog.skinnedView()->uiElement())["title"], Value("Challenge Results"));
        EXPECT_EQ((*dialog.skinnedView()->uiElement())["buttontext1"], Value("Yes"));

        pressDialogButton(f, c.button);
        EXPECT_EQ(Control::dialogState(), State::None);
        auto& activation = ContainerFixture::activation();
        EXPECT_EQ(activation.isOstranaUIActive(), c.opensInterface);
        // Parameter order and number format are part of the expectation: challengeID, then result
        // with six decimals, then sig, which signs the text "300.000000".
        std::string link =
            f.local.url("lite/challenge_result?challengeID=42&result=300.000000&sig=" +
                        dialogsSig("300.000000"));
        // Either way the signed link reaches the service once: as the main interface's first
        // page on the challenges tab, or as a notice on the post queue.
        ASSERT_TRUE(f.settle([&] { return resultRequests(f).size() == 1; }));
        // The recorded path starts with a slash while url() is given paths without one, so
        // "/lite/challenge_result" loses its first character before the query is joined on again.
        // The comparison then covers the whole link, character by character.
        auto seen = resultRequests(f)[0];
        EXPECT_EQ(f.local.url(seen.path.substr(1) + "?" + seen.query), link);
        EXPECT_EQ(seen.linkSignature, RecordedRequest::Signature::Valid);
        if (c.opensInterface) {
            EXPECT_NE(dynamic_cast<OvGlobalNavController*>(activation.rootViewController()),
                      nullptr);
            // After Yes the dialog closes but the main interface takes over, so the host must not
            // be told yet that the interface is done. After No nothing follows, and it is told
            // once.
            EXPECT_EQ(f.closes, 0);
            activation.deactivateOstranaUI();
        } else {
            EXPECT_EQ(f.closes, 1) << "the host hears that the interface is done";
        }
        // The extra half second gives a second sending time to show itself before the requests are
        // counted again.
        f.host.advance(0.5);
        EXPECT_EQ(resultRequests(f).size(), 1u);
    }
}

// The parts are put together by hand here because the service address and the reachability must
// both be overridden before the session starts.
TEST(SessionDialogs, OfflineTheResultDialogSaysItGoesLaterAndQueuesIt) {
    testsupport::TestHost host;
    LocalService local(host);
    // A service that cannot be reached now; nothing leaves this machine meanwhile.
    platform::Settings::overrideForTesting(platform::Settings::kOstranaServiceUrl,
                                           "https://ostrana.invalid/");
    platform::Reachability::setSystemStatusForTesting(platform::Reachability::NotReachable);
    socialtest::Host social;
    socialtest::startSession(social, local);
    auto& session = OvPrivateSession::sharedInstance();
    session.activateOstranaSetting(OvPrivateSession::AvoidBackgroundActivity, "YES");
    host.makeWindow(platform::Screen::phone());
    int closes = 0;
    // The callback captures the local counter by reference, so the shared activation that holds it
    // is released before the test ends.
    OvInterfaceActivation::sharedInstance().onUiDeactivated = [&] { ++closes; };
    OvDataStore::sharedInstance().dictionary().set("challengeid", "8");

    Control::postChallengeResultForLastChallenge(42, true);
    EXPECT_EQ(Control::dialogState(), State::ChallengeResultOffline);
    host.advance(0.5);
    auto* dialog = Control::modalViewController();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE((*dialog->skinnedView()->uiElement())["body"].stringValue().find(
                  "when you have an Internet connection"),
              std::string::npos);
    // The button's rectangle is in the skinned view's own coordinates, so its centre has to be
    // converted before the host can tap it.
    platform::Rect ok =
        OvTheming::dimensionsFromItem(dialog->skinnedView()->skinItemForId("okbutton"));
    host.tap(dialog->skinnedView()->convertPointTo(ok.center(), nullptr));
    host.advance(0.3);
    EXPECT_EQ(Control::modalViewController(), nullptr);
    EXPECT_EQ(closes, 1);
    const auto& queued = OvAsyncPostManager::sharedInstance().queue();
    ASSERT_EQ(queued.size(), 1u);
    // The queued entry already holds the finished link, signature and host included. What is sent
    // later is therefore the result as it stood when the player confirmed, not one built again at
    // sending time.
    EXPECT_EQ(queued[0]->url(), "https://ostrana.invalid/lite/challenge_result?challengeID=8&"
                                "result=42.000000&sig=" +
                                    dialogsSig("42.000000"));
    EXPECT_TRUE(local.service().requests().empty());
    // The forced status is static and would carry over into later tests, so it is handed back to
    // the system's own here.
    platform::Reachability::setSystemStatusForTesting(std::nullopt);
    OvInterfaceActivation::releaseSharedInstance();
}

TEST(SessionDialogs, SettingThreeClearsATopWindowDelegateOfOursWhenADialogCloses) {
    struct Case {
        std::optional<std::string> setting;
        bool ourController;
        bool cleared;
    };
    // Both conditions must hold. Setting 3 has to be "YES", as leaving it unset or at "NO" keeps
    // the delegate, and the delegate has to be one of the interface's own controllers, as the last
    // row's plain one stays even under "YES".
    const Case cases[] = {{"YES", true, true},
                          {std::nullopt, true, false},
                          {"NO", true, false},
                          {"YES", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.value_or("(none)") + (c.ourController ? " ours" : " theirs"));
        ContainerFixture f;
        OvPrivateSession::sharedInstance().activateOstranaSetting(3, c.setting);
        // A controller of the social interface the host's window reports to, or its own.
        std::shared_ptr<platform::ViewController> delegate =
            c.ourController ? std::static_pointer_cast<platform::ViewController>(
                                  OvModalViewController::initWithUIDescription(
                                      OvTheming::sharedInstance().uiDescriptionForSplashDialog(),
                                      f.host.window(), false, false, false))
                            : std::make_shared<platform::ViewController>();
        f.host.window().setDelegate(delegate);
        Control::activateSplashDialog();
        shownDialog(f);
        pressDialogButton(f, "closebutton");
        // The local pointer still owns the controller, so a null delegate means that it was
        // cleared and not that the controller went away.
        EXPECT_EQ(f.host.window().delegate() == nullptr, c.cleared);
        // The main interface's close does the same.
        f.host.window().setDelegate(delegate);
        // The close button left the main interface unopened, so this also covers a close with
        // nothing open.
        ContainerFixture::activation().deactivateOstranaUI();
        EXPECT_EQ(f.host.window().delegate() == nullptr, c.cleared);
    }
}

TEST(SessionDialogs, AConfirmedChallengeClosesWhatTheInterfaceStartedAndTheTabGoesToItsHandle) {
    pulltabtest::TabFixture f;
    f.servePage("newsfeed.ouid", pulltabtest::newsFeed(2));
    int closes = 0;
    OvInterfaceActivation::sharedInstance().onUiDeactivated = [&] { ++closes; };
    auto& tab = f.activateAndShow();
    ASSERT_EQ(tab.state(), OvPullTabViewController::News);
    auto& session = OvPrivateSession::sharedInstance();
    // From here on the test sets up what the confirmation has to undo: running location updates, a
    // pending link, analytics held back and a dialog over the open tab.
    session.startLocationManager();
    session.setPendingIncomingUrlString(std::string("tottermere://specific_challenge.ouid"));
    session.analytics().postCurrentSessionAnalytics = false;
    Control::activateSplashDialog();
    f.host.advance(0.5);
    ASSERT_NE(Control::modalViewController(), nullptr);

    // The clock does not move between this call and the checks, so everything below must have
    // happened by the time it returns.
    Control::notifyStartChallengeConfirmed();
    EXPECT_EQ(tab.state(), OvPullTabViewController::TabVisible);
    EXPECT_EQ(Control::modalViewController(), nullptr) << "the session's dialog is taken down";
    EXPECT_TRUE(session.analytics().postCurrentSessionAnalytics);
    EXPECT_FALSE(session.locationManager()->isUpdating());
    EXPECT_FALSE(session.pendingIncomingUrlString());
    // The tab and the dialog both go, yet the host hears of it only once.
    EXPECT_EQ(closes, 1) << "the host may go on with the game";
    OvInterfaceActivation::releaseSharedInstance();
}
