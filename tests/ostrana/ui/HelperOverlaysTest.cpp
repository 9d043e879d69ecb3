// The helpers the page containers put over the game: the text-message host (no composer
// on this desktop), its turning host, the picture picker's underlay, the blocking layer, the
// touch-tracking table and the address book's empty lists.
#include "PageTestSupport.h"

#include "ostrana/ui/OvAddressBookUtils.h"
#include "ostrana/ui/OvBlockUIViewController.h"
#include "ostrana/ui/OvImagePickerUnderlay.h"
#include "ostrana/ui/OvSMSViewController.h"
#include "ostrana/ui/OvTestUIViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"

#include <numbers>

using pagetest::PageFixture;

namespace {

// The game's own views are already in the window, so the count is compared with one taken before
// the helper opened, not with zero.
bool anythingOver(platform::Window& window, std::size_t gameViews) {
    return window.subviews().size() > gameViews;
}

} // namespace

TEST(HelperOverlays, TheTextMessageHostReportsFailureOnceAndLeavesNothingBehind) {
    PageFixture f;
    auto* window = OvPrivateSession::sharedInstance().getTopApplicationWindow();
    ASSERT_TRUE(window);
    std::size_t before = window->subviews().size();
    // Capturing begins before the call so that a failure logged at any moment from here on is
    // caught.
    platform::Log::Capture log;
    f.container.initiateSendSMSMessage("Play with me", {"5551234"});
    auto* helper = f.container.smsHelper();
    ASSERT_TRUE(helper);
    EXPECT_EQ(helper->recipients(), std::vector<std::string>{"5551234"});
    EXPECT_TRUE(anythingOver(*window, before)) << "the dimmed host is up until the result";
    // The helper's view lies inside its turning host's view, not directly in the window.
    EXPECT_EQ(helper->view()->superview(), helper->host()->view().get());
    // The result is not delivered inside the call that asked for it, which is why the helper could
    // be examined above. One turn of the loop brings the failure and the container lets the helper
    // go.
    f.host.advance(0);
    EXPECT_FALSE(f.container.smsHelper()) << "result 2 came on the next turn";
    EXPECT_TRUE(log.contains("Ostrana Error:  Failed to create SMS view controller"));
    // The views are counted after a further turn, since they may leave the window later than the
    // helper leaves the container.
    f.host.advance(0);
    EXPECT_FALSE(anythingOver(*window, before)) << "no dimmed layer, no transparent host";
}

TEST(HelperOverlays, TheTurningHostTakesTheDevicesTurnOverHalfOrAThirdOfASecond) {
    using T = OvTestUIViewController;
    const double pi = std::numbers::pi;
    struct Case {
        int initial, current;
        double angle;
    };
    // Each row gives the starting orientation, the current one and the expected angle. From 1 to 3
    // is a quarter turn forward and from 1 to 4 a quarter turn back; the last row shows that an
    // unknown value such as 7 gives no turn.
    const Case cases[] = {{1, 1, 0},       {1, 2, pi},      {1, 3, pi / 2}, {1, 4, -pi / 2},
                          {4, 1, pi / 2},  {4, 2, -pi / 2}, {4, 3, pi},     {4, 4, 0},
                          {3, 1, -pi / 2}, {3, 2, pi / 2},  {3, 3, 0},      {3, 4, pi},
                          {2, 3, pi / 2},  {1, 7, 0}};
    for (const auto& c : cases) {
        auto expected = platform::AffineTransform::makeRotation(c.angle);
        auto turn = T::hostRotation(c.initial, c.current);
        // In a rotation a is the cosine and b the sine, and together they settle the angle. For a
        // quarter turn forward they are 0 and 1, for one back 0 and -1.
        EXPECT_NEAR(turn.a, expected.a, 1e-9) << c.initial << " " << c.current;
        EXPECT_NEAR(turn.b, expected.b, 1e-9) << c.initial << " " << c.current;
    }
    // The time follows the size of the turn: 3 to 4 and 1 to 2 are half turns and take 0.6, while
    // 3 to 1 is a quarter turn and takes 0.3.
    EXPECT_EQ(T::rotationDuration(3, 4), 0.6);
    EXPECT_EQ(T::rotationDuration(1, 2), 0.6);
    EXPECT_EQ(T::rotationDuration(3, 1), 0.3);
}

