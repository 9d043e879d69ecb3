/*
 * Sweeps a folder, or a whole tree, for leftover temporary files and deletes those that pass two
 * tests: the name, then the file's type and age. The name is tested first, so other files' age and
 * type aren't looked up. Errors don't throw from the file system calls that take an error code: a
 * file that can't be judged or removed stays, and a walk that fails ends with the count so far.
 */
#include "platform/foundation/StaleTemporaries.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

// mkstemp's six characters: letters and digits.
constexpr std::size_t kRandomPart = 6;

bool unchangedForAWhile(const fs::directory_entry& entry) {
    std::error_code error;
    // `is_regular_file` follows links, so a link to a regular file would pass without the second
    // test.
    if (!entry.is_regular_file(error) || entry.is_symlink(error))
        return false;
    auto changed = entry.last_write_time(error);
    if (error)
        return false;
    // A date in the future gives a negative age, so such a file is kept.
    auto age = fs::file_time_type::clock::now() - changed;
    return age >= std::chrono::duration_cast<fs::file_time_type::duration>(
                      std::chrono::duration<double>(StaleTemporaries::kMinimumAge));
}

// False as well when the file was already gone, so one removed by another process isn't counted.
bool removeFile(const fs::path& file) {
    std::error_code error;
    return fs::remove(file, error) && !error;
}

} // namespace

bool StaleTemporaries::isTemporaryOf(std::string_view fileName,
                                     const std::vector<std::string>& targets) {
    // Nine characters at least, as in ".a.Ab12Cd"; a shorter name would make the subtractions
    // below wrap around.
    if (fileName.size() < 1 + 1 + 1 + kRandomPart || fileName[0] != '.')
        return false;
    std::string_view random = fileName.substr(fileName.size() - kRandomPart);
    if (fileName[fileName.size() - kRandomPart - 1] != '.' ||
        !std::all_of(random.begin(), random.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        return false;
    // For ".save.plist.x7Kq2B", 18 characters long, this takes 10 from index 1: "save.plist". Dots
    // inside the target are fine.
    std::string_view target = fileName.substr(1, fileName.size() - kRandomPart - 2);
    if (target.empty())
        return false;
    return targets.empty() || std::find(targets.begin(), targets.end(), target) != targets.end();
}

std::size_t StaleTemporaries::remove(const fs::path& folder,
                                     const std::vector<std::string>& targets) {
    std::size_t removed = 0;
    std::error_code error;
    // A folder that is missing or can't be opened sets `error` at once, and the result is 0.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (isTemporaryOf(it->path().filename().string(), targets) && unchangedForAWhile(*it) &&
            removeFile(it->path()))
            ++removed;
    if (removed > 0)
        Log::write("Removed " + std::to_string(removed) + " temporary file" +
                   (removed == 1 ? "" : "s") + " of interrupted writes from " + folder.string());
    return removed;
}

std::size_t StaleTemporaries::removeBelow(const fs::path& folder,
                                          bool (*isTemporary)(std::string_view fileName)) {
    std::size_t removed = 0;
    std::error_code error;
    // By default the walk doesn't enter linked folders, so it stays within the tree. A subfolder
    // that can't be opened ends it early.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        if (isTemporary(it->path().filename().string()) && unchangedForAWhile(*it) &&
            removeFile(it->path()))
            ++removed;
    if (removed > 0)
        Log::write("Removed " + std::to_string(removed) + " temporary file" +
                   (removed == 1 ? "" : "s") + " of interrupted writes below " + folder.string());
    return removed;
}

} // namespace platform
