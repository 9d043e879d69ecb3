/*
 * Connects the shop's rows to the views of an interface file and keeps what they show in step with
 * the progress tables. Outlets and tap actions are declared under names built from a stem per row,
 * then fonts are set and the rows filled; after a purchase a single row or the balance can be
 * refreshed alone. Taps go out through one callback that carries the item. Views may be null, in
 * which case the setters skip them, and this also holds once the rows are destroyed.
 */
#include "shop/StoreRows.h"

#include "app/ProgressStore.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/OutletTable.h"
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <iterator>
#include <string>

using platform::Font;

namespace {

// setFonts and fill walk this list, so an item left out of it would get no fonts, price or state.
constexpr std::array<StoreItem, 12> kItems = {
    StoreItem::HolyWater, StoreItem::Parachute, StoreItem::Shield, StoreItem::Stamp1,
    StoreItem::Stamp2,    StoreItem::Stamp3,    StoreItem::Stamp4, StoreItem::Movie,
    StoreItem::AllPacks,  StoreItem::Pack2,     StoreItem::Pack3,  StoreItem::Pack4};

constexpr const char* kRowFont = "The Great Escape";
// The state of a row that can be tapped, on its plank, and of a pack already unlocked.
const platform::Color kTapColor{131.0 / 255, 20.0 / 255, 0, 1};
const platform::Color kDoneColor{40.0 / 255, 110.0 / 255, 20.0 / 255, 1};
constexpr const char* kCheriLiney = "Cheri Liney";

// A label that the interface file does not provide is null and is passed over; setText and
// setImage do the same.
void setFont(const std::shared_ptr<platform::Label>& label, const char* family, double size) {
    if (label)
        label->font = Font::named(family, size);
}

void setText(const std::shared_ptr<platform::Label>& label, std::string text) {
    if (label)
        label->text = std::move(text);
}

void setImage(const std::shared_ptr<platform::ImageView>& view, const std::string& name) {
    if (view)
        view->setImage(platform::Image::named(name));
}

// The plank that the interface file lays under a row's state label (the view just before
// it, of the same frame) makes "BUY", "UNLOCK" and "DOWNLOAD" read as something to tap; an
// unlocked pack has nothing left to tap and shows its state without one.
void showStatePlank(const platform::Label& state, bool shown) {
    // Needs the label to be in its parent already, as the plank is found by its place among the
    // siblings.
    platform::View* parent = state.superview();
    if (!parent)
        return;
    const auto& siblings = parent->subviews();
    auto at = std::find_if(siblings.begin(), siblings.end(),
                           [&state](const auto& view) { return view.get() == &state; });
    // A label that comes first has no view before it, and std::prev on begin() would be undefined.
    if (at == siblings.begin() || at == siblings.end())
        return;
    // The view before the label counts as its plank only if it is an image view with exactly the
    // same frame, so that an unrelated neighbour is not hidden.
    auto* plank = dynamic_cast<platform::ImageView*>(std::prev(at)->get());
    if (plank && plank->frame() == state.frame())
        plank->setHidden(!shown);
}

// Detaches the view and also drops this pointer, so later updates of the row find null and do
// nothing.
template <typename T> void takeDownRowPart(std::shared_ptr<T>& view) {
    if (view)
        view->removeFromSuperview();
    view.reset();
}

// The image of a pack row that is unlocked.
const char* unlockedPackImage(StoreItem item) {
    // showState asks for packs only, so the default case stands for the all-packs row.
    switch (item) {
    case StoreItem::Pack2:
        return "Pack2Unlocked@2x.png";
    case StoreItem::Pack3:
        return "Pack3Unlocked@2x.png";
    case StoreItem::Pack4:
        return "Pack4Unlocked@2x.png";
    default:
        return "PacksAllUnlocked@2x.png";
    }
}

} // namespace

// Replaces the button and action names of two power-ups and leaves the rest of the naming at its
// defaults. The parachute's names are fixed in declareOutlets.
StoreRows::Naming StoreRows::embeddedNaming() {
    Naming naming;
    naming.holyWaterButton = "holyWaterSBtn";
    naming.holyWaterAction = "holyWaterSBtnTapped";
    naming.shieldButton = "shieldSBtn";
    naming.shieldAction = "shieldSBtnTapped";
    return naming;
}

