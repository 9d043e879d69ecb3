#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// Where the desktop keeps the player's pictures stands in for the phone's photo album: a
/// "Tottermere" folder in the user's pictures folder, `Paths::pictures` (under a home
/// override, `--home` and every test, `<home>/Pictures/Tottermere`).
///
/// A save copies a file of the bundle into that folder under its own name, through a
/// temporary file renamed into place, so a half-written picture never shows. The completion
/// runs on the main run loop's next turn, never inside the call, with an empty error on
/// success or a sentence that says what failed. Main thread only.
class PhotoAlbum {
public:
    using Completion =
        std::function<void(const std::filesystem::path& saved, const std::string& error)>;

    /// The album folder (not made until a save).
    static std::filesystem::path folder();

    /// Saves a picture or a movie; the completion hears how it went.
    static void saveFile(const std::filesystem::path& source, Completion completion);

    /// Removes the temporary files that saves of the files `names` cut short by a kill left in
    /// the album (".Stamp 1@2x.png.tottermere-partial-XXXXXX"), as the launch does for the
    /// saves: only stale ones, never a save under way, and nothing of another name. The
    /// folder is the player's too: whatever else is in it stays. Returns how many went.
    static int removeStaleCopies(const std::vector<std::string>& names);

    /// Every save asked for since the last `resetRecord`, in order (tests read it back).
    struct Request {
        std::filesystem::path source;
        std::filesystem::path saved;
        std::string error;
    };
    static const std::vector<Request>& requests();
    static void resetRecord();

    /// Makes every save fail with `error` (tests); nullopt saves normally again.
    static void failSavesWith(std::optional<std::string> error);
};

} // namespace platform
