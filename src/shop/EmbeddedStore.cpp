/*
 * Lays out the shop under the level-complete panel, passes taps on its rows to `StoreBuying` and
 * slides the panel up and down on tablets. `prepareAhead` can run first to ready fonts, rows and
 * pictures; `loadStoreView` then places everything, fills the rows again and sets the slide count
 * to match the panel's position. Each slide ends in `slid`, which advances that count.
 * `removeForNextLevel` keeps the list for another load, while `destroy` takes the views down for
 * good.
 */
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

using platform::Rect;

namespace {

constexpr double kSlide = 240;
constexpr double kSlideSeconds = 0.35;
// How long the panel's pictures asked for ahead are kept once decoded: well past the fish's
// jump, which they are asked for at the start of.
constexpr double kPicturesAheadSeconds = 5.0;

// `buying` points at the member `buyingLink`, not at the buying object, because the pop-ups are
// built before `StoreBuying` exists. The callbacks follow both pointers at tap time, so the link
// must be set before the first tap.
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

// Empties the caller's pointer as well, so a second call on the same member does nothing.
template <typename T> void takeDown(std::shared_ptr<T>& view) {
    if (view)
        view->removeFromSuperview();
    view.reset();
}

} // namespace

// Members are built in the header's order: `popUpContext` reads the finished `context`, and
// `buying` comes after the `rows` and `popUps` it is given pointers to. Keep that order when
// adding or moving members.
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
        // On phones, half the height as the centre's y puts the panel's top edge at 0.
        if (pad)
            panel->setCenter({512, 1000});
        else
            panel->setCenter({layout() == DeviceLayout::TallPhone ? 284.0 : 240.0,
                              panel->bounds().size.height / 2});
    }
    if (rows.actView)
        rows.actView->setHidden(true);

    // Even means down, matching the position just set, so the first tap slides the panel up.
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
        // The phones' interface files stand the rows in the middle of the list, clear of
        // the Replay and Trophies planks at its left.
        scroll->setFrame(pad ? Rect::make(340, 480, 380, 600) : Rect::make(55, 280, 370, 850));
        scroll->setContentSize(pad ? platform::Size{380, 1450} : platform::Size{235, 850});
    }

    // A load without `removeForNextLevel` before it would otherwise leave the old images on the
    // view beneath the new ones.
    takeDown(downPanel);
    takeDown(upPanel);
    downPanel = platform::ImageView::make(
        pad ? Rect::make(248, 659, 569, 223) : Rect::make(-17, 320, 569, 223),
        platform::Image::named(pad ? "withStorePanel2@2x.png" : "withStorePanel2.png"));
    upPanel = platform::ImageView::make(
        pad ? Rect::make(0, -33, 1024, 33) : Rect::make(-247, -33, 480, 33),
        platform::Image::named(pad ? "withStorePanel4@2x.png" : "withStorePanel4.png"));
    // The tablet's list runs on under the wooden strip along the window's bottom edge: the
    // strip takes the taps that land on it, so that no row hidden under it is bought through
    // the wood.
    downPanel->userInteractionEnabled = true;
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
    // Adding the list put it above the panel's earlier children, so the panel's own buttons are
    // raised over it again. A button that sits in another view is left alone.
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
    // Fills from the records as they stand in memory; the reload and the pack checks of
    // `StoreBuying::loadRows` wait for `loadStoreView`.
    rows.fill(layout());
    // The casts give the braced list one element type, which the range-for needs. An entry is null
    // where an outlet or a context function is missing.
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
    // True when the panel is up before this slide. Picture and target both follow from it: on a
    // tablet, count 0 takes the centre from y 1000 to 760, and count 1 takes it back to 1000.
    bool up = storeUpDownbtnCount % 2 != 0;
    bool pad = tablet();
    const char* image = up ? (pad ? "Down Button@2x.png" : "Up button.png")
                           : (pad ? "Up button@2x.png" : "Down Button.png");
    if (storeUpDownBtn)
        storeUpDownBtn->setBackgroundImage(platform::Image::named(image));
    platform::Point target{512, panel->center().y + (up ? kSlide : -kSlide)};
    // The animation can outlast this object. The member `alive` is the flag's sole owner, so the
    // weak pointer expires with the store and the end callback returns before touching `this`.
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
    slid(tablet() ? platform::Size{380, 1450} : platform::Size{380, 1270});
}

void EmbeddedStore::downCall() {
    slid(tablet() ? platform::Size{380, 1850} : platform::Size{380, 1550});
}

// The count moves on here, after the animation, and not at the tap. A missing panel or list is
// skipped, but the count still rises.
void EmbeddedStore::slid(platform::Size content) {
    if (platform::View* panel = context.lcbgImage ? context.lcbgImage() : nullptr)
        panel->userInteractionEnabled = true;
    ++storeUpDownbtnCount;
    if (rows.storeScrollView)
        rows.storeScrollView->setContentSize(content);
}

// The list leaves the panel but `rows` still owns it, so the next `loadStoreView` can add it
// again; the two images are made anew there.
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
    // A save may still be running behind this overlay. `didFinishSaving` tests `hud`, so the late
    // end of that save finds nothing to hide.
    if (buying.hud) {
        buying.hud->removeFromSuperview();
        buying.hud.reset();
    }
}
