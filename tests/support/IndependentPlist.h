#pragma once

#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

/// What the independent reader (Python's plistlib, sharing no code with the game's) prints
/// for a property list: every leaf as a "path=value" line.
inline std::string dumpIndependently(const std::vector<std::filesystem::path>& files) {
    std::filesystem::path script = testsupport::TestHost::fixture("scripts/plistdump.py");
    std::string command = "python3 '" + script.string() + "'";
    for (const auto& file : files)
        command += " '" + file.string() + "'";
    const std::filesystem::path& file = files.front();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    char buffer[512];
    std::string text;
    while (std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    EXPECT_EQ(::pclose(pipe), 0) << "python3 could not read " << file;
    return text;
}

inline std::string dumpIndependently(const std::filesystem::path& file) {
    return dumpIndependently(std::vector<std::filesystem::path>{file});
}

/// The "path=value" lines of a dump as a map.
inline std::map<std::string, std::string> leavesOf(const std::string& text) {
    std::map<std::string, std::string> leaves;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (auto eq = line.find('='); eq != std::string::npos)
            leaves[line.substr(0, eq)] = line.substr(eq + 1);
        at = end + 1;
    }
    return leaves;
}

/// Every leaf of a property list as "path=value", read by the independent reader.
inline std::map<std::string, std::string> readIndependently(const std::filesystem::path& file) {
    return leavesOf(dumpIndependently(file));
}

/// Several files in one run of the independent reader (it starts slowly): the leaves of
/// file i as "i/path", and "i" = "missing" for a file that is not there.
inline std::map<std::string, std::string>
readAllIndependently(const std::vector<std::filesystem::path>& files) {
    return leavesOf(dumpIndependently(files));
}

/// An integer leaf of a file as the independent reader sees it; `fallback` when absent.
inline long long leaf(const std::map<std::string, std::string>& leaves, const std::string& path,
                      long long fallback = -999) {
    auto it = leaves.find(path);
    return it == leaves.end() ? fallback : std::stoll(it->second);
}
