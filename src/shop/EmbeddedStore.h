#pragma once

#include "platform/graphics/Size.h"
#include "shared/DeviceLayout.h"
#include "shop/StoreBuying.h"
#include "shop/StorePopUps.h"
#include "shop/StoreRows.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {
class Button;
class ImageView;
class Label;
class OutletTable;
class ScrollView;
class View;
} // namespace platform

/// The copy of the shop below the level-complete panel of a won level, so that the player
/// can spend the shells just earned without leaving the screen. Its rows, buying and pop-ups
/// are the shop screen's; its views are outlets of the gameplay screen's interface file. On
/// tablets a button slides the panel up to the shop and back; on phones the level-complete
/// view scrolls down to it. It has no close button of its own: the level-complete view's
/// buttons leave it, and it posts no "StoreClose". Main thread only.
class EmbeddedStore {
public:
    /// What the gameplay screen lends it.
    struct Context {
        /// The gameplay screen's own view: the pop-ups and the overlay go on it.
        platform::View* screen = nullptr;
        std::function<DeviceLayout()> layout;
        /// The phone screen's `offset_iphone` (44 on the tall phone).
        std::function<int()> offsetIphone;
        std::function<platform::View*()> levelCompletedView;
        /// The panel's tall background view, which holds the shop under its contents.
        std::function<platform::View*()> lcbgImage;
        /// Phones: the scroll view that holds `lcbgImage`.
        std::function<platform::ScrollView*()> lcScrollView;
        /// The panel's home, level-select, replay and next buttons.
        std::function<std::vector<platform::Button*>()> panelButtons;
    };

    explicit EmbeddedStore(Context context);
    ~EmbeddedStore();
    EmbeddedStore(const EmbeddedStore&) = delete;
    EmbeddedStore& operator=(const EmbeddedStore&) = delete;

    void declareOutlets(platform::OutletTable& table);

    /// Fills the shop below the level-complete panel: fonts, the panel's place, the scroll
    /// view in the panel, the two panel images, and the rows from the progress file.
    void loadStoreView();
    /// Ahead of the level-complete view, while it is hidden: the rows' fonts and contents as
    /// `loadStoreView` sets them (it sets them again), the texts and pictures of the view and
    /// the rows asked to be made over the next frames (platform::DrawAhead), and the panel's
    /// pictures asked for from the decoding workers, so that the frame that shows the view
    /// does not make them all.
    void prepareAhead();
    /// The tablet's slide of the panel: up to the shop when it is down, down when it is up.
    void storeUpDownBtnTapped();
    void upCall();
    void downCall();
    /// Replay and next level: the scroll view leaves the panel and the panel images go.
    void removeForNextLevel();
    /// The teardown of the gameplay screen: every view of the copy is taken down.
    void destroy();

    /// Completed slides: even, the panel is down (level-complete contents shown); odd, up.
    int storeUpDownbtnCount = 0;

    StoreRows& storeRows() { return rows; }
    StorePopUps& storePopUps() { return popUps; }
    StoreBuying& storeBuying() { return buying; }
    platform::Button* upDownButton() const { return storeUpDownBtn.get(); }
    platform::ImageView* panelImage(bool up) const { return (up ? upPanel : downPanel).get(); }

private:
    DeviceLayout layout() const;
    bool tablet() const { return layout() == DeviceLayout::Tablet; }
    /// The end of a slide: the panel takes touches again and the list its new content size.
    void slid(platform::Size content);

    Context context;
    StoreRows rows;
    StoreBuying* buyingLink = nullptr;
    StorePopUps popUps;
    StoreBuying buying;
    std::shared_ptr<platform::Button> storeUpDownBtn;
    std::shared_ptr<platform::Label> totalLbl;
    std::shared_ptr<platform::ImageView> upPanel, downPanel;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
