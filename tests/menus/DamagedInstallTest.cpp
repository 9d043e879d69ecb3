// A damaged install: the game launched on a copy of its bundle that lacks the shop's interface
// files, a level's file, the gameplay screen's, the movie screen's or the home screen's file,
// or holds a damaged font or a movie cut short, or with a wrong fonts folder, and driven
// through its real screens by a finger on the manual clock. A shop that cannot be loaded is
// logged once and leaves the screen it was opened from as it was; a level that cannot be
// built takes the player back to the level select of its pack, with one log line; a gameplay
// screen that cannot be loaded leaves the player on the level select, with one line; a
// damaged face is drawn with DejaVu, as a missing one, and so is every face a wrong fonts
// folder lacks; a movie cut short plays what it holds, says so once and hands over as a whole
// one, and a missing movie screen hands over at once, with one line; a missing home screen
// shows its error, said once. Either way the player goes on. A picture of the moment after
// each failure is written to damaged-install/<layout>-<case>.png in the working directory.
#include "HomeStage.h"

#include "app/AchievementViewer.h"
#include "app/AudioPlayerController.h"
#include "app/ProgressStore.h"
#include "gameplay/LevelScript.h"
#include "gameplay/PauseMenu.h"
#include "gameplay/ShopPromoPopUp.h"
#include "levels/LevelLayout.h"
#include "menus/MoviePlayerView.h"
#include "menus/Storyboard.h"
#include "menus/TitleScene.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/MoviePlayer.h"
#include "platform/media/SoundEngine.h"
#include "platform/present/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "shared/JarScene.h"
#include "shared/ProgressRecord.h"
#include "shop/storeViewController.h"
#include "support/ShownViews.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

// A namespace of its own: the folder's tests are compiled together.
namespace damagedinstall {

namespace fs = std::filesystem;

/// A copy of the bundle in the test's home, made of links to the real bundle's entries, that
/// lacks the entries `missing` names (paths inside the bundle) and holds files of the given
/// bytes in place of those `changed` names. It is the game's bundle from its making on; the
/// host puts the real one back. Folders that hold a named entry are made as folders of links,
/// so that `remove` takes out a link of this copy, never a file of the real bundle.
class DamagedBundle {
public:
    DamagedBundle(const fs::path& home, std::vector<fs::path> missing,
                  std::vector<fs::path> goingLater = {},
                  std::map<fs::path, std::string> changed = {})
        : folder(home / "damaged-bundle"), missing(std::move(missing)),
          goingLater(std::move(goingLater)), changed(std::move(changed)) {
        mirror(platform::Paths::bundle(), folder, {});
        platform::Paths::setBundle(folder);
    }

    /// Takes out one of the `goingLater` entries, as an install damaged while the game runs.
    void remove(const fs::path& entry) {
        ASSERT_NE(std::find(goingLater.begin(), goingLater.end(), entry), goingLater.end());
        ASSERT_TRUE(fs::is_symlink(folder / entry));
        ASSERT_TRUE(fs::remove(folder / entry));
    }

private:
    static bool within(const fs::path& entry, const fs::path& folder) {
        auto [end, _] = std::mismatch(folder.begin(), folder.end(), entry.begin(), entry.end());
        return end == folder.end() && entry != folder;
    }
    bool holdsANamedEntry(const fs::path& inside) const {
        auto under = [&](const fs::path& named) { return within(named, inside); };
        return std::any_of(missing.begin(), missing.end(), under) ||
               std::any_of(goingLater.begin(), goingLater.end(), under) ||
               std::any_of(changed.begin(), changed.end(),
                           [&](const auto& entry) { return under(entry.first); });
    }
    void mirror(const fs::path& from, const fs::path& to, const fs::path& inside) {
        fs::create_directories(to);
        for (const auto& entry : fs::directory_iterator(from)) {
            fs::path name = entry.path().filename();
            if (std::find(missing.begin(), missing.end(), inside / name) != missing.end())
                continue;
            if (auto bytes = changed.find(inside / name); bytes != changed.end()) {
                std::ofstream(to / name, std::ios::binary) << bytes->second;
                continue;
            }
            if (holdsANamedEntry(inside / name))
                mirror(entry.path(), to / name, inside / name);
            else
                fs::create_symlink(entry.path(), to / name);
        }
    }

