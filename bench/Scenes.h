#pragma once

// The screens whose frames the benchmarks draw, brought up in the launched game: the title,
// the pack room, the first pack's level select, the shell shop over the title, a level with
// four ropes (92), the busiest level (72, 28 placements) and a page of the social client's
// table over the title, where the tablet shows one: in the open pull tab.
#include "LaunchedGame.h"

#include "gameplay/GamePlayViewController.h"
#include "ostrana/core/OvUIDescription.h"
#include "ostrana/ui/OvGenericTableView.h"
#include "ostrana/ui/OvGenericTableViewController.h"
#include "ostrana/ui/OvNavControllerBase.h"
#include "ostrana/ui/OvTheming.h"
#include "shop/storeViewController.h"

#include <memory>
#include <optional>
#include <string>

enum class Scene { Title, PackRoom, LevelSelect, Shop, RopeLevel, BusiestLevel, PageTable };

constexpr int kDrawnRopeLevel = 92;
constexpr int kDrawnBusiestLevel = 72;
constexpr int kPageRows = 20;

// A page of the social client's table: a titled group of rows with a line of text each.
inline std::shared_ptr<OvUIDescription> pageOfRows() {
    std::string items;
    for (int i = 1; i <= kPageRows; ++i)
        items += std::string(items.empty() ? "" : ", ") +
                 R"({"type": "list_item", "text": "Player )" + std::to_string(i) +
                 R"(", "subtext": "Level )" + std::to_string(i * 3) + R"( - three stars"})";
    std::string envelope = R"({"meta": {"type": "uidesc", "timestamp": 1772442000}, "data": )"
                           R"({"title": "Friends", "uitype": "plaintable", "groups": )"
                           R"([{"title": "Your friends", "items": [)" +
                           items + "]}]}}";
    auto read = OvAbstractServerData::serverDataFromJSONData(
        envelope, OvAbstractServerData::EnvelopeOrigin::Network);
    auto page = std::dynamic_pointer_cast<OvUIDescription>(read.record);
    if (page)
        page->setUrl(std::string("https://localhost/lite/friends.ouid"));
    return page;
}

// Where the open pull tab shows a page on the tablet: the theme's content size for the tablet
// ("pulltab/config"), hanging from the window's bottom edge at the tab's own left edge in the
// landscape window ("pulltab/bottom/overlay_position"). A table's rows are as wide as the page,
// and each row draws its items where its skin places them: a page wider than the pages a
// container shows would show rows no player sees.
inline std::optional<platform::Rect> pullTabPageFrame(const platform::Rect& window) {
    auto& theme = OvTheming::sharedInstance();
    auto config = theme.getSkinDescription("pulltab/config");
    auto frames = theme.getSkinDescription("pulltab/bottom/overlay_position");
    if (!config || !frames)
        return std::nullopt;
    const auto& tablet = (*config)["iPad"];
    double width = tablet["contentwidth"].realValue(), height = tablet["contentheight"].realValue();
    if (const auto* list = (*frames)["iPadFrames"].arrayValue())
        for (const auto& item : *list)
            if (item["id"].stringValue() == "landscapeleft" && width > 0 && height > 0)
                return platform::Rect::make(item["x"].realValue(), window.maxY() - height, width,
                                            height);
    return std::nullopt;
}

// The page container, outliving the frames drawn of it.
struct PageOverTheGame {
    OvNavControllerBase container;
    ~PageOverTheGame() {
        container.view()->removeFromSuperview();
        OvTheming::releaseSharedInstance();
    }
};

// Brings the launched game to `scene`; empty when it is there, otherwise why not. A level's
// screen is kept in `level`, the page's container in `page`.
inline std::string bringUpScene(Scene scene, LaunchedGame& game,
                                std::shared_ptr<GamePlayViewController>& level,
                                std::unique_ptr<PageOverTheGame>& page) {
    auto* home = LaunchedGame::find<HomeViewController>(game.root());
    switch (scene) {
    case Scene::Title:
        return "";
    case Scene::PackRoom:
    case Scene::LevelSelect:
        if (!game.tapOutlet("playBtn", 1.5))
            return "no Play button on the title";
        if (scene == Scene::LevelSelect)
            game.tapAt({512, 305}, 1.5); // the first pack
        return navigationState().gameState ==
                       (scene == Scene::PackRoom ? GameState::PackRoom : GameState::LevelSelect)
                   ? ""
                   : "the menus do not come up";
    case Scene::Shop:
        if (!home || !storeViewController::openStore(*home, GameState::Title))
            return "the shop does not open";
        game.run(1.5);
        return "";
    case Scene::RopeLevel:
    case Scene::BusiestLevel: {
        if (level) {
            level->destroyGameScreen();
            level->removeFromSuperview();
        }
        std::string error;
        level = GamePlayViewController::openLevel(
            scene == Scene::RopeLevel ? kDrawnRopeLevel : kDrawnBusiestLevel, game.root(), error);
        if (!level)
            return error;
        game.run(3.0); // past the zoom and the achievement bar's arrival, as in play
        return "";
    }
    case Scene::PageTable: {
        page = std::make_unique<PageOverTheGame>();
        OvTheming::sharedInstance().setCurrentTheme(std::string("ttmr_02"));
        auto frame = pullTabPageFrame(game.window().bounds());
        if (!frame)
            return "the theme gives no pull tab for the tablet";
        page->container.view()->setFrame(*frame);
        game.window().addSubview(page->container.view());
        auto rows = pageOfRows();
        if (!rows)
            return "the page does not read";
        page->container.pushView(rows, std::nullopt, 0, false);
        game.run(1.0);
        auto* shown = page->container.topPageController();
        return shown && shown->tableView().numberOfRows(0) == kPageRows ? ""
                                                                        : "the page does not show";
    }
    }
    return "unknown scene";
}
