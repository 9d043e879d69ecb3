#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

class FolderChecks;

/// Where the game keeps its files. Documents and Preferences live under
/// `$XDG_DATA_HOME/tottermere` (default `~/.local/share/tottermere`), Caches is
/// `$XDG_CACHE_HOME/tottermere` (default `~/.cache/tottermere`), and the picture folder the
/// shop copies into is a "Tottermere" folder in the user's pictures folder (see `pictures`).
/// `~` is `$HOME`, else the account's home in the password database; where neither names
/// one, the folders that need it have no place (`userHomeProblem`), and a program refuses to
/// keep its files there before it starts. A home override (`--home DIR`, and every test)
/// moves all four under DIR. Folders are made on first use.
///
/// The bundle (read-only resources) is `$TOTTERMERE_BUNDLE`, else a `bundle` folder beside
/// the executable or one level above it.
class Paths {
public:
    static std::filesystem::path documents();
    static std::filesystem::path caches();
    static std::filesystem::path preferences();
    /// The picture folder, not made here (`PhotoAlbum` makes it when it saves): under a home
    /// override `<home>/Pictures/Tottermere`; else "Tottermere" in `$XDG_PICTURES_DIR`, else
    /// in the PICTURES entry of `$XDG_CONFIG_HOME/user-dirs.dirs` (as `xdg-user-dir
    /// PICTURES` reads it), else in `~/Pictures`.
    static std::filesystem::path pictures();
    static std::filesystem::path bundle();

    /// Moves every writable folder under `home`; nullopt goes back to the XDG folders.
    static void setHome(std::optional<std::filesystem::path> home);
    /// The folders the game keeps its files in, under `home` or, without one, where the XDG
    /// folders put them: the saves (`documents`), the defaults (`preferences`), the caches
    /// and the picture folder (`pictures`), in that order; without a home, those that have a
    /// place (see `userHomeProblem`). Nothing is made.
    static std::vector<std::filesystem::path>
    keptFolders(const std::optional<std::filesystem::path>& home);
    /// `caches` without a home override, not made; nothing when it needs the user's home
    /// folder and there is none (`userHomeProblem` says why).
    static std::optional<std::filesystem::path> defaultCaches();
    /// Why the user's home folder is not known ("no home folder: HOME is not set, and the
    /// password database names none for user 4242"); empty when it is.
    static std::string userHomeProblem();
    /// Why `home`, as given on a command line, cannot be a home ("needs a folder, not an
    /// empty name", "notes.txt: not a folder", "/ro/h: no folder can be made in /ro:
    /// Permission denied", "/ro: no file can be written in it: Permission denied", "h:
    /// h/Documents: no file can be written in it: Permission denied"); empty when it can:
    /// a home the game can keep its files in. That is the home itself and the folders every
    /// run writes in (the saves, the defaults and the caches), each a folder where a file can
    /// be written, or a name where such a folder can be made (see `refusalToWriteIn`). The
    /// picture folder is not tried: only the shop's save to the album writes there, and that
    /// save says when it fails. A name that begins with "-" is refused as
    /// `refusalAsOptionValue` refuses it.
    static std::string refusalAsHome(const std::filesystem::path& home);
    /// The same as one of the checks of a command line: what it makes stays on trial with
    /// `checks` (see `FolderChecks`).
    static std::string refusalAsHome(const std::filesystem::path& home, FolderChecks& checks);
    /// `refusalAsHome` for the home without an override, the one players keep their files
    /// in: why no file can be written in one of the folders every run writes in
    /// ("/d/tottermere/Documents: no folder can be made in /d: Permission denied"), or why
    /// they have no place (`userHomeProblem`); empty when a file can be written in each.
    static std::string refusalOfDefaultHome();
    static std::string refusalOfDefaultHome(FolderChecks& checks);
    /// Why `name`, the value of an option that names a path of some `kind` ("folder",
    /// "file", "program"), is refused for every such option alike: a name that begins with
    /// "-" is an option given where the value was due ("--png -h"), where it would be taken
    /// for a file named "-h" (or read as an option by a program it is handed to): "needs a
    /// file, not "-h" (a file of that name is ./-h)". Empty for any other name.
    static std::string refusalAsOptionValue(const std::string& name, const std::string& kind);
    /// Why no file can be written in `folder` (one phrase that starts with the path at
    /// fault: "/ro: no file can be written in it: Permission denied", "/ro/new: no folder
    /// can be made in /ro: Permission denied", "notes.txt/h: notes.txt is not a folder",
    /// "gone: a link that leads nowhere"); empty when one can. An empty name is the working
    /// folder ("."). Found by doing it, as the permissions alone cannot tell (they let the
    /// superuser write nearly anywhere, /proc included): what is missing of the folder is
    /// made, and a file is written and removed in it (see `TemporaryFiles::errorOfProbe`).
    /// The folders made for a check that finds the folder writable stay, as the program is
    /// about to write there; those made for one that refuses go again (only the folders the
    /// check made itself, and only while empty). The same holds for `refusalAsHome` and
    /// `refusalOfDefaultHome`, each one check of several folders. A command line's checks go
    /// through one `FolderChecks`, which takes back what all of them made when it is refused.
    static std::string refusalToWriteIn(const std::filesystem::path& folder);
    /// Why a file the program is asked to write (a picture) cannot share its place with the
    /// home `home` (both as given): it would stand where the home is or is to be made ("it is
    /// the home itself (--home h)", "the home (--home p.png/h) is made inside it"), or where
    /// the game keeps its files ("the game keeps its files in h/Documents (--home h)"); empty
    /// when it is anywhere else, a file right in the home among them. Links are followed.
    static std::string clashWithHome(const std::filesystem::path& file,
                                     const std::filesystem::path& home);
    /// The home override, when one is set.
    static std::optional<std::filesystem::path> home();
    static void setBundle(std::optional<std::filesystem::path> bundle);
    /// Why the game cannot start from `bundle()`: empty when it is a folder that holds the
    /// interface files; else one line that names the folder, where it came from and what is
    /// wrong ("no bundle at /opt/x (TOTTERMERE_BUNDLE): No such file or directory"). Without
    /// its bundle the game would show nothing but placeholders.
    static std::string bundleProblem();

    static std::filesystem::path executableDirectory();

    /// The account's home folder as the password database names it for user `uid`; nothing
    /// when it has no entry, or one without an absolute folder. Tests give a stand-in, as the
    /// user they run as may have no entry at all (a container's); nullptr goes back to the
    /// database.
    using AccountHomeLookup = std::optional<std::filesystem::path> (*)(uid_t uid);
    static void setAccountHomeLookupForTesting(AccountHomeLookup lookup);
};

} // namespace platform
