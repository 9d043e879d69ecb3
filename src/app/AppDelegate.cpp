/*
 * Keeps the player's progress, pays out the one-time conversion of stars to shells, and reports
 * achievements and scores to Game Center. Stars and scores are read from one file per pack, while
 * the other records sit in a single progress file that is mirrored in `progressTables()`. The
 * conversion first records its result in user defaults and then applies it to the progress file,
 * so an interrupted run can resume. Sign-in leads to loading Game Center's achievements, which
 * fills the cache that later reports are checked against. Game Center callbacks hold the delegate
 * weakly and do nothing once it is gone.
 */
#include "app/AppDelegate.h"

#include "app/AchievementManager.h"
#include "app/ProgressStore.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "shared/SharedRecords.h"

#include <algorithm>
#include <array>
#include <limits>

using platform::GameCenter;
using platform::Log;
using platform::UserDefaults;
using platform::Value;

namespace {

constexpr const char* kConversionKey = "shellconversionkey";
constexpr const char* kConversionResultKey = "shellconversionresult";
constexpr std::int32_t kPacks = 5;

// The holder is a shared_ptr because the Game Center methods call `weak_from_this`; on a delegate
// without such an owner the weak pointer would be empty and the callbacks would return at once.
std::shared_ptr<AppDelegate>& sharedDelegate() {
    static std::shared_ptr<AppDelegate> delegate;
    return delegate;
}

// Any nonzero lock counts as 1 and a missing one as 0, so two locks can be compared with
// `std::max`.
std::int32_t lockOf(const Value& record) {
    return record["Lock"].intValue(0) != 0 ? 1 : 0;
}

} // namespace

AppDelegate& AppDelegate::shared() {
    auto& delegate = sharedDelegate();
    if (!delegate)
        delegate = std::make_shared<AppDelegate>();
    return *delegate;
}

// Drops the holder's reference, and the next `shared()` builds a new delegate. A reference
// obtained earlier must not be used after this unless something else owns the delegate.
void AppDelegate::resetShared() {
    sharedDelegate().reset();
}

// ---------------------------------------------------------------------------------------
// Progress store

std::optional<Value> AppDelegate::getValueForKey(std::string_view key) {
    Value root = ProgressStore::loadProgressFile();
    const Value& record = root[key];
    if (record.isNone())
        return std::nullopt;
    return record;
}

// Reads the whole file, replaces one record and writes the whole file back, so the other records
// survive. A none value deletes nothing: the stored record stays as it is.
void AppDelegate::saveValueForKey(std::string_view key, const Value& value) {
    if (!value.isNone() && !value.isDictionary()) {
        Log::write("Progress record " + std::string(key) + " not saved: " + value.describe() +
                   " is not a dictionary");
        return;
    }
    Value root = ProgressStore::loadProgressFile();
    if (value.isNone())
        return;
    root.set(key, value);
    ProgressStore::writeProgressFile(root);
}

// Refills every table from the progress file, so changes made only in memory are lost. A missing
// or malformed record becomes an empty dictionary, from which field reads fall back to their
// defaults.
void AppDelegate::checkValueOfAllKeys() {
    Value root = ProgressStore::loadProgressFile();
    auto& tables = progressTables();
    for (std::size_t i = 0; i < kProgressRecordCount; ++i) {
        auto record = static_cast<ProgressRecord>(i);
        const Value& stored = root[progressRecordName(record)];
        tables[record] = stored.isDictionary() ? stored : Value::dictionary();
    }
}

// The pack is not passed in but taken from the navigation state, so that must already name the
// pack being played. Levels count from 1 here, unlike in `getSavedStars`.
void AppDelegate::saveStars(std::int32_t level, std::int32_t halfStars) {
    std::int32_t clamped = ProgressStore::clampHalfStars(halfStars);
    if (clamped != halfStars)
        Log::format("Half stars %d of level %d clamped to %d", halfStars, level, clamped);
    ProgressStore::raisePackEntry(navigationState().currentPack, ProgressStore::levelKey(level),
                                  clamped);
}

