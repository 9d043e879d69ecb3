// The phone container in a theme with a status-bar skin (the test variant of our theme):
// the status bars and banners of the basic look, the signed-in look's status bars and tab
// strip, the page area beside the narrower bar, the back button on the status bars, and the
// bars of each orientation after rotations, and the network they show drawn again when it
// changes.
#include "ContainerTestSupport.h"

#include "ostrana/core/OstranaTrimwellSession.h"
#include "ostrana/ui/OvGlobalNavController.h"
#include "platform/graphics/Image.h"
#include "platform/net/Reachability.h"
#include "platform/ui/ImageView.h"

using containertest::ContainerFixture;
using containertest::hasData;
using containertest::StatusBarTheme;
using containertest::urlOf;
using platform::Reachability;
using platform::Rect;

namespace {

OvGlobalNavController& statusBarPhone() {
    auto* phone = dynamic_cast<OvGlobalNavController*>(
        OvInterfaceActivation::sharedInstance().rootViewController());
    if (!phone)
        throw std::runtime_error("no phone container is open");
    return *phone;
}

OvTheming::Skin statusBarSkin(const char* name) {
    return OvTheming::sharedInstance().getSkinDescription(name);
}

// What the bar's network item drew last: "online" (the shell), "offline" (the badge), or
// "none".
std::string networkShown(OvSkinnedView& bar) {
    std::string shown = "none";
    for (const auto& piece : bar.canvas().subviews())
        if (auto* image = dynamic_cast<platform::ImageView*>(piece.get());
            image && image->image()) {
            const std::string& name = image->image()->name();
            if (name.find("popup_icon") != std::string::npos)
                shown = shown == "none" ? "online" : "both";
            if (name.find("badge") != std::string::npos)
                shown = shown == "none" ? "offline" : "both";
        }
    return shown;
}

} // namespace

