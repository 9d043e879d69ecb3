// The shop screen on the real game: opened over the home screen in each layout, filled from
// the progress file, bought from with a finger, and closed back to where it was opened.
#include "ShopScreenStage.h"

#include "app/ProgressRecovery.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/services/PhotoAlbum.h"
#include "shared/ProgressMirror.h"
#include "shop/StoreBuying.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using shoptest::progressFile;
using shoptest::seedProgress;
using shoptest::ShopScreen;

// Drives the shop through a stage that holds a home screen, a manual clock and a finger. The usual
// order is to build the stage, seed the progress file, open the shop and then tap, because the
// rows and the balance are filled from the file at opening. A purchase shows at once in the labels
// and in the file, while a save to the picture folder needs the clock advanced before its notice
// appears. Closing hands the game state back to the opener, and the last tests call the opener
// directly with a chosen interface file.
struct ScreenLayoutCase {
    const char* name;
    platform::Screen (*screen)();
    platform::Rect scrollFrame;
    platform::Size content;
    // Doubles as the mark of the tablet: the refusal test compares it with 512 to choose which
    // button frame to expect.
    double popUpX;
    // Also decides the size expected of the power-up names: a heading of 25 goes with 17, a
    // heading of 20 with 14.
    double headingSize;
};

// The tall phone shares the phone's sizes and differs by 44 points to the right: the list starts
// at 110 + 44 = 154 and the pop-up is centred at 240 + 44 = 284. In all three rows the content is
// taller than the frame, 1032 against 290 or 830 against 165, so the list has something to scroll.
const ScreenLayoutCase kScreenLayouts[] = {
    {"Tablet",
     &platform::Screen::tablet,
     platform::Rect::make(320, 250, 380, 290),
     {360, 1032},
     512,
     25},
    {"Phone",
     &platform::Screen::phone,
     platform::Rect::make(110, 100, 260, 165),
     {260, 830},
     240,
     20},
    {"TallPhone",
     &platform::Screen::tallPhone,
     platform::Rect::make(154, 100, 260, 165),
     {260, 830},
     284,
     20},
};

// The fixture stays empty because the screen is known only from the parameter, so the test bodies
// build their own stage from it.
class ShopInLayout : public ::testing::TestWithParam<ScreenLayoutCase> {};

TEST_P(ShopInLayout, OpensOverTheHomeScreenFilledFromTheProgressFile) {
    const auto& c = GetParam();
    ShopScreen app(c.screen());
    seedProgress({{"shell.Count", 1234}, {"holywater.Count", 3}, {"shield.Count", 1}});
    // A wrong balance planted in the mirror. Reading 1234 there after opening proves that the shop
    // took the file's number and wrote it over the mirror's, instead of showing the 99 already in
    // memory.
    progressMirror().shellBalance = 99;
    auto& shop = app.open();
    EXPECT_EQ(navigationState().gameState, GameState::ShopOpen);
    EXPECT_EQ(shop.previousState(), GameState::Title);
    EXPECT_EQ(shop.superview(), app.home);
    // Opening makes the first click, so later counts start from one: a tap on a row brings two,
    // and closing the pop-up after it three.
    EXPECT_EQ(ShopScreen::clicks(), 1);
    auto& rows = shop.storeRows();
    EXPECT_EQ(rows.storeScrollView->superview(), &shop);
    EXPECT_EQ(rows.storeScrollView->frame(), c.scrollFrame);
    EXPECT_EQ(rows.storeScrollView->contentSize(), c.content);
    EXPECT_EQ(rows.scoreLabel->text, "1234");
    EXPECT_EQ(progressMirror().shellBalance, 1234);
    EXPECT_EQ(app.row(StoreItem::HolyWater).count->text, "3");
    EXPECT_EQ(app.row(StoreItem::Shield).count->text, "1");
    // The seed has no parachute record, and a missing record must show as 0, not as an empty
    // label.
    EXPECT_EQ(app.row(StoreItem::Parachute).count->text, "0");
    EXPECT_EQ(app.row(StoreItem::Stamp4).price->text, "4500");
    EXPECT_EQ(app.row(StoreItem::Pack3).price->text, "7000");
    EXPECT_EQ(app.row(StoreItem::Stamp2).description->text, "Stamp2");
    EXPECT_EQ(app.row(StoreItem::Stamp1).state->text, "UNLOCK");
    EXPECT_EQ(app.row(StoreItem::Movie).state->text, "UNLOCK");
    EXPECT_EQ(rows.utilityLbl->font, platform::Font::named("Cheri Liney", c.headingSize));
    for (StoreItem item : {StoreItem::HolyWater, StoreItem::Parachute, StoreItem::Shield})
        EXPECT_EQ(app.row(item).name->font,
                  platform::Font::named("Cheri Liney", c.headingSize == 25 ? 17 : 14));
    EXPECT_TRUE(rows.actView->isHidden());
}

