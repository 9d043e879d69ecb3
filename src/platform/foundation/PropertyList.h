#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

enum class PropertyListFormat { Xml, Binary };

/// Property-list files, XML or binary, through libplist.
///
/// Reading gives no value for a missing file (silently: a missing file is the caller's
/// ordinary case) and for a file that is neither kind of property list, is larger than the
/// caller's cap, or fails the shape check of `PropertyListLimits` (too deep, too many
/// values, a damaged or cyclic binary list), with one log line naming it and why. Writing
/// is atomic: the data goes to a temporary file in the same folder, which is renamed over
/// the target, so a failed write leaves the old file whole; the failure is logged and
/// reported. The new file is then flushed to the disk by `DiskFlusher`, in the order of
/// the writes, without holding up the writer.
class PropertyList {
public:
    /// The cap of `readFile` for a caller that names none. Each kind of file has its own,
    /// far above its real size (ours are a few KB).
    static constexpr std::uintmax_t kDefaultMaxFileBytes = 1024 * 1024;

    /// The value, or nothing (with the reason in `why` when given).
    static std::optional<Value> parse(const void* bytes, std::size_t size,
                                      std::string* why = nullptr);
    static Value::Data serialize(const Value& value, PropertyListFormat format);

    /// A file of more than `maxBytes` is not read at all.
    static std::optional<Value> readFile(const std::filesystem::path& path,
                                         std::uintmax_t maxBytes = kDefaultMaxFileBytes);
    static bool writeFile(const std::filesystem::path& path, const Value& value,
                          PropertyListFormat format = PropertyListFormat::Xml);

    /// Writes bytes atomically, as `writeFile` does; the file gets the permission bits
    /// `mode` (0600 for files that only this user may read). A path that exists and is not
    /// a regular file (a device, a FIFO, a folder) is refused: nothing is renamed over it.
    /// On failure `why`, when given, says why ("No space left on device").
    static bool writeFileAtomically(const std::filesystem::path& path, const Value::Data& bytes,
                                    unsigned mode = 0644, std::string* why = nullptr);

    /// Whether atomic writes hand the file to `DiskFlusher` once it is in place (they do
    /// unless told). A process whose files are thrown away when it ends, such as a level
    /// tool in a temporary home, turns this off: the write stays atomic, and nobody reads
    /// what a crash of the machine might lose.
    static void setFlushesToDisk(bool flush);
    static bool flushesToDisk();

    /// Replaces the rename step, so tests can make it fail; null restores the real one.
    using RenameFunction = int (*)(const char* from, const char* to);
    static void setRenameFunctionForTesting(RenameFunction rename);
};

} // namespace platform
