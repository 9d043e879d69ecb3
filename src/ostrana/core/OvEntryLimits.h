#pragma once

#include "platform/foundation/Value.h"

#include <cstddef>
#include <string>

/// What the service may put into the client's store in one go: a usage or impression entry
/// of a page element, a banner's id, a challenge's ids. A real one is a handful of short
/// strings; one nested deeper, holding more values or more text than the limits is refused
/// (the caller logs it), so that no page can grow the store past what its file may hold
/// however many entries its logs keep (`OvDataStore::kMaxFileBytes`).
class OvEntryLimits {
public:
    /// Arrays and dictionaries inside one another, the entry itself counting 1.
    static constexpr int kMaxDepth = 4;
    /// Values in the entry, every array and dictionary counted too.
    static constexpr std::size_t kMaxValues = 32;
    /// Bytes of text and data, dictionary keys included.
    static constexpr std::size_t kMaxBytes = 1024;

    /// Empty when `value` is within the limits; otherwise why not, for a log line. Walks the
    /// value with a small stack of its own and stops at the first limit passed, so a value
    /// of any depth or size costs little.
    static std::string problem(const platform::Value& value);
};
