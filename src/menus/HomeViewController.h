#pragma once

#include "platform/ui/OutletTable.h"
#include "platform/ui/View.h"

#include <memory>

class TitleScene;
class TitleScenery;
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

    // The title: its scenery and its physics scene, each a class of its own (the
    // title file of this screen forwards to them).
    /// Builds the scenery, then the title scene.
    void createHomeView();
    void createTitleView();
    /// Hands over to the pack room at `currentPack`'s page after the title's landing.
    void scrollToCurrentPack();
    void touchesBegan(const platform::TouchSet& touches) override;
    void touchesMoved(const platform::TouchSet& touches) override;
    void touchesEnded(const platform::TouchSet& touches) override;
    void touchesCancelled(const platform::TouchSet& touches) override;
    TitleScene* titleScene() const { return title.get(); }
    TitleScenery* titleScenery() const { return scenery.get(); }
    std::shared_ptr<platform::ImageView> bgImage;
    std::shared_ptr<platform::ImageView> fanImage;
    std::shared_ptr<platform::ImageView> waterBaseAnim;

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
    ~HomeViewController() override;

private:
    std::unique_ptr<TitleScenery> scenery;
    std::unique_ptr<TitleScene> title;
};
