#include "shop/EmbeddedStore.h"

#include "platform/graphics/Image.h"
#include "platform/services/ProgressHud.h"
#include "platform/ui/Button.h"
#include "platform/ui/DrawAhead.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/OutletTable.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewAnimation.h"

#include <algorithm>

using platform::Rect;

namespace {

constexpr double kSlide = 240;
constexpr double kPhoneListTop = 330;
// As wide as the title's shop list, whose rows it copies, so that each row's name, text and
// price sit where they do there.
constexpr double kPhoneListWidth = 260;
constexpr double kSlideSeconds = 0.35;
// The tablet's list starts 480 points down the panel and ends where the wooden strip along
// the window's bottom edge begins, so no row lies (and takes touches) under the strip or its
// slide button; it grows by the slide while the panel is up.
constexpr double kTabletListTop = 480;
constexpr double kTabletStripTop = 659;
constexpr double kTabletListWidth = 380;
// How long the panel's pictures asked for ahead are kept once decoded: well past the fish's
// jump, which they are asked for at the start of.
constexpr double kPicturesAheadSeconds = 5.0;

// The rows' extent, with the margin the rows keep between each other.
double rowsHeight(const platform::ScrollView& list) {
    double bottom = 0;
    for (const auto& row : list.subviews())
        bottom = std::max(bottom, row->frame().maxY());
    return bottom + 4;
}

StorePopUps::Context popUpContext(EmbeddedStore::Context& host, StoreBuying** buying) {
    StorePopUps::Context context;
    context.host = host.screen;
    context.layout = host.layout;
    auto layout = host.layout;
    auto offset = host.offsetIphone;
    context.refusalCentre = [layout, offset] {
        if (layout() == DeviceLayout::Tablet)
            return platform::Point{512, 384};
        return platform::Point{240.0 + (offset ? offset() : 0), 160};
    };
    // The notice of this copy stays at the 480-point screen's centre on both phones.
    context.noticeCentre = [layout] {
        return layout() == DeviceLayout::Tablet ? platform::Point{512, 384}
                                                : platform::Point{240, 160};
    };
    context.noTapped = [buying] { (*buying)->NOBtnTapped(); };
    context.okTapped = [buying] { (*buying)->OKBtnAlertTapped(); };
    return context;
}

template <typename T> void takeDown(std::shared_ptr<T>& view) {
    if (view)
        view->removeFromSuperview();
    view.reset();
}

} // namespace

EmbeddedStore::EmbeddedStore(Context given)
    : context(std::move(given)), popUps(popUpContext(context, &buyingLink)),
      buying(StoreBuying::Context{context.screen, context.layout, &rows, &popUps, [this] {
                                      // The phone's panel shows again after the notice.
                                      if (tablet())
                                          return;
                                      if (auto* panel = context.lcbgImage())
                                          panel->setHidden(false);
                                      if (auto* scroll = context.lcScrollView())
                                          scroll->setHidden(false);
                                  }}) {
    buyingLink = &buying;
}

EmbeddedStore::~EmbeddedStore() {
    *alive = false;
}

DeviceLayout EmbeddedStore::layout() const {
    return context.layout ? context.layout() : DeviceLayout::Tablet;
}

void EmbeddedStore::declareOutlets(platform::OutletTable& table) {
    rows.declareOutlets(table, StoreRows::embeddedNaming(),
                        [this](StoreItem item) { buying.buy(item); });
    table.bind("storeUpDownBtn", storeUpDownBtn);
    table.bind("totalLbl", totalLbl);
    table.action("storeUpDownBtnTapped", [this](platform::Button&) { storeUpDownBtnTapped(); });
}

void EmbeddedStore::loadStoreView() {
    bool pad = tablet();
    rows.setFonts(layout(), pad ? 24 : 17);
    if (totalLbl)
        totalLbl->font = platform::Font::named("The Great Escape", pad ? 24 : 17);
    platform::View* panel = context.lcbgImage ? context.lcbgImage() : nullptr;
    if (panel) {
        if (pad)
            panel->setCenter({512, 1000});
        else
            panel->setCenter({layout() == DeviceLayout::TallPhone ? 284.0 : 240.0,
                              panel->bounds().size.height / 2});
    }
    if (rows.actView)
        rows.actView->setHidden(true);

    storeUpDownbtnCount = 0;
    if (storeUpDownBtn) {
        if (pad) {
            storeUpDownBtn->setBackgroundImage(platform::Image::named("Down Button@2x.png"));
        } else {
            storeUpDownBtn->setHidden(true);
            storeUpDownBtn->setBackgroundImage(platform::Image::named("Up button.png"));
        }
    }

    auto& scroll = rows.storeScrollView;
    if (scroll && panel) {
        panel->addSubview(scroll);
        // On phones the list starts below the first screenful, so that at rest the bar of
        // Home and Levels along the bottom edge lies on the empty shop panel, not on a row;
        // and it is as wide as its rows and centred, clear of the buttons at both sides.
        scroll->setFrame(
            pad ? Rect::make(340, kTabletListTop, kTabletListWidth, tabletListHeight())
                : Rect::make(240 - kPhoneListWidth / 2, kPhoneListTop, kPhoneListWidth, 850));
        scroll->setContentSize(pad ? platform::Size{kTabletListWidth, rowsHeight(*scroll)}
                                   : platform::Size{kPhoneListWidth, 850});
    }

    takeDown(downPanel);
    takeDown(upPanel);
    downPanel = platform::ImageView::make(
        pad ? Rect::make(248, 659, 569, 223) : Rect::make(-17, 320, 569, 223),
        platform::Image::named(pad ? "withStorePanel2@2x.png" : "withStorePanel2.png"));
    upPanel = platform::ImageView::make(
        pad ? Rect::make(0, -33, 1024, 33) : Rect::make(-247, -33, 480, 33),
        platform::Image::named(pad ? "withStorePanel4@2x.png" : "withStorePanel4.png"));
    if (platform::View* holder =
            context.levelCompletedView ? context.levelCompletedView() : nullptr) {
        holder->addSubview(downPanel);
        holder->addSubview(upPanel);
        // The slide button lies on the lower panel image, which would otherwise cover it.
        if (storeUpDownBtn && storeUpDownBtn->superview() == holder)
            holder->bringSubviewToFront(storeUpDownBtn.get());
    }

    if (scroll) {
        scroll->setHidden(false);
        scroll->setContentOffset({0, 0}, false);
    }
    if (panel && context.panelButtons)
        for (platform::Button* button : context.panelButtons())
            if (button && button->superview() == panel)
                panel->bringSubviewToFront(button);

    buying.loadRows();
}