// A refusal pop-up centred for the layout; its button closes it with a click.
TEST_P(ShopInLayout, RefusesOneShellShortWithAPopUpAndChangesNothing) {
    const auto& c = GetParam();
    ShopScreen app(c.screen());
    seedProgress({{"shell.Count", 499}});
    app.open();
    // Taken after opening, since opening can itself write to the file, as it does when it
    // completes the pack records. The comparison further down then covers the refused tap alone.
    std::string before = apptest::bytesOf(ProgressStore::progressFilePath());
    app.tapRow(StoreItem::HolyWater);
    auto& popUps = app.shop->storePopUps();
    // An ASSERT, because the lines below read the labels and the button of a pop-up that has to be
    // there.
    ASSERT_TRUE(popUps.isShown());
    EXPECT_EQ(popUps.popUPText->text, StoreBuying::kRefusalText);
    EXPECT_DOUBLE_EQ(popUps.popUp->center().x, c.popUpX);
    // The phone's frame is the tablet's halved and rounded down: 280, 285, 139, 72 become 140,
    // 142, 69, 36.
    EXPECT_EQ(popUps.NOBtn->frame(), c.popUpX == 512 ? platform::Rect::make(280, 285, 139, 72)
                                                     : platform::Rect::make(140, 142, 69, 36));
    // The backdrop is one shared view, not the pop-up's own. It hangs in the shop while the pop-up
    // is shown and must have no superview once it is closed.
    EXPECT_EQ(sharedServices().popupBackdrop->superview(), app.shop.get());
    EXPECT_EQ(apptest::bytesOf(ProgressStore::progressFilePath()), before);
    EXPECT_EQ(app.shop->storeRows().scoreLabel->text, "499");
    EXPECT_EQ(ShopScreen::clicks(), 2);
    app.host.advance(0.5); // the bounce
    app.tap(*popUps.NOBtn);
    EXPECT_FALSE(popUps.isShown());
    EXPECT_EQ(sharedServices().popupBackdrop->superview(), nullptr);
    EXPECT_EQ(ShopScreen::clicks(), 3);
}

// The row's name becomes part of the test's name, so names must be unique in the table and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, ShopInLayout, ::testing::ValuesIn(kScreenLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoreScreen, APowerUpBoughtWithAFingerShowsTheNewBalanceAndCount) {
    ShopScreen app;
    // Exactly the price: a balance equal to the price must be enough, and leaves 0.
    seedProgress({{"shell.Count", 500}});
    app.open();
    app.tapRow(StoreItem::Parachute);
    EXPECT_EQ(app.shop->storeRows().scoreLabel->text, "0");
    EXPECT_EQ(app.row(StoreItem::Parachute).count->text, "1");
    EXPECT_EQ(leaf(progressFile(), "parachute.Count"), 1);
    EXPECT_EQ(ShopScreen::clicks(), 2);
    EXPECT_FALSE(app.shop->storePopUps().isShown());
}

