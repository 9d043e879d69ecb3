#pragma once

// The process's resident memory, for the benchmarks that watch it.
#include <fstream>
#include <string>

/// The process's resident memory now ("VmRSS:") or at its peak ("VmHWM:"), in MB.
inline double residentMegabytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(field.size())) / 1024;
    return 0;
}

/// From here on, "VmHWM:" is the peak since now.
inline void resetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