void StoreRows::declareOutlets(platform::OutletTable& table, const Naming& naming,
                               std::function<void(StoreItem)> buy) {
    table.bind("storeScrollView", storeScrollView);
    table.bind("scoreLabel", scoreLabel);
    table.bind("utilityLbl", utilityLbl);
    table.bind("unlockLbl", unlockLbl);
    table.bind("stampLbl", stampLbl);
    table.bind("movieLbl", movieLbl);
    table.bind("actView", actView);

    // Each handler keeps its own copy of `buy` and its item, so it does not depend on this call's
    // locals. The table is captured by reference, which is fine because the helper is used only
    // during the call.
    auto action = [&table, buy](const std::string& name, StoreItem item) {
        table.action(name, [buy, item](platform::Button&) { buy(item); });
    };
    // The stem "wallpaper2" gives "wallpaper2DesLbl", "wallpaper2TypeLbl", "wallpaper2ScoreLbl"
    // and "wallpaper2MaxLmtLbl". These have to match the interface file letter for letter. The
    // single packs pass false because they bind no count label.
    auto labels = [&table](Row& row, const std::string& stem, bool withCount) {
        table.bind(stem + "DesLbl", row.description);
        table.bind(stem + "TypeLbl", row.state);
        if (withCount)
            table.bind(stem + "ScoreLbl", row.count);
        table.bind(stem + "MaxLmtLbl", row.price);
    };

    struct PowerUp {
        StoreItem item;
        const char* stem;
        const char* button;
        const char* action;
    };
    // Power-ups bind a name label besides the shared ones, and two of them take their button and
    // action names from `naming`, so both shop screens can use this code.
    for (const PowerUp& p :
         {PowerUp{StoreItem::HolyWater, "holyWater", naming.holyWaterButton,
                  naming.holyWaterAction},
          PowerUp{StoreItem::Parachute, "parachute", "parachuteBtn", "parachuteBtnTapped"},
          PowerUp{StoreItem::Shield, "shield", naming.shieldButton, naming.shieldAction}}) {
        Row& r = row(p.item);
        table.bind(std::string(p.stem) + "NameLbl", r.name);
        labels(r, p.stem, true);
        table.bind(p.button, r.button);
        action(p.action, p.item);
    }
    for (int n = 1; n <= 4; ++n) {
        // Counts on from Stamp1, so the four stamps have to stay next to each other and in order
        // in the enum: n = 3 gives Stamp1 + 2, which is Stamp3.
        auto item = static_cast<StoreItem>(static_cast<int>(StoreItem::Stamp1) + n - 1);
        Row& r = row(item);
        std::string number = std::to_string(n);
        labels(r, "wallpaper" + number, true);
        table.bind("stampImg" + number, r.image);
        table.bind("wallPaper" + number + "Btn", r.button);
        action("wallPaper" + number + "BtnTapped", item);
    }
    labels(row(StoreItem::Movie), "movie", true);
    table.bind("movieDBtn", row(StoreItem::Movie).button);
    action("movieDBtnTapped", StoreItem::Movie);

    labels(row(StoreItem::AllPacks), "unlock", true);
    table.bind("unlockPckALlImg", row(StoreItem::AllPacks).image);
    table.bind("levelUnlockedBtn", row(StoreItem::AllPacks).button);
    action("levelUnlockedBtnTapped", StoreItem::AllPacks);
    // The single packs' buttons are only in the interface file: actions, no outlets.
    for (int n = 2; n <= 4; ++n) {
        // Counts from Pack2 in the same way: n = 4 gives Pack2 + 2, which is Pack4.
        auto item = static_cast<StoreItem>(static_cast<int>(StoreItem::Pack2) + n - 2);
        std::string number = std::to_string(n);
        labels(row(item), "unlock" + number, false);
        table.bind("unlockPck" + number + "Img", row(item).image);
        action("level" + number + "UnlockedBtnTapped", item);
    }
}

