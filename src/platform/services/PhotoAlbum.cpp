/*
 * Copies a file into the pictures folder during the call and reports the outcome later, through
 * the main run loop. Each save, failed or not, joins a process-wide record, and a process-wide
 * forced error can take the place of the copy. Both are plain statics with no lock.
 */
#include "platform/services/PhotoAlbum.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TemporaryFiles.h"

#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::vector<PhotoAlbum::Request>& record() {
    static std::vector<PhotoAlbum::Request> requests;
    return requests;
}

std::optional<std::string>& forcedError() {
    static std::optional<std::string> error;
    return error;
}

// The stamps and the movie are a few hundred KB.
constexpr std::uintmax_t kMaxCopyBytes = 64 * 1024 * 1024;

// Returns an empty string on success and a sentence on failure; saveFile tells the two apart by
// emptiness alone.
std::string copyAtomically(const fs::path& source, const fs::path& target) {
    auto reading = RegularFile::read(source, kMaxCopyBytes);
    if (!reading)
        return "The file " + source.filename().string() + " is missing from the bundle.";
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    // A folder that already exists sets no error, so only a real failure stops here.
    if (error)
        return "The picture folder " + target.parent_path().string() +
               " cannot be made: " + error.message() + ".";
    // Written whole through a temporary file, never over anything but a regular file.
    std::string why;
    if (!PropertyList::writeFileAtomically(
            target, Value::Data(reading.bytes.begin(), reading.bytes.end()), 0644, &why))
        return "The file cannot be written to " + target.parent_path().string() + ": " + why + ".";
    return {};
}

} // namespace

fs::path PhotoAlbum::folder() {
    return Paths::pictures();
}

int PhotoAlbum::removeStaleCopies(const std::vector<std::string>& names) {
    return TemporaryFiles::removeStale(folder(), names);
}

void PhotoAlbum::saveFile(const fs::path& source, Completion completion) {
    // Only the file name is kept: a/x.png and b/x.png both go to x.png in the album.
    fs::path target = folder() / source.filename();
    // A forced error skips the copy, so neither folder nor file is made.
    std::string error = forcedError() ? *forcedError() : copyAtomically(source, target);
    if (!error.empty())
        Log::write("Saving " + source.filename().string() + " to the pictures failed: " + error);
    // Recorded before the completion is queued, so the completion can already find its own request
    // here. On failure `saved` is the path the copy would have had.
    record().push_back({source, target, error});
    // Captures copies, since the locals are gone by the time this runs.
    RunLoop::main().perform([completion = std::move(completion), target, error] {
        if (completion)
            completion(target, error);
    });
}

const std::vector<PhotoAlbum::Request>& PhotoAlbum::requests() {
    return record();
}

void PhotoAlbum::resetRecord() {
    record().clear();
    forcedError().reset();
}

void PhotoAlbum::failSavesWith(std::optional<std::string> error) {
    forcedError() = std::move(error);
}

} // namespace platform
