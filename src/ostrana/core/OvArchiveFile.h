#pragma once

#include "platform/foundation/Archive.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

/// The client's own files ("DataStore", "FetchManager", "PostManager", …): each is one keyed
/// archive (a `platform::Archive` of a named class) stored as a binary property list.
///
/// Writing replaces the file whole and atomically: the bytes go to a temporary file beside
/// it, which is renamed over the old one and then flushed to the disk, so a crash leaves the old
/// file or the new one, never a mix. Encoding and writing are separate steps, so that the main
/// thread can take a snapshot of its state and a worker thread can write it.
///
/// Reading never overwrites anything: a file that is not an archive of the expected class
/// (truncated, garbage, another class), is larger than its kind's cap, or is no file at all
/// (a folder, a pipe) is moved aside as `<name>.unreadable-<time>` (seconds since 2001, with
/// "-2", "-3", … when the name is taken: see `platform::FileAside`) with a log line saying
/// why, and the caller starts empty. The size is judged before a byte is read.
///
/// Writing never makes a file its reader would refuse: bytes over the cap, or a property
/// list nested or filled beyond `platform::PropertyListLimits`, are not written (logged;
/// the old file stays).
///
/// Property lists have no null, but the client keeps nulls (the empty slots of its usage
/// entries, nulls inside data from the service). Archived values therefore carry a null as
/// the one-entry dictionary {"$null": true}, and a one-entry dictionary of the client's
/// whose key is "$null" or "$dictionary" is wrapped as {"$dictionary": …}; both are undone
/// on reading, so every `Value` comes back exactly as it was written.
class OvArchiveFile {
public:
    enum class Status {
        Missing,  ///< no such file: an ordinary first start
        Read,     ///< `root` holds the archive
        SetAside, ///< the file was unreadable and has been moved aside
        /// The file was unreadable and could not be moved aside either: the caller must not
        /// write over it in this run.
        Stuck,
    };
    struct Reading {
        Status status = Status::Missing;
        std::optional<platform::Archive> root;
    };

    /// Reads the file's root archive of class `className`; `what` names the file in logs.
    static Reading read(const std::filesystem::path& file, std::string_view className,
                        std::string_view what, std::uintmax_t maxBytes);
    /// Reads bytes as a root archive of `className`; nothing when they are not one.
    static std::optional<platform::Archive> decode(const platform::Value::Data& bytes,
                                                   std::string_view className);

    /// The file's bytes for the root archive. Safe on any thread for an archive that no
    /// other thread changes.
    static platform::Value::Data encode(const platform::Archive& root);
    /// Replaces the file atomically (creating its folder); logs and answers false on failure,
    /// leaving the old file whole, and when the bytes could not be read back (over
    /// `maxBytes`, or beyond the property-list limits). Safe on any thread.
    static bool writeBytes(const std::filesystem::path& file, const platform::Value::Data& bytes,
                           std::uintmax_t maxBytes);
    static bool write(const std::filesystem::path& file, const platform::Archive& root,
                      std::uintmax_t maxBytes) {
        return writeBytes(file, encode(root), maxBytes);
    }
    /// Empty when `bytes` may be written as a file of cap `maxBytes`; else why not.
    static std::string unwritable(const platform::Value::Data& bytes, std::uintmax_t maxBytes);

    /// Moves the file (or whatever stands in its place) aside with a log line naming `why`;
    /// false when it cannot.
    static bool moveAside(const std::filesystem::path& file, std::string_view what,
                          std::string_view why);

    /// The property-list form of a value (nulls and marker look-alikes escaped) and back.
    static platform::Value archivable(const platform::Value& value);
    static platform::Value unarchived(const platform::Value& value);
};