    fs::path folder;
    std::vector<fs::path> missing, goingLater;
    std::map<fs::path, std::string> changed;
};

const std::vector<fs::path> kShopFiles = {"interface/storeViewController_ipad.json",
                                          "interface/storeViewController.json",
                                          "interface/storeViewController5.json"};

bool tablet(const HomeLayoutCase& layout) {
    return std::string(layout.name) == "tablet";
}

/// A level's file in the bundle, in the folder of `layout`.
fs::path levelFile(const HomeLayoutCase& layout, int level) {
    char name[32];
    std::snprintf(name, sizeof name, "level-%03d.json", level);
    return fs::path("levels") / (tablet(layout) ? "tablet" : "phone") / name;
}

int clicks() {
    int n = 0;
    for (const auto& request : sharedServices().audioPlayer->soundMgr->requests())
        n += request.effect == static_cast<int>(SoundId::Click) &&
             request.action == platform::SoundAction::PlayEffect;
    return n;
}

bool backdropOn(const platform::View* view) {
    auto& backdrop = sharedServices().popupBackdrop;
    return backdrop && view && backdrop->superview() == view;
}

void picture(HomeStage& stage, const HomeLayoutCase& layout, const std::string& name) {
    fs::create_directories("damaged-install");
    EXPECT_TRUE(stage.host.writeSnapshot(fs::path("damaged-install") /
                                         (std::string(layout.name) + "-" + name + ".png")));
}

void tapPack(HomeStage& stage, int pack) {
    auto& home = stage.home();
    home.packScroll->setContentOffset({pack * home.packRoom().pageWidth(), 0}, false);
    stage.tap(*home.packRoom().packButton(pack));
    stage.settle();
}

/// The game's own level screen on the root view, or null.
GamePlayViewController* level(HomeStage& stage) {
    return stage.screenOf<GamePlayViewController>();
}

/// Level 1 in play past its zoom, from the title by the player's taps.
GamePlayViewController* playLevelOne(HomeStage& stage) {
    auto* screen = stage.playFirstLevel();
    EXPECT_NE(screen, nullptr);
    stage.host.advance(3.0); // the zoom ends at 2.5 s
    EXPECT_EQ(navigationState().gameState, GameState::Playing);
    return screen;
}

/// The pause button answers: the menu opens over the level.
void pauseAnswers(HomeStage& stage, GamePlayViewController& screen) {
    stage.tap(*screen.pauseButton());
    stage.host.advance(0.3);
    EXPECT_EQ(navigationState().gameState, GameState::Paused);
    EXPECT_TRUE(screen.pauseMenu().isOpen());
    EXPECT_FALSE(screen.pauseMenu().view()->isHidden());
}

/// The level runs on: its world steps.
void levelRuns(HomeStage& stage, GamePlayViewController& screen) {
    int steps = screen.progress().gameLoopTimeCount;
    stage.host.advance(0.5);
    EXPECT_GT(screen.progress().gameLoopTimeCount, steps) << "the level stands still";
}

/// What shows of a screen, by name: the same before and after a shop that cannot open.
using Look = std::map<std::string, bool>;

struct ShopOpener {
    const char* name;
    bool tabletOnly;
    /// From the title, brings the game to the opener: its button.
    std::function<platform::Button*(HomeStage&)> reach;
    std::function<Look(HomeStage&)> look;
    /// The player goes on from the screen left as it was.
    std::function<void(HomeStage&)> goOn;
};

const ShopOpener kShopOpeners[] = {
    {"title", false,
     [](HomeStage& stage) {
         EXPECT_EQ(navigationState().gameState, GameState::Title);
         return stage.home().storeBtn.get();
     },
     [](HomeStage& stage) {
         auto& home = stage.home();
         return Look{{"title shown", home.bgView->alpha() == 1 && home.packView->alpha() == 0},
                     {"shop button shown", !home.storeBtn->isHidden()},
                     {"title scene running", home.titleSceneRunning()}};
     },
     [](HomeStage& stage) {
         // The title's jar falls on, and its buttons answer.
         auto& home = stage.home();
         int steps = home.titleScene()->physicsSteps();
         stage.host.advance(1.0);
         EXPECT_GT(home.titleScene()->physicsSteps(), steps) << "the title stands still";
         stage.tap(*home.playBtn);
         stage.settle();
         EXPECT_EQ(navigationState().gameState, GameState::PackRoom);
     }},
    {"pack-room", true,
     [](HomeStage& stage) -> platform::Button* {
         auto& home = stage.home();
         stage.tap(*home.playBtn);
         stage.settle();
         home.packScroll->setContentOffset({home.packRoom().pageWidth(), 0}, false);
         EXPECT_EQ(navigationState().gameState, GameState::PackRoom);
         for (const auto& view : home.packScroll->subviews())
             if (view->tag == 101) // the badge under locked pack 1
                 return dynamic_cast<platform::Button*>(view.get());
         return nullptr;
     },
     [](HomeStage& stage) {
         auto& home = stage.home();
         return Look{{"pack room shown", home.packView->alpha() == 1},
                     {"level select hidden", home.levelSelectView->isHidden()},
                     {"badge shown", stage.host.viewWithTag(101) != nullptr}};
     },
     [](HomeStage& stage) {
         tapPack(stage, 0);
         EXPECT_EQ(navigationState().gameState, GameState::LevelSelect);
         EXPECT_FALSE(stage.home().levelSelectView->isHidden());
     }},
    {"storyboard", false,
     [](HomeStage& stage) -> platform::Button* {
         stage.tap(*stage.home().playBtn);
         stage.settle();
         tapPack(stage, 3);       // locked: its storyboard plays
         stage.host.advance(8.0); // and ends with its buttons
         EXPECT_EQ(navigationState().gameState, GameState::PackRoom);
         return stage.home().storyboard().SB_unlockBtn.get();
     },
     [](HomeStage& stage) {
         auto& story = stage.home().storyboard();
         return Look{{"storyboard shown", story.SB_view != nullptr},
                     {"its comic shown", story.comic(4) != nullptr},
                     {"unlock shown", story.SB_unlockBtn != nullptr},
                     {"back shown", story.SB_backBtn != nullptr}};
     },
     [](HomeStage& stage) {
         auto& story = stage.home().storyboard();
         ASSERT_TRUE(story.SB_backBtn);
         stage.tap(*story.SB_backBtn);
         stage.settle();
         EXPECT_FALSE(story.SB_view);
         EXPECT_EQ(navigationState().gameState, GameState::PackRoom);
         tapPack(stage, 0);
         EXPECT_EQ(navigationState().gameState, GameState::LevelSelect);
     }},
    {"pause-menu", false,
     [](HomeStage& stage) -> platform::Button* {
         auto* screen = playLevelOne(stage);
         if (!screen)
             return nullptr;
         pauseAnswers(stage, *screen);
         return screen->pauseMenu().shopButton();
     },
     [](HomeStage& stage) {
         auto* screen = level(stage);
         if (!screen)
             return Look{};
         auto& menu = screen->pauseMenu();
         auto bar = screen->achievementBar();
         return Look{{"menu open", menu.isOpen()},
                     {"menu shown", !menu.view()->isHidden()},
                     {"backdrop behind it", backdropOn(screen)},
                     {"level-start bar shown", bar && bar->bgView && !bar->bgView->isHidden()}};
     },
     [](HomeStage& stage) {
         auto* screen = level(stage);
         ASSERT_NE(screen, nullptr);
         stage.tap(*screen->pauseMenu().continueButton());
         stage.host.advance(0.3);
         EXPECT_EQ(navigationState().gameState, GameState::Playing);
         levelRuns(stage, *screen);
         pauseAnswers(stage, *screen);
     }},
    {"promotion", false,
     [](HomeStage& stage) -> platform::Button* {
         auto* screen = playLevelOne(stage);
         if (!screen)
             return nullptr;
         // The fifth restart in a row offers the shop.
         for (int i = 0; i < 5; ++i)
             stage.tap(*screen->retryButton());
         stage.host.advance(0.8); // the fade, then the pop-up's bounce
         EXPECT_TRUE(screen->promoPopUp().isOpen());
         return screen->promoPopUp().shopButton();
     },
     [](HomeStage& stage) {
         auto* screen = level(stage);
         if (!screen)
             return Look{};
         auto& promo = screen->promoPopUp();
         return Look{{"pop-up open", promo.isOpen()},
                     {"pop-up shown", promo.view()->superview() == screen},
                     {"backdrop behind it", backdropOn(screen)}};
     },
     [](HomeStage& stage) {
         auto* screen = level(stage);
         ASSERT_NE(screen, nullptr);
         stage.tap(*screen->promoPopUp().continueButton());
         stage.host.advance(0.1);
         EXPECT_EQ(navigationState().gameState, GameState::Playing);
         levelRuns(stage, *screen);
         pauseAnswers(stage, *screen);
     }},
};

/// One opener in one layout, on a bundle without the shop's files: no shop, one log line,
/// one click for the tap, the screen and its state as they were, and the player goes on.
void openTheShopThatIsNotThere(const HomeLayoutCase& layout, const ShopOpener& opener) {
    std::unique_ptr<DamagedBundle> bundle;
    HomeStage stage(layout.screen, true, [&](testsupport::TestHost& host) {
        bundle = std::make_unique<DamagedBundle>(host.home(), kShopFiles);
    });
    platform::Button* button = opener.reach(stage);
    ASSERT_NE(button, nullptr);
    GameState before = navigationState().gameState;
    Look shown = opener.look(stage);
    int clicked = clicks();

    platform::Log::Capture log;
    stage.tap(*button);
    stage.host.advance(0.5);
    EXPECT_EQ(HomeStage::findIn<storeViewController>(*stage.app->window), nullptr);
    EXPECT_EQ(log.count("storeViewController"), 1u) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(clicks(), clicked + 1) << "the tap clicks once";
    EXPECT_EQ(navigationState().gameState, before);
    EXPECT_EQ(opener.look(stage), shown);
    picture(stage, layout, std::string("shop-") + opener.name);

    opener.goOn(stage);
}

} // namespace damagedinstall