TEST(PhoneStatusBarTheme, TheBasicLookShowsItsStatusBarAndBannersAndTheBackButtonWorksOnThem) {
    ContainerFixture f;
    StatusBarTheme theme(f);
    ASSERT_TRUE(OvTheming::sharedInstance().statusBarSkinInTheme());
    std::string friends =
        f.servePage("friends.ouid", ContainerFixture::rowsJson("Friends", {{"Ann", ""}}));
    f.servePage("splash.ouid", ContainerFixture::rowsJson("Welcome", {{"Friends", friends}}));
    auto& activation = ContainerFixture::activation();
    activation.activateMainUIOnTabId("profiletab", std::nullopt, false);
    auto& phone = statusBarPhone();
    ASSERT_TRUE(f.settle([&] { return hasData(phone.primaryPage()); }));
    ASSERT_TRUE(phone.isStatusBarTheme());

    // The background image, then the clear container view with the bars and pages, then
    // the banners over it.
    auto& main = *phone.view();
    ASSERT_TRUE(phone.containerView() && phone.backgroundImageView());
    ASSERT_EQ(main.subviews().size(), 4u);
    EXPECT_EQ(main.subviews()[0].get(), phone.backgroundImageView());
    EXPECT_EQ(main.subviews()[1].get(), phone.containerView());
    EXPECT_EQ(phone.backgroundImageView()->image(),
              OvTheming::sharedInstance().getBackgroundImageForTheme(false));
    EXPECT_TRUE(phone.backgroundImageView()->image());
    EXPECT_EQ(phone.containerView()->frame(), Rect::make(0, 0, 480, 320));

    // No navigation bars in the basic look: its status bars carry the buttons.
    EXPECT_EQ(phone.landscapeNavBar(), nullptr);
    auto* status = phone.landscapeStatusBar();
    ASSERT_TRUE(status && phone.portraitStatusBar());
    EXPECT_EQ(status->skinDescription(), statusBarSkin("basicstatusbar_landscape"));
    EXPECT_EQ(status->frame(), Rect::make(0, 0, 115, 320));
    EXPECT_FALSE(status->isHidden());
    EXPECT_EQ(status->superview(), phone.containerView());
    EXPECT_EQ(phone.portraitStatusBar()->frame(), Rect::make(0, 320, 320, 160));
    EXPECT_TRUE(phone.portraitStatusBar()->isHidden());
    EXPECT_EQ(status->backgroundColor(), platform::Color::clear()) << "over the background image";

    ASSERT_TRUE(phone.landscapeBasicNavBanner() && phone.portraitBasicNavBanner());
    EXPECT_EQ(phone.landscapeBasicNavBanner()->skinDescription(),
              statusBarSkin("basicnav_landscape"));
    EXPECT_EQ(phone.landscapeBasicNavBanner()->frame(), Rect::make(435, 0, 45, 320));
    EXPECT_EQ(phone.portraitBasicNavBanner()->frame(), Rect::make(0, 435, 320, 45));
    EXPECT_EQ(phone.landscapeBasicNavBanner()->superview(), &main);

    // The page area begins at the status bar.
    auto* splash = phone.primaryPage();
    EXPECT_EQ(splash->view()->frame(), Rect::make(115, 0, 320, 320));
    EXPECT_EQ(splash->view()->superview(), phone.containerView());

    // A link slides in from the right over the fading page; the status bars stay on top.
    f.tapRow(*splash, 0, 0);
    ASSERT_TRUE(f.settle([&] { return phone.incomingPage() != nullptr; }));
    auto* incoming = phone.incomingPage();
    EXPECT_EQ(incoming->view()->superview(), phone.containerView());
    auto& order = phone.containerView()->subviews();
    EXPECT_EQ(order.back().get(), phone.landscapeStatusBar());
    ASSERT_TRUE(
        f.settle([&] { return urlOf(phone.primaryPage()) == friends && !phone.incomingPage(); }));
    EXPECT_EQ(phone.primaryPage()->view()->frame(), Rect::make(115, 0, 320, 320));
    EXPECT_EQ(phone.primaryPage()->view()->alpha(), 1.0);

    // Back on the status bar: the splash fades back in beneath the leaving page.
    f.tapItem(*status, "backbutton");
    ASSERT_TRUE(phone.incomingPage());
    EXPECT_EQ(phone.incomingPage()->view()->frame(), Rect::make(115, 0, 320, 320));
    ASSERT_TRUE(f.settle([&] {
        return urlOf(phone.primaryPage()) == f.local.url("lite/splash.ouid") &&
               !phone.incomingPage();
    }));
    EXPECT_EQ(phone.primaryPage()->view()->alpha(), 1.0);
    EXPECT_EQ(phone.urlHistoryCount(), 1u);

    // At the root the back button closes, as in the other themes.
    f.tapItem(*status, "backbutton");
    EXPECT_FALSE(activation.isOstranaUIActive());
    EXPECT_EQ(f.closes, 1);
    f.host.advance(0.1);
}