// `levelIndex` counts from 0 while the file's keys count from 1, so index 0 reads level 1. A
// missing file is created and gives -1; in an existing file, a level without an entry is read as
// 0.
std::int32_t AppDelegate::getSavedStars(std::int32_t levelIndex, std::int32_t pack) {
    auto root = ProgressStore::readPackFile(pack);
    if (!root) {
        ProgressStore::createPackFile(pack);
        return -1;
    }
    return ProgressStore::clampHalfStars(
        ProgressStore::count((*root)[ProgressStore::levelKey(levelIndex + 1)]).value_or(0));
}

// One read of the pack file gives what a read per level would: a missing file is made and
// counts nothing.
std::array<std::int32_t, 24> AppDelegate::getSavedStarsOfPack(std::int32_t pack) {
    // The fill is also the answer for a missing file: -1 for each level, as `getSavedStars` would
    // give.
    std::array<std::int32_t, 24> halfStars;
    halfStars.fill(-1);
    auto root = ProgressStore::readPackFile(pack);
    if (!root) {
        ProgressStore::createPackFile(pack);
        return halfStars;
    }
    for (std::size_t i = 0; i < halfStars.size(); ++i)
        halfStars[i] = ProgressStore::clampHalfStars(
            ProgressStore::count((*root)[ProgressStore::levelKey(static_cast<int>(i) + 1)])
                .value_or(0));
    return halfStars;
}

// The sum is in half stars, not stars.
std::int32_t AppDelegate::getStarForPack(std::int32_t pack) {
    auto root = ProgressStore::readPackFile(pack);
    if (!root) {
        ProgressStore::createPackFile(pack);
        return 0;
    }
    std::int32_t sum = 0;
    for (std::int32_t level = 1; level <= 24; ++level) {
        std::int32_t halfStars = ProgressStore::clampHalfStars(
            ProgressStore::count((*root)[ProgressStore::levelKey(level)]).value_or(0));
        // A -1 is a marker and not an amount; adding it would lower the sum.
        if (halfStars != -1)
            sum += halfStars;
    }
    return sum;
}

std::int32_t AppDelegate::getScoreForLevel(std::int32_t level, std::int32_t packID) {
    auto root = ProgressStore::readPackFile(packID);
    if (!root) {
        ProgressStore::createPackFile(packID);
        return 0;
    }
    return ProgressStore::count((*root)[ProgressStore::levelScoreKey(level)]).value_or(0);
}

std::int64_t AppDelegate::getScoreForPack(std::int32_t pack) {
    auto root = ProgressStore::readPackFile(pack);
    if (!root) {
        ProgressStore::createPackFile(pack);
        return 0;
    }
    // The sum is 64-bit, so 24 scores near the 32-bit limit still add up without overflow.
    std::int64_t sum = 0;
    for (std::int32_t level = 1; level <= 24; ++level)
        sum += ProgressStore::count((*root)[ProgressStore::levelScoreKey(level)]).value_or(0);
    return sum;
}

// ---------------------------------------------------------------------------------------
// Stars-to-shells conversion

void AppDelegate::checkAndSetLockForShellConversion() {
    auto& defaults = UserDefaults::standard();
    // 2 means the conversion is finished and 1 that a run has begun. Any value other than 2 goes
    // on to the checks below.
    std::int64_t state = defaults.integer(kConversionKey);
    // Without a progress file there is nothing to convert. Marking it finished now also keeps
    // stars earned later from being paid out.
    if (!ProgressStore::progressFileExists()) {
        defaults.set(kConversionKey, 2);
        defaults.remove(kConversionResultKey);
        return;
    }
    if (state == 2) {
        // A run that stopped after its last mark leaves its recorded result behind.
        defaults.remove(kConversionResultKey);
        return;
    }
    // The progress file says so too, beside the shells the conversion paid: a lost or
    // damaged user-defaults file must not pay again. A recorded result in user defaults is
    // a run that stopped part way, and applying it again sets the same values.
    if (!hasRecordedConversion() && ProgressStore::conversionDone()) {
        Log::write("Shell conversion already done, as the progress file records");
        defaults.set(kConversionKey, 2);
        return;
    }
    auto step = [this](ConversionStep done) {
        if (conversionStepHook)
            conversionStepHook(done);
    };
    // The mark must be on disk before anything is paid; if it cannot be written, nothing is
    // converted in this run.
    defaults.set(kConversionKey, 1);
    if (!defaults.synchronize()) {
        Log::write("Shell conversion postponed: the user defaults cannot be written");
        return;
    }
    step(ConversionStep::MarkedUnderWay);
    // On failure the state stays 1, so the next call tries again, from the recorded result if
    // there is one.
    if (!applyConversion())
        return;
    // The recorded result is removed only after the 2 is on disk. A stop in between leaves either
    // a result that can be applied again or a finished mark.
    defaults.set(kConversionKey, 2);
    if (!defaults.synchronize()) {
        Log::write("Shell conversion done but not marked; its recorded result applies again "
                   "at the next launch");
        return;
    }
    step(ConversionStep::MarkedDone);
    defaults.remove(kConversionResultKey);
    step(ConversionStep::ResultCleared);
}