// Every opener of the shop, in every layout it has.
TEST(DamagedInstall, AShopThatCannotBeLoadedLeavesItsOpenersScreenAsItWas) {
    using namespace damagedinstall;
    for (const auto& layout : kHomeLayouts)
        for (const auto& opener : kShopOpeners) {
            if (opener.tabletOnly && !tablet(layout))
                continue;
            SCOPED_TRACE(std::string(layout.name) + ", " + opener.name);
            openTheShopThatIsNotThere(layout, opener);
        }
}

namespace damagedinstall {

struct LevelStart {
    const char* name;
    /// The pack whose level select the case starts from.
    int pack;
    /// Half stars of levels already won in that pack, by level within the pack.
    std::map<int, int> won;
    /// Levels (numbered across packs) missing from the bundle from the launch on, and
    /// levels that `start` takes out of it later.
    std::vector<int> missing, goingLater;
    /// From the level select of `pack`: starts, the case's way, a level that cannot be
    /// built.
    std::function<void(HomeStage&, const HomeLayoutCase&, DamagedBundle&)> start;
    /// That level, and the level of the pack the player then starts instead.
    int unbuilt, playedInstead;
};

/// The level in play won with the flicks its file records, and the results shown.
void winWithItsSolution(HomeStage& stage, const HomeLayoutCase& layout, int number) {
    auto* screen = level(stage);
    ASSERT_NE(screen, nullptr);
    std::ifstream in(LevelLayout::fileName(tablet(layout) ? "tablet" : "phone", number));
    auto document = nlohmann::json::parse(in, nullptr, false);
    std::string error;
    auto script = LevelScript::parse(document["solution"], error);
    ASSERT_TRUE(script) << error;
    LevelScriptPlayer player(stage.host.window(), *screen,
                             [&](double seconds) { stage.host.advance(seconds); });
    auto outcome = player.play(*script);
    ASSERT_TRUE(outcome.won) << outcome.how;
    stage.host.advance(4);
    ASSERT_TRUE(screen->progress().levelCompleteReached);
}

/// Level 1 of the open level select in play, past its zoom.
GamePlayViewController* startLevelOne(HomeStage& stage) {
    stage.tap(*stage.home().levelSelect().levelButton(1));
    stage.host.advance(3.0);
    auto* screen = level(stage);
    EXPECT_NE(screen, nullptr);
    EXPECT_EQ(navigationState().gameState, GameState::Playing);
    return screen;
}

const LevelStart kLevelStarts[] = {
    {"level-button",
     1,
     {{1, 4}},
     {26},
     {},
     [](HomeStage& stage, const HomeLayoutCase&, DamagedBundle&) {
         stage.tap(*stage.home().levelSelect().levelButton(2));
     },
     26,
     25},
    {"next",
     0,
     {},
     {2},
     {},
     [](HomeStage& stage, const HomeLayoutCase& layout, DamagedBundle&) {
         auto* screen = startLevelOne(stage);
         ASSERT_NE(screen, nullptr);
         winWithItsSolution(stage, layout, 1);
         stage.tap(*screen->completeButtons().next);
     },
     2,
     1},
    {"skip",
     0,
     {},
     {2},
     {},
     [](HomeStage& stage, const HomeLayoutCase&, DamagedBundle&) {
         auto* screen = startLevelOne(stage);
         ASSERT_NE(screen, nullptr);
         pauseAnswers(stage, *screen);
         stage.tap(*screen->pauseMenu().skipButton());
     },
     2,
     1},
    {"retry",
     0,
     {{1, 4}},
     {},
     {1},
     [](HomeStage& stage, const HomeLayoutCase& layout, DamagedBundle& bundle) {
         auto* screen = startLevelOne(stage);
         ASSERT_NE(screen, nullptr);
         bundle.remove(levelFile(layout, 1));
         stage.tap(*screen->retryButton());
     },
     1,
     2},
    {"loss",
     0,
     {{1, 4}},
     {},
     {1},
     [](HomeStage& stage, const HomeLayoutCase& layout, DamagedBundle& bundle) {
         auto* screen = startLevelOne(stage);
         ASSERT_NE(screen, nullptr);
         bundle.remove(levelFile(layout, 1));
         // The jar leaves the screen on the right: the level is lost and starts again.
         b2Body* jar = jarScene().jarBody;
         ASSERT_NE(jar, nullptr);
         jar->SetTransform(b2Vec2(40, jar->GetPosition().y), 0);
         stage.host.advance(0.1);
     },
     1,
     2},
    {"replay",
     0,
     {},
     {},
     {1},
     [](HomeStage& stage, const HomeLayoutCase& layout, DamagedBundle& bundle) {
         auto* screen = startLevelOne(stage);
         ASSERT_NE(screen, nullptr);
         winWithItsSolution(stage, layout, 1);
         bundle.remove(levelFile(layout, 1));
         stage.tap(*screen->completeButtons().replay);
     },
     1,
     2},
};

/// One way a level starts in one layout, with that level's file missing: back to the level
/// select of its pack with one log line, and another level of the pack plays.
void startTheLevelThatIsNotThere(const HomeLayoutCase& layout, const LevelStart& c) {
    std::vector<fs::path> missing, goingLater;
    for (int n : c.missing)
        missing.push_back(levelFile(layout, n));
    for (int n : c.goingLater)
        goingLater.push_back(levelFile(layout, n));
    std::unique_ptr<DamagedBundle> bundle;
    HomeStage stage(layout.screen, true, [&](testsupport::TestHost& host) {
        bundle = std::make_unique<DamagedBundle>(host.home(), missing, goingLater);
    });
    auto pack = ProgressStore::defaultPackFile();
    for (auto [n, halfStars] : c.won)
        pack.set(ProgressStore::levelKey(n), halfStars);
    ASSERT_TRUE(ProgressStore::writePackFile(c.pack, pack));
    if (c.pack == 1) {
        auto open = ProgressStore::defaultRecord(ProgressRecord::Pack2Unlocked);
        open.set("Lock", 1);
        AppDelegate::shared().saveValueForKey("pack2Unlocked", open);
    }
    stage.tap(*stage.home().playBtn);
    stage.settle();
    tapPack(stage, c.pack);
    ASSERT_EQ(navigationState().gameState, GameState::LevelSelect);

    platform::Log::Capture log;
    c.start(stage, layout, *bundle);
    stage.host.advance(0.5);
    picture(stage, layout, std::string("level-") + c.name);
    // One line says what became of the level, and why.
    EXPECT_EQ(log.count(levelFile(layout, c.unbuilt).filename().string()), 1u)
        << ::testing::PrintToString(log.lines());
    EXPECT_EQ(log.count("Level " + std::to_string(c.unbuilt) +
                        " could not be built; back to the level select"),
              1u);
    EXPECT_EQ(stage.screensOf<GamePlayViewController>(), 0) << "the empty level stayed";
    ASSERT_EQ(stage.screensOf<HomeViewController>(), 1);
    auto& home = stage.home();
    EXPECT_EQ(navigationState().gameState, GameState::LevelSelect);
    EXPECT_EQ(navigationState().currentPack, c.pack);
    EXPECT_FALSE(home.levelSelectView->isHidden());
    EXPECT_EQ(home.packView->alpha(), 1);

    // The player starts another level of the pack, and it is there to play.
    int played = c.playedInstead - 24 * c.pack;
    ASSERT_NE(home.levelSelect().levelButton(played), nullptr);
    EXPECT_FALSE(home.levelSelect().isLocked(played));
    stage.tap(*home.levelSelect().levelButton(played));
    stage.host.advance(3.0);
    auto* screen = level(stage);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(navigationState().currentLevel, c.playedInstead);
    EXPECT_EQ(screen->buildError(), "");
    EXPECT_NE(jarScene().jarBody, nullptr);
    EXPECT_EQ(navigationState().gameState, GameState::Playing);
    levelRuns(stage, *screen);
}

} // namespace damagedinstall

