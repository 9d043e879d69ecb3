#include "gameplay/ResultsSaving.h"

#include "app/AchievementManager.h"
#include "app/AppDelegate.h"
#include "app/ProgressStore.h"
#include "platform/foundation/Log.h"
#include "shared/NavigationState.h"
#include "shared/ProgressMirror.h"
#include "shared/ProgressRecord.h"
#include "shared/SharedServices.h"

#include <algorithm>
#include <limits>
#include <optional>

using platform::Value;

namespace {

constexpr int kFullPackHalfStars = 144;
// The star totals that open the second, third and fourth pack.
constexpr int kPackThresholds[] = {60, 125, 200};
constexpr ProgressRecord kPackRecords[] = {
    ProgressRecord::Pack2Unlocked, ProgressRecord::Pack3Unlocked, ProgressRecord::Pack4Unlocked};
// Lifetime bonus points and the achievement each reaches.
struct BonusMark {
    int points;
    const char* code;
};
constexpr BonusMark kBonusMarks[] = {{25000, "pm"}, {60000, "ss"}, {90000, "gg"}};
constexpr const char* kFullPackCodes[] = {"ql", "mm", "rm"};
// Beside "LockFlag" in the reward pack's record: one bit per reward level already paid.
constexpr const char* kPaidLevels = "PaidLevels";

AchievementManager* achievementManager() {
    return sharedServices().achievementManager.get();
}

// Sets one field of a record and keeps the record's other fields.
void setField(Value& root, ProgressRecord record, const char* field, std::int32_t value) {
    std::string_view name = progressRecordName(record);
    Value changed = root[name].isDictionary() ? root[name] : Value::dictionary();
    changed.set(field, value);
    root.set(name, std::move(changed));
}

std::int32_t countIn(const Value& root, ProgressRecord record, const char* field) {
    return ProgressStore::count(root[progressRecordName(record)][field]).value_or(0);
}

// Sums in 64 bits and keeps the stored count within 32.
std::int32_t added(std::int32_t a, std::int64_t b) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{a} + b, 0, std::numeric_limits<std::int32_t>::max()));
}

// The record of a win that its progress-file write carries.
Value lastWin(int pack, int levelInPack, std::optional<std::int32_t> halfStars,
              std::int32_t score) {
    Value record = Value::dictionary().set("pack", pack).set("level", levelInPack);
    if (halfStars)
        record.set("halfStars", *halfStars);
    record.set("score", score);
    return record;
}

// The level's stored half stars, −1 when its pack has no file (none is made here).
std::int32_t storedHalfStars(int pack, int levelInPack) {
    auto file = ProgressStore::readPackFile(pack);
    if (!file)
        return -1;
    return ProgressStore::clampHalfStars(
        ProgressStore::count((*file)[ProgressStore::levelKey(levelInPack)]).value_or(0));
}

void reportBonusAchievements(std::int32_t lifetimeBonus) {
    auto& app = AppDelegate::shared();
    for (const auto& mark : kBonusMarks)
        if (lifetimeBonus >= mark.points)
            app.reportAchievementIdentifier(AppDelegate::gameCenterIdentifier(mark.code), 100.0);
    if (auto* manager = achievementManager())
        manager->checkBonusPointsAchievement(lifetimeBonus);
}

} // namespace

int ResultsSaving::packsOpenedBy(int wholeStars) {
    int opened = 0;
    for (int threshold : kPackThresholds)
        if (wholeStars >= threshold)
            ++opened;
    return opened;
}

bool ResultsSaving::saveNormalLevel(const NormalWin& win) {
    auto& app = AppDelegate::shared();
    int pack = navigationState().currentPack;
    app.checkValueOfAllKeys();
    std::int32_t halfStars = ProgressStore::clampHalfStars(win.halfStars);

    // The packs that the stars open count this win's stars already: the progress file is
    // written before the pack file that keeps them.
    std::int32_t stored = storedHalfStars(pack, win.levelInPack);
    int wholeStars = 0;
    for (int p = 0; p < kRewardPack; ++p) {
        std::int32_t packStars = app.getStarForPack(p);
        if (p == pack)
            packStars += std::max({stored, halfStars, 0}) - std::max(stored, 0);
        wholeStars += packStars / 2;
    }
    int opened = packsOpenedBy(wholeStars);

    // The progress file in one write: shells, the packs the stars open, the bonus, and the
    // win it pays, from which the next launch completes the pack file after a kill.
    Value root = ProgressStore::loadProgressFile();
    std::int32_t balance = added(countIn(root, ProgressRecord::Shell, "Count"), win.shells);
    setField(root, ProgressRecord::Shell, "Count", balance);
    for (int i = 0; i < opened; ++i)
        // Only the lock changes: the record's price and anything else in it stay.
        setField(root, kPackRecords[i], "Lock", 1);
    std::int32_t bonus =
        added(countIn(root, ProgressRecord::Achievement, "BonusPoints"), win.bonusPoints);
    setField(root, ProgressRecord::Achievement, "BonusPoints", bonus);
    root.set(ProgressStore::kLastWinEntry,
             lastWin(pack, win.levelInPack, halfStars, win.totalScore));
    if (!ProgressStore::writeProgressFile(root)) {
        // Nothing was paid: the stars alone are kept, as a later win pays for itself.
        platform::Log::format("Level %d of pack %d: the progress file could not be written; "
                              "no shells paid",
                              win.levelInPack, pack);
        root = ProgressStore::loadProgressFile();
        balance = countIn(root, ProgressRecord::Shell, "Count");
        bonus = countIn(root, ProgressRecord::Achievement, "BonusPoints");
    }
    written(Write::ProgressFile);
    progressMirror().shellBalance = balance;

    // Then the pack file: best half stars and score, each only when higher.
    auto raised = ProgressStore::raiseLevel(pack, win.levelInPack, halfStars, win.totalScore);
    written(Write::PackFile);
    bool highScore = raised.starsRaised && raised.oldStars != -1;
    reportPackScore(pack);

    std::int32_t packHalfStars = app.getStarForPack(pack);
    if (packHalfStars >= kFullPackHalfStars && pack >= 0 && pack <= 2)
        app.reportAchievementIdentifier(AppDelegate::gameCenterIdentifier(kFullPackCodes[pack]),
                                        100.0);
    // The manager takes the pack's half stars and halves them itself; halving them here too
    // would leave its all-stars achievements at half their goal for ever.
    if (auto* manager = achievementManager())
        manager->checkAllStarsAchievementForPackID(pack, packHalfStars);
    app.checkValueOfAllKeys();

    if (opened == 3)
        if (auto* manager = achievementManager())
            manager->checkUnlockAllLevelsAchievement();
    reportBonusAchievements(bonus);
    return highScore;
}

