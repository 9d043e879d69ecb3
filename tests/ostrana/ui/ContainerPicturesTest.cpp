// Pictures of the social client's page containers with our theme, drawn from the real
// window through the offscreen canvas and written to ostrana-pages/container-<scene>.png in
// the test's working directory (build/test/tests under ctest): the phone container signed
// out (the splash) and signed in (a tab's page), the tablet's bar with a page in its
// popover, the embedded container in a rectangle over the game, and the phone container
// signed in with the test variant of our theme that has status-bar skins.
#include "ContainerTestSupport.h"

#include "ostrana/ui/OvEmbeddedViewController.h"
#include "ostrana/ui/OvGlobalNavController.h"
#include "ostrana/ui/OvPadTabController.h"
#include "ostrana/ui/OvPageRecord.h"
#include "platform/graphics/Image.h"
#include "platform/present/OffscreenCanvas.h"

#include <filesystem>

namespace fs = std::filesystem;
using containertest::ContainerFixture;
using containertest::hasData;
using containertest::urlOf;

namespace {

// Draws the view at `scale` pixels per point and reads the saved file back, so a picture that was
// not written or has the wrong width fails the test: a window 480 points wide at scale 2 must give
// 960 pixels. A failed ASSERT leaves this helper, not the test that called it.
void writeContainerPicture(const std::string& scene, const platform::View& root, double scale) {
    platform::OffscreenCanvas canvas(root.bounds().size, scale);
    ASSERT_TRUE(canvas.isValid());
    canvas.draw(root);
    fs::path file = fs::path("ostrana-pages") / ("container-" + scene + ".png");
    ASSERT_TRUE(canvas.savePng(file));
    platform::Size pixels;
    ASSERT_TRUE(platform::Image::readPixelSize(file, pixels));
    EXPECT_EQ(pixels.width, std::round(root.bounds().width() * scale));
}

// The game stands in as a calm blue field with a sandy floor, behind everything.
void containerGameBehind(platform::Window& window) {
    platform::Rect all = window.bounds();
    auto sky = platform::View::make(all);
    sky->setBackgroundColor(platform::Color::fromRGB255(124, 200, 240));
    // The floor takes the lowest three tenths: in a window 320 points high it starts at 224 and is
    // 96 high.
    auto floor = platform::View::make(
        platform::Rect::make(0, all.height() * 0.7, all.width(), all.height() * 0.3));
    floor->setBackgroundColor(platform::Color::fromRGB255(242, 194, 123));
    sky->addSubview(floor);
    // Index 0 puts the field under whatever the window already holds; containers opened later come
    // above it.
    window.insertSubview(sky, 0);
}

// Serves three rows without links and returns the page's address. Call it before a container asks
// for friends.ouid, so that the answer is already scripted.
std::string containerFriendsPage(ContainerFixture& f) {
    return f.servePage("friends.ouid",
                       ContainerFixture::rowsJson("Friends", {{"Ann - level 24, three stars", ""},
                                                              {"Bo - level 9, two stars", ""},
                                                              {"Cy - invite to a challenge", ""}}));
}

} // namespace

TEST(ContainerPictures, ThePhoneContainerSignedOutAndSignedIn) {
    ContainerFixture f;
    containerGameBehind(f.host.window());
    auto& activation = ContainerFixture::activation();
    activation.activateMainUIOnTabId("profiletab", std::nullopt, false);
    // The cast is to a reference, so a root controller of another type throws std::bad_cast and
    // fails the test here instead of giving a null pointer.
    auto& phone = dynamic_cast<OvGlobalNavController&>(*activation.rootViewController());
    ASSERT_TRUE(f.settle([&] { return hasData(phone.primaryPage()); }));
    // settle stops as soon as the data is there; the clock moves on half a second more before the
    // picture is taken.
    f.host.advance(0.5);
    writeContainerPicture("phone-splash", f.host.window(), 2);

    phone.activateGlobalNavUiAsGuest(false, "profiletab", std::nullopt);
    auto* bar = phone.visibleNavBar();
    // The label becomes a string in the bar's element some time after the activation, so the test
    // waits for it before it touches the bar.
    ASSERT_TRUE(f.settle([&] { return (*bar->uiElement())["profilelabel"].isString(); }));
    f.tapItem(*bar, "challengestab");
    // All three conditions are needed. The address tells the new page from the one before it, the
    // data shows that its rows have come, and the absence of an incoming page shows that the
    // change of pages is over, so the picture does not catch two pages at once.
    ASSERT_TRUE(f.settle([&] {
        return urlOf(phone.primaryPage()) == f.local.url("lite/challenges.ouid") &&
               hasData(phone.primaryPage()) && !phone.incomingPage();
    }));
    f.host.advance(0.5);
    writeContainerPicture("phone-signed-in", f.host.window(), 2);
}

