#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/// Runs tasks each in a child process forked from this one, up to `jobs` at a time. A child
/// starts as an exact copy of the caller, so every task starts from the same state however
/// many ran before it (a play of a level launches the game afresh in its child), and the
/// tasks run side by side. A task's result is the text it returns; a child that dies gives
/// nullopt. The caller must be single-threaded. A child ends (SIGKILL) as soon as the caller
/// is gone, however it went, so that a sweep or a search stopped by a signal leaves no plays
/// running on.
class ForkedRuns {
public:
    explicit ForkedRuns(int jobs);

    /// Runs `task(0)` to `task(count - 1)`; the results come back in that order.
    std::vector<std::optional<std::string>>
    run(std::size_t count, const std::function<std::string(std::size_t)>& task);

    /// Runs `task(0)` to `task(count - 1)` in at most `jobs` children, each a copy of the
    /// caller that runs every jobs-th task one after another (all in this process where one
    /// job is asked for): fewer processes than `run` for many short tasks, each of which must
    /// leave its process as it found it. The results come back in the tasks' order; the tasks
    /// of a child that dies give nullopt.
    std::vector<std::optional<std::string>>
    shared(std::size_t count, const std::function<std::string(std::size_t)>& task);

    int jobs() const { return parallel; }

private:
    int parallel = 1;
};
