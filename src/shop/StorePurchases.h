#pragma once

#include "platform/foundation/Value.h"
#include "shared/ProgressRecord.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

/// What the shop sells: one row each.
enum class StoreItem {
    HolyWater,
    Parachute,
    Shield,
    Stamp1,
    Stamp2,
    Stamp3,
    Stamp4,
    Movie,
    AllPacks,
    Pack2,
    Pack3,
    Pack4,
};

/// Spending shells against the progress file. Every operation starts from the file's
/// current records (reloaded into `progressTables`), and a purchase writes the payment and
/// the item together in one atomic write of the progress file, so a crash never keeps the
/// one without the other. The shop screen and the shop inside the level-complete view both
/// buy through it; it touches no view. Main thread only.
///
/// A pack purchase also opens the pack's levels in its pack file(s), only ever raising an
/// entry, after the progress file: the payment's write also marks the packs whose levels
/// are to open ("boughtPacks"), and the launch after a kill between the two opens them. A
/// kill before the payment's write leaves neither the payment nor an opened level.
/// `currentPack` is never changed.
class StorePurchases {
public:
    /// How a tap on a row ended.
    enum class Result {
        /// Paid and recorded.
        Bought,
        /// Too few shells: nothing changed.
        Refused,
        /// A stamp or the movie bought before: it is to be saved to the album again.
        SaveAgain,
        /// A pack bought before: nothing to do.
        AlreadyOpen,
        /// The progress file could not be written: nothing was paid.
        NotSaved,
    };

    struct Outcome {
        Result result = Result::Refused;
        StoreItem item = StoreItem::HolyWater;
        /// The balance after the tap.
        std::int32_t balance = 0;
        std::int32_t price = 0;
        /// Power-ups: the new "Count".
        std::int32_t count = 0;
        /// Power-ups and stamps: the new purchase counter of record "Achievement".
        std::int32_t purchases = 0;
    };

    /// The two kinds of durable write a purchase makes, in order.
    enum class Write { ProgressFile, PackFiles };
    /// Called after each durable write; a test stops the process there to stand for a crash.
    std::function<void(Write)> afterWrite;

    static ProgressRecord recordOf(StoreItem item);
    static bool isPowerUp(StoreItem item);
    static bool isStamp(StoreItem item);
    static bool isPack(StoreItem item);
    /// 1 to 4 for the stamps, 0 otherwise.
    static int stampNumber(StoreItem item);
    /// The Game Center code of a power-up's third purchase ("pp", "sd", "us").
    static const char* achievementCode(StoreItem item);
    /// The power-up's or the stamps' counter in record "Achievement".
    static const char* purchaseCounter(StoreItem item);

    /// The price from `progressTables`, or the default price when the record lacks it, so
    /// a missing record never makes an item free.
    static std::int32_t priceOf(StoreItem item);
    /// The balance from `progressTables` ("Count" of record "shell").
    static std::int32_t balance();
    /// Whether the item's "Lock" is set (stamps, movie and packs).
    static bool isUnlocked(StoreItem item);

    /// Reloads the progress records, refreshes `shellBalance` and returns the balance.
    static std::int32_t reload();

    /// The buying operation of one row: reload, refuse, or pay and record, then the
    /// achievement reports and checks that the purchase earns.
    Outcome buy(StoreItem item);

    /// Keeps the all-packs record and the three pack records consistent: with `reverse` a
    /// bought all-packs unlock marks packs 2 to 4 unlocked; without it, packs 2 to 4 all
    /// unlocked mark all packs unlocked. Reads `progressTables` as they are; a change is
    /// written to the progress file at once. Returns whether anything changed.
    bool checkPacksLockedWithReverse(bool reverse);

private:
    static void applyPackRule(platform::Value& root, bool reverse, bool& changed);
    bool writeProgress(const platform::Value& root, std::uint32_t openedPacks = 0);
    void written(Write write);
    /// The packs (bit p for pack p) whose levels the item opens.
    static std::uint32_t packsOpenedBy(StoreItem item);
};
