// Whole runs of the level tools, each a fresh process as a user starts it: `levelplay` of a
// recorded solution (from the dynamic loader to the results line) against the game time it
// plays, and `levelsolve` of the README's example against the plays it makes. The tools are
// the ones built beside this program, run headless.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    bool ok = false;
    std::string out;
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

fs::path binFolder() {
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).parent_path();
}

// Runs `args` (the tool first) with its output read back through a pipe, timed by the
// clock on the wall and by the CPU time the kernel gives the child.
ToolRun runTool(const std::vector<std::string>& args) {
    ToolRun run;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return run;
    auto started = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        std::vector<char*> argv;
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    if (child < 0) {
        ::close(pipeEnds[0]);
        return run;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0 && run.out.size() < (1u << 20))
        run.out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child)
        return run;
    run.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

std::optional<double> numberAfter(const std::string& text, const std::string& pattern) {
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(pattern)))
        return std::nullopt;
    return std::stod(match[1].str());
}

// Arg: the tablet level whose recorded solution is played.
void LevelPlayOfARecordedSolution(benchmark::State& state) {
    fs::path bin = binFolder();
    char file[64];
    std::snprintf(file, sizeof file, "level-%03d.json", static_cast<int>(state.range(0)));
    std::vector<std::string> args = {(bin / "levelplay").string(),
                                     "--layout",
                                     "tablet",
                                     "--level",
                                     std::to_string(state.range(0)),
                                     "--script",
                                     (bin / "bundle" / "levels" / "tablet" / file).string()};
    double game = 0, wall = 0, cpu = 0;
    for (auto _ : state) {
        ToolRun run = runTool(args);
        auto played = numberAfter(run.out, "game time: ([0-9.]+) s");
        if (!run.ok || !played) {
            state.SkipWithError(("levelplay did not win: " + run.out).c_str());
            return;
        }
        state.SetIterationTime(run.wallSeconds);
        game += *played;
        wall += run.wallSeconds;
        cpu += run.cpuSeconds;
    }
    state.counters["game_s"] = benchmark::Counter(game, benchmark::Counter::kAvgIterations);
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["x_game_per_cpu"] = game / cpu;
    state.counters["x_game_per_wall"] = game / wall;
}

// The README's example: one tap through tablet level 34, with the default worker processes.
void LevelSolveOfTheReadmeExample(benchmark::State& state) {
    fs::path bin = binFolder();
    std::vector<std::string> args = {(bin / "levelsolve").string(), "--layout", "tablet", "--level",
                                     "34"};
    double plays = 0, wall = 0, cpu = 0;
    for (auto _ : state) {
        ToolRun run = runTool(args);
        auto made = numberAfter(run.out, "plays: ([0-9]+)");
        if (!run.ok || !made) {
            state.SkipWithError(("levelsolve found no solution: " + run.out).c_str());
            return;
        }
        state.SetIterationTime(run.wallSeconds);
        plays += *made;
        wall += run.wallSeconds;
        cpu += run.cpuSeconds;
    }
    state.counters["plays"] = benchmark::Counter(plays, benchmark::Counter::kAvgIterations);
    state.counters["plays_per_wall_s"] = plays / wall;
    state.counters["plays_per_cpu_s"] = plays / cpu;
}

} // namespace

BENCHMARK(LevelPlayOfARecordedSolution)
    ->Arg(1)
    ->Arg(88)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(LevelSolveOfTheReadmeExample)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
