/*
 * Pays the one-time shell gift and answers whether it was paid, keeping the progress file and the
 * user defaults in agreement. The file is written first and the defaults are marked only after
 * that succeeds, so a stop in between leaves a record that `given` can still find.
 */
#include "menus/HolidayGift.h"

#include "app/AppDelegate.h"
#include "app/ProgressStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "shared/ProgressMirror.h"
#include "shared/ProgressRecord.h"

#include <algorithm>
#include <limits>

using platform::Value;

namespace {
// The user-defaults mark of the poster shown and its gift given.
constexpr const char* kPosterShownKey = "Xmas_Img";
} // namespace

bool HolidayGift::given() {
    auto& defaults = platform::UserDefaults::standard();
    if (defaults.integer(kPosterShownKey) != 0)
        return true;
    if (!ProgressStore::holidayGiftGiven())
        return false;
    defaults.set(kPosterShownKey, 1);
    return true;
}

bool HolidayGift::give() {
    std::string shellName(progressRecordName(ProgressRecord::Shell));
    Value root = ProgressStore::loadProgressFile();
    Value shell = root[shellName];
    // Added in 64 bits and then capped, so a balance near the 32-bit limit stops at 2147483647
    // instead of wrapping. A missing count starts from 0.
    std::int64_t balance = std::int64_t{ProgressStore::count(shell["Count"]).value_or(0)} + kShells;
    shell.set("Count", std::min<std::int64_t>(balance, std::numeric_limits<std::int32_t>::max()));
    root.set(shellName, shell);
    root.set(ProgressStore::kHolidayGiftEntry, Value::dictionary().set("done", 1));
    bool saved = ProgressStore::writeProgressFile(root);
    // The tables are refreshed before the balance is read from them, and this happens after a
    // failed write too.
    AppDelegate::shared().checkValueOfAllKeys();
    progressMirror().shellBalance = progressTables()[ProgressRecord::Shell]["Count"].intValue(0);
    if (!saved) {
        platform::Log::write("Holiday poster: its gift could not be saved; it comes again at "
                             "the next launch");
        return false;
    }
    platform::UserDefaults::standard().set(kPosterShownKey, 1);
    return true;
}