// Every way a level starts, on the tablet and the tall phone (whose levels are the phone's).
TEST(DamagedInstall, ALevelThatCannotBeBuiltTakesThePlayerBackToItsPacksLevelSelect) {
    using namespace damagedinstall;
    for (const auto& layout : {kHomeLayouts[0], kHomeLayouts[2]})
        for (const auto& c : kLevelStarts) {
            SCOPED_TRACE(std::string(layout.name) + ", " + c.name);
            startTheLevelThatIsNotThere(layout, c);
        }
}

namespace damagedinstall {

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// `count` bytes of noise, the same each run.
std::string noise(std::size_t count) {
    std::mt19937 random(80);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xff);
    return bytes;
}

/// Pixels at which `view`, drawn alone, differs with its text and without it: none when its
/// text draws nothing. Drawn with its text again, it must draw as at first.
int textInk(platform::View& view) {
    auto* label = dynamic_cast<platform::Label*>(&view);
    auto* button = dynamic_cast<platform::Button*>(&view);
    std::string text = label ? label->text : button->title(platform::ControlState::Normal);
    auto setText = [&](const std::string& to) {
        if (label)
            label->text = to;
        else
            button->setTitle(to);
    };
    int w = std::max(1, static_cast<int>(std::ceil(view.bounds().width())));
    int h = std::max(1, static_cast<int>(std::ceil(view.bounds().height())));
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    platform::Renderer renderer(platform::PixelTarget{pixels.data(), w, h, w}, 1);
    auto drawn = [&] {
        renderer.draw(view, platform::Color{0.5, 0.5, 0.5, 1});
        return pixels;
    };
    auto with = drawn();
    setText("");
    auto without = drawn();
    setText(text);
    EXPECT_TRUE(drawn() == with) << "\"" << text << "\" drawn again draws otherwise";
    int ink = 0;
    for (std::size_t i = 0; i < with.size(); ++i)
        ink += with[i] != without[i];
    return ink;
}