void EmbeddedStore::prepareAhead() {
    bool pad = tablet();
    // The pictures `loadStoreView` puts on the panel, decoded by the workers meanwhile.
    platform::Image::prefetchNamed({pad ? "withStorePanel2@2x.png" : "withStorePanel2.png",
                                    pad ? "withStorePanel4@2x.png" : "withStorePanel4.png",
                                    pad ? "Down Button@2x.png" : "Up button.png"},
                                   kPicturesAheadSeconds);
    rows.setFonts(layout(), pad ? 24 : 17);
    if (totalLbl)
        totalLbl->font = platform::Font::named("The Great Escape", pad ? 24 : 17);
    rows.fill(layout());
    for (platform::View* tree :
         {context.levelCompletedView ? context.levelCompletedView() : nullptr,
          context.lcbgImage ? context.lcbgImage() : nullptr,
          static_cast<platform::View*>(rows.storeScrollView.get()),
          static_cast<platform::View*>(rows.scoreLabel.get()),
          static_cast<platform::View*>(totalLbl.get())})
        platform::DrawAhead::ask(tree);
    for (auto* heading : {&rows.utilityLbl, &rows.unlockLbl, &rows.stampLbl, &rows.movieLbl})
        platform::DrawAhead::ask(heading->get());
}

void EmbeddedStore::storeUpDownBtnTapped() {
    platform::View* panel = context.lcbgImage ? context.lcbgImage() : nullptr;
    if (!panel)
        return;
    panel->userInteractionEnabled = false;
    bool up = storeUpDownbtnCount % 2 != 0;
    bool pad = tablet();
    const char* image = up ? (pad ? "Down Button@2x.png" : "Up button.png")
                           : (pad ? "Up button@2x.png" : "Down Button.png");
    if (storeUpDownBtn)
        storeUpDownBtn->setBackgroundImage(platform::Image::named(image));
    platform::Point target{512, panel->center().y + (up ? kSlide : -kSlide)};
    std::weak_ptr<bool> watching = alive;
    platform::ViewAnimation::animate(
        kSlideSeconds, [panel, target] { panel->setCenter(target); },
        [this, watching, up](bool) {
            if (watching.expired())
                return;
            if (up)
                downCall();
            else
                upCall();
        });
}

void EmbeddedStore::upCall() {
    slid();
}

void EmbeddedStore::downCall() {
    slid();
}

void EmbeddedStore::slid() {
    if (platform::View* panel = context.lcbgImage ? context.lcbgImage() : nullptr)
        panel->userInteractionEnabled = true;
    ++storeUpDownbtnCount;
    // The list keeps ending at the strip, longer while the panel is up.
    auto& scroll = rows.storeScrollView;
    if (scroll && tablet()) {
        Rect frame = scroll->frame();
        double height = tabletListHeight();
        scroll->setFrame(Rect::make(frame.minX(), frame.minY(), frame.width(), height));
        // Shorter again, it does not stay scrolled past its last row.
        double furthest = std::max(0.0, scroll->contentSize().height - height);
        platform::Point offset = scroll->contentOffset();
        scroll->setContentOffset({offset.x, std::min(offset.y, furthest)}, false);
    }
}

double EmbeddedStore::tabletListHeight() const {
    platform::View* panel = context.lcbgImage ? context.lcbgImage() : nullptr;
    double panelTop = panel ? panel->frame().minY() : 0;
    return std::max(0.0, kTabletStripTop - (panelTop + kTabletListTop));
}

void EmbeddedStore::removeForNextLevel() {
    if (rows.storeScrollView)
        rows.storeScrollView->removeFromSuperview();
    takeDown(downPanel);
    takeDown(upPanel);
}

void EmbeddedStore::destroy() {
    rows.destroy();
    takeDown(totalLbl);
    takeDown(storeUpDownBtn);
    takeDown(downPanel);
    takeDown(upPanel);
    if (buying.hud) {
        buying.hud->removeFromSuperview();
        buying.hud.reset();
    }
}
