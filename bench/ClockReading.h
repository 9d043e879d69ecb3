#pragma once

// A reading of the two clocks a frame is timed on: the wall's (what a player waits) and the
// drawing thread's CPU time (what the drawing costs, which other processes on a shared machine
// do not blur).
#include <chrono>
#include <ctime>

struct ClockReading {
    double wall = 0;
    double cpu = 0;

    static ClockReading now() {
        timespec thread{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &thread);
        return {std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                    .count(),
                static_cast<double>(thread.tv_sec) + static_cast<double>(thread.tv_nsec) * 1e-9};
    }
};

// Time spent in some drawing, summed on both clocks over `count` drawings.
struct TimeSpent {
    double wall = 0;
    double cpu = 0;
    int count = 0;

    void add(const ClockReading& from, const ClockReading& to) {
        wall += to.wall - from.wall;
        cpu += to.cpu - from.cpu;
        ++count;
    }
    double meanWall() const { return count > 0 ? wall / count : 0; }
    double meanCpu() const { return count > 0 ? cpu / count : 0; }
};
