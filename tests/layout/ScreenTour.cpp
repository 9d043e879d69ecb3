#include "ScreenTour.h"

#include "NavigationStage.h"

#include "app/AchievementManager.h"
#include "app/AchievementViewer.h"
#include "app/AppDelegate.h"
#include "app/ProgressStore.h"
#include "app/ViewController.h"
#include "gameplay/GamePlayViewController.h"
#include "gameplay/LevelCompleteView.h"
#include "gameplay/LevelHints.h"
#include "gameplay/PowerUps.h"
#include "levels/Levels.h"
#include "menus/HomeViewController.h"
#include "menus/LevelSelect.h"
#include "menus/PackRoom.h"
#include "menus/Storyboard.h"
#include "menus/TitleScene.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvUIDescription.h"
#include "ostrana/ui/OvGenericTableView.h"
#include "ostrana/ui/OvGenericTableViewController.h"
#include "ostrana/ui/OvPullTabViewController.h"
#include "ostrana/ui/OvSessionInterfaceControl.h"
#include "ostrana/ui/OvSkinnedView.h"
#include "ostrana/ui/OvTheming.h"
#include "physics/Box2DAdapter.h"
#include "platform/animation/Layer.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/Window.h"
#include "shared/AppStatus.h"
#include "shared/DeviceLayout.h"
#include "shared/ElementKind.h"
#include "shared/NavigationState.h"
#include "shared/ProgressRecord.h"
#include "shared/SharedServices.h"
#include "shop/EmbeddedStore.h"
#include "shop/StoreBuying.h"
#include "shop/storeViewController.h"
#include "support/LocalService.h"

#include <box2d/box2d.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include <cstdlib>

namespace layoutcheck {

const TourLayout kTourLayouts[3] = {{"tablet", platform::Screen::tablet()},
                                    {"phone", platform::Screen::phone()},
                                    {"tallphone", platform::Screen::tallPhone()}};

namespace {

using platform::Button;
using platform::Point;
using platform::Screen;
using platform::View;

// ------------------------------------------------------------------ what the home holds

/// Sets fields of progress records ("shell", "Count", 500), over what the file holds.
void setRecordField(const std::string& record, const std::string& field, long long value) {
    platform::Value root = ProgressStore::loadProgressFile();
    platform::Value dictionary = root[record];
    dictionary.set(field, value);
    root.set(record, dictionary);
    ASSERT_TRUE(ProgressStore::writeProgressFile(root));
}

/// Levels 1 to 5 of pack 0 won with 6, 5, 0, 3 and 1 half stars: an odd total of 15.
void someStarsWon() {
    seedPack(0, {{1, 6}, {2, 5}, {3, 0}, {4, 3}, {5, 1}});
}

// ------------------------------------------------------------------ the menus

Button* findTitled(View& view, const std::string& title);

/// The game launched on a fresh home, past the splash and the skipped intro movie, on the
/// home screen: `prepare` runs on the home first.
class HomeVisit : public Visit {
public:
    struct Options {
        bool posterSeen = true;
        testsupport::TestHost::Intro intro = testsupport::TestHost::Intro::Skip;
        double seconds = 6.0;
        std::function<void()> prepare;
        /// Runs on the host just before the launch (a local service to talk to).
        std::function<void(testsupport::TestHost&)> beforeLaunch;
    };
    HomeVisit(const Screen& screen, const Options& options) {
        if (options.posterSeen)
            platform::UserDefaults::standard().set("Xmas_Img", 1);
        if (options.prepare)
            options.prepare();
        if (options.beforeLaunch)
            options.beforeLaunch(testHost);
        app = &testHost.launch(screen, options.intro);
        testHost.advance(options.seconds);
    }
    testsupport::TestHost& host() override { return testHost; }

    HomeViewController& home() {
        for (const auto& view : app->viewController->view()->subviews())
            if (auto* found = dynamic_cast<HomeViewController*>(view.get()))
                return *found;
        ADD_FAILURE() << "no home screen";
        throw std::runtime_error("no home screen");
    }
    void tap(const View& view, double settle = 1.0) {
        testHost.tap(testsupport::TestHost::centerInWindow(view));
        testHost.advance(settle);
    }
    /// Taps an outlet of the screen on top by its name, as a touch script does.
    void tapOutlet(const std::string& name, double settle = 1.0) {
        View* view = platform::TouchScript::findOutlet(window(), name);
        ASSERT_NE(view, nullptr) << "no outlet " << name;
        tap(*view, settle);
    }
    /// The button of `within` whose title is `title`.
    Button& buttonTitled(View& within, const std::string& title) {
        if (Button* found = findTitled(within, title))
            return *found;
        ADD_FAILURE() << "no button \"" << title << "\"";
        throw std::runtime_error("no button " + title);
    }
    DeviceLayout layout() const {
        return deviceLayoutFor(appStatus().deviceIsPad, Screen::main().bounds().size.height);
    }
    void openPackRoom() { tap(*home().playBtn); }
    /// The pack room's strip with `pack` in the middle, as a swipe leaves it.
    void showPack(int pack) {
        openPackRoom();
        auto& h = home();
        h.packScroll->setContentOffset({pack * h.packRoom().pageWidth(), 0}, false);
        testHost.advance(0.5);
    }
    void openPack(int pack, double settle = 1.0) {
        showPack(pack);
        tap(*home().packRoom().packButton(pack), settle);
    }
    /// The blocks, ice and title words of the title's scene.
    void targetTitleScene() {
        b2World* world = home().titleScene() ? home().titleScene()->physicsWorld() : nullptr;
        for (b2Body* body = world ? world->GetBodyList() : nullptr; body; body = body->GetNext())
            if (View* view = Box2DAdapter::viewOf(body))
                if (touchable(view->tag))
                    touchTargets.push_back(view);
    }
    static bool touchable(int tag) {
        auto kind = static_cast<ElementKind>(tag);
        return kind == ElementKind::Block || kind == ElementKind::Ice ||
               (tag >= static_cast<int>(ElementKind::TitleBlock1) &&
                tag <= static_cast<int>(ElementKind::TitleBlock4));
    }

