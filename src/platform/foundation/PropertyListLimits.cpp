#include "platform/foundation/PropertyListLimits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {

namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;

std::uint64_t bigEndian(const unsigned char* p, unsigned width) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i)
        value = (value << 8) | p[i];
    return value;
}

// The library itself writes widths of 3 bytes, so any width up to 8 is sound.
bool isWidth(unsigned width) {
    return width >= 1 && width <= 8;
}

std::string tooDeep() {
    return "nested deeper than " + std::to_string(PropertyListLimits::kMaxDepth) + " levels";
}

std::string tooMany() {
    return "more than " + std::to_string(PropertyListLimits::kMaxValues) + " values";
}

// A binary list: the header, the objects, the offset table and a 32-byte trailer that
// gives the widths of offsets and references, the number of objects, the top object and
// where the table starts. All big-endian.
class BinaryList {
public:
    BinaryList(const unsigned char* bytes, std::size_t size) : data(bytes), end(size) {}

    // One object: for an array, a set or a dictionary, where its references start and how
    // many there are (a dictionary's keys, then its values).
    struct Object {
        bool container = false;
        std::size_t references = 0;
        std::uint64_t referenceCount = 0;
    };

    std::string check() {
        if (end < kHeaderSize + kTrailerSize)
            return "a binary list too short for its trailer";
        end -= kTrailerSize;
        const unsigned char* trailer = data + end;
        offsetWidth = trailer[6];
        referenceWidth = trailer[7];
        count = bigEndian(trailer + 8, 8);
        std::uint64_t top = bigEndian(trailer + 16, 8);
        table = bigEndian(trailer + 24, 8);
        if (!isWidth(offsetWidth) || !isWidth(referenceWidth))
            return "a binary list with odd offset or reference widths";
        if (count == 0 || top >= count)
            return "a binary list without its top object";
        if (table < kHeaderSize || table > end || count > (end - table) / offsetWidth)
            return "a binary list whose offset table lies outside the data";
        return walk(top);
    }

private:
    // Depth-first over the references with an explicit path: an object on the path met
    // again is a cycle; a finished one is only counted again.
    std::string walk(std::uint64_t top) {
        enum : std::uint8_t { Unseen, OnPath, Finished };
        std::vector<std::uint8_t> state(count, Unseen);
        std::vector<std::uint32_t> weight(count, 0);
        struct Step {
            std::uint64_t index;
            Object object;
            std::uint64_t next = 0;
            std::uint64_t weight = 1;
        };
        std::vector<Step> path;
        std::string why;
        Object root;
        if (!read(top, root, why))
            return why;
        if (!root.container)
            return {};
        state[top] = OnPath;
        path.push_back({top, root});
        while (!path.empty()) {
            Step& step = path.back();
            if (step.next == step.object.referenceCount) {
                std::uint64_t done = step.weight;
                state[step.index] = Finished;
                weight[step.index] = static_cast<std::uint32_t>(done);
                path.pop_back();
                if (!path.empty())
                    path.back().weight += done;
                continue;
            }
            std::uint64_t child = bigEndian(
                data + step.object.references + step.next * referenceWidth, referenceWidth);
            ++step.next;
            if (child >= count)
                return "a binary list with a reference outside its objects";
            if (state[child] == OnPath)
                return "a binary list with a cycle";
            if (state[child] == Finished) {
                step.weight += weight[child];
            } else {
                Object object;
                if (!read(child, object, why))
                    return why;
                if (object.container) {
                    if (path.size() >= static_cast<std::size_t>(PropertyListLimits::kMaxDepth))
                        return tooDeep();
                    state[child] = OnPath;
                    path.push_back({child, object});
                    continue;
                }
                state[child] = Finished;
                weight[child] = 1;
                step.weight += 1;
            }
            // Every partial count is part of the total, so the first one over the limit
            // already decides; it also keeps the sums far from overflowing.
            if (step.weight > PropertyListLimits::kMaxValues)
                return tooMany();
        }
        return {};
    }

    bool read(std::uint64_t index, Object& object, std::string& why) const {
        std::uint64_t at = bigEndian(data + table + index * offsetWidth, offsetWidth);
        if (at < kHeaderSize || at >= end) {
            why = "a binary list with an object outside the data";
            return false;
        }
        std::size_t pos = static_cast<std::size_t>(at);
        unsigned marker = data[pos++];
        unsigned type = marker >> 4;
        unsigned low = marker & 0xF;
        auto fits = [&](std::uint64_t bytes) { return bytes <= end - pos; };
        std::uint64_t length = low;
        // A length of 15 or more follows the marker as an integer object.
        auto readLength = [&] {
            if (low != 0xF)
                return true;
            if (!fits(1))
                return false;
            unsigned lengthMarker = data[pos++];
            if ((lengthMarker >> 4) != 1 || (lengthMarker & 0xF) > 3)
                return false;
            unsigned width = 1u << (lengthMarker & 0xF);
            if (!fits(width))
                return false;
            length = bigEndian(data + pos, width);
            pos += width;
            return true;
        };
        bool ok = false;
        switch (type) {
        case 0x0: // false, true
            ok = low == 8 || low == 9;
            break;
        case 0x1: // integer of 2^low bytes
            ok = low <= 4 && fits(1u << low);
            break;
        case 0x2: // real of 4 or 8 bytes
            ok = (low == 2 || low == 3) && fits(1u << low);
            break;
        case 0x3: // date
            ok = low == 3 && fits(8);
            break;
        // Text never holds NUL: the library keeps it inside the string and then stops the
        // program when the string is read.
        case 0x4: // data
            ok = readLength() && fits(length);
            break;
        case 0x5: // ASCII string
            ok = readLength() && fits(length) && !std::memchr(data + pos, 0, length);
            break;
        case 0x6: // UTF-16 string, length in code units
            ok = readLength() && length <= (end - pos) / 2;
            for (std::uint64_t unit = 0; ok && unit < length; ++unit)
                ok = data[pos + 2 * unit] != 0 || data[pos + 2 * unit + 1] != 0;
            break;
        case 0x8: // UID of low + 1 bytes
            ok = fits(low + 1);
            break;
        case 0xA: // array
        case 0xC: // set
        case 0xD: // dictionary: keys, then values
            ok = readLength();
            if (type == 0xD) {
                if (length > UINT64_MAX / 2)
                    ok = false;
                else
                    length *= 2;
            }
            ok = ok && length <= (end - pos) / referenceWidth;
            object = {true, pos, length};
            break;
        default:
            break;
        }
        if (!ok)
            why = "a binary list with a damaged object";
        return ok;
    }