/// The labels and buttons in `view`'s tree that the window shows with a text in `family`.
void textsIn(platform::View& view, const std::string& family, std::vector<platform::View*>& found) {
    auto* label = dynamic_cast<platform::Label*>(&view);
    auto* button = dynamic_cast<platform::Button*>(&view);
    if ((label && label->font.family == family && !label->text.empty()) ||
        (button && button->titleLabel().font.family == family &&
         !button->title(platform::ControlState::Normal).empty()))
        if (onscreen::shownRect(view))
            found.push_back(&view);
    for (const auto& child : view.subviews())
        textsIn(*child, family, found);
}

struct DamagedFace {
    const char* family;
    /// Texts of the title and the shop in that face, each of which must draw.
    std::vector<std::string> named;
};

const DamagedFace kDamagedFaces[] = {
    {"Cheri",
     {"Settings", "Trophies", "Leaderboard", "Achievements", "Play", "Movie", "Shop",
      "Shell Shop"}},
    {"Cheri Liney", {"Power-ups", "Holy Water", "Parachute", "Shield", "BACK"}},
    {"The Great Escape", {"Keeps every drop in the jar", "Owned", "BUY"}},
    // Drawn in play only (a lost point's minus sign): the label the test adds stands for them.
    {"Pokemon Solid", {}},
    {"Pokemon Hollow", {}},
};

/// Every text the window shows in `face`, its named texts and a "Tottermere" label among
/// them, draws.
void expectEveryTextDrawn(platform::View& window, const DamagedFace& face) {
    std::vector<platform::View*> texts;
    textsIn(window, face.family, texts);
    std::vector<std::string> drawn;
    for (platform::View* view : texts) {
        auto* label = dynamic_cast<platform::Label*>(view);
        std::string text =
            label ? label->text
                  : static_cast<platform::Button*>(view)->title(platform::ControlState::Normal);
        int ink = textInk(*view);
        EXPECT_GE(ink, 10) << "\"" << text << "\" is not drawn";
        if (ink >= 10)
            drawn.push_back(text);
    }
    for (const auto& text : face.named)
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), text), drawn.end())
            << "\"" << text << "\" is not drawn";
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Tottermere"), drawn.end());
}

/// One face of fonts.json sent to 3 KB of noise: it is said once that DejaVu stands in, and
/// every text in that face on the title and in the shop over it draws, as with its font
/// missing; so does a label of that face laid on the title.
void drawWithADamagedFace(const DamagedFace& face) {
    platform::Log::Capture log;
    fs::path damaged;
    std::unique_ptr<DamagedBundle> bundle;
    HomeStage stage(platform::Screen::tablet(), true, [&](testsupport::TestHost& host) {
        damaged = host.home() / "damaged-font.ttf";
        std::ofstream(damaged, std::ios::binary) << noise(3 * 1024);
        auto fonts = nlohmann::json::parse(bytesOf(platform::Paths::bundle() / "fonts.json"));
        ASSERT_TRUE(fonts["faces"].contains(face.family));
        fonts["faces"][face.family]["file"] = damaged.string();
        bundle = std::make_unique<DamagedBundle>(
            host.home(), std::vector<fs::path>{}, std::vector<fs::path>{},
            std::map<fs::path, std::string>{{"fonts.json", fonts.dump()}});
    });
    auto& home = stage.home();
    home.addSubview(platform::Label::make(platform::Rect::make(300, 320, 420, 80), "Tottermere",
                                          platform::Font::named(face.family, 48),
                                          platform::Color::black(),
                                          platform::TextAlignment::Center));
    stage.tap(*home.storeBtn);
    stage.host.advance(0.5);
    ASSERT_NE(HomeStage::findIn<storeViewController>(*stage.app->window), nullptr);

    expectEveryTextDrawn(*stage.app->window, face);
    EXPECT_EQ(log.count("Cannot open font " + damaged.string()), 1u)
        << ::testing::PrintToString(log.lines());
    EXPECT_EQ(log.count("DejaVu stands in"), 1u);
    EXPECT_EQ(log.count("text is not drawn"), 0u) << ::testing::PrintToString(log.lines());
    std::string name = face.family;
    std::replace(name.begin(), name.end(), ' ', '-');
    EXPECT_TRUE(
        stage.host.writeSnapshot(fs::path("damaged-install") / ("tablet-font-" + name + ".png")));
}

} // namespace damagedinstall