    AppDelegate* app = nullptr;

private:
    testsupport::TestHost testHost;
};

using HomeStep = std::function<void(HomeVisit&)>;

Button* findTitled(View& view, const std::string& title) {
    if (auto* button = dynamic_cast<Button*>(&view);
        button && button->title(platform::ControlState::Normal) == title)
        return button;
    for (const auto& child : view.subviews())
        if (Button* found = findTitled(*child, title))
            return found;
    return nullptr;
}

Stop home(std::string name, HomeStep step, HomeVisit::Options options = {}) {
    return {std::move(name), [step, options](const Screen& screen) -> std::unique_ptr<Visit> {
                auto visit = std::make_unique<HomeVisit>(screen, options);
                if (step)
                    step(*visit);
                return visit;
            }};
}

HomeVisit::Options preparedBy(std::function<void()> prepare) {
    HomeVisit::Options options;
    options.prepare = std::move(prepare);
    return options;
}

HomeVisit::Options
launchedFor(double seconds, bool posterSeen = true,
            testsupport::TestHost::Intro intro = testsupport::TestHost::Intro::Skip) {
    HomeVisit::Options options;
    options.seconds = seconds;
    options.posterSeen = posterSeen;
    options.intro = intro;
    return options;
}

void openShopFromTitle(HomeVisit& v) {
    v.tap(*v.home().storeBtn);
}

storeViewController& shopOn(HomeVisit& v) {
    for (const auto& view : v.home().subviews())
        if (auto* shop = dynamic_cast<storeViewController*>(view.get()))
            return *shop;
    ADD_FAILURE() << "no shop";
    throw std::runtime_error("no shop");
}

void scrollToEnd(platform::ScrollView& scroll) {
    double bottom = std::max(0.0, scroll.contentSize().height - scroll.bounds().height());
    scroll.setContentOffset({0, bottom}, false);
}

// ------------------------------------------------------------------ storyboards

/// A caption drawn into a storyboard's panel: its picture, its box and text size in the
/// picture's pixels (as the art's manifest lists them), and its words.
struct StoryCaption {
    std::string picture;
    platform::Rect box;
    double size = 0;
    std::string text;
    /// Its place in the comic's reading order.
    int order = 0;
};

/// The captions of pack `pack`'s comic in reading order, from the art's manifest.
std::vector<StoryCaption> storyCaptions(int pack) {
    std::vector<StoryCaption> captions;
    std::ifstream in(platform::Paths::bundle() / "images" / "manifest.json");
    auto manifest = nlohmann::json::parse(in, nullptr, false);
    if (manifest.is_discarded() || !manifest.contains("images"))
        return captions;
    for (int panel = 1; panel <= 4; ++panel) {
        std::string picture = Storyboard::panelImage(pack, panel);
        for (const auto& entry : manifest["images"]) {
            if (entry.value("name", "") != picture || !entry.contains("captions"))
                continue;
            for (const auto& c : entry["captions"]) {
                const auto& b = c["box"];
                captions.push_back({picture,
                                    platform::Rect::make(b[0].get<double>(), b[1].get<double>(),
                                                         b[2].get<double>(), b[3].get<double>()),
                                    c["size"].get<double>(), c["text"].get<std::string>(),
                                    c.value("order", 0)});
            }
        }
    }
    std::stable_sort(
        captions.begin(), captions.end(),
        [](const StoryCaption& a, const StoryCaption& b) { return a.order < b.order; });
    return captions;
}

// A caption reads when it lies whole on the window at 14 points or more.
constexpr double kCaptionReadable = 14;
// ... and stays so for this long, time enough to read it.
constexpr double kCaptionHeld = 0.5;

/// Where `box` (in pixels of the panel picture `picture`) is shown now, in window points,
/// and how many points a pixel of the picture takes there, from the comic's layer as its
/// running steps show it; nothing while its panel is not up.
std::optional<std::pair<platform::Rect, double>>
shownOnComic(Storyboard& story, int pack, const std::string& picture, const platform::Rect& box) {
    auto& comic = story.comic(pack);
    if (!comic || !story.SB_view)
        return std::nullopt;
    const platform::ImageView* panel = nullptr;
    platform::Point origin{0, 0};
    auto named = [&](const platform::ImageView* view) {
        return view && view->image() && view->image()->name() == picture;
    };
    if (named(comic.get()))
        panel = comic.get();
    for (const auto& child : comic->subviews())
        if (auto* picture = dynamic_cast<const platform::ImageView*>(child.get());
            !panel && named(picture)) {
            panel = picture;
            origin = picture->frame().origin;
        }
    if (!panel || panel->image()->pixelSize().width <= 0)
        return std::nullopt;
    double perPixel = panel->bounds().width() / panel->image()->pixelSize().width;
    auto shown = comic->layer()->presentation();
    const auto& t = shown.transform;
    platform::Point middle{comic->bounds().midX(), comic->bounds().midY()};
    auto place = [&](double x, double y) {
        double dx = origin.x + x * perPixel - middle.x, dy = origin.y + y * perPixel - middle.y;
        return story.SB_view->convertPointTo({shown.position.x + t.m11 * dx + t.m21 * dy,
                                              shown.position.y + t.m12 * dx + t.m22 * dy},
                                             nullptr);
    };
    platform::Point a = place(box.minX(), box.minY());
    platform::Point b = place(box.maxX(), box.maxY());
    return std::make_pair(platform::Rect::make(std::min(a.x, b.x), std::min(a.y, b.y),
                                               std::fabs(b.x - a.x), std::fabs(b.y - a.y)),
                          perPixel * std::hypot(t.m11, t.m12));
}

/// Where the caption is shown now, and its text size in points; nothing while its panel is
/// not up.
std::optional<std::pair<platform::Rect, double>> shownCaption(Storyboard& story, int pack,
                                                              const StoryCaption& caption) {
    auto shown = shownOnComic(story, pack, caption.picture, caption.box);
    if (shown)
        shown->second *= caption.size;
    return shown;
}

/// A badge allowed to stand still, cut by the window's edge, showing at most `shown` points
/// of its width: on the tall phone the third comic starts with a sliver of its first badge at
/// the left edge, which goes when the zoom starts a second later.
struct CutBadge {
    int pack;
    DeviceLayout layout;
    int number;
    double shown;
};
constexpr CutBadge kCutBadges[] = {{3, DeviceLayout::TallPhone, 1, 5}};

bool cutBadgeAllowed(int pack, DeviceLayout layout, int number, const platform::Rect& badge,
                     const platform::Rect& window) {
    double shown = std::min(badge.maxX(), window.maxX()) - std::max(badge.minX(), window.minX());
    return std::any_of(std::begin(kCutBadges), std::end(kCutBadges), [&](const CutBadge& cut) {
        return cut.pack == pack && cut.layout == layout && cut.number == number &&
               shown <= cut.shown + 0.5;
    });
}

/// Each panel's number badge, drawn at its top left (30, 26, 70 × 56 pixels of a
/// 1024-pixel picture, in a rim 4 pixels wide), stands whole on the window or not at all: a
/// badge the window's edge cuts as the comic pans past is fine, but not one that stands
/// still, cut, for `kCaptionHeld` (`cutFor`: how long each has stood cut so far, advanced by
/// `step`; `last`: where each was at the step before), `kCutBadges` aside. Judged on the
/// phones, whose comics are laid out for them; the tablet's comics keep their own camera.
void badgesWholeOrOut(HomeVisit& v, Storyboard& story, int pack, std::array<double, 5>& cutFor,
                      std::array<std::optional<platform::Rect>, 5>& last, double step) {
    if (v.layout() == DeviceLayout::Tablet)
        return;
    platform::Rect window = v.window().bounds();
    for (int number = 1; number <= 4; ++number) {
        std::string picture = Storyboard::panelImage(pack, number);
        auto image = platform::Image::named(picture);
        double perMille = image ? image->pixelSize().width / 1024 : 0;
        if (perMille <= 0)
            continue;
        platform::Rect badge =
            platform::Rect::make(28 * perMille, 24 * perMille, 74 * perMille, 60 * perMille);
        auto shown = shownOnComic(story, pack, picture, badge);
        if (!shown)
            continue;
        const platform::Rect& r = shown->first;
        auto& before = last[static_cast<std::size_t>(number)];
        bool still = before && std::fabs(before->minX() - r.minX()) < 0.5 &&
                     std::fabs(before->minY() - r.minY()) < 0.5 &&
                     std::fabs(before->width() - r.width()) < 0.5;
        before = r;
        bool cut = window.intersects(r) && !window.contains(r) &&
                   !cutBadgeAllowed(pack, v.layout(), number, r, window);
        double& held = cutFor[static_cast<std::size_t>(number)];
        if (held < 0)
            continue; // told once
        held = cut && still ? held + step : 0;
        if (held >= kCaptionHeld - 1e-9) {
            ADD_FAILURE() << "storyboard " << pack << ": the badge \"" << number
                          << "\" stands cut by the window's edge at " << r.minX() << ", "
                          << r.minY() << " (" << r.width() << " x " << r.height() << ")";
            held = -1;
        }
    }
}

/// Plays pack `pack`'s storyboard to the end of the first half second in which caption
/// `index` reads whole, and fails when it never does.
void playToCaption(HomeVisit& v, int pack, std::size_t index) {
    auto captions = storyCaptions(pack);
    ASSERT_LT(index, captions.size()) << "the art's manifest lists too few captions";
    const StoryCaption& caption = captions[index];
    v.openPack(pack - 1, 0.05);
    auto& story = v.home().storyboard();
    v.covers = {story.SB_view.get()};
    platform::Rect window = v.window().bounds();
    constexpr double kStep = 0.05;
    double readFor = 0;
    std::array<double, 5> badgesCut{};
    std::array<std::optional<platform::Rect>, 5> badgesAt{};
    for (double t = 0; t < 12; t += kStep) {
        badgesWholeOrOut(v, story, pack, badgesCut, badgesAt, kStep);
        auto shown = shownCaption(story, pack, caption);
        bool reads = shown && shown->second >= kCaptionReadable && shown->first.minX() >= -0.5 &&
                     shown->first.minY() >= -0.5 && shown->first.maxX() <= window.maxX() + 0.5 &&
                     shown->first.maxY() <= window.maxY() + 0.5;
        readFor = reads ? readFor + kStep : 0;
        if (readFor >= kCaptionHeld - 1e-9)
            return;
        v.host().advance(kStep);
    }
    ADD_FAILURE() << "the caption \"" << caption.text << "\" of storyboard " << pack
                  << " never reads whole on the window at " << kCaptionReadable
                  << " points or more for " << kCaptionHeld << " s";
}

/// Each locked pack's storyboard at the moment each of its captions has read whole for half
/// a second, and at its end with its buttons in: the comic covers the window throughout.
void addStoryboardStops(std::vector<Stop>& stops) {
    for (int pack : {2, 3, 4}) {
        std::string name = "storyboard-" + std::to_string(pack);
        std::size_t count = storyCaptions(pack).size();
        EXPECT_GT(count, 0u) << "the art's manifest lists no captions of " << name;
        for (std::size_t i = 0; i < count; ++i)
            stops.push_back(home(name + "-caption-" + std::to_string(i + 1),
                                 [pack, i](HomeVisit& v) { playToCaption(v, pack, i); }));
        stops.push_back(home(name, [pack](HomeVisit& v) {
            v.openPack(pack - 1, 10.0);
            v.covers = {v.home().storyboard().SB_view.get()};
        }));
    }
}

// ------------------------------------------------------------------ alerts and pages

/// The rate prompt, the shop's progress overlay and the about page while it scrolls.
void addMenuAlertStops(std::vector<Stop>& stops) {
    // The seventh launch a day after the first asks for a rating, over the home screen.
    stops.push_back(home("rate-prompt", {}, preparedBy([] {
                             platform::Settings::overrideForTesting(
                                 platform::Settings::kStoreAddress,
                                 std::string("https://store.example.com/tottermere"));
                             auto& defaults = platform::UserDefaults::standard();
                             defaults.set("RatePromptFirstUseDate", 0.0);
                             defaults.set("RatePromptUseCount", 6);
                         })));
    stops.push_back(home(
        "shop-saving",
        [](HomeVisit& v) {
            openShopFromTitle(v);
            shopOn(v).wallPaperBtnTapped(1);
            v.host().advance(0.1);
        },
        preparedBy([] { setRecordField("shell", "Count", 5000); })));
    stops.push_back(home("settings-about-scrolling", [](HomeVisit& v) {
        v.tap(*v.home().optionBtn);
        v.tapOutlet("aboutUsBtn");
        if (auto* scroll = dynamic_cast<platform::ScrollView*>(
                platform::TouchScript::findOutlet(v.window(), "aboutScroll"))) {
            // Part way down, a line half under the page's lower edge.
            double bottom = std::max(0.0, scroll->contentSize().height - scroll->bounds().height());
            scroll->setContentOffset({0, std::round(bottom * 0.45) + 7}, false);
        }
        v.host().advance(0.5);
    }));
}

// ------------------------------------------------------------------ the social pull tab

/// The home screen against the local social service, whose news feed holds two banners that
/// each link to a story page; the social interface is installed before the launch starts the
/// session, as the program does.
class TabVisit : public Visit {
public:
    explicit TabVisit(const Screen& screen) {
        HomeVisit::Options options;
        options.beforeLaunch = [this](testsupport::TestHost& host) {
            OvTheming::releaseSharedInstance();
            local = std::make_unique<testsupport::LocalService>(host);
            serveNews();
            OvSessionInterfaceControl::install();
        };
        home = std::make_unique<HomeVisit>(screen, options);
    }
    ~TabVisit() override {
        OvFetchManager::sharedInstance().stopFetching();
        OvSessionInterfaceControl::uninstall();
        home.reset();
        OvTheming::releaseSharedInstance();
    }
    testsupport::TestHost& host() override { return home->host(); }

