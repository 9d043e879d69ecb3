#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

/// What a property list would cost to parse, measured before the library sees it, with
/// small loops and no recursion. The library converts a list by recursing once per level,
/// so a damaged or hostile file nested thousands of levels deep would overflow the stack;
/// it builds a separate node for every reference to a shared object of a binary list, so a
/// few hundred bytes of objects that each refer to the next one twice would expand to
/// billions of nodes; and it walks the path to every object to find cycles, so a deep
/// binary list takes minutes.
///
/// A list passes when its arrays and dictionaries nest at most `kMaxDepth` deep and it
/// expands to at most `kMaxValues` values. A binary list must also have a sound trailer,
/// every object and reference inside the data, no cycle and no NUL inside text; an XML list
/// no NUL character, raw or as a reference (the library keeps a NUL inside a string and then
/// stops the program when the string is read), and nothing unterminated. Both limits are
/// far above any file of ours.
class PropertyListLimits {
public:
    /// Arrays and dictionaries, the outermost counting 1.
    static constexpr int kMaxDepth = 64;
    /// Values in the parsed list, counting a shared object once per reference. The social
    /// client's data store, the largest list, holds some tens of thousands when full.
    static constexpr std::uint64_t kMaxValues = 262144;

    /// Empty when the bytes may go to the library; otherwise why not, for a log line.
    static std::string problem(const void* bytes, std::size_t size);
    static bool withinLimits(const char* bytes, std::size_t size) {
        return problem(bytes, size).empty();
    }

    static std::string binaryProblem(const unsigned char* bytes, std::size_t size);
    static std::string xmlProblem(std::string_view text);
};

} // namespace platform