    const unsigned char* data;
    std::size_t end;
    unsigned offsetWidth = 0;
    unsigned referenceWidth = 0;
    std::uint64_t count = 0;
    std::uint64_t table = 0;
};

bool startsWith(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.substr(at, prefix.size()) == prefix;
}

} // namespace

std::string PropertyListLimits::problem(const void* bytes, std::size_t size) {
    const auto* data = static_cast<const unsigned char*>(bytes);
    if (size >= kHeaderSize && std::memcmp(data, "bplist00", kHeaderSize) == 0)
        return binaryProblem(data, size);
    return xmlProblem(std::string_view(static_cast<const char*>(bytes), size));
}

std::string PropertyListLimits::binaryProblem(const unsigned char* bytes, std::size_t size) {
    return BinaryList(bytes, size).check();
}

namespace {

// A NUL character, raw or as a reference ("&#0;", "&#x0;"), which XML does not allow: the
// library keeps it inside a string and then stops the program when the string is read. A
// reference beyond Unicode is refused too, as the library may wrap it to NUL.
std::string nulProblem(std::string_view text) {
    if (text.find('\0') != std::string_view::npos)
        return "a NUL character";
    for (std::size_t at = text.find("&#"); at != std::string_view::npos;
         at = text.find("&#", at + 2)) {
        std::size_t pos = at + 2;
        bool hex = pos < text.size() && (text[pos] == 'x' || text[pos] == 'X');
        if (hex)
            ++pos;
        std::uint64_t code = 0;
        std::size_t digits = 0;
        for (; pos < text.size(); ++pos, ++digits) {
            char c = text[pos];
            int digit = c >= '0' && c <= '9'          ? c - '0'
                        : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
            if (digit < 0)
                break;
            code = std::min<std::uint64_t>(code * (hex ? 16 : 10) + digit, 0x110000);
        }
        if (digits > 0 && (code == 0 || code > 0x10FFFF))
            return "a character reference to NUL or beyond Unicode";
    }
    return {};
}

} // namespace

// Counts element nesting in one pass over the text: comments, character data, processing
// instructions and declarations are skipped, quoted attribute values may hold '>'. The
// plist element and a value element add two levels to the containers' depth. Anything
// unterminated is refused here rather than left to the library, and so is a NUL character.
std::string PropertyListLimits::xmlProblem(std::string_view text) {
    if (std::string nul = nulProblem(text); !nul.empty())
        return nul;
    int depth = 0;
    std::size_t values = 0;
    std::size_t at = 0;
    auto skipPast = [&](std::string_view close, std::size_t from) {
        std::size_t found = text.find(close, from);
        if (found == std::string_view::npos)
            return false;
        at = found + close.size();
        return true;
    };
    while ((at = text.find('<', at)) != std::string_view::npos) {
        if (startsWith(text, at, "<!--")) {
            if (!skipPast("-->", at + 4))
                return "an unterminated comment";
            continue;
        }
        if (startsWith(text, at, "<![CDATA[")) {
            if (!skipPast("]]>", at + 9))
                return "unterminated character data";
            continue;
        }
        if (startsWith(text, at, "<?")) {
            if (!skipPast("?>", at + 2))
                return "an unterminated processing instruction";
            continue;
        }
        std::size_t end = at + 1;
        char quote = 0;
        int brackets = 0;
        bool declaration = startsWith(text, at, "<!");
        for (; end < text.size(); ++end) {
            char c = text[end];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (declaration && c == '[') {
                ++brackets;
            } else if (declaration && c == ']' && brackets > 0) {
                --brackets;
            } else if (c == '>' && brackets == 0) {
                break;
            }
        }
        if (end >= text.size())
            return "an unterminated tag";
        if (!declaration) {
            if (text[at + 1] == '/') {
                depth = std::max(depth - 1, 0);
            } else {
                std::size_t nameEnd = text.find_first_of(" \t\r\n/>", at + 1);
                std::string_view name = text.substr(at + 1, nameEnd - at - 1);
                if (name != "key" && name != "plist" && ++values > kMaxValues)
                    return tooMany();
                bool empty = text[end - 1] == '/';
                if (!empty && ++depth > kMaxDepth + 2)
                    return tooDeep();
            }
        }
        at = end + 1;
    }
    return {};
}

} // namespace platform
