/*
 * Turns a tap on a shop row into a stored purchase. A purchase reloads the records, settles the
 * cases that cost nothing, builds a complete copy of the records with payment and item in it, and
 * writes that copy in one go. Only after a successful write are the in-memory tables and the
 * mirrored balance updated, pack levels opened and achievements reported. The queries for price,
 * balance and lock read the shared tables, so they are as fresh as the last reload.
 */
#include "shop/StorePurchases.h"

#include "app/AchievementManager.h"
#include "app/AppDelegate.h"
#include "app/ProgressStore.h"
#include "platform/foundation/Log.h"
#include "shared/ProgressMirror.h"
#include "shared/SharedServices.h"

#include <array>

using platform::Value;

namespace {

constexpr std::array<ProgressRecord, 3> kPackRecords = {
    ProgressRecord::Pack2Unlocked, ProgressRecord::Pack3Unlocked, ProgressRecord::Pack4Unlocked};

std::string nameOf(ProgressRecord record) {
    return std::string(progressRecordName(record));
}

// An entry that yields no number reads as 0, so a missing "Lock" means locked and a missing
// "Count" means none.
std::int32_t field(const Value& record, const char* name) {
    return ProgressStore::count(record[name]).value_or(0);
}

// The record as it stands in the tables, or its defaults when the tables lack it.
Value recordFromTables(ProgressRecord record) {
    // An empty dictionary counts as lacking too, so a purchase writes the default record in its
    // place and not an empty one.
    const Value& stored = progressTables()[record];
    return stored.isDictionary() && stored.count() > 0 ? stored
                                                       : ProgressStore::defaultRecord(record);
}

// May be null, so the result is tested before use.
AchievementManager* achievements() {
    return sharedServices().achievementManager.get();
}

} // namespace

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// an item is added. The return after it is reached only by a value outside the enum.
ProgressRecord StorePurchases::recordOf(StoreItem item) {
    switch (item) {
    case StoreItem::HolyWater:
        return ProgressRecord::HolyWater;
    case StoreItem::Parachute:
        return ProgressRecord::Parachute;
    case StoreItem::Shield:
        return ProgressRecord::Shield;
    case StoreItem::Stamp1:
        return ProgressRecord::Wallpaper1;
    case StoreItem::Stamp2:
        return ProgressRecord::Wallpaper2;
    case StoreItem::Stamp3:
        return ProgressRecord::Wallpaper3;
    case StoreItem::Stamp4:
        return ProgressRecord::Wallpaper4;
    case StoreItem::Movie:
        return ProgressRecord::Movie;
    case StoreItem::AllPacks:
        return ProgressRecord::AllLevelUnlocked;
    case StoreItem::Pack2:
        return ProgressRecord::Pack2Unlocked;
    case StoreItem::Pack3:
        return ProgressRecord::Pack3Unlocked;
    case StoreItem::Pack4:
        return ProgressRecord::Pack4Unlocked;
    }
    return ProgressRecord::HolyWater;
}

bool StorePurchases::isPowerUp(StoreItem item) {
    return item == StoreItem::HolyWater || item == StoreItem::Parachute ||
           item == StoreItem::Shield;
}

bool StorePurchases::isStamp(StoreItem item) {
    return stampNumber(item) != 0;
}

bool StorePurchases::isPack(StoreItem item) {
    return item == StoreItem::AllPacks || item == StoreItem::Pack2 || item == StoreItem::Pack3 ||
           item == StoreItem::Pack4;
}

// The 0 for other items is what isStamp tests, so a stamp must not be numbered 0.
int StorePurchases::stampNumber(StoreItem item) {
    switch (item) {
    case StoreItem::Stamp1:
        return 1;
    case StoreItem::Stamp2:
        return 2;
    case StoreItem::Stamp3:
        return 3;
    case StoreItem::Stamp4:
        return 4;
    default:
        return 0;
    }
}

const char* StorePurchases::achievementCode(StoreItem item) {
    switch (item) {
    case StoreItem::HolyWater:
        return "pp";
    case StoreItem::Parachute:
        return "sd";
    case StoreItem::Shield:
        return "us";
    default:
        return "";
    }
}

// The four stamps share one counter, while each power-up has its own. The text is a key in the
// stored record: changing it would start the count again from 0.
const char* StorePurchases::purchaseCounter(StoreItem item) {
    switch (item) {
    case StoreItem::HolyWater:
        return "Holywater";
    case StoreItem::Parachute:
        return "Wings";
    case StoreItem::Shield:
        return "Shield";
    default:
        return isStamp(item) ? "Stamps" : "";
    }
}

std::int32_t StorePurchases::priceOf(StoreItem item) {
    ProgressRecord record = recordOf(item);
    // Tests whether a price was found, not whether it is above zero: a stored price of 0 stays 0,
    // and only an unreadable one falls back to the default.
    auto price = ProgressStore::count(progressTables()[record]["Shells"]);
    if (price)
        return *price;
    return field(ProgressStore::defaultRecord(record), "Shells");
}