// Every face of fonts.json, one at a time.
TEST(DamagedInstall, ADamagedFontFallsBackAsAMissingOneDoes) {
    using namespace damagedinstall;
    fs::create_directories("damaged-install");
    for (const auto& face : kDamagedFaces) {
        SCOPED_TRACE(face.family);
        drawWithADamagedFace(face);
    }
}

namespace damagedinstall {

bool loadingScreenUp() {
    auto& fade = sharedServices().fadeView;
    return fade && fade->superview() && !fade->isHidden();
}

int soundRequests(platform::SoundAction action) {
    const auto& requests = sharedServices().audioPlayer->soundMgr->requests();
    return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                          [&](const auto& r) { return r.action == action; }));
}

/// Launches with the intro watched and runs it to the moment the splash has handed over to
/// the movie screen; answers the root view. The holiday poster was seen at an earlier
/// launch, so the title follows the movie.
platform::View& launchToTheMovie(testsupport::TestHost& host, const platform::Screen& screen) {
    platform::UserDefaults::standard().set("Xmas_Img", 1);
    auto& delegate = host.launch(screen, testsupport::TestHost::Intro::Watch);
    host.advance(3.6); // the splash hands over to the movie 3.61 s after the launch
    host.jump(0.02);
    return *delegate.viewController->view();
}

struct CutMovie {
    const char* name;
    /// Bytes of the tablet's movie kept; `npos`: all of it.
    std::size_t kept;
};

const CutMovie kCutMovies[] = {
    {"cut-at-30-KB", 30 * 1024},
    {"cut-at-150-KB", 150 * 1024},
    {"whole", std::string::npos},
};

/// The intro watched to its end with the tablet's movie cut short: it plays what it holds,
/// one line says it could not be played whole, and it hands over to the home screen as the
/// whole movie does.
void watchTheIntro(const CutMovie& cut) {
    platform::Log::Capture log;
    testsupport::TestHost host;
    std::string movie = bytesOf(platform::Paths::bundle() / "Video.mp4");
    ASSERT_GT(movie.size(), 300u * 1024);
    bool whole = cut.kept >= movie.size();
    std::unique_ptr<DamagedBundle> bundle;
    if (!whole)
        bundle = std::make_unique<DamagedBundle>(
            host.home(), std::vector<fs::path>{}, std::vector<fs::path>{},
            std::map<fs::path, std::string>{{"Video.mp4", movie.substr(0, cut.kept)}});
    platform::View& root = launchToTheMovie(host, platform::Screen::tablet());
    auto movieScreens = [&] {
        int n = 0;
        for (const auto& view : root.subviews())
            n += dynamic_cast<MoviePlayerView*>(view.get()) != nullptr;
        return n;
    };
    ASSERT_EQ(movieScreens(), 1);
    platform::RunLoop::main().runOnce(); // loaded: it plays
    MoviePlayerView* screen = HomeStage::findIn<MoviePlayerView>(root);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->moviePlayer());
    EXPECT_TRUE(screen->moviePlayer()->isPlaying());
    const double length = screen->moviePlayer()->duration(); // as the file gives it, cut or not
    ASSERT_GT(length, 5);

    const double started = host.now();
    while (movieScreens() > 0 && host.now() - started < length + 1)
        host.advance(0.25);
    const double played = host.now() - started;
    if (whole) {
        EXPECT_NEAR(played, length, 0.3);
        EXPECT_EQ(log.count("could not be played whole"), 0u);
    } else {
        EXPECT_LT(played, length - 1) << "a movie cut short ends sooner";
        EXPECT_EQ(log.count("Video.mp4 could not be played whole"), 1u)
            << ::testing::PrintToString(log.lines());
    }
    EXPECT_EQ(log.count("plays without sound"), 0u) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(log.count("cannot be played"), 0u);

    // The same hand-over as the whole movie's.
    EXPECT_EQ(movieScreens(), 0);
    int homes = 0;
    for (const auto& view : root.subviews())
        homes += dynamic_cast<HomeViewController*>(view.get()) != nullptr;
    EXPECT_EQ(homes, 1);
    EXPECT_EQ(navigationState().gameState, GameState::Title);
    EXPECT_FALSE(loadingScreenUp()) << "the home screen's set-up took it down";
    EXPECT_FALSE(sharedServices().audioPlayer->soundMgr->isTrackPlaying());
    EXPECT_EQ(soundRequests(platform::SoundAction::PlayMusic), 1) << "started at the end";
    host.advance(2);
    auto* home = HomeStage::findIn<HomeViewController>(root);
    ASSERT_NE(home, nullptr);
    EXPECT_FALSE(home->playBtn->isHidden());
    EXPECT_TRUE(host.writeSnapshot(fs::path("damaged-install") /
                                   (std::string("tablet-movie-") + cut.name + ".png")));
}

} // namespace damagedinstall

