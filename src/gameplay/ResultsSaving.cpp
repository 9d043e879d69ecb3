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

using platform::Value;

namespace {

constexpr int kLevelsPerPack = 24;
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

    // The pack file first: a crash after it keeps the stars and has paid nothing.
    Raised raised = raiseLevel(pack, win.levelInPack, win.halfStars, win.totalScore, true);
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

    int wholeStars = 0;
    for (int p = 0; p < kRewardPack; ++p)
        wholeStars += app.getStarForPack(p) / 2;
    int opened = packsOpenedBy(wholeStars);

    // The progress file in one write: shells, the packs the stars open and the bonus.
    Value root = ProgressStore::loadProgressFile();
    std::int32_t balance = added(countIn(root, ProgressRecord::Shell, "Count"), win.shells);
    setField(root, ProgressRecord::Shell, "Count", balance);
    for (int i = 0; i < opened; ++i)
        // Only the lock changes: the record's price and anything else in it stay.
        setField(root, kPackRecords[i], "Lock", 1);
    std::int32_t bonus =
        added(countIn(root, ProgressRecord::Achievement, "BonusPoints"), win.bonusPoints);
    setField(root, ProgressRecord::Achievement, "BonusPoints", bonus);
    ProgressStore::writeProgressFile(root);
    written(Write::ProgressFile);
    progressMirror().shellBalance = balance;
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

    std::int32_t balance = added(countIn(root, ProgressRecord::Shell, "Count"), paid);
    setField(root, ProgressRecord::Shell, "Count", balance);
    if (allSix)
        setField(root, ProgressRecord::RewardPack, kPaidLevels, paidLevels | bit);
    std::int32_t bonus = countIn(root, ProgressRecord::Achievement, "BonusPoints");
    if (allSix) {
        bonus = added(bonus, win.bonusPoints);
        setField(root, ProgressRecord::Achievement, "BonusPoints", bonus);
    }
    ProgressStore::writeProgressFile(root);
    written(Write::ProgressFile);
    progressMirror().shellBalance = balance;
    app.checkValueOfAllKeys();

    raiseLevel(kRewardPack, win.levelInPack, 0, allSix ? earned : 0, false);
    written(Write::PackFile);
    if (allSix)
        reportBonusAchievements(bonus);
    return paid;
}

bool ResultsSaving::saveStars(int levelInPack, int halfStars) {
    Raised raised = raiseLevel(navigationState().currentPack, levelInPack, halfStars, 0, true);
    return raised.starsRaised && raised.oldStars != -1;
}

void ResultsSaving::saveScore(int levelInPack, int score) {
    int pack = navigationState().currentPack;
    raiseLevel(pack, levelInPack, 0, score, false);
    if (pack != kRewardPack)
        reportPackScore(pack);
}

void ResultsSaving::submitScore(std::int64_t score, const std::string& category) {
    if (score > 0)
        AppDelegate::shared().reportScore(score, category);
}

ResultsSaving::Raised ResultsSaving::raiseLevel(int pack, int levelInPack, int halfStars, int score,
                                                bool withStars) {
    Raised raised;
    if (pack < 0 || pack > kRewardPack || levelInPack < 1 || levelInPack > kLevelsPerPack) {
        platform::Log::format("No pack entry for level %d of pack %d", levelInPack, pack);
        return raised;
    }
    std::string starsKey = ProgressStore::levelKey(levelInPack);
    std::string scoreKey = ProgressStore::levelScoreKey(levelInPack);
    auto file = ProgressStore::readPackFile(pack);
    bool fresh = !file;
    Value root = fresh ? ProgressStore::defaultPackFile() : std::move(*file);
    bool changed = fresh;
    if (withStars) {
        std::int32_t stars = ProgressStore::clampHalfStars(halfStars);
        raised.oldStars = fresh ? -1 : ProgressStore::count(root[starsKey]).value_or(0);
        if (raised.oldStars < stars) {
            root.set(starsKey, stars);
            raised.starsRaised = true;
            changed = true;
        }
    }
    if (ProgressStore::count(root[scoreKey]).value_or(0) < score) {
        root.set(scoreKey, score);
        changed = true;
    }
    if (changed)
        ProgressStore::writePackFile(pack, root);
    return raised;
}

void ResultsSaving::reportPackScore(int pack) {
    if (auto category = AppDelegate::leaderboardCategoryForPack(pack))
        submitScore(AppDelegate::shared().getScoreForPack(pack), *category);
}

void ResultsSaving::written(Write write) {
    if (afterWrite)
        afterWrite(write);
}