std::int32_t StorePurchases::balance() {
    return field(progressTables()[ProgressRecord::Shell], "Count");
}

bool StorePurchases::isUnlocked(StoreItem item) {
    return field(progressTables()[recordOf(item)], "Lock") != 0;
}

std::int32_t StorePurchases::reload() {
    // Has to come before balance(), which reads the tables that this call refills.
    AppDelegate::shared().checkValueOfAllKeys();
    std::int32_t shells = balance();
    progressMirror().shellBalance = shells;
    return shells;
}

// Works in a fixed order: reload, owned already, too few shells, build, write, open levels,
// achievements. Each early return leaves before anything is paid, with the price and the current
// balance filled in.
StorePurchases::Outcome StorePurchases::buy(StoreItem item) {
    Outcome outcome;
    outcome.item = item;
    outcome.balance = reload();
    outcome.price = priceOf(item);
    ProgressRecord record = recordOf(item);

    // Asked before the price, so an owned stamp can be saved again even with 0 shells. Power-ups
    // skip this test because they can be bought again and again.
    if (!isPowerUp(item) && isUnlocked(item)) {
        outcome.result = isPack(item) ? Result::AlreadyOpen : Result::SaveAgain;
        return outcome;
    }
    // An exact match is enough: 100 shells buy an item for 100 and leave 0.
    if (outcome.balance < outcome.price) {
        outcome.result = Result::Refused;
        return outcome;
    }

    // The payment and the item together, in one write; a pack's levels are opened after it.
    Value root = Value::dictionary();
    // All records are copied, not just the changed ones, because writeProgress takes every record
    // from this root.
    for (std::size_t i = 0; i < kProgressRecordCount; ++i) {
        auto each = static_cast<ProgressRecord>(i);
        root.set(progressRecordName(each), recordFromTables(each));
    }
    std::int32_t newBalance = outcome.balance - outcome.price;
    // The record is edited as a local value and then set back; the root gets the new balance from
    // that last step. The item and the counters below follow the same pattern.
    Value shell = root[nameOf(ProgressRecord::Shell)];
    shell.set("Count", newBalance);
    root.set(nameOf(ProgressRecord::Shell), shell);

    Value bought = root[nameOf(record)];
    if (isPowerUp(item)) {
        outcome.count = field(bought, "Count") + 1;
        bought.set("Count", outcome.count);
    } else {
        bought.set("Lock", 1);
    }
    root.set(nameOf(record), bought);

    // The movie and the packs have no counter, so their `purchases` stays 0.
    if (isPowerUp(item) || isStamp(item)) {
        Value counters = root[nameOf(ProgressRecord::Achievement)];
        outcome.purchases = field(counters, purchaseCounter(item)) + 1;
        counters.set(purchaseCounter(item), outcome.purchases);
        root.set(nameOf(ProgressRecord::Achievement), counters);
    }
    // applyPackRule needs the flag, but its value does not matter here: the root is written in any
    // case. Buying packs 2 and 3 and then 4 also marks all packs, within the write that pays for
    // pack 4.
    bool changed = false;
    if (item == StoreItem::AllPacks)
        applyPackRule(root, true, changed);
    else if (isPack(item))
        applyPackRule(root, false, changed);

    // Worked out before the write, since the mark for these packs has to go into the same write as
    // the payment.
    std::uint32_t packs = packsOpenedBy(item);
    // A failed write returns before the tables are touched; the reload then gives the balance to
    // show.
    if (!writeProgress(root, packs)) {
        outcome.balance = reload();
        outcome.result = Result::NotSaved;
        return outcome;
    }
    written(Write::ProgressFile);
    outcome.balance = newBalance;
    outcome.result = Result::Bought;

    // Raising entries to 0 gives nothing that a repeat would not; the launch after a kill
    // here opens them from the progress file's mark.
    if (packs != 0) {
        // Bit 0 is the first pack. Buying Pack3 gives the mask 4, so only index 2 passes the test;
        // all packs give 15 and each index from 0 to 3 passes.
        for (int pack = 0; pack <= 3; ++pack)
            if (packs & (1u << pack))
                ProgressStore::openLevelsOfPack(pack);
        written(Write::PackFiles);
    }

    // What the purchase earns, once it is safely stored.
    AppDelegate& app = AppDelegate::shared();
    // The division is between integers: purchases 1 and 2 give 0, and 3 gives 1, so the
    // percentages sent are 0, 0 and 100. The manager's checks get each new count, also beyond the
    // third.
    if (isPowerUp(item)) {
        // The first two purchases report 0 percent, which Game Center ignores; the third
        // completes the achievement; later ones send nothing.
        if (outcome.purchases <= 3)
            app.reportAchievementIdentifier(
                AppDelegate::gameCenterIdentifier(achievementCode(item)),
                100.0 * (outcome.purchases / 3));
        if (auto* manager = achievements()) {
            if (item == StoreItem::HolyWater)
                manager->checkHolyWaterAchievement(outcome.purchases);
            else if (item == StoreItem::Parachute)
                manager->checkWingsAchievement(outcome.purchases);
            else
                manager->checkShieldsAchievement(outcome.purchases);
        }
    } else if (isStamp(item)) {
        if (auto* manager = achievements(); manager && outcome.purchases <= 4)
            manager->checkStampsAchievement(outcome.purchases);
    } else if (item == StoreItem::Movie) {
        if (auto* manager = achievements())
            manager->checkMovieAchievement();
    } else if (item == StoreItem::AllPacks) {
        app.reportAchievementIdentifier(AppDelegate::gameCenterIdentifier("mk"), 100.0);
    }
    return outcome;
}