    OvPullTabViewController* tab() const { return OvSessionInterfaceControl::pullTab(); }
    /// Waits (bounded, in real time) for the tab's news feed, lets it slide out on the clock
    /// and judges it as floating over the menus.
    void waitForTab() {
        EXPECT_TRUE(testsupport::LocalService::waitUntil([&] {
            return tab() && tab()->state() != OvPullTabViewController::Offscreen &&
                   tab()->primaryViewController() &&
                   tab()->primaryViewController()->rowReadyForDisplay();
        })) << "no pull tab came";
        host().advance(0.5);
        if (tab())
            overlays = {tab()->view().get()};
    }
    /// The tab's handle (or any item of its skin), tapped as a finger does.
    void tapTabItem(const std::string& itemId) {
        ASSERT_TRUE(tab() && tab()->shownPullTabView());
        OvSkinnedView& view = *tab()->shownPullTabView();
        platform::Rect rect = OvTheming::dimensionsFromItem(view.skinItemForId(itemId));
        host().tap(view.convertPointTo(rect.center(), nullptr));
        host().advance(0.3);
    }
    /// Where the tab stands: over the title on the tablet, over the pack room on phones.
    void showTab() {
        if (home->layout() != DeviceLayout::Tablet) {
            home->openPackRoom();
        } else {
            // The title scene's blocks and ice take taps: the tab must leave them clear.
            home->targetTitleScene();
            touchTargets = home->touchTargets;
        }
        waitForTab();
    }

