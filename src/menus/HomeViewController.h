#pragma once

#include "platform/ui/OutletTable.h"
#include "platform/ui/View.h"

#include <memory>

namespace platform {
class Button;
class ImageView;
class Label;
class ScrollView;
} // namespace platform

/// The home screen: one view, loaded from "HomeViewController_ipad", "_iPhone5" or
/// "_iPhone", holding the title view, the pack room, level select and the achievement
/// list, whose outlets it binds.
///
/// For now only its interface is built: `setUp` does what the movie's hand-over relies on
/// and nothing further (see `setUp`). The title scene, the pack room, level select, the
/// settings and the shop's openers come with the menus.
class HomeViewController : public platform::View, public platform::OutletOwner {
public:
    static std::shared_ptr<HomeViewController> make(const platform::Rect& frame = {});
    explicit HomeViewController(const platform::Rect& frame = {});

    void declareOutlets(platform::OutletTable& table) override;

    /// Hides the network's button (the pull tab is shown only by the screens' own calls)
    /// and takes the loading screen down, which the movie's hand-over leaves up for it.
    /// The home screen proper (title scene, pack room, level select, settings, pop-ups) is
    /// not built yet.
    void setUp();

    std::shared_ptr<platform::View> titleView;
    std::shared_ptr<platform::View> waterAnimView;
    std::shared_ptr<platform::View> bgView;
    std::shared_ptr<platform::View> packView;
    std::shared_ptr<platform::View> levelSelectView;
    std::shared_ptr<platform::ScrollView> packScroll;
    std::shared_ptr<platform::Label> totalPackStars;
    std::shared_ptr<platform::Label> totalPackStarsScript;
    std::shared_ptr<platform::ImageView> starPackImage;
    std::shared_ptr<platform::ScrollView> levelScroll;
    std::shared_ptr<platform::ImageView> levelBG;
    std::shared_ptr<platform::Label> totalLevelSL;
    std::shared_ptr<platform::Label> totalLevelSLScript;
    std::shared_ptr<platform::ImageView> starLevelImage;
    std::shared_ptr<platform::View> achievementView;
    std::shared_ptr<platform::Button> playBtn;
    std::shared_ptr<platform::Button> movieBtn;
    std::shared_ptr<platform::Button> storeBtn;
    std::shared_ptr<platform::Button> optionBtn;
    std::shared_ptr<platform::Button> ostranaBtn;
    std::shared_ptr<platform::Button> packHomeBtn;
    std::shared_ptr<platform::Button> levelHomeBtn;
    std::shared_ptr<platform::Button> GCLeaderBoardBtn;
    std::shared_ptr<platform::Button> GCAchievementBtn;

    const char* className() const override { return "HomeViewController"; }
    static const char* staticClassName() { return "HomeViewController"; }
};
