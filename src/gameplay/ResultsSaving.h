#pragma once

#include <cstdint>
#include <functional>
#include <string>

/// Stores what a won level earned: the best half stars and score in the pack file, the
/// shells, the lifetime bonus and the pack unlocks in the progress file, and reports the
/// pack's leaderboard score and the win achievements. Main thread only.
///
/// A win touches two files, each rewritten whole and atomically, the progress file first:
/// its one write carries the payment (shells, bonus, the packs the stars open, and for a
/// reward level the mark of the levels already paid, "PaidLevels" of the "rewardPack"
/// record, bit L − 1) together with a record of the win it pays ("lastWin": pack, level,
/// half stars, score). The pack file's best half stars and score follow, each only when
/// higher. A kill between the two keeps the payment, and the next launch raises the pack
/// file from the record without paying again; a kill before the first write keeps
/// neither, and the win was never paid.
class ResultsSaving {
public:
    static constexpr int kRewardPack = 4;
    /// A reward level pays 50 shells per shell knocked by a block, once per level.
    static constexpr int kShellsPerRewardShell = 50;

    /// A won level of packs 0 to 3.
    struct NormalWin {
        int levelInPack = 1;
        int halfStars = 0;
        int totalScore = 0;
        /// Shells the win pays.
        int shells = 0;
        int bonusPoints = 0;
    };
    /// A reward level that ran out of time or had all six shells knocked.
    struct RewardWin {
        int levelInPack = 1;
        /// Shells knocked by a block, 0 to 6.
        int shellsKnocked = 0;
        int bonusPoints = 0;
    };

    /// Normal level, in order: the progress file (shells, the packs that the star total
    /// with this win opens, the lifetime bonus, the win's record), the pack file (best half
    /// stars and score), the pack's leaderboard, the all-stars achievements, the bonus
    /// achievements. Returns whether a level completed before got more half stars (the
    /// high-score badge).
    bool saveNormalLevel(const NormalWin& win);
    /// Reward level: pays 300 shells the first time all six are knocked, and stores the
    /// best score (300 or 0); adds the bonus when all six were knocked. Returns the shells
    /// paid.
    int saveRewardLevel(const RewardWin& win);

    /// Raises the half stars of level `levelInPack` in the current pack's file; true when
    /// the level had been completed before and now has more (the pause menu's skip stores
    /// 0 with it).
    bool saveStars(int levelInPack, int halfStars);
    /// Raises the best score of the level; outside the reward pack it then reports the
    /// pack's total of best scores to the pack's leaderboard.
    void saveScore(int levelInPack, int score);
    /// Reports a score above 0 to the leaderboard `category`; 0 and below are ignored.
    static void submitScore(std::int64_t score, const std::string& category);

    /// Packs 1 to 3 (the second to fourth) that `wholeStars` over packs 0 to 3 open.
    static int packsOpenedBy(int wholeStars);

    /// The two durable writes of a win, in order: the progress file, then the pack file.
    enum class Write { ProgressFile, PackFile };
    /// Called after each durable write; a test stops the process there to stand for a crash.
    std::function<void(Write)> afterWrite;

private:
    void reportPackScore(int pack);
    void written(Write write);
};
