#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

/// What a property list would cost to parse, measured before it is parsed. The parser
/// recurses once per level of nesting, so a damaged or hostile file nested thousands of
/// levels deep would overflow the stack; and it builds a separate node for every reference
/// to a shared object of a binary list, so a few hundred bytes of objects that each refer
/// to the next one twice would expand to billions of nodes.
///
/// Binary lists are walked through their object table (each object once, a cycle counting
/// as too deep); XML lists, which cannot share, by their <array> and <dict> tags.
class PropertyListLimits {
public:
    /// Deeper than anything the program writes.
    static constexpr int kMaxDepth = 512;
    /// Values in the parsed list, counting a shared object once per reference.
    static constexpr std::uint64_t kMaxValues = 1000000;

    /// False when the list nests deeper than `kMaxDepth` or would expand to more than
    /// `kMaxValues` values, or when a binary list's tables are not well formed enough to
    /// tell.
    static bool withinLimits(const char* bytes, std::size_t size);

private:
    static bool binaryWithinLimits(const unsigned char* bytes, std::size_t size);
    static bool xmlWithinLimits(const char* bytes, std::size_t size);
};

} // namespace platform