// Runs the payment step alone: it neither reads nor sets the state mark, and it leaves the
// recorded result in user defaults.
void AppDelegate::convertStarsToShells() {
    applyConversion();
}

// Requires the three numbers that applying a result reads. A result lacking one of them counts as
// none and is worked out afresh; "stars" is stored with them but not needed.
bool AppDelegate::hasRecordedConversion() {
    Value result = UserDefaults::standard().object(kConversionResultKey);
    return result.isDictionary() && result["Count"].isNumber() && result["pack2Lock"].isNumber() &&
           result["pack3Lock"].isNumber();
}

// Works in two phases: fix the final balance and locks in user defaults, then write them to the
// progress file. Because the recorded balance is a total and not an amount to add, applying it
// twice gives the same shells. Returns false when either write fails.
bool AppDelegate::applyConversion() {
    auto& defaults = UserDefaults::standard();
    Value result = defaults.object(kConversionResultKey);
    if (hasRecordedConversion()) {
        Log::write("Shell conversion resumes from its recorded result");
    } else {
        std::int32_t stars = 0;
        // Halving rounds down per pack, so 5 half stars count as 2 stars and the odd half is not
        // carried to the next pack.
        for (std::int32_t pack = 0; pack < kPacks; ++pack)
            stars += getStarForPack(pack) / 2;
        std::int32_t credit = 30 * stars;
        std::int32_t pack2Lock = 0;
        std::int32_t pack3Lock = 0;
        // Each star is worth 30 shells, and packs opened here are paid from that credit. 49 stars
        // give 1470 and no pack; 60 give 1800 - 1500 = 300 and pack 2; 120 give 3600 - 3000 = 600
        // and packs 2 and 3.
        if (stars >= 100) {
            credit -= 3000;
            pack2Lock = pack3Lock = 1;
        } else if (stars >= 50) {
            credit -= 1500;
            pack2Lock = 1;
        }
        // Reloads the tables so that the credit is added to the balance in the file, not to one
        // changed only in memory.
        checkValueOfAllKeys();
        // Added in 64 bits and then capped, because the balance is later read back as a 32-bit
        // integer.
        std::int64_t balance =
            std::int64_t{progressTables()[ProgressRecord::Shell]["Count"].intValue(0)} + credit;
        balance = std::min<std::int64_t>(balance, std::numeric_limits<std::int32_t>::max());
        result = Value::dictionary()
                     .set("Count", balance)
                     .set("pack2Lock", pack2Lock)
                     .set("pack3Lock", pack3Lock)
                     .set("stars", stars);
        defaults.set(kConversionResultKey, result);
        // The result has to be on disk before the progress file changes; a run stopped after that
        // could not otherwise resume from the same figures.
        if (!defaults.synchronize()) {
            Log::write("Shell conversion postponed: its result cannot be recorded");
            return false;
        }
        if (conversionStepHook)
            conversionStepHook(ConversionStep::ResultRecorded);
    }

    std::int32_t balance = result["Count"].intValue();
    Value root = ProgressStore::loadProgressFile();
    auto name = [](ProgressRecord record) { return progressRecordName(record); };
    // Starts from the stored record, so fields other than "Count" are kept.
    Value shell = root[name(ProgressRecord::Shell)];
    shell.set("Count", balance);
    root.set(name(ProgressRecord::Shell), shell);
    // The done entry goes out in the same write as the new balance, so the payment and its proof
    // are saved together.
    Value done = result;
    done.set("done", 1);
    root.set(ProgressStore::kConversionEntry, std::move(done));
    // The larger of the old lock and the table's: a pack the player opened stays open.
    struct Unlock {
        ProgressRecord record;
        std::int32_t lock;
    };
    const std::array<Unlock, 4> unlocks = {{
        {ProgressRecord::AllLevelUnlocked, 0},
        {ProgressRecord::Pack2Unlocked, result["pack2Lock"].intValue() != 0 ? 1 : 0},
        {ProgressRecord::Pack3Unlocked, result["pack3Lock"].intValue() != 0 ? 1 : 0},
        {ProgressRecord::Pack4Unlocked, 0},
    }};
    for (const auto& unlock : unlocks) {
        // Only the lock is carried over from the stored record; the other fields return to their
        // defaults. The two entries with lock 0 open nothing and keep whatever lock the player
        // had.
        Value record = ProgressStore::defaultRecord(unlock.record);
        record.set("Lock", std::max(lockOf(root[name(unlock.record)]), unlock.lock));
        root.set(name(unlock.record), std::move(record));
    }
    if (!ProgressStore::writeProgressFile(root)) {
        Log::write("Shell conversion not saved; it is retried at the next launch");
        return false;
    }
    if (conversionStepHook)
        conversionStepHook(ConversionStep::ProgressWritten);

    // Memory follows only after the file is written, so a failed save does not show shells that
    // were not stored.
    progressMirror().shellBalance = balance;
    progressTables()[ProgressRecord::Shell].set("Count", balance);
    return true;
}