bool StorePurchases::checkPacksLockedWithReverse(bool reverse) {
    // The rule works on a whole root, so one is built even for a check that changes nothing. It is
    // written only on a change, and with no packs to mark the stored mark stays as it is.
    Value root = Value::dictionary();
    for (std::size_t i = 0; i < kProgressRecordCount; ++i) {
        auto each = static_cast<ProgressRecord>(i);
        root.set(progressRecordName(each), recordFromTables(each));
    }
    bool changed = false;
    applyPackRule(root, reverse, changed);
    if (changed)
        writeProgress(root);
    return changed;
}

// The rule on a whole progress root: a change lands in the same write as the purchase.
void StorePurchases::applyPackRule(Value& root, bool reverse, bool& changed) {
    auto lockOf = [&root](ProgressRecord record) { return field(root[nameOf(record)], "Lock"); };
    // Sets `changed` but does not clear it, so the caller has to start with false. A record
    // already at 1 is left alone and does not cause a write.
    auto unlock = [&root, &changed](ProgressRecord record) {
        Value value = root[nameOf(record)];
        if (field(value, "Lock") == 1)
            return;
        value.set("Lock", 1);
        root.set(nameOf(record), value);
        changed = true;
    };
    // Each call works in one direction: all packs down to the three, or the three up to all packs.
    // One pack still locked ends the second direction without a change.
    if (reverse) {
        if (lockOf(ProgressRecord::AllLevelUnlocked) == 1)
            for (ProgressRecord pack : kPackRecords)
                unlock(pack);
        return;
    }
    for (ProgressRecord pack : kPackRecords)
        if (lockOf(pack) != 1)
            return;
    unlock(ProgressRecord::AllLevelUnlocked);
}

// Writes the whole progress file, keeping what it holds beside the fifteen records and
// adding `openedPacks` to the mark of the packs whose levels purchases opened, and mirrors
// the records in `progressTables` and the balance in `shellBalance`.
bool StorePurchases::writeProgress(const Value& records, std::uint32_t openedPacks) {
    // Starts from the file and not from an empty root, because entries outside the record list
    // would otherwise be lost in the write.
    Value root = ProgressStore::loadProgressFile();
    for (std::size_t i = 0; i < kProgressRecordCount; ++i) {
        auto each = static_cast<ProgressRecord>(i);
        root.set(progressRecordName(each), records[progressRecordName(each)]);
    }
    if (openedPacks != 0) {
        const Value& mark = root[ProgressStore::kBoughtPacksEntry];
        // Marks add up and are not replaced: a stored 2 (Pack2) with 4 (Pack3) becomes 6. The mask
        // 0xF keeps the four pack bits only.
        auto before = static_cast<std::uint32_t>(ProgressStore::count(mark["packs"]).value_or(0));
        Value changed = mark.isDictionary() ? mark : Value::dictionary();
        changed.set("packs", static_cast<std::int64_t>((before | openedPacks) & 0xF));
        root.set(ProgressStore::kBoughtPacksEntry, std::move(changed));
    }
    // The file comes first and memory second: on failure the tables and the mirrored balance still
    // agree with what was stored before.
    if (!ProgressStore::writeProgressFile(root)) {
        platform::Log::write("The shop could not save the progress file; nothing was bought");
        return false;
    }
    for (std::size_t i = 0; i < kProgressRecordCount; ++i) {
        auto each = static_cast<ProgressRecord>(i);
        progressTables()[each] = records[progressRecordName(each)];
    }
    // balance() reads the tables, so this has to follow the loop that fills them.
    progressMirror().shellBalance = balance();
    return true;
}

void StorePurchases::written(Write write) {
    // Calling an empty std::function throws, so the callback is optional only through this test.
    if (afterWrite)
        afterWrite(write);
}

// The bit is one below the number in the item's name: Pack2 is bit 1, since bit 0 stands for the
// first pack.
std::uint32_t StorePurchases::packsOpenedBy(StoreItem item) {
    switch (item) {
    case StoreItem::AllPacks:
        return 0xF; // the first pack's levels too
    case StoreItem::Pack2:
        return 1u << 1;
    case StoreItem::Pack3:
        return 1u << 2;
    case StoreItem::Pack4:
        return 1u << 3;
    default:
        return 0;
    }
}
