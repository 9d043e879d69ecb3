#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

/// Checks the shape of a property list before the library sees it, with small loops and no
/// recursion. The library converts a list by recursing once per level, and it walks the
/// path to every object of a binary list to find cycles, so a list nested thousands of
/// levels deep overflows its stack and a wide, deep binary one takes minutes.
///
/// A list passes when its arrays and dictionaries nest at most `kMaxDepth` deep and it has
/// at most `kMaxObjects` values. A binary list must also have a sound trailer, offsets and
/// references inside the data, and no cycles; an object referenced from several places is
/// counted at every use, as the library copies it each time. Both limits are far above any
/// file of ours (a few hundred values at most); the values' limit also keeps a write of what
/// was read quick, as the library's writers slow down more than in proportion to size.
class PropertyListCheck {
public:
    static constexpr int kMaxDepth = 64;
    static constexpr std::size_t kMaxObjects = 16384;

    /// Empty when the bytes may go to the library; otherwise why not, for a log line.
    static std::string problem(const void* bytes, std::size_t size);

    static std::string binaryProblem(const unsigned char* bytes, std::size_t size);
    static std::string xmlProblem(std::string_view text);
};

} // namespace platform