TEST(StoreScreen, AllPacksBoughtButNotTheThreeOpensWithEveryPackRowUnlocked) {
    ShopScreen app;
    // One half of a rule that holds both ways: the record for all packs stands for the three
    // single ones. Only that record is seeded, and no row is tapped.
    seedProgress({{"allLevelUnlocked.Lock", 1}});
    app.open();
    for (StoreItem item :
         {StoreItem::AllPacks, StoreItem::Pack2, StoreItem::Pack3, StoreItem::Pack4})
        EXPECT_EQ(app.row(item).state->text, "UNLOCKED");
    EXPECT_EQ(app.row(StoreItem::Pack3).image->image()->name(), "Pack3Unlocked@2x.png");
    // Read after opening, so the three records found here were written by the opening itself, not
    // merely shown in the rows.
    auto file = progressFile();
    for (const char* record : {"pack2Unlocked", "pack3Unlocked", "pack4Unlocked"})
        EXPECT_EQ(leaf(file, std::string(record) + ".Lock"), 1) << record;
}

TEST(StoreScreen, TheThreePacksOpenMarkAllPacksAtOpening) {
    ShopScreen app;
    // The other half of the rule: with packs 2, 3 and 4 open there is nothing left for the
    // all-packs row to sell, so opening marks it as bought, on the screen and in the file.
    seedProgress({{"pack2Unlocked.Lock", 1}, {"pack3Unlocked.Lock", 1}, {"pack4Unlocked.Lock", 1}});
    app.open();
    EXPECT_EQ(app.row(StoreItem::AllPacks).state->text, "UNLOCKED");
    EXPECT_EQ(app.row(StoreItem::AllPacks).image->image()->name(), "PacksAllUnlocked@2x.png");
    EXPECT_EQ(leaf(progressFile(), "allLevelUnlocked.Lock"), 1);
}

TEST(StoreScreen, ABoughtStampShowsItsPictureAndTheBoughtMovieItsStateAtOpening) {
    ShopScreen app(platform::Screen::phone());
    // A bought stamp or movie reads DOWNLOAD where a bought pack reads UNLOCKED, because it can be
    // saved again. The phone's picture names lack the "@2x" that the tablet's carry.
    seedProgress({{"Wallpaper3.Lock", 1}, {"movie.Lock", 1}});
    app.open();
    EXPECT_EQ(app.row(StoreItem::Stamp3).state->text, "DOWNLOAD");
    EXPECT_EQ(app.row(StoreItem::Stamp3).image->image()->name(), "Stamp 3.png");
    EXPECT_EQ(app.row(StoreItem::Movie).state->text, "DOWNLOAD");
    EXPECT_EQ(app.row(StoreItem::Stamp1).state->text, "UNLOCK");
    EXPECT_EQ(app.row(StoreItem::Stamp1).image->image()->name(), "Stamp 1 locked.png")
        << "a stamp not bought shows what it is";
}

// The plank under a row's state label: what lies just before the label in its list.
const platform::View* plankUnder(const platform::Label& state) {
    // Depends on the order of the list: the plank has to be added directly before its label. A
    // view put between the two would be returned in its place.
    const auto& views = state.superview()->subviews();
    auto at = std::find_if(views.begin(), views.end(),
                           [&state](const auto& view) { return view.get() == &state; });
    // A label that comes first has nothing under it, and stepping back from the beginning of the
    // list would be undefined, hence the null.
    return at == views.begin() ? nullptr : std::prev(at)->get();
}

TEST(StoreScreen, ABoughtPackRowShowsItUnlocked) {
    ShopScreen app;
    // The exact price of the pack, so the balance ends at 0. That makes the second tap below
    // telling: with no shells left, a shop that looked at the balance before the purchase record
    // would show the refusal.
    seedProgress({{"shell.Count", 2800}});
    app.open();
    // The pointer is kept across the purchase, so the check below asks the same plank whether it
    // has become hidden.
    const platform::View* plank = plankUnder(*app.row(StoreItem::Pack2).state);
    ASSERT_TRUE(plank && !plank->isHidden()) << "UNLOCK lies on a plank to tap";
    app.tapRow(StoreItem::Pack2);
    EXPECT_EQ(app.row(StoreItem::Pack2).state->text, "UNLOCKED");
    EXPECT_TRUE(plank->isHidden()) << "an unlocked pack has nothing left to tap";
    EXPECT_FALSE(plankUnder(*app.row(StoreItem::AllPacks).state)->isHidden());
    EXPECT_EQ(app.row(StoreItem::Pack2).image->image()->name(), "Pack2Unlocked@2x.png");
    EXPECT_EQ(app.row(StoreItem::AllPacks).state->text, "UNLOCK");
    EXPECT_EQ(app.shop->storeRows().scoreLabel->text, "0");
    app.tapRow(StoreItem::Pack2); // bought: only the click
    EXPECT_FALSE(app.shop->storePopUps().isShown());
    EXPECT_EQ(ShopScreen::clicks(), 3);
}

