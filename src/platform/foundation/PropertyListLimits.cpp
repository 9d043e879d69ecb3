#include "platform/foundation/PropertyListLimits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace platform {

namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;

/// A big-endian unsigned integer of `width` bytes at `at`, inside the first `limit` bytes.
bool readUnsigned(const unsigned char* bytes, std::size_t limit, std::uint64_t at, unsigned width,
                  std::uint64_t& value) {
    if (width == 0 || width > 8 || at > limit || limit - at < width)
        return false;
    value = 0;
    for (unsigned i = 0; i < width; ++i)
        value = (value << 8) | bytes[at + i];
    return true;
}

struct BinaryTables {
    const unsigned char* bytes = nullptr;
    std::size_t end = 0; // where the trailer begins
    unsigned offsetSize = 0;
    unsigned refSize = 0;
    std::uint64_t count = 0;
    std::uint64_t top = 0;
    std::uint64_t tableAt = 0;

    /// The objects that object `index` refers to (none for a scalar); false when malformed.
    bool children(std::uint64_t index, std::vector<std::uint64_t>& out) const {
        out.clear();
        std::uint64_t at = 0;
        if (!readUnsigned(bytes, end, tableAt + index * offsetSize, offsetSize, at) || at >= end)
            return false;
        unsigned marker = bytes[at];
        unsigned type = marker >> 4;
        bool container = type == 0xA || type == 0xC || type == 0xD;
        if (!container)
            return true;
        std::uint64_t length = marker & 0xF;
        std::uint64_t refsAt = at + 1;
        if (length == 0xF) {
            if (refsAt >= end || (bytes[refsAt] >> 4) != 0x1)
                return false;
            unsigned width = 1u << (bytes[refsAt] & 0xF);
            if (!readUnsigned(bytes, end, refsAt + 1, width, length))
                return false;
            refsAt += 1 + width;
        }
        std::uint64_t refs = type == 0xD ? length * 2 : length;
        if (length > end || refsAt > end || refs > (end - refsAt) / refSize)
            return false;
        out.reserve(static_cast<std::size_t>(refs));
        for (std::uint64_t i = 0; i < refs; ++i) {
            std::uint64_t child = 0;
            if (!readUnsigned(bytes, end, refsAt + i * refSize, refSize, child) || child >= count)
                return false;
            out.push_back(child);
        }
        return true;
    }
};

} // namespace

bool PropertyListLimits::withinLimits(const char* bytes, std::size_t size) {
    if (size >= kHeaderSize && std::memcmp(bytes, "bplist", 6) == 0)
        return binaryWithinLimits(reinterpret_cast<const unsigned char*>(bytes), size);
    return xmlWithinLimits(bytes, size);
}

bool PropertyListLimits::binaryWithinLimits(const unsigned char* bytes, std::size_t size) {
    const int limit = kMaxDepth;
    if (size < kHeaderSize + kTrailerSize)
        return false;
    BinaryTables tables;
    tables.bytes = bytes;
    tables.end = size - kTrailerSize;
    const unsigned char* trailer = bytes + tables.end;
    tables.offsetSize = trailer[6];
    tables.refSize = trailer[7];
    if (!readUnsigned(trailer, kTrailerSize, 8, 8, tables.count) ||
        !readUnsigned(trailer, kTrailerSize, 16, 8, tables.top) ||
        !readUnsigned(trailer, kTrailerSize, 24, 8, tables.tableAt))
        return false;
    if (tables.offsetSize == 0 || tables.offsetSize > 8 || tables.refSize == 0 ||
        tables.refSize > 8 || tables.count == 0 || tables.top >= tables.count ||
        tables.tableAt >= tables.end ||
        tables.count > (tables.end - tables.tableAt) / tables.offsetSize)
        return false;

    // Heights and expanded sizes by an explicit depth-first walk: each object is measured
    // once, however often it is referred to; an object met again while on the walk is a
    // cycle. Sizes saturate just above the limit.
    constexpr int kUnvisited = -1, kOnWalk = -2;
    std::vector<int> height(static_cast<std::size_t>(tables.count), kUnvisited);
    std::vector<std::uint64_t> expanded(static_cast<std::size_t>(tables.count), 0);
    auto add = [](std::uint64_t a, std::uint64_t b) {
        return a + b > kMaxValues ? kMaxValues + 1 : a + b;
    };
    struct Frame {
        std::uint64_t object;
        std::vector<std::uint64_t> children;
        std::size_t next = 0;
        int tallestChild = 0;
        std::uint64_t values = 1;
    };
    std::vector<Frame> walk;
    auto enter = [&](std::uint64_t object) {
        if (static_cast<int>(walk.size()) >= limit)
            return false;
        Frame frame{object, {}, 0, 0, 1};
        if (!tables.children(object, frame.children))
            return false;
        height[object] = kOnWalk;
        walk.push_back(std::move(frame));
        return true;
    };
    if (!enter(tables.top))
        return false;
    while (!walk.empty()) {
        Frame& frame = walk.back();
        if (frame.next == frame.children.size()) {
            int measured = frame.tallestChild + 1;
            std::uint64_t values = frame.values;
            height[frame.object] = measured;
            expanded[frame.object] = values;
            walk.pop_back();
            if (measured > limit || values > kMaxValues)
                return false;
            if (!walk.empty()) {
                walk.back().tallestChild = std::max(walk.back().tallestChild, measured);
                walk.back().values = add(walk.back().values, values);
            }
            continue;
        }
        std::uint64_t child = frame.children[frame.next++];
        int known = height[child];
        if (known == kOnWalk)
            return false;
        if (known == kUnvisited) {
            if (!enter(child))
                return false;
        } else {
            frame.tallestChild = std::max(frame.tallestChild, known);
            frame.values = add(frame.values, expanded[child]);
            if (frame.values > kMaxValues)
                return false;
        }
    }
    return true;
}

bool PropertyListLimits::xmlWithinLimits(const char* bytes, std::size_t size) {
    const int limit = kMaxDepth;
    std::string_view text(bytes, size);
    int depth = 0;
    for (std::size_t at = text.find('<'); at != std::string_view::npos;
         at = text.find('<', at + 1)) {
        std::string_view tag = text.substr(at + 1);
        bool closing = !tag.empty() && tag.front() == '/';
        if (closing)
            tag.remove_prefix(1);
        std::size_t nameLength = tag.rfind("array", 0) == 0 ? 5 : tag.rfind("dict", 0) == 0 ? 4 : 0;
        if (nameLength == 0 || nameLength >= tag.size() ||
            std::string_view(">/ \t\r\n").find(tag[nameLength]) == std::string_view::npos)
            continue;
        std::size_t close = tag.find('>');
        if (close == std::string_view::npos)
            break;
        bool selfClosing = close > 0 && tag[close - 1] == '/';
        if (closing)
            --depth;
        else if (!selfClosing && ++depth > limit)
            return false;
    }
    return true;
}

} // namespace platform