// ---------------------------------------------------------------------------------------
// Game Center

std::string AppDelegate::gameCenterIdentifier(std::string_view code) {
    std::string prefix = platform::Settings::value(platform::Settings::kGameCenterIdentifierPrefix);
    if (prefix.empty())
        return std::string(code);
    return prefix + "." + std::string(code);
}

// Only packs 0 to 3 have a leaderboard. The conversion's fifth pack, index 4, gives nothing, as
// does a negative index.
std::optional<std::string> AppDelegate::leaderboardCategoryForPack(std::int32_t pack) {
    static constexpr std::array<const char*, 4> kCodes = {"oym", "hns", "tia", "sns"};
    if (pack < 0 || pack >= static_cast<std::int32_t>(kCodes.size()))
        return std::nullopt;
    return gameCenterIdentifier(kCodes[static_cast<std::size_t>(pack)]);
}

void AppDelegate::authenticatePlayer() {
    std::weak_ptr<AppDelegate> self = weak_from_this();
    GameCenter::shared().authenticateLocalPlayer([self](auto error) {
        auto delegate = self.lock();
        if (!delegate)
            return;
        if (error) {
            Log::write("Game Center sign-in failed: " + error->description);
            return;
        }
        delegate->loadAchievements();
    });
}

void AppDelegate::loadAchievements() {
    std::weak_ptr<AppDelegate> self = weak_from_this();
    GameCenter::shared().loadAchievements([self](auto list, auto error) {
        auto delegate = self.lock();
        if (!delegate)
            return;
        if (!list) {
            if (error)
                Log::write("Game Center achievements not loaded: " + error->description);
            return;
        }
        // The cache is filled before the completed records are reported, so those Game Center
        // already holds at 100 percent are not sent again.
        for (const auto& achievement : *list)
            delegate->achievementsDictionary[achievement.identifier] = achievement;
        delegate->reportUnconfirmedAchievements();
    });
}

// Sends completions that are stored locally but that Game Center has not confirmed, such as those
// whose earlier report failed.
void AppDelegate::reportUnconfirmedAchievements() {
    for (const auto& record : AchievementManager().getAllAchievementsData())
        if (record.isCompleted())
            reportAchievementIdentifier(record.GCID, 100.0);
}

platform::GameCenterAchievement&
AppDelegate::getAchievementForIdentifier(const std::string& identifier) {
    auto [entry, added] =
        achievementsDictionary.try_emplace(identifier, platform::GameCenterAchievement{identifier});
    return entry->second;
}