TEST(HelperOverlays, TheBlockingLayerTakesEveryTouchUntilItIsLifted) {
    PageFixture f;
    auto* window = OvPrivateSession::sharedInstance().getTopApplicationWindow();
    int taps = 0;
    auto button = platform::Button::make(platform::Rect::make(10, 10, 100, 100));
    button->addTarget(platform::ControlEvent::TouchUpInside, [&](platform::Button&) { ++taps; });
    window->addSubview(button);
    // The layer goes up after the button was added, so it has to lie above what the window already
    // holds.
    f.container.blockUserInput(true);
    ASSERT_TRUE(f.container.blockingOverlay());
    EXPECT_TRUE(f.container.blockingOverlay()->activityIndicator());
    // The point is the middle of the button, which spans 10 to 110 both ways. The same tap counts
    // once the layer is lifted, so the layer alone was stopping it.
    f.host.tap({60, 60});
    EXPECT_EQ(taps, 0);
    f.container.blockUserInput(false);
    f.host.tap({60, 60});
    EXPECT_EQ(taps, 1);
}

TEST(HelperOverlays, ThePageTableKnowsWhenAFingerIsOnItEvenWhenTheTouchIsCancelled) {
    PageFixture f;
    std::string url = f.servePage(
        "list.ouid", R"({"groups": [{"items": [{"type": "list_item", "text": "A"}]}]})");
    auto& table = f.open(url).tableView();
    // Converting to a null view gives window coordinates, which is what the window's touch calls
    // expect.
    platform::Point at = table.convertPointTo(table.rectForRow({0, 0}).center(), nullptr);
    auto& window = f.host.window();
    int finger = f.host.newFinger();
    window.touchDown(finger, at);
    EXPECT_TRUE(table.isTouching());
    // A cancelled touch never reaches the finger-up path, so the table has to clear its mark here
    // too or it would believe a finger is still on it.
    window.touchCancel(finger);
    EXPECT_FALSE(table.isTouching());
    f.host.tap(at);
    EXPECT_FALSE(table.isTouching());
}

TEST(HelperOverlays, WithoutAnAddressBookTheContactListsAreEmptyNotMissing) {
    PageFixture f;
    // An empty list of the right type lets callers count or walk the result without first testing
    // for a missing value.
    EXPECT_TRUE(OvAddressBookUtils::getArrayOfAddressBookEmailAddresses().isArray());
    EXPECT_EQ(OvAddressBookUtils::getArrayOfAddressBookEmailAddresses().count(), 0u);
    EXPECT_TRUE(
        OvAddressBookUtils::getArrayOfAddressBookEmailAddressesNamesAndContactIDs().isDictionary());
    EXPECT_EQ(OvAddressBookUtils::getArrayOfContactsWith(15, 4).count(), 0u);
}

TEST(HelperOverlays, ThePickerUnderlayTurnsForTheLeftLandscapeSideOnly) {
    PageFixture f;
    OvImagePickerUnderlay underlay;
    auto& layer = *underlay.view();
    EXPECT_EQ(layer.frame(), platform::Rect{}) << "no frame until its owner sizes it";
    EXPECT_EQ(layer.backgroundColor(), (platform::Color{0, 0, 0, 0.5}));
    layer.setFrame(platform::Rect::make(0, 0, 480, 320));
    underlay.implementTransformRight();
    EXPECT_EQ(layer.frame(), platform::Rect::make(0, 0, 480, 320)) << "nothing on the right";

    // With the angle at minus 90 degrees the cosine is 0 and the sine -1, which gives the four
    // matrix values checked below.
    underlay.implementTransformLeft();
    platform::AffineTransform turn = layer.transform();
    EXPECT_NEAR(turn.a, 0, 1e-12);
    EXPECT_NEAR(turn.b, -1, 1e-12) << "a quarter turn back";
    EXPECT_NEAR(turn.c, 1, 1e-12);
    EXPECT_NEAR(turn.d, 0, 1e-12);
    // The sides are swapped along with the turn, 480 × 320 becoming 320 × 480, and the centre is
    // the middle of the swapped size: 320 / 2 = 160 and 480 / 2 = 240.
    EXPECT_EQ(layer.bounds().size, (platform::Size{320, 480}));
    EXPECT_EQ(layer.center(), (platform::Point{160, 240}));
    underlay.implementTransformLeft();
    // The turn is added to the one already there. Two quarters make a half turn with cosine -1; a
    // turn set outright would have left the value at 0.
    EXPECT_NEAR(layer.transform().a, -1, 1e-12) << "each call turns a further quarter";
}