// ---------------------------------------------------------------------------------------
// Stamps and the movie in the picture folder.

std::filesystem::path pictures() {
    return platform::Paths::home().value() / "Pictures" / "Tottermere";
}

TEST(AlbumSave, ABoughtStampIsSavedUnderTheOverlayAndTheNoticeSaysSo) {
    ShopScreen app;
    seedProgress({{"shell.Count", 600}});
    app.open();
    // Calls the purchase directly and leaves the clock alone, so the overlay can be examined
    // before the save has finished.
    app.shop->storeBuying().buy(StoreItem::Stamp1);
    // A reference to the shop's own holder, not a copy: the same name must be seen to become empty
    // after the clock has moved.
    auto& hud = app.shop->storeBuying().hud;
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->labelText(), "Downloading stamp...");
    EXPECT_EQ(app.row(StoreItem::Stamp1).state->text, "DOWNLOAD");
    EXPECT_EQ(app.row(StoreItem::Stamp1).image->image()->name(), "Stamp 1@2x.png");
    app.host.advance(0.5);
    EXPECT_FALSE(hud);
    auto& popUps = app.shop->storePopUps();
    ASSERT_TRUE(popUps.isShown());
    EXPECT_EQ(popUps.popUPText->text, "Downloaded!");
    EXPECT_EQ(popUps.popUPText1->text, "Stamp has now been saved to your photos.");
    EXPECT_EQ(popUps.popUPText2->text, "");
    EXPECT_EQ(popUps.OKBtn->currentTitle(), " OK ");
    EXPECT_EQ(popUps.OKBtn->frame(), platform::Rect::make(200, 280, 139, 72));
    auto saved = pictures() / "Stamp 1@2x.png";
    ASSERT_TRUE(std::filesystem::exists(saved));
    // The saved picture must be the bundle's file byte for byte, under the same file name, not one
    // encoded anew.
    EXPECT_EQ(apptest::bytesOf(saved),
              apptest::bytesOf(platform::Paths::bundle() / "images" / "Stamp 1@2x.png"));
    // 600 seeded less 500 for the stamp leaves 100.
    EXPECT_EQ(leaf(progressFile(), "shell.Count"), 100);
    app.tap(*popUps.OKBtn);
    EXPECT_FALSE(popUps.isShown());
    EXPECT_FALSE(app.shop->storeRows().storeScrollView->isHidden());
}

TEST(AlbumSave, ATapOnABoughtStampSavesItAgainWithoutPaying) {
    ShopScreen app(platform::Screen::tallPhone());
    // The balance would cover the stamp's price of 4500 a second time, so finding 5000 unchanged
    // at the end shows that the tap did not charge again, rather than that it could not.
    seedProgress({{"shell.Count", 5000}, {"Wallpaper4.Lock", 1}});
    app.open();
    app.tapRow(StoreItem::Stamp4);
    app.host.advance(0.5);
    ASSERT_EQ(platform::PhotoAlbum::requests().size(), 1u);
    EXPECT_FALSE(app.shop->storeBuying().hud) << "the overlay goes with the save";
    EXPECT_EQ(app.shop->storePopUps().popUPText->text, "Downloaded!");
    EXPECT_TRUE(std::filesystem::exists(pictures() / "Stamp 4.png"));
    EXPECT_EQ(leaf(progressFile(), "shell.Count"), 5000);
    EXPECT_EQ(app.shop->storePopUps().popUp->center().x, 284);
}