int ResultsSaving::saveRewardLevel(const RewardWin& win) {
    auto& app = AppDelegate::shared();
    app.checkValueOfAllKeys();
    bool allSix = win.shellsKnocked == 6;
    int earned = kShellsPerRewardShell * win.shellsKnocked;
    std::int32_t stored = app.getScoreForLevel(win.levelInPack, kRewardPack);

    Value root = ProgressStore::loadProgressFile();
    std::int32_t paidLevels = countIn(root, ProgressRecord::RewardPack, kPaidLevels);
    std::int32_t bit = win.levelInPack >= 1 && win.levelInPack <= 30
                           ? static_cast<std::int32_t>(1u << (win.levelInPack - 1))
                           : 0;
    // A level whose payment was written before its score (a crash between the two) counts
    // as paid in full.
    std::int32_t alreadyPaid = (paidLevels & bit) ? std::max(stored, earned) : stored;
    int paid = allSix && earned - alreadyPaid >= 0 ? earned - alreadyPaid : 0;
    int score = allSix ? earned : 0;

    std::int32_t balance = added(countIn(root, ProgressRecord::Shell, "Count"), paid);
    setField(root, ProgressRecord::Shell, "Count", balance);
    if (allSix)
        setField(root, ProgressRecord::RewardPack, kPaidLevels, paidLevels | bit);
    std::int32_t bonus = countIn(root, ProgressRecord::Achievement, "BonusPoints");
    if (allSix) {
        bonus = added(bonus, win.bonusPoints);
        setField(root, ProgressRecord::Achievement, "BonusPoints", bonus);
    }
    root.set(ProgressStore::kLastWinEntry,
             lastWin(kRewardPack, win.levelInPack, std::nullopt, score));
    if (!ProgressStore::writeProgressFile(root)) {
        // Its score is not stored either: a replay may then pay what this win could not.
        platform::Log::format("Reward level %d: the progress file could not be written; "
                              "no shells paid",
                              win.levelInPack);
        paid = 0;
        score = 0;
        root = ProgressStore::loadProgressFile();
        balance = countIn(root, ProgressRecord::Shell, "Count");
        bonus = countIn(root, ProgressRecord::Achievement, "BonusPoints");
    }
    written(Write::ProgressFile);
    progressMirror().shellBalance = balance;
    app.checkValueOfAllKeys();

    ProgressStore::raiseLevel(kRewardPack, win.levelInPack, std::nullopt, score);
    written(Write::PackFile);
    if (allSix)
        reportBonusAchievements(bonus);
    return paid;
}

bool ResultsSaving::saveStars(int levelInPack, int halfStars) {
    auto raised =
        ProgressStore::raiseLevel(navigationState().currentPack, levelInPack, halfStars, 0);
    return raised.starsRaised && raised.oldStars != -1;
}

void ResultsSaving::saveScore(int levelInPack, int score) {
    int pack = navigationState().currentPack;
    ProgressStore::raiseLevel(pack, levelInPack, std::nullopt, score);
    if (pack != kRewardPack)
        reportPackScore(pack);
}

void ResultsSaving::submitScore(std::int64_t score, const std::string& category) {
    if (score > 0)
        AppDelegate::shared().reportScore(score, category);
}

void ResultsSaving::reportPackScore(int pack) {
    if (auto category = AppDelegate::leaderboardCategoryForPack(pack))
        submitScore(AppDelegate::shared().getScoreForPack(pack), *category);
}

void ResultsSaving::written(Write write) {
    if (afterWrite)
        afterWrite(write);
}
