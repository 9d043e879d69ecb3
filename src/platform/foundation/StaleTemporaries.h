#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The temporary files of our own writes that a kill or a crash left behind. An atomic write
/// (`PropertyList::writeFileAtomically`) goes through ".<name>.XXXXXX" beside its target
/// (six characters picked by mkstemp) and renames it over the target; a process killed in
/// between leaves it there for good. Only names of exactly that form are touched, only
/// regular files (never a link or a folder), and only those unchanged for `kMinimumAge`
/// seconds of real time: no write of ours takes that long, so none of them is a write in
/// progress, of this process or of another one using the same home.
class StaleTemporaries {
public:
    static constexpr double kMinimumAge = 60;

    /// ".<target>.XXXXXX" for a target in `targets`; with no targets, for any target name.
    static bool isTemporaryOf(std::string_view fileName, const std::vector<std::string>& targets);

    /// Removes the stale temporary files of `targets` (any target when empty) in `folder`,
    /// not below it; returns how many went. Logs one line naming the folder when any did.
    static std::size_t remove(const std::filesystem::path& folder,
                              const std::vector<std::string>& targets);
    /// Removes, in `folder` and below, regular files unchanged for `kMinimumAge` seconds
    /// whose names `isTemporary` picks (for caches whose writers name their temporary
    /// files otherwise); returns how many went.
    static std::size_t removeBelow(const std::filesystem::path& folder,
                                   bool (*isTemporary)(std::string_view fileName));
};

} // namespace platform