void StoreRows::setFonts(DeviceLayout layout, double balanceSize) {
    bool tablet = layout == DeviceLayout::Tablet;
    for (auto* heading : {&utilityLbl, &unlockLbl, &stampLbl, &movieLbl})
        setFont(*heading, kCheriLiney, tablet ? 25 : 20);
    // A balance size of 0 or less means the layout's own size: 30 on the tablet, 22 otherwise.
    setFont(scoreLabel, kRowFont, balanceSize > 0 ? balanceSize : tablet ? 30 : 22);
    for (StoreItem item : kItems) {
        Row& r = row(item);
        if (StorePurchases::isPowerUp(item)) {
            // In the colour the interface file gives them, dark enough for the outline face's
            // thin strokes to read on the cream rows.
            setFont(r.name, kCheriLiney, tablet ? 17 : 14);
            setFont(r.description, kRowFont, tablet ? 13 : 12);
        } else {
            setFont(r.description, kRowFont, tablet ? 17 : 14);
        }
        for (auto* label : {&r.state, &r.count, &r.price})
            setFont(*label, kRowFont, tablet ? 17 : 12);
    }
}

// Shows the tables as they stand and reloads nothing, so the caller has to refresh them first if
// the file may have changed.
void StoreRows::fill(DeviceLayout layout) {
    showBalance(StorePurchases::balance());
    // Power-ups are left out: they have no lock to show, just the count filled in below.
    for (StoreItem item : kItems)
        if (!StorePurchases::isPowerUp(item))
            showState(item, layout);
    for (StoreItem item : {StoreItem::HolyWater, StoreItem::Shield, StoreItem::Parachute}) {
        const auto& record = progressTables()[StorePurchases::recordOf(item)];
        // A record without a readable count shows 0.
        showCount(item, ProgressStore::count(record["Count"]).value_or(0));
    }
    // Uses the same function that a purchase charges by, default price included, so a row with a
    // missing record does not show 0.
    for (StoreItem item : kItems)
        setText(row(item).price, std::to_string(StorePurchases::priceOf(item)));
    for (int n = 1; n <= 4; ++n)
        setText(
            row(static_cast<StoreItem>(static_cast<int>(StoreItem::Stamp1) + n - 1)).description,
            "Stamp" + std::to_string(n));
}

void StoreRows::showBalance(std::int32_t balance) {
    setText(scoreLabel, std::to_string(balance));
}

// Sets text, colour, plank and picture of a pack from its lock in both directions, so it can be
// called again after a purchase or a reload.
void StoreRows::showState(StoreItem item, DeviceLayout layout) {
    Row& r = row(item);
    bool unlocked = StorePurchases::isUnlocked(item);
    if (StorePurchases::isPack(item)) {
        setText(r.state, unlocked ? "UNLOCKED" : "UNLOCK");
        // The label is dereferenced here, not passed to a setter that tests for null, so it needs
        // its own test.
        if (r.state) {
            r.state->textColor = unlocked ? kDoneColor : kTapColor;
            showStatePlank(*r.state, !unlocked);
        }
        // The locked picture is the same for all pack rows; only the unlocked one depends on the
        // item.
        setImage(r.image, unlocked ? unlockedPackImage(item) : "1st Level Button lock@2x.png");
        return;
    }
    // Reached by stamps and the movie. Once bought they stay tappable, as a further tap saves them
    // again, so the plank is left alone.
    setText(r.state, unlocked ? "DOWNLOAD" : "UNLOCK");
    // A locked stamp keeps the picture its interface file gives it.
    if (unlocked && StorePurchases::isStamp(item))
        setImage(r.image, stampImageName(StorePurchases::stampNumber(item), layout));
}

void StoreRows::showCount(StoreItem item, std::int32_t count) {
    setText(row(item).count, std::to_string(count));
}

// Takes the scroll view off first, then releases each part in turn. Parts that are null are
// skipped, so a second call does nothing.
void StoreRows::destroy() {
    takeDownRowPart(storeScrollView);
    takeDownRowPart(scoreLabel);
    takeDownRowPart(utilityLbl);
    takeDownRowPart(unlockLbl);
    takeDownRowPart(stampLbl);
    takeDownRowPart(movieLbl);
    takeDownRowPart(actView);
    for (Row& r : rows) {
        takeDownRowPart(r.name);
        takeDownRowPart(r.description);
        takeDownRowPart(r.state);
        takeDownRowPart(r.count);
        takeDownRowPart(r.price);
        takeDownRowPart(r.image);
        takeDownRowPart(r.button);
    }
}

std::string StoreRows::stampImageName(int number, DeviceLayout layout) {
    return "Stamp " + std::to_string(number) +
           (layout == DeviceLayout::Tablet ? "@2x.png" : ".png");
}