    std::unique_ptr<HomeVisit> home;

private:
    void serveNews() {
        std::string image = local->url("images/advert_global.png");
        std::string story = local->url("lite/story.ouid");
        std::string banner = R"({"type": "banner", "title": "Fresh levels", "text": "Pack 2",
                                 "image": ")" +
                             image + R"(", "href": ")" + story + R"("})";
        auto envelope = [](const std::string& data) {
            return R"({"meta": {"type": "uidesc", "timestamp": 1772442000}, "data": )" + data + "}";
        };
        local->service().script(
            {.path = "/lite/newsfeed.ouid",
             .body = envelope(R"({"groups": [{"items": [)" + banner + ", " + banner + "]}]}")});
        local->service().script(
            {.path = "/lite/story.ouid",
             .body = envelope(
                 R"({"groups": [{"items": [{"type": "list_item", "text": "Pack 2 is out"}]}]})")});
    }

    std::unique_ptr<testsupport::LocalService> local;
};

Stop pullTab(std::string name, std::function<void(TabVisit&)> step) {
    return {std::move(name), [step](const Screen& screen) -> std::unique_ptr<Visit> {
                auto visit = std::make_unique<TabVisit>(screen);
                step(*visit);
                return visit;
            }};
}

/// The pull tab with its news banner, closed to its handle and open on a page, where each
/// layout shows it (the tablet's title, the phones' pack room), and over the phones' level
/// select.
void addPullTabStops(std::vector<Stop>& stops) {
    stops.push_back(pullTab("pulltab-banner", [](TabVisit& v) { v.showTab(); }));
    stops.push_back(pullTab("pulltab-closed", [](TabVisit& v) {
        v.showTab();
        v.tapTabItem("newstab");
    }));
    stops.push_back(pullTab("pulltab-open", [](TabVisit& v) {
        v.showTab();
        // The page covers the menus on purpose: the player opened it.
        v.overlays.clear();
        v.panels = {v.tab() ? v.tab()->view().get() : nullptr};
        ASSERT_TRUE(v.tab() && v.tab()->primaryViewController());
        auto& table = v.tab()->primaryViewController()->tableView();
        v.host().tap(table.convertPointTo(table.rectForRow({0, 0}).center(), nullptr));
        v.host().advance(0.05);
        EXPECT_TRUE(testsupport::LocalService::waitUntil([&] {
            auto* incoming = v.tab() ? v.tab()->incomingViewController() : nullptr;
            return incoming && incoming->currentUIDescription()->dataAvailable();
        })) << "the story page did not come";
        v.host().advance(0.6);
    }));
    auto levels = [](TabVisit& v) {
        v.home->openPack(0);
        if (v.home->layout() != DeviceLayout::Tablet)
            v.waitForTab();
    };
    stops.push_back(pullTab("pulltab-banner-levels", levels));
    stops.push_back(pullTab("pulltab-closed-levels", [levels](TabVisit& v) {
        levels(v);
        if (v.home->layout() != DeviceLayout::Tablet)
            v.tapTabItem("newstab");
    }));
}