// Sends a report only if it exceeds both the confirmed percentage and one still in flight. With
// 100 already pending, a second 100 is dropped; a report of 0 does not exceed a floor of 0 and is
// dropped too.
void AppDelegate::reportAchievementIdentifier(const std::string& identifier,
                                              double percentComplete) {
    // Records stored while no prefix was set carry the bare code.
    std::string qualified =
        identifier.find('.') == std::string::npos ? gameCenterIdentifier(identifier) : identifier;
    double cached = getAchievementForIdentifier(qualified).percentComplete;
    double floor = cached;
    if (auto pending = pendingReports.find(qualified); pending != pendingReports.end())
        floor = std::max(floor, pending->second);
    if (!(floor < percentComplete && floor < 100.0))
        return;
    // Entered before the call, so a repeat made while this report is in flight is recognised.
    pendingReports[qualified] = percentComplete;

    std::weak_ptr<AppDelegate> self = weak_from_this();
    GameCenter::shared().reportAchievement(
        qualified, percentComplete, [self, qualified, percentComplete](auto error) {
            auto delegate = self.lock();
            if (!delegate)
                return;
            // Cleared before the error check, so a failed report can be sent again. A higher
            // pending value stays: when a report of 50 ends while 100 is in flight, the entry for
            // 100 is kept.
            if (auto pending = delegate->pendingReports.find(qualified);
                pending != delegate->pendingReports.end() && pending->second <= percentComplete)
                delegate->pendingReports.erase(pending);
            if (error) {
                Log::format("Error: %s", error->description.c_str());
                return;
            }
            auto& achievement = delegate->getAchievementForIdentifier(qualified);
            // Replies may come out of order, so a late 50 must not lower a confirmed 100.
            achievement.percentComplete = std::max(achievement.percentComplete, percentComplete);
            GameCenter::shared().loadAchievementDescriptions([self, qualified](auto list,
                                                                               auto loadError) {
                auto delegate = self.lock();
                if (!delegate)
                    return;
                if (!list) {
                    Log::format("Error:%s",
                                loadError ? loadError->description.c_str() : "no descriptions");
                    return;
                }
                for (const auto& description : *list)
                    if (description.identifier == qualified) {
                        BannerRequest banner{description.title, description.achievedDescription};
                        // The request is queued whether or not a display callback is set.
                        delegate->bannerRequests.push_back(banner);
                        if (delegate->showAchievementBanner)
                            delegate->showAchievementBanner(banner);
                        return;
                    }
            });
        });
}

void AppDelegate::reportScore(std::int64_t score, const std::string& category) {
    GameCenter::shared().reportScore(category, score, [](auto error) {
        if (error)
            Log::write("Submit failed");
        else
            Log::write("Score Submited");
    });
}

// The local percentages are cleared as well, since a remembered 100 would block every later report
// of that achievement.
void AppDelegate::resetAchievements() {
    achievementsDictionary.clear();
    pendingReports.clear();
    GameCenter::shared().resetAchievements([](auto error) {
        if (error)
            Log::write(error->description);
    });
}

// Most values come from the tables in memory, so `checkValueOfAllKeys` must have filled them
// first; the stars are read from the pack files. Repeated calls send little, because
// `reportAchievementIdentifier` drops what is already known.
void AppDelegate::checkForAllAchievements() {
    auto& tables = progressTables();
    auto field = [&](ProgressRecord record, const char* name) {
        return tables[record][name].intValue(0);
    };
    auto report = [&](const char* code, bool earned) {
        reportAchievementIdentifier(gameCenterIdentifier(code), earned ? 100.0 : 0.0);
    };
    if (field(ProgressRecord::Movie, "Lock") == 1)
        report("mb", true);
    if (field(ProgressRecord::AllLevelUnlocked, "Lock") == 1)
        report("mk", true);
    static constexpr std::array<const char*, 4> kAllStars = {"ql", "mm", "rm", "sws"};
    // 144 half stars are 24 levels at 6 each, that is, three full stars on every level.
    for (std::int32_t pack = 0; pack < 4; ++pack)
        if (getStarForPack(pack) == 144)
            report(kAllStars[static_cast<std::size_t>(pack)], true);
    report("sc", field(ProgressRecord::Achievement, "Stamps") >= 4);
    report("us", field(ProgressRecord::Achievement, "Shield") >= 3);
    report("sd", field(ProgressRecord::Achievement, "Wings") >= 3);
    report("pp", field(ProgressRecord::Achievement, "Holywater") >= 3);
    // The tiers add up: 70000 points report "pm" and "ss" but not "gg".
    std::int32_t bonus = field(ProgressRecord::Achievement, "BonusPoints");
    if (bonus >= 25000) {
        report("pm", true);
        if (bonus >= 60000)
            report("ss", true);
        if (bonus >= 90000)
            report("gg", true);
    }
}