TEST(PhoneStatusBarTheme, SignedInTheStatusBarsAndTabStripFollowTheOrientation) {
    ContainerFixture f;
    StatusBarTheme theme(f);
    f.servePage("splash.ouid",
                ContainerFixture::rowsJson("Welcome", {{"Sign in", "ostrana://activateui"}}));
    auto& activation = ContainerFixture::activation();
    activation.activateMainUIOnTabId("profiletab", std::nullopt, false);
    auto& phone = statusBarPhone();
    ASSERT_TRUE(f.settle([&] { return hasData(phone.primaryPage()); }));

    f.tapRow(*phone.primaryPage(), 0, 0);
    ASSERT_TRUE(f.settle([&] { return phone.isGlobalLook(); }));
    EXPECT_EQ(phone.landscapeBasicNavBanner(), nullptr) << "the banners go";
    EXPECT_EQ(phone.portraitBasicNavBanner(), nullptr);
    auto* status = phone.landscapeStatusBar();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->skinDescription(), statusBarSkin("globalstatusbar_landscape"));
    EXPECT_EQ(phone.portraitStatusBar()->frame(), Rect::make(0, 320, 320, 115));
    auto* strip = phone.landscapeNavBar();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->skinDescription(), statusBarSkin("globalnav_landscape"));
    EXPECT_EQ(strip->frame(), Rect::make(435, 0, 45, 320));
    EXPECT_FALSE(strip->isHidden());
    EXPECT_EQ(phone.portraitNavBar()->frame(), Rect::make(0, 435, 320, 45));
    EXPECT_EQ(phone.backgroundImageView()->image(),
              OvTheming::sharedInstance().getBackgroundImageForTheme(true));

    // The bar page fills the status bars too; their back button is the one disabled at the
    // root.
    ASSERT_TRUE(f.settle([&] { return (*status->uiElement())["profilelabel"].isString(); }));
    EXPECT_EQ((*status->uiElement())["profilelabel"].stringValue(), "Profile");
    ASSERT_TRUE(
        f.settle([&] { return urlOf(phone.primaryPage()) == f.local.url("lite/player.ouid"); }));
    EXPECT_EQ(status->disabledItem(), std::optional<std::string>("backbutton"));
    EXPECT_EQ(strip->depressedButton(), std::optional<std::string>("profiletab"));

    // A tab of the strip opens its page, the page on screen fading out as it slides in.
    auto* before = phone.primaryPage();
    f.tapItem(*strip, "challengestab");
    ASSERT_TRUE(f.settle([&] { return phone.incomingPage() != nullptr; }));
    EXPECT_EQ(before->view()->alpha(), 0.0);
    ASSERT_TRUE(f.settle([&] {
        return urlOf(phone.primaryPage()) == f.local.url("lite/challenges.ouid") &&
               !phone.incomingPage();
    }));
    EXPECT_EQ(phone.primaryPage()->view()->frame(), Rect::make(115, 0, 320, 320));

    // Upright: only the portrait status bar and strip show, with the portrait background.
    OstranaTrimwellSession::willRotateToInterfaceOrientation(1, 0.3);
    f.host.advance(0.3);
    OstranaTrimwellSession::didRotateFromInterfaceOrientation(3);
    EXPECT_EQ(phone.view()->frame(), Rect::make(0, 0, 320, 480));
    EXPECT_EQ(phone.containerView()->frame(), Rect::make(0, 0, 320, 480));
    EXPECT_EQ(phone.backgroundImageView()->frame(), Rect::make(0, 0, 320, 480));
    EXPECT_TRUE(status->isHidden());
    EXPECT_FALSE(phone.portraitStatusBar()->isHidden());
    EXPECT_TRUE(strip->isHidden());
    EXPECT_FALSE(phone.portraitNavBar()->isHidden());
    EXPECT_EQ(phone.primaryPage()->view()->frame(), Rect::make(0, 0, 320, 320));
    EXPECT_EQ(phone.backgroundImageView()->image(),
              OvTheming::sharedInstance().getBackgroundImageForTheme(true));

    // Signing out in portrait: the basic status bar (160 high) and the banners, no strip.
    phone.activateBasicNavUiWithTab(false, f.local.url("lite/splash.ouid"));
    EXPECT_TRUE(phone.portraitNavBar()->isHidden());
    EXPECT_TRUE(phone.landscapeNavBar()->isHidden());
    EXPECT_EQ(phone.portraitStatusBar()->skinDescription(),
              statusBarSkin("basicstatusbar_portrait"));
    EXPECT_EQ(phone.portraitStatusBar()->frame(), Rect::make(0, 320, 320, 160));
    EXPECT_FALSE(phone.portraitStatusBar()->isHidden());
    EXPECT_TRUE(phone.landscapeStatusBar()->isHidden());
    ASSERT_TRUE(phone.portraitBasicNavBanner());
    EXPECT_EQ(phone.backgroundImageView()->image(),
              OvTheming::sharedInstance().getBackgroundImageForTheme(false));

    // And back on its side: the landscape status bar only; the strip stays hidden.
    OstranaTrimwellSession::willRotateToInterfaceOrientation(3, 0.3);
    f.host.advance(0.3);
    OstranaTrimwellSession::didRotateFromInterfaceOrientation(1);
    EXPECT_FALSE(phone.landscapeStatusBar()->isHidden());
    EXPECT_TRUE(phone.portraitStatusBar()->isHidden());
    EXPECT_TRUE(phone.landscapeNavBar()->isHidden());
    EXPECT_TRUE(phone.portraitNavBar()->isHidden());
    f.host.advance(0.5);
}

