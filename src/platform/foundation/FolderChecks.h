#pragma once

#include <filesystem>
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
/// is taken back, the deepest first, only while empty, and only a folder made here, known by
/// its device and inode: one another program made at the same name meanwhile stays.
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
    // One step of the way from a check's starting folder to the folder checked: a name in
    // the step before, and whether the check made it (then with its device and inode).
    struct Step {
        std::string name;
        bool made = false;
        dev_t device = 0;
        ino_t inode = 0;
    };
    // The folders one check made: the folder it started from (open) and the way down.
    struct Trial {
        int start = -1;
        std::vector<Step> steps;
    };

    std::string refusalOf(const std::filesystem::path& folder);
    std::string madeAndProbed(const std::filesystem::path& folder,
                              const std::vector<std::filesystem::path>& missing,
                              const std::filesystem::path& above);
    void takeBack();
    void release();

    std::vector<Trial> trials;
    bool kept = false;
};

} // namespace platform
