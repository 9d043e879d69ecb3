#pragma once

#include <functional>

/// Wipes the saved progress all or nothing: the pack files with their stars, the progress
/// file's shells, purchases and unlocks, and on phones the achievements with their
/// counters. The holiday gift stays given, as its user-defaults mark does.
///
/// Its first write replaces the progress file, in one atomic write, by the default records
/// together with a mark that the reset is under way (`ProgressStore::kResetEntry`). Then the
/// pack files are deleted and the achievements reset, and a last write of the progress file
/// drops the mark. A kill before the first write leaves the progress as it was; a kill after
/// it leaves the mark, and the next launch finishes the reset (`finishInterrupted`) before
/// anything reads the files. Main thread only.
class ProgressReset {
public:
    /// Resets; `achievements` also clears the achievement list and its streak counters.
    /// False (with a log line) when the first write failed and nothing changed; true once
    /// the reset is marked, even when its end has to wait for the next launch.
    static bool run(bool achievements);
    /// At launch: finishes a reset that a kill interrupted. True when there was one.
    static bool finishInterrupted();

    /// The durable steps, in order.
    enum class Step { Marked, PackFilesDeleted, AchievementsReset, Finished };
    /// Called after each step; a test stops the process there to stand for a kill.
    static std::function<void(Step)>& afterStep();

private:
    static bool finish(bool achievements);
};
