#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

/// Where the game keeps its files. Documents and Preferences live under
/// `$XDG_DATA_HOME/tottermere` (default `~/.local/share/tottermere`), Caches is
/// `$XDG_CACHE_HOME/tottermere` (default `~/.cache/tottermere`). A home override
/// (`--home DIR`, and every test) moves all three under DIR. Folders are made on first use.
///
/// The bundle (read-only resources) is `$TOTTERMERE_BUNDLE`, else a `bundle` folder beside
/// the executable or one level above it.
class Paths {
public:
    static std::filesystem::path documents();
    static std::filesystem::path caches();
    static std::filesystem::path preferences();
    static std::filesystem::path bundle();

    /// Moves every writable folder under `home`; nullopt goes back to the XDG folders.
    static void setHome(std::optional<std::filesystem::path> home);
    /// Why `home` cannot be a home ("needs a folder, not an empty name", "notes.txt: not a
    /// folder", "notes.txt/h: notes.txt is not a folder", "gone: a link that leads nowhere",
    /// "/ro/h: no folder can be made in /ro: Permission denied"); empty when it can: a
    /// folder, or a name where one can be made (the nearest folder above it that is there is
    /// one this process may write in, and nothing on the way is a file or a broken link).
    static std::string refusalAsHome(const std::filesystem::path& home);
    /// The home override, when one is set.
    static std::optional<std::filesystem::path> home();
    static void setBundle(std::optional<std::filesystem::path> bundle);
    /// Why the game cannot start from `bundle()`: empty when it is a folder that holds the
    /// interface files; else one line that names the folder, where it came from and what is
    /// wrong ("no bundle at /opt/x (TOTTERMERE_BUNDLE): No such file or directory"). Without
    /// its bundle the game would show nothing but placeholders.
    static std::string bundleProblem();

    static std::filesystem::path executableDirectory();
};

} // namespace platform