// ------------------------------------------------------------------ a level

/// A level opened on the real gameplay screen past its zoom, as level select opens it.
class LevelVisit : public Visit {
public:
    LevelVisit(const Screen& screen, int level) : stage(level, screen) {}
    testsupport::TestHost& host() override { return stage.host; }
    void tap(Button* button, double settle = 1.0) {
        stage.tapButton(button);
        stage.host.advance(settle);
    }
    NavigationStage stage;
};

using LevelStep = std::function<void(LevelVisit&)>;

/// The level-start achievement bar, while it stands over the lower part of the level: it
/// covers the level on purpose (a touch takes it away), and its rows lie whole on it.
void declareLevelStartBar(Visit& v, const GamePlayViewController& screen) {
    if (auto bar = screen.achievementBar(); bar && bar->bgView && !bar->bgView->isHidden())
        v.panels.push_back(bar->bgView.get());
}

/// The wooden strip along the bottom edge under the level-complete view: the shop's list
/// runs on under it on purpose (the strip takes the taps that land on it), so what it draws
/// over is hidden.
void declareResultsStrip(Visit& v, GamePlayViewController& screen) {
    if (auto* strip = screen.embeddedStore().panelImage(false); strip && strip->superview())
        v.panels.push_back(strip);
}

Stop level(std::string name, int number, LevelStep step) {
    return {std::move(name), [number, step](const Screen& screen) -> std::unique_ptr<Visit> {
                auto visit = std::make_unique<LevelVisit>(screen, number);
                if (step)
                    step(*visit);
                declareLevelStartBar(*visit, *visit->stage.screen);
                declareResultsStrip(*visit, *visit->stage.screen);
                return visit;
            }};
}

/// Level 1 won once the level-start achievement bar has slid away: the level-complete view
/// with the shop below it.
void win(LevelVisit& v) {
    v.stage.host.advance(AchievementViewer::kStayDuration + 2 * AchievementViewer::kSlideDuration);
    v.stage.land();
    v.stage.host.advance(2.0);
}

/// Level 1 won at once, while the level-start achievement bar still shows.
void winAtOnce(LevelVisit& v) {
    v.stage.land();
    v.stage.host.advance(2.0);
}