// The tablet's intro movie cut at a few lengths, and whole.
TEST(DamagedInstall, AMovieCutShortSaysSoOnceAndHandsOverToTheHomeScreen) {
    using namespace damagedinstall;
    fs::create_directories("damaged-install");
    for (const auto& cut : kCutMovies) {
        SCOPED_TRACE(cut.name);
        watchTheIntro(cut);
    }
}

namespace damagedinstall {

const std::pair<HomeLayoutCase, const char*> kLevelScreenFiles[] = {
    {kHomeLayouts[0], "GamePlayViewController_ipad.json"},
    {kHomeLayouts[1], "GamePlayViewController_iPhone.json"},
    {kHomeLayouts[2], "GamePlayViewController_iPhone5.json"},
};

/// Level 1 started from its level select without the gameplay screen's file: one line for
/// each start that fails, and the player stays on the level select and goes on from there.
void startWithoutTheLevelScreen(const HomeLayoutCase& layout, const std::string& file) {
    std::unique_ptr<DamagedBundle> bundle;
    HomeStage stage(layout.screen, true, [&](testsupport::TestHost& host) {
        bundle = std::make_unique<DamagedBundle>(host.home(),
                                                 std::vector<fs::path>{"interface/" + file});
    });
    platform::Log::Capture log;
    // The level select loads the gameplay screen ahead while the player chooses.
    EXPECT_EQ(stage.playFirstLevel(), nullptr);
    stage.host.advance(0.5);
    EXPECT_EQ(stage.screensOf<GamePlayViewController>(), 0);
    EXPECT_EQ(log.count(file), 1u) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(log.count("The level cannot be started: " + file), 1u);
    auto& home = stage.home();
    EXPECT_EQ(navigationState().gameState, GameState::LevelSelect);
    EXPECT_FALSE(home.levelSelectView->isHidden());
    picture(stage, layout, "no-level-screen");

    // Tried again, it is said again, once.
    stage.tap(*home.levelSelect().levelButton(1));
    stage.host.advance(0.5);
    EXPECT_EQ(stage.screensOf<GamePlayViewController>(), 0);
    EXPECT_EQ(log.count(file), 2u) << ::testing::PrintToString(log.lines());

    // The player goes on: back to the pack room.
    stage.tap(*home.levelHomeBtn);
    stage.settle();
    EXPECT_EQ(navigationState().gameState, GameState::PackRoom);
}

} // namespace damagedinstall

TEST(DamagedInstall, AMissingGameplayScreenIsSaidOnceForEachStartThatFails) {
    using namespace damagedinstall;
    for (const auto& [layout, file] : kLevelScreenFiles) {
        SCOPED_TRACE(std::string(layout.name) + ", " + file);
        startWithoutTheLevelScreen(layout, file);
    }
}

namespace damagedinstall {

/// Holds `TOTTERMERE_FONTS` at a folder while it lives.
class FontsFolderSetting {
public:
    explicit FontsFolderSetting(const fs::path& folder) {
        ::setenv("TOTTERMERE_FONTS", folder.c_str(), 1);
    }
    ~FontsFolderSetting() { ::unsetenv("TOTTERMERE_FONTS"); }
    FontsFolderSetting(const FontsFolderSetting&) = delete;
    FontsFolderSetting& operator=(const FontsFolderSetting&) = delete;
};

struct WrongFontsFolder {
    const char* name;
    /// Makes the folder, or not, in the test's home and gives its name.
    std::function<fs::path(const fs::path& home)> make;
    /// What the log says of it, and how many times.
    const char* said;
    std::size_t times;
};

const WrongFontsFolder kWrongFontsFolders[] = {
    {"not-there", [](const fs::path& home) { return home / "no-such-fonts"; },
     "TOTTERMERE_FONTS names no folder", 1},
    // Each of the five faces is missing from it, and said so once.
    {"empty",
     [](const fs::path& home) {
         fs::create_directories(home / "fonts");
         return home / "fonts";
     },
     "is not installed; DejaVu stands in", 5},
};

/// `TOTTERMERE_FONTS` at a folder that holds none of the faces: every text of the title and
/// of the shop over it draws with DejaVu from where the system keeps it, and so does a label
/// of each face laid on the title.
void drawWithAWrongFontsFolder(const WrongFontsFolder& wrong) {
    platform::Log::Capture log;
    std::unique_ptr<FontsFolderSetting> setting;
    HomeStage stage(platform::Screen::tablet(), true, [&](testsupport::TestHost& host) {
        setting = std::make_unique<FontsFolderSetting>(wrong.make(host.home()));
    });
    auto& home = stage.home();
    double y = 250;
    for (const auto& face : kDamagedFaces) {
        home.addSubview(platform::Label::make(platform::Rect::make(300, y, 420, 60), "Tottermere",
                                              platform::Font::named(face.family, 40),
                                              platform::Color::black(),
                                              platform::TextAlignment::Center));
        y += 60;
    }
    stage.tap(*home.storeBtn);
    stage.host.advance(0.5);
    ASSERT_NE(HomeStage::findIn<storeViewController>(*stage.app->window), nullptr);

    for (const auto& face : kDamagedFaces) {
        SCOPED_TRACE(face.family);
        expectEveryTextDrawn(*stage.app->window, face);
    }
    EXPECT_EQ(log.count(wrong.said), wrong.times) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(log.count("Cannot open font"), 0u) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(log.count("text is not drawn"), 0u);
    EXPECT_TRUE(stage.host.writeSnapshot(
        fs::path("damaged-install") / (std::string("tablet-fonts-folder-") + wrong.name + ".png")));
}

} // namespace damagedinstall