TEST(PhoneStatusBarTheme, PageAnimationsUseTheNarrowerPageAreaExceptFromBelow) {
    struct Case {
        int kind;
        Rect start;
        Rect end;
    };
    const Case cases[] = {
        {0, Rect::make(115, 0, 320, 320), Rect::make(115, 0, 320, 320)},
        {1, Rect::make(480, 0, 320, 320), Rect::make(115, 0, 320, 320)},
        {2, Rect::make(160, 320, 320, 320), Rect::make(115, 0, 320, 320)},
        {3, Rect::make(-160, 0, 320, 320), Rect::make(115, 0, 320, 320)},
        {4, Rect::make(115, 0, 320, 320), Rect::make(480, 0, 320, 320)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        EXPECT_EQ(OvGlobalNavController::rectForBeforeAnimation(c.kind, true, true), c.start);
        EXPECT_EQ(OvGlobalNavController::rectForAfterAnimation(c.kind, true, true), c.end);
        // Upright the status bar lies below the page area, which starts at the left edge.
        EXPECT_EQ(OvGlobalNavController::rectForAfterAnimation(c.kind, false, true),
                  OvGlobalNavController::rectForAfterAnimation(c.kind, false, false));
    }
}

// The status bars show whether the service can be reached. When the reachability monitor
// tells of a change, the container draws them again, in either look.
TEST(PhoneStatusBarTheme, ANetworkChangeRedrawsTheStatusBarsOfEitherLook) {
    struct Case {
        const char* look;
        bool signIn;
    };
    const Case cases[] = {{"basic", false}, {"signed in", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.look);
        ContainerFixture f;
        StatusBarTheme theme(f);
        // The local service is always reachable: the bars follow a monitor of a host off
        // this machine, whose network the test sets and whose notifier runs.
        Reachability::setSystemStatusForTesting(Reachability::ReachableViaWiFi);
        auto monitor = Reachability::reachabilityWithHostName("social.example.com");
        ASSERT_TRUE(monitor->startNotifier());
        OvSkinnedView::setReachabilityStatusSource(
            [monitor] { return static_cast<int>(monitor->currentReachabilityStatus()); });

        f.servePage("splash.ouid",
                    ContainerFixture::rowsJson("Welcome", {{"Sign in", "ostrana://activateui"}}));
        ContainerFixture::activation().activateMainUIOnTabId("profiletab", std::nullopt, false);
        auto& phone = statusBarPhone();
        ASSERT_TRUE(f.settle([&] { return hasData(phone.primaryPage()); }));
        if (c.signIn) {
            f.tapRow(*phone.primaryPage(), 0, 0);
            ASSERT_TRUE(f.settle([&] {
                return phone.isGlobalLook() &&
                       urlOf(phone.primaryPage()) == f.local.url("lite/player.ouid");
            }));
        }
        EXPECT_EQ(phone.isGlobalLook(), c.signIn);
        f.host.advance(0.5);
        OvSkinnedView* bars[] = {phone.landscapeStatusBar(), phone.portraitStatusBar()};
        for (OvSkinnedView* bar : bars) {
            ASSERT_TRUE(bar);
            EXPECT_EQ(networkShown(*bar), "online");
        }
        EXPECT_FALSE(phone.landscapeStatusBar()->isHidden());

        // The network goes: the monitor tells of it on the loop's next turn, and the bars
        // show the badge.
        Reachability::setSystemStatusForTesting(Reachability::NotReachable);
        f.host.advance(0.05);
        for (OvSkinnedView* bar : bars)
            EXPECT_EQ(networkShown(*bar), "offline");

        // It comes back over the cellular link.
        Reachability::setSystemStatusForTesting(Reachability::ReachableViaWWAN);
        f.host.advance(0.05);
        for (OvSkinnedView* bar : bars)
            EXPECT_EQ(networkShown(*bar), "online");
        monitor->stopNotifier();
    }
}