/// Reward level 97 left alone until its countdown ends: its results ("Failed!"); `atEnd`
/// scrolls the phones' results to their end and slides the tablet's panel up.
void winReward(LevelVisit& v, bool atEnd) {
    for (int i = 0; i < 60 * 25 && !v.stage.screen->progress().levelCompleteReached; ++i)
        v.stage.ticks(1);
    ASSERT_TRUE(v.stage.screen->progress().levelCompleteReached);
    v.host().advance(2.5);
    if (!atEnd)
        return;
    if (Button* slide = v.stage.screen->embeddedStore().upDownButton(); slide && !slide->isHidden())
        v.tap(slide);
    else if (auto* scroll = v.stage.screen->resultsView().panelScroll())
        scrollToEnd(*scroll);
    v.host().advance(1.0);
}

// ------------------------------------------------------------------ the gameplay screen's own

/// The pieces a finger acts on (blocks, ice, flip teeth, bottles, glue blocks) count as
/// controls: a hint's text must not lie on one.
void targetPieces(Visit& v, GamePlayViewController& screen) {
    for (b2Body* body : screen.elementBodies()) {
        View* view = body ? Box2DAdapter::viewOf(body) : nullptr;
        if (!view)
            continue;
        auto kind = static_cast<ElementKind>(view->tag);
        if (kind == ElementKind::Block || kind == ElementKind::Ice ||
            kind == ElementKind::FlipTeeth || kind == ElementKind::WineBottle ||
            kind == ElementKind::GlueBlock)
            v.touchTargets.push_back(view);
    }
}

/// The level-complete view of level 1 with its shop in sight: on tablets the panel slid up,
/// on phones the view scrolled down to the shop's first row; `atEnd` goes on to the list's
/// last row.
void showCompleteShop(LevelVisit& v, bool atEnd) {
    win(v);
    auto& store = v.stage.screen->embeddedStore();
    if (Button* slide = store.upDownButton(); slide && !slide->isHidden()) {
        v.tap(slide);
        if (atEnd)
            scrollToEnd(*store.storeRows().storeScrollView);
    } else if (auto* scroll = v.stage.screen->resultsView().panelScroll()) {
        if (atEnd) {
            scrollToEnd(*scroll);
        } else {
            // The list's top a little below the window's top edge, as a player's scroll
            // leaves it.
            View* list = store.storeRows().storeScrollView.get();
            double top = list ? list->convertRectTo(list->bounds(), scroll).minY() : 0;
            scroll->setContentOffset({0, std::max(0.0, top - 20)}, false);
        }
    }
    v.host().advance(1.0);
}

/// The level-complete view of level 1 on its way to the shop: on the phones scrolled until
/// the shop's board has risen halfway over the level's top edge (its top 20 points below the
/// window's), where the star slots, retry and pause stand; on the tablet half way through
/// the panel's slide up.
void showCompleteShopRising(LevelVisit& v) {
    win(v);
    auto& store = v.stage.screen->embeddedStore();
    if (Button* slide = store.upDownButton(); slide && !slide->isHidden()) {
        v.tap(slide, 0.17);
        return;
    }
    View* panel = v.stage.screen->resultsView().panel();
    auto* scroll = v.stage.screen->resultsView().panelScroll();
    ASSERT_TRUE(panel && scroll);
    // The shop's board: the panel's painted view below the card.
    const View* board = nullptr;
    for (const auto& child : panel->subviews())
        if (!dynamic_cast<const platform::ImageView*>(child.get()) &&
            child->backgroundColor().alpha >= 0.5 && !board)
            board = child.get();
    ASSERT_NE(board, nullptr) << "no shop board in the results' panel";
    double top = board->convertRectTo(board->bounds(), scroll).minY();
    scroll->setContentOffset({0, top - 20}, false);
    v.host().advance(1.0);
}

/// The gameplay screen over the home screen, once a level has been opened from level select.
GamePlayViewController* gameplayOn(HomeVisit& v) {
    for (const auto& view : v.app->viewController->view()->subviews())
        if (auto* screen = dynamic_cast<GamePlayViewController*>(view.get()))
            return screen;
    return nullptr;
}

/// Level 1 opened from level select with `count` achievements on offer (a fresh home offers
/// two: one more is opened, or one of them is done first), past its zoom, when its bar stands
/// with every row over the lower part of the level.
void startWithAchievements(HomeVisit& v, std::size_t count) {
    auto& manager = *sharedServices().achievementManager;
    for (const auto& record : manager.getAllAchievementsData()) {
        std::size_t offered = manager.selectAchievementsForLevelID(1).size();
        if (offered == count || record.isCompleted() || record.minLvlID > 1)
            continue;
        if (offered < count && !record.lockFlag)
            manager.setLock(true, record.ID);
        else if (offered > count && record.lockFlag)
            manager.setCompleteStatus(-1, record.ID);
    }
    ASSERT_EQ(manager.selectAchievementsForLevelID(1).size(), count);
    v.openPack(0);
    // The zoom (2.5 s) and the bar's slide in (0.5 s).
    v.tap(*v.home().levelSelect().levelButton(1), 3.2);
    GamePlayViewController* screen = gameplayOn(v);
    ASSERT_NE(screen, nullptr) << "level 1 did not open";
    auto bar = screen->achievementBar();
    ASSERT_TRUE(bar && bar->bgView) << "no level-start bar";
    std::size_t titles = 0;
    for (const auto& row : bar->bgView->subviews())
        if (auto* label = dynamic_cast<const platform::Label*>(row.get());
            label && label->font.family == "Cheri")
            ++titles;
    EXPECT_EQ(titles, count) << "a row for each achievement, all at once";
    targetPieces(v, *screen);
    declareLevelStartBar(v, *screen);
}