TEST(ContainerPictures, TheTabletBarWithAPageInItsPopover) {
    ContainerFixture f(platform::Screen::tablet());
    containerGameBehind(f.host.window());
    std::string friends = containerFriendsPage(f);
    auto& activation = ContainerFixture::activation();
    activation.activateMainUIOnTabId("profiletab", std::nullopt, false);
    auto& pad = dynamic_cast<OvPadTabController&>(*activation.rootViewController());
    // The popover has a page with data before anyone is signed in; waiting for it keeps the
    // sign-in from overlapping that first load.
    ASSERT_TRUE(
        f.settle([&] { return hasData(pad.currentDisplayedGenericTableViewController()); }));
    // Signed in, the first tab's page opens; a link from it then fills the same popover.
    pad.activateGlobalNavUiAsGuest(false, "profiletab", std::nullopt);
    // The page is looked up anew on each pass, because signing in can put another controller in
    // the popover. The address is checked together with the data, since the page shown before had
    // data too.
    ASSERT_TRUE(f.settle([&] {
        auto* page = pad.currentDisplayedGenericTableViewController();
        return urlOf(page) == f.local.url("lite/player.ouid") && hasData(page);
    }));
    // Pushed as a link, from a record made from the served address, which is also what the next
    // wait compares with.
    pad.pushView(OvPageRecord::forUrl(friends), std::nullopt, OvMainNavControllerInterface::Link);
    ASSERT_TRUE(f.settle([&] {
        auto* page = pad.currentDisplayedGenericTableViewController();
        return urlOf(page) == friends && hasData(page);
    }));
    // The bar fills apart from the popover's page, so its label needs a wait of its own before the
    // picture.
    ASSERT_TRUE(f.settle([&] { return (*pad.leftBar()->uiElement())["profilelabel"].isString(); }));
    f.host.advance(0.6);
    // Scale 1 gives one pixel for each point of the tablet's window, where the phone pictures use
    // 2.
    writeContainerPicture("tablet", f.host.window(), 1);
}

TEST(ContainerPictures, TheEmbeddedContainerOverTheGame) {
    ContainerFixture f;
    containerGameBehind(f.host.window());
    // The returned address is not needed: the embedded container is given the page by its name,
    // and the call matters for the scripted answer alone.
    containerFriendsPage(f);
    auto& activation = ContainerFixture::activation();
    // The rectangle is centred in the phone's 480 × 320 window: 120 points are left on either side
    // (120 + 240 = 360) and 30 above and below (30 + 260 = 290), so the game shows all round the
    // container.
    activation.activateOstranaEmbeddedUIOnPage("friends.ouid", &f.host.window(),
                                               platform::Rect::make(120, 30, 240, 260));
    auto* embedded = activation.embeddedViewController();
    ASSERT_TRUE(embedded);
    ASSERT_TRUE(f.settle([&] { return hasData(embedded->primaryPage()); }));
    f.host.advance(0.5);
    writeContainerPicture("embedded", f.host.window(), 2);
}

TEST(ContainerPictures, ThePhoneContainerSignedInWithAStatusBarTheme) {
    ContainerFixture f;
    // Made after the fixture, whose constructor selects "ttmr_02" and would undo this choice, and
    // before the activation, so that the container is built with the status-bar skins. It is also
    // destroyed first, which puts the real bundle folder back while the fixture still stands.
    containertest::StatusBarTheme theme(f);
    containerGameBehind(f.host.window());
    auto& activation = ContainerFixture::activation();
    activation.activateMainUIOnTabId("profiletab", std::nullopt, false);
    auto& phone = dynamic_cast<OvGlobalNavController&>(*activation.rootViewController());
    // Makes sure the variant theme took effect; with the plain theme the picture would show the
    // wrong scene.
    ASSERT_TRUE(phone.isStatusBarTheme());
    ASSERT_TRUE(f.settle([&] { return hasData(phone.primaryPage()); }));
    phone.activateGlobalNavUiAsGuest(false, "profiletab", std::nullopt);
    // With this theme the profile label is awaited on the status bar, while the tabs are tapped on
    // the navigation bar. In the plain theme one bar serves for both.
    auto* status = phone.landscapeStatusBar();
    ASSERT_TRUE(f.settle([&] { return (*status->uiElement())["profilelabel"].isString(); }));
    f.tapItem(*phone.landscapeNavBar(), "challengestab");
    ASSERT_TRUE(f.settle([&] {
        return urlOf(phone.primaryPage()) == f.local.url("lite/challenges.ouid") &&
               hasData(phone.primaryPage()) && !phone.incomingPage();
    }));
    f.host.advance(0.5);
    writeContainerPicture("phone-status-bar-theme", f.host.window(), 2);
}
