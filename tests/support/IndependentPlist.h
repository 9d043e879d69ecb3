#pragma once

#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

/// What the independent reader (Python's plistlib, sharing no code with the game's) prints
/// for a property list: every leaf as a "path=value" line.
inline std::string dumpIndependently(const std::filesystem::path& file) {
    std::filesystem::path script = testsupport::TestHost::fixture("scripts/plistdump.py");
    std::string command = "python3 '" + script.string() + "' '" + file.string() + "'";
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

/// Every leaf of a property list as "path=value", read by the independent reader.
inline std::map<std::string, std::string> readIndependently(const std::filesystem::path& file) {
    std::map<std::string, std::string> leaves;
    std::string text = dumpIndependently(file);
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

/// An integer leaf of a file as the independent reader sees it; `fallback` when absent.
inline long long leaf(const std::map<std::string, std::string>& leaves, const std::string& path,
                      long long fallback = -999) {
    auto it = leaves.find(path);
    return it == leaves.end() ? fallback : std::stoll(it->second);
}