/// The hinted levels whose start the tour visits: the few a phone makes tight (levelcheck
/// holds every level's hint clear of the buttons and the pieces in every layout), or all of
/// them with TOTTERMERE_TOUR_EVERY_HINT set (scripts/screen-pictures sets it).
std::vector<int> hintedStarts() {
    if (!std::getenv("TOTTERMERE_TOUR_EVERY_HINT"))
        return {10, 17, 28, 55, 59, 62};
    std::vector<int> all;
    for (int hinted : LevelHints::kHintedLevels)
        if (hinted < Levels::kFirstRewardLevel) // the reward level's is the "reward" stop
            all.push_back(hinted);
    return all;
}

/// The screens of play that only some levels show: a reward level's countdown, the hints
/// that levels give when they start, and the shop of the level-complete view at both ends
/// of its list.
void addGameplayStops(std::vector<Stop>& stops) {
    stops.push_back(level("reward", 97, [](LevelVisit& v) {
        targetPieces(v, *v.stage.screen);
        v.host().advance(0.5);
    }));
    for (int hinted : hintedStarts())
        stops.push_back(level("hint-" + std::to_string(hinted), hinted, [](LevelVisit& v) {
            targetPieces(v, *v.stage.screen);
            v.host().advance(0.5);
        }));
    stops.push_back(home("level-start-1", [](HomeVisit& v) { startWithAchievements(v, 1); }));
    stops.push_back(home("level-start-3", [](HomeVisit& v) { startWithAchievements(v, 3); }));
    // The shop opened from the pause menu, over the paused level.
    stops.push_back(home("pause-shop", [](HomeVisit& v) {
        v.openPack(0);
        v.tap(*v.home().levelSelect().levelButton(1), 3.0);
        v.tapOutlet("pauseBtn");
        v.tapOutlet("storePBtn");
    }));
    // The shop the promotion opens, over the level in play.
    stops.push_back(home("promo-shop", [](HomeVisit& v) {
        v.openPack(0);
        v.tap(*v.home().levelSelect().levelButton(1), 3.0);
        // The fifth restart in a row offers the shop.
        for (int i = 0; i < 5; ++i)
            v.tapOutlet("resetBtn", 0.0);
        v.host().advance(1.0);
        v.tapOutlet("storeSpBtn");
    }));
    stops.push_back(level("complete-shop-rising", 1, showCompleteShopRising));
    stops.push_back(level("complete-shop", 1, [](LevelVisit& v) { showCompleteShop(v, false); }));
    stops.push_back(
        level("complete-shop-end", 1, [](LevelVisit& v) { showCompleteShop(v, true); }));
}