TEST(AlbumSave, TheMovieNoticeNamesTheGameInQuotes) {
    ShopScreen app;
    seedProgress({{"shell.Count", 500}});
    app.open();
    // One call does both steps: the movie is paid for with the 500 shells and its save begins at
    // once, as the overlay shows.
    app.shop->movieDBtnTapped();
    EXPECT_EQ(app.shop->storeBuying().hud->labelText(), "Downloading movie...");
    app.host.advance(0.5);
    EXPECT_EQ(app.shop->storePopUps().popUPText1->text,
              "\"Tottermere\" movie has now been saved to your photos.");
    EXPECT_EQ(apptest::bytesOf(pictures() / "Video.mp4"),
              apptest::bytesOf(platform::Paths::bundle() / "Video.mp4"));
    EXPECT_EQ(app.row(StoreItem::Movie).state->text, "DOWNLOAD");
}

// The launch clears from the picture folder only the cut copies of the names the shop copies
// under (the folder is the player's too): each of them is one of those names.
TEST(AlbumSave, EveryNameTheShopCopiesUnderIsOneTheLaunchClears) {
    const auto cleared = ProgressRecovery::albumFiles();
    // Three layouts by five numbers make fifteen lookups. Only the bare file name is compared,
    // since that is what the launch's list holds.
    for (DeviceLayout layout : {DeviceLayout::Tablet, DeviceLayout::Phone, DeviceLayout::TallPhone})
        for (int stamp = 0; stamp <= 4; ++stamp) {
            std::string name = StoreBuying::albumSource(stamp, layout).filename().string();
            EXPECT_NE(std::find(cleared.begin(), cleared.end(), name), cleared.end()) << name;
        }
}

// A save that fails says so; the stamp stays bought and saves again on the next tap.
TEST(AlbumSave, AFailedSaveSaysItFailedAndKeepsThePurchase) {
    ShopScreen app;
    // Enough for one purchase of stamp 2 and nothing more. The second attempt below starts from a
    // balance of 0, so it can succeed only if the stamp stayed bought.
    seedProgress({{"shell.Count", 1500}});
    app.open();
    // The failure stays set for the saves that follow until it is cleared with std::nullopt, so it
    // has to be set before the tap and cleared before the retry.
    platform::PhotoAlbum::failSavesWith("The disk is full.");
    app.shop->wallPaperBtnTapped(2);
    app.host.advance(0.5);
    auto& popUps = app.shop->storePopUps();
    EXPECT_EQ(popUps.popUPText->text, "Not saved");
    EXPECT_EQ(popUps.popUPText1->text, "Stamp could not be saved to your photos.");
    EXPECT_EQ(leaf(progressFile(), "Wallpaper2.Lock"), 1);
    EXPECT_EQ(leaf(progressFile(), "shell.Count"), 0);
    EXPECT_FALSE(std::filesystem::exists(pictures() / "Stamp 2@2x.png"));
    app.tap(*popUps.OKBtn);

    platform::PhotoAlbum::failSavesWith(std::nullopt);
    app.shop->wallPaperBtnTapped(2);
    app.host.advance(0.5);
    EXPECT_EQ(popUps.popUPText->text, "Downloaded!");
    EXPECT_TRUE(std::filesystem::exists(pictures() / "Stamp 2@2x.png"));
}

