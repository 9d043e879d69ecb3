#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform {

/// Keeps a player's file that the program cannot use as it stands: the file itself, or a
/// copy of it, goes beside it as "<name>.<label>-<time>" (seconds since 2001), byte for
/// byte, so a value can still be recovered by hand. A name already taken (a second file in
/// the same second) gets "-2", "-3", … rather than replacing the earlier one.
class FileAside {
public:
    /// Renames `file`; returns the new path, with `error` set when the rename failed.
    static std::filesystem::path move(const std::filesystem::path& file, std::string_view label,
                                      std::error_code& error);
    /// Copies `file`; returns the copy's path, with `error` set when the copy failed.
    static std::filesystem::path copy(const std::filesystem::path& file, std::string_view label,
                                      std::error_code& error);

private:
    static std::filesystem::path freeName(const std::filesystem::path& file,
                                          std::string_view label);
};

} // namespace platform