std::vector<Stop> makeStops() {
    std::vector<Stop> stops;
    // Start-up: the publisher's splash, the studio logo, the intro movie, the poster.
    stops.push_back(home("splash", {}, launchedFor(0.5)));
    stops.push_back(home("logo", {}, launchedFor(2.0)));
    stops.push_back(home("logo-end", {}, launchedFor(3.4)));
    stops.push_back(home("movie", {}, launchedFor(5.0, true, testsupport::TestHost::Intro::Watch)));
    stops.push_back(home("poster", {}, launchedFor(6.0, false)));

    // The title and its sheets.
    stops.push_back(home("title", [](HomeVisit& v) { v.targetTitleScene(); }));
    stops.push_back(home("leaderboard", [](HomeVisit& v) { v.tap(*v.home().GCLeaderBoardBtn); }));
    stops.push_back(home("achievements", [](HomeVisit& v) {
        // The tablet's Trophies button opens the list; on phones the achievement button does.
        bool tablet = v.layout() == DeviceLayout::Tablet;
        v.tap(tablet ? v.buttonTitled(*v.home().bgView, "Trophies") : *v.home().GCAchievementBtn);
    }));
    stops.push_back(home("achievement-sheet", [](HomeVisit& v) {
        v.tap(*v.home().GCAchievementBtn);
        // On phones the list opens first; its own button opens the sheet.
        if (v.layout() != DeviceLayout::Tablet)
            v.tap(v.buttonTitled(*v.home().achievementView, "Game Center"));
    }));

    // The pack room and level select.
    stops.push_back(home("packroom", [](HomeVisit& v) { v.openPackRoom(); }));
    stops.push_back(home(
        "packroom-stars", [](HomeVisit& v) { v.openPackRoom(); }, preparedBy(someStarsWon)));
    stops.push_back(home("packroom-locked", [](HomeVisit& v) { v.showPack(1); }));
    stops.push_back(home("packroom-reward-locked", [](HomeVisit& v) { v.openPack(4); }));
    stops.push_back(home(
        "levels", [](HomeVisit& v) { v.openPack(0); }, preparedBy(someStarsWon)));
    stops.push_back(home("levels-fresh", [](HomeVisit& v) { v.openPack(0); }));
    stops.push_back(home(
        "levels-reward", [](HomeVisit& v) { v.openPack(4); },
        preparedBy([] { setRecordField("rewardPack", "LockFlag", 1); })));
    stops.push_back(home(
        "levels-reward-locked",
        [](HomeVisit& v) {
            v.openPack(4);
            v.tap(*v.home().levelScroll->viewWithTag(6));
        },
        preparedBy([] { setRecordField("rewardPack", "LockFlag", 1); })));

    addStoryboardStops(stops);

    // Settings and its pages.
    stops.push_back(home("settings", [](HomeVisit& v) { v.tap(*v.home().optionBtn); }));
    stops.push_back(home("settings-reset", [](HomeVisit& v) {
        v.tap(*v.home().optionBtn);
        v.tapOutlet("resetGameBtn");
    }));
    stops.push_back(home("settings-confirm", [](HomeVisit& v) {
        v.tap(*v.home().optionBtn);
        v.tapOutlet("resetGameBtn");
        v.tapOutlet("infoBtn");
    }));
    stops.push_back(home("settings-about", [](HomeVisit& v) {
        v.tap(*v.home().optionBtn);
        v.tapOutlet("aboutUsBtn");
    }));
    stops.push_back(home("settings-about-end", [](HomeVisit& v) {
        v.tap(*v.home().optionBtn);
        v.tapOutlet("aboutUsBtn");
        if (auto* scroll = dynamic_cast<platform::ScrollView*>(
                platform::TouchScript::findOutlet(v.window(), "aboutScroll")))
            scrollToEnd(*scroll);
        v.host().advance(0.5);
    }));

    // The shop over the title, its list scrolled, and its pop-ups.
    stops.push_back(home("shop", openShopFromTitle));
    stops.push_back(home("shop-end", [](HomeVisit& v) {
        openShopFromTitle(v);
        scrollToEnd(*shopOn(v).storeRows().storeScrollView);
        v.host().advance(0.5);
    }));
    stops.push_back(home("shop-refusal", [](HomeVisit& v) {
        openShopFromTitle(v);
        shopOn(v).shieldBtnTapped();
        v.host().advance(1.0);
    }));
    stops.push_back(home(
        "shop-saved",
        [](HomeVisit& v) {
            openShopFromTitle(v);
            shopOn(v).wallPaperBtnTapped(1);
            v.host().advance(1.0);
        },
        preparedBy([] { setRecordField("shell", "Count", 5000); })));
    stops.push_back(home(
        "shop-not-saved",
        [](HomeVisit& v) {
            openShopFromTitle(v);
            platform::PhotoAlbum::failSavesWith("The disk is full.");
            shopOn(v).wallPaperBtnTapped(1);
            v.host().advance(1.0);
            platform::PhotoAlbum::failSavesWith(std::nullopt);
        },
        preparedBy([] { setRecordField("shell", "Count", 5000); })));

    // A level in play, with power-ups in stock, and what opens over it.
    auto stocked = [] {
        for (const char* record : {"holywater", "parachute", "shield"})
            setRecordField(record, "Count", 2);
    };
    stops.push_back(level("level", 1, [stocked](LevelVisit& v) {
        stocked();
        v.stage.screen->powerUps().refreshPowerUpButtons();
        v.host().advance(0.5);
    }));
    stops.push_back(level("pause", 1, [](LevelVisit& v) {
        v.stage.openPause();
        v.host().advance(1.0);
    }));
    stops.push_back(level("promo", 1, [](LevelVisit& v) {
        // The fifth restart in a row offers the shop.
        for (int i = 0; i < 5; ++i)
            v.stage.tapButton(v.stage.screen->retryButton());
        v.host().advance(1.0);
    }));
    stops.push_back(level("complete", 1, win));
    stops.push_back(level("complete-early", 1, winAtOnce));
    stops.push_back(level("complete-reveal", 1, [](LevelVisit& v) {
        // Two achievements completed in the level (five slides in a row, a third win in a
        // row) fly off when Next is tapped.
        auto& manager = *sharedServices().achievementManager;
        manager.checkReplayAchievementWithLevelID(50);
        manager.checkReplayAchievementWithLevelID(51);
        for (int slide = 0; slide < 5; ++slide)
            manager.checkSliderAchievement();
        win(v);
        v.tap(v.stage.screen->completeButtons().next, 0.5);
    }));
    stops.push_back(level("complete-refusal", 1, [](LevelVisit& v) {
        win(v);
        // Fewer shells than the shield costs, whatever the win paid.
        setRecordField("shell", "Count", 10);
        v.stage.screen->embeddedStore().storeBuying().buy(StoreItem::Shield);
        v.host().advance(1.0);
    }));
    stops.push_back(level("complete-saved", 1, [](LevelVisit& v) {
        win(v);
        setRecordField("shell", "Count", 5000);
        v.stage.screen->embeddedStore().storeBuying().buy(StoreItem::Stamp1);
        v.host().advance(1.0);
    }));
    // Back from the shop: on the tablet the panel slid up and down again, on the phones the
    // view scrolled to the shop's end and back to the top.
    stops.push_back(level("complete-shop-down", 1, [](LevelVisit& v) {
        win(v);
        auto& store = v.stage.screen->embeddedStore();
        if (Button* slide = store.upDownButton(); slide && !slide->isHidden()) {
            v.tap(slide);
            v.tap(slide);
        } else if (auto* scroll = v.stage.screen->resultsView().panelScroll()) {
            scrollToEnd(*scroll);
            v.host().advance(0.5);
            scroll->setContentOffset({0, 0}, false);
        }
        v.host().advance(1.0);
    }));
    stops.push_back(level("complete-reward", 97, [](LevelVisit& v) { winReward(v, false); }));
    stops.push_back(level("complete-reward-end", 97, [](LevelVisit& v) { winReward(v, true); }));
    addMenuAlertStops(stops);
    addPullTabStops(stops);
    addGameplayStops(stops);
    return stops;
}

} // namespace

const std::vector<Stop>& tourStops() {
    static const std::vector<Stop> stops = makeStops();
    return stops;
}

} // namespace layoutcheck
