#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

/// The checks of the folders one command line writes in: whether a file can be written in
/// each, found by doing it, as the permissions alone cannot tell (they let the superuser
/// write nearly anywhere, /proc included). What is missing of a folder is made, and a file is
/// written and removed in it (see `TemporaryFiles::errorOfProbe`).
///
/// The folders the checks make stay once the command line is taken (`keep`): the program is
/// about to write there, and another program checking the same new folder at the same moment
/// may be using them. Until then they are on trial: when this object goes without `keep` (a
/// check refused, or anything else refused the command line), every folder its checks made
/// is taken back, the deepest first, only while empty, and only a folder made here: one
/// another program made at the same name meanwhile stays. A folder is known by the handle its
/// file system gives it (`name_to_handle_at`: its inode with the inode's generation, which a
/// reused inode does not share), else by its inode and birth time (`statx`), else, where the
/// file system gives neither, by its device and inode alone: there a folder made at the same
/// name in the moment after ours was removed, on the inode ours had, is taken for ours.
///
/// A folder taken away while a check runs (another program's refused command line taking
/// back the same new folder) is made again, and the check goes on: one program's refusal never
/// refuses another.
///
/// A check holds no more than three descriptors at a time, however deep the folder it makes.
class FolderChecks {
public:
    FolderChecks() = default;
    FolderChecks(FolderChecks&& other) noexcept;
    FolderChecks& operator=(FolderChecks&& other) noexcept;
    FolderChecks(const FolderChecks&) = delete;
    FolderChecks& operator=(const FolderChecks&) = delete;
    ~FolderChecks();

    /// Why no file can be written in `folder`, as `Paths::refusalToWriteIn` words it; empty
    /// when one can. An empty name is the working folder (".").
    std::string folder(const std::filesystem::path& folder);
    /// The command line is taken: the folders made so far stay, and so do those of later
    /// checks.
    void keep();

private:
    // What tells one folder from another made later at the same name (see the class).
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        std::string handle; // empty where the file system gives none
        bool hasBirth = false;
        long long birthSeconds = 0;
        unsigned birthNanoseconds = 0;
        bool operator==(const Identity&) const = default;
    };
    // One step of the way from a check's starting folder to the folder checked: a name in
    // the step before, and whether the check made it (then with its identity).
    struct Step {
        std::string name;
        bool made = false;
        Identity identity;
    };
    // The folders one check made: the folder it started from (open) and the way down.
    struct Trial {
        int start = -1;
        std::vector<Step> steps;
    };

    // A check's answer: why the folder was refused, and whether it was because a folder on
    // the way was taken away meanwhile (then it is tried again).
    struct Outcome {
        std::string why;
        bool removed = false;
    };

    // The identity of the folder `name` in the open folder `in` (`in` itself when empty),
    // links not followed; nothing when no folder is there.
    static std::optional<Identity> identityOf(int in, const std::string& name);
    static Outcome probed(const std::filesystem::path& folder);
    Outcome refusalOf(const std::filesystem::path& folder);
    Outcome madeAndProbed(const std::filesystem::path& folder,
                          const std::vector<std::filesystem::path>& missing,
                          const std::filesystem::path& above);
    void takeBack();
    void release();

    std::vector<Trial> trials;
    bool kept = false;
};

} // namespace platform
