#include "menus/HomeViewController.h"

#include "app/AppDelegate.h"
#include "menus/TitleScene.h"
#include "menus/TitleScenery.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

std::shared_ptr<HomeViewController> HomeViewController::make(const platform::Rect& frame) {
    return std::make_shared<HomeViewController>(frame);
}

HomeViewController::HomeViewController(const platform::Rect& frame) : platform::View(frame) {
}

void HomeViewController::declareOutlets(platform::OutletTable& table) {
    table.bind("titleView", titleView);
    table.bind("waterAnimView", waterAnimView);
    table.bind("bgView", bgView);
    table.bind("packView", packView);
    table.bind("levelSelectView", levelSelectView);
    table.bind("packScroll", packScroll);
    table.bind("totalPackStars", totalPackStars);
    table.bind("totalPackStarsScript", totalPackStarsScript);
    table.bind("starPackImage", starPackImage);
    table.bind("levelScroll", levelScroll);
    table.bind("levelBG", levelBG);
    table.bind("totalLevelSL", totalLevelSL);
    table.bind("totalLevelSLScript", totalLevelSLScript);
    table.bind("starLevelImage", starLevelImage);
    table.bind("achievementView", achievementView);
    table.bind("playBtn", playBtn);
    table.bind("movieBtn", movieBtn);
    table.bind("storeBtn", storeBtn);
    table.bind("optionBtn", optionBtn);
    table.bind("ostranaBtn", ostranaBtn);
    table.bind("packHomeBtn", packHomeBtn);
    table.bind("levelHomeBtn", levelHomeBtn);
    table.bind("GCLeaderBoardBtn", GCLeaderBoardBtn);
    table.bind("GCAchievementBtn", GCAchievementBtn);
    table.bind("bgImage", bgImage);
    table.bind("fanImage", fanImage);
    table.bind("waterBaseAnim", waterBaseAnim);
}

void HomeViewController::setUp() {
    if (ostranaBtn)
        ostranaBtn->setHidden(true);
    AppDelegate::shared().removeLoadingScreen();
    createHomeView();
}