// A picture folder where nothing can be written does not stop the game before its launch: the
// shop's save there fails as any failed save does, with "Not saved", and the stamp stays
// bought. Here the pictures folder is a file, or leads to /proc (refused to the superuser too).
TEST(AlbumSave, ASaveToAPictureFolderWhereNothingCanBeWrittenSaysNotSaved) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make; // the home's "Pictures"
    };
    const Case cases[] = {
        {"a file", [](const auto& at) { std::ofstream(at) << "a file"; }},
        {"a way to /proc", [](const auto& at) { std::filesystem::create_symlink("/proc", at); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new stage for both cases: the link cannot be created where the first case's file still
        // lies, and the count of exactly one request below needs a list that starts empty.
        ShopScreen app;
        seedProgress({{"shell.Count", 1500}});
        // Made before the shop opens, so that opening it is also shown to cope with such a folder.
        c.make(platform::Paths::home().value() / "Pictures");
        app.open();
        app.shop->wallPaperBtnTapped(2);
        app.host.advance(0.5);
        auto& popUps = app.shop->storePopUps();
        EXPECT_EQ(popUps.popUPText->text, "Not saved");
        EXPECT_EQ(popUps.popUPText1->text, "Stamp could not be saved to your photos.");
        ASSERT_EQ(platform::PhotoAlbum::requests().size(), 1u);
        EXPECT_NE(platform::PhotoAlbum::requests()[0].error, "");
        EXPECT_EQ(leaf(progressFile(), "Wallpaper2.Lock"), 1);
        // For the plain file this asks about a path below something that is not a folder, which
        // std::filesystem::exists reports as not found instead of throwing.
        EXPECT_FALSE(std::filesystem::exists(pictures()));
    }
}

// The notice's message and footnote: "Downloaded!", whose footnote is empty, has them in the
// notice's own frames; "Not saved" has a footnote, and moves its message up and the footnote
// down, still above OK, so that the two lines do not print over each other (the layout check
// measures the lines themselves).
struct NoticeCase {
    const char* name;
    platform::Screen screen;
    platform::Rect message;
    // Lies inside the message's frame: on the tablet the message spans 153 to 283 and the footnote
    // 213 to 263. That does no harm while the footnote is empty, but two filled labels would
    // overlap.
    platform::Rect footnote;
};

class NoticeLabels : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(NoticeLabels, DownloadedKeepsItsFramesAndNotSavedMovesItsTwoLinesApart) {
    const auto& c = GetParam();
    ShopScreen app(c.screen);
    seedProgress({{"shell.Count", 1500}});
    app.open();
    app.shop->wallPaperBtnTapped(2);
    app.host.advance(0.5);
    auto& popUps = app.shop->storePopUps();
    ASSERT_EQ(popUps.popUPText->text, "Downloaded!");
    EXPECT_EQ(popUps.popUPText1->frame(), c.message);
    EXPECT_EQ(popUps.popUPText1->numberOfLines, 3);
    EXPECT_EQ(popUps.popUPText2->frame(), c.footnote);
    app.tap(*popUps.OKBtn);

    platform::PhotoAlbum::failSavesWith("The disk is full.");
    // The same stamp on the same shop: the first tap paid and saved, this one only saves, so both
    // notices pass through the same labels and the second must move them from where the first left
    // them.
    app.shop->wallPaperBtnTapped(2);
    app.host.advance(0.5);
    // Cleared before the ASSERT below, which would leave the test on failure and skip a later
    // reset.
    platform::PhotoAlbum::failSavesWith(std::nullopt);
    ASSERT_EQ(popUps.popUPText->text, "Not saved");
    platform::Rect message = popUps.popUPText1->frame();
    platform::Rect footnote = popUps.popUPText2->frame();
    EXPECT_FALSE(popUps.popUPText2->text.empty());
    // On the tablet the message's middle starts at 153 + 130 / 2 = 218 and must end above it,
    // while the footnote's top must end below 213.
    EXPECT_LT(message.midY(), c.message.midY()) << "the message moves up";
    EXPECT_GT(footnote.minY(), c.footnote.minY()) << "the footnote moves down";
    EXPECT_LE(footnote.maxY(), popUps.OKBtn->frame().minY()) << "the footnote above OK";
}

// Both phones expect the same frames, because the tall phone's 44 points move the pop-up as a
// whole and not the labels within it.
INSTANTIATE_TEST_SUITE_P(Layouts, NoticeLabels,
                         ::testing::Values(NoticeCase{"tablet", platform::Screen::tablet(),
                                                      platform::Rect::make(40, 153, 440, 130),
                                                      platform::Rect::make(40, 213, 440, 50)},
                                           NoticeCase{"phone", platform::Screen::phone(),
                                                      platform::Rect::make(20, 76, 220, 65),
                                                      platform::Rect::make(20, 106, 220, 25)},
                                           NoticeCase{"tallphone", platform::Screen::tallPhone(),
                                                      platform::Rect::make(20, 76, 220, 65),
                                                      platform::Rect::make(20, 106, 220, 25)}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Closing.

struct CloseCase {
    const char* name;
    GameState previous;
    // How many "StoreClose" notifications closing must send: one for an opener that waits for it,
    // none for the others.
    int posts;
};

class Closing : public ::testing::TestWithParam<CloseCase> {};

TEST_P(Closing, RestoresTheOpenersStateAndPostsStoreCloseOnlyForPauseAndPackRoom) {
    const auto& c = GetParam();
    ShopScreen app;
    int posts = 0;
    int tag = 0;
    // The address of the local tag serves as the observer's identity. The callback holds
    // references to locals of this test, so it is removed below while they still exist. Its checks
    // run during the post, which is how they can tell what was already done by then.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        &tag, "StoreClose", [&](const platform::Notification&) {
            ++posts;
            EXPECT_EQ(navigationState().gameState, c.previous) << "restored before the post";
            EXPECT_EQ(app.shop->superview(), nullptr) << "gone before the post";
        });
    // The state given here is the one closing must restore; the stage passes it on as the shop's
    // opener.
    auto& shop = app.open(c.previous);
    platform::Button* close = nullptr; // the close button, the shop's own button
    // Looks at the shop's direct children only, so the buttons inside the list are not considered.
    // If several matched, the last would be taken.
    for (const auto& child : shop.subviews())
        if (auto* button = dynamic_cast<platform::Button*>(child.get()))
            close = button;
    ASSERT_NE(close, nullptr);
    app.tap(*close);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(navigationState().gameState, c.previous);
    EXPECT_EQ(posts, c.posts);
    // The shop object outlives its closing: it has left the home screen and dropped its views, but
    // can still be asked about them.
    EXPECT_EQ(shop.superview(), nullptr);
    EXPECT_EQ(shop.storeRows().storeScrollView, nullptr) << "its views let go";
    EXPECT_EQ(ShopScreen::clicks(), 2);
}

// The middle two post once, the outer two not at all. The promotion pop-up opens the shop from
// play, so its state is Playing.
INSTANTIATE_TEST_SUITE_P(Openers, Closing,
                         ::testing::Values(CloseCase{"Title", GameState::Title, 0},
                                           CloseCase{"PackRoom", GameState::PackRoom, 1},
                                           CloseCase{"Paused", GameState::Paused, 1},
                                           CloseCase{"PromotionPopUp", GameState::Playing, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The shop takes its offset from the screen, not from the file it was loaded from: the
// 480-point phone's file opened on the tall phone still moves the list.
TEST(Opener, TheShortPhoneFileOnTheTallPhoneStillTakesTheTallPhonesOffset) {
    ShopScreen app(platform::Screen::tallPhone());
    // Calls the opener itself, because the interface file has to differ from the one that belongs
    // to the screen.
    auto shop = storeViewController::openStore(
        *app.home, GameState::Playing, storeViewController::interfaceFileName(DeviceLayout::Phone));
    ASSERT_TRUE(shop);
    // The expected list position follows from it: 110 in the phone's layout + 44 = 154.
    EXPECT_EQ(shop->offsetIphone(), 44);
    EXPECT_EQ(shop->storeRows().storeScrollView->frame().origin.x, 154);
    EXPECT_EQ(shop->previousState(), GameState::Playing);
}

TEST(Opener, AFileThatCannotBeLoadedLeavesTheStateAsItWas) {
    ShopScreen app;
    // Set by hand so that the check after the failed opening can tell an untouched state from
    // ShopOpen, which a successful opening would have left.
    navigationState().gameState = GameState::Paused;
    EXPECT_FALSE(storeViewController::openStore(*app.home, GameState::Paused, "noSuchShop"));
    EXPECT_EQ(navigationState().gameState, GameState::Paused);
}

} // namespace