// A folder that is not there, and one that holds no face.
TEST(DamagedInstall, AWrongFontsFolderStillDrawsEveryText) {
    using namespace damagedinstall;
    fs::create_directories("damaged-install");
    for (const auto& wrong : kWrongFontsFolders) {
        SCOPED_TRACE(wrong.name);
        drawWithAWrongFontsFolder(wrong);
    }
}

namespace damagedinstall {

const std::pair<HomeLayoutCase, const char*> kMovieScreenFiles[] = {
    {kHomeLayouts[0], "MoviePlayerView_ipad.json"},
    {kHomeLayouts[1], "MoviePlayerView.json"},
    {kHomeLayouts[2], "MoviePlayerView.json"},
};

/// The intro without the movie screen's file: one line says so, and the game goes on to the
/// home screen on the turns a movie that cannot be played would, with its music.
void launchWithoutTheMovieScreen(const HomeLayoutCase& layout, const std::string& file) {
    platform::Log::Capture log;
    testsupport::TestHost host;
    DamagedBundle bundle(host.home(), {"interface/" + file});
    platform::View& root = launchToTheMovie(host, layout.screen);
    ASSERT_NE(HomeStage::findIn<MoviePlayerView>(root), nullptr) << "made without its file";
    EXPECT_TRUE(loadingScreenUp());
    platform::RunLoop::main().runOnce(); // where a movie reports its load
    EXPECT_FALSE(loadingScreenUp());
    platform::RunLoop::main().runOnce(); // ... and where one that cannot be played ends
    EXPECT_EQ(HomeStage::findIn<MoviePlayerView>(root), nullptr);
    EXPECT_NE(HomeStage::findIn<HomeViewController>(root), nullptr);
    EXPECT_EQ(navigationState().gameState, GameState::Title);
    EXPECT_FALSE(loadingScreenUp()) << "the home screen's set-up took it down";
    EXPECT_EQ(soundRequests(platform::SoundAction::PlayMusic), 1);
    EXPECT_EQ(log.count(file), 1u) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(log.count("The intro movie screen cannot be shown: " + file), 1u);
    EXPECT_EQ(log.count("; the home screen follows"), 1u);

    host.advance(2);
    auto* home = HomeStage::findIn<HomeViewController>(root);
    ASSERT_NE(home, nullptr);
    EXPECT_FALSE(home->playBtn->isHidden());
    EXPECT_TRUE(host.writeSnapshot(fs::path("damaged-install") /
                                   (std::string(layout.name) + "-no-movie-screen.png")));
}

} // namespace damagedinstall

TEST(DamagedInstall, AMissingMovieScreenGoesOnToTheHomeScreenWithOneLine) {
    using namespace damagedinstall;
    fs::create_directories("damaged-install");
    for (const auto& [layout, file] : kMovieScreenFiles) {
        SCOPED_TRACE(std::string(layout.name) + ", " + file);
        launchWithoutTheMovieScreen(layout, file);
    }
}

namespace damagedinstall {

const std::pair<HomeLayoutCase, const char*> kHomeScreenFiles[] = {
    {kHomeLayouts[0], "HomeViewController_ipad.json"},
    {kHomeLayouts[1], "HomeViewController_iPhone.json"},
    {kHomeLayouts[2], "HomeViewController_iPhone5.json"},
};

/// The intro skipped without the home screen's file: the screen shows the error in place of
/// "Loading...", the log says it once, and those waiting for the home screen hear of it.
void launchWithoutTheHomeScreen(const HomeLayoutCase& layout, const std::string& file) {
    platform::Log::Capture log;
    testsupport::TestHost host;
    DamagedBundle bundle(host.home(), {"interface/" + file});
    int heard = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    auto token = center.addObserver(&heard, HomeViewController::kCannotBeShownNotification,
                                    [&heard](const platform::Notification&) { ++heard; });
    auto& delegate = host.launch(layout.screen);
    host.advance(6.0);
    center.removeObserver(token);
    platform::View& root = *delegate.viewController->view();
    EXPECT_EQ(HomeStage::findIn<HomeViewController>(root), nullptr);
    EXPECT_EQ(HomeStage::findIn<MoviePlayerView>(root), nullptr);
    EXPECT_FALSE(loadingScreenUp());
    std::vector<std::string> shown;
    std::function<void(const platform::View&)> find = [&](const platform::View& view) {
        if (auto* label = dynamic_cast<const platform::Label*>(&view);
            label && onscreen::shownRect(view))
            shown.push_back(label->text);
        for (const auto& child : view.subviews())
            find(*child);
    };
    find(root);
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                            [&](const std::string& text) {
                                return text.starts_with("The home screen cannot be shown: " + file);
                            }),
              1)
        << ::testing::PrintToString(shown);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(log.count(file), 1u) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(log.count("The home screen cannot be shown: " + file), 1u);
    EXPECT_TRUE(host.writeSnapshot(fs::path("damaged-install") /
                                   (std::string(layout.name) + "-no-home-screen.png")));
}

} // namespace damagedinstall

TEST(DamagedInstall, AMissingHomeScreenShowsItsErrorSaidOnce) {
    using namespace damagedinstall;
    fs::create_directories("damaged-install");
    for (const auto& [layout, file] : kHomeScreenFiles) {
        SCOPED_TRACE(std::string(layout.name) + ", " + file);
        launchWithoutTheHomeScreen(layout, file);
    }
}
