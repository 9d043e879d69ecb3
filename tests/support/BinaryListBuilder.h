#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

/// Builds a binary property list object by object, so tests can make shapes that no
/// writer of ours would: thousands of levels, one object shared by many, cycles, damage.
/// Objects are numbered in the order they are added; references may point forwards.
class BinaryListBuilder {
public:
    using Bytes = std::vector<std::uint8_t>;

    explicit BinaryListBuilder(unsigned referenceWidth = 4, unsigned offsetWidth = 4)
        : referenceWidth(referenceWidth), offsetWidth(offsetWidth) {}

    std::uint64_t integer(std::int64_t value) {
        Bytes bytes{0x13};
        put(bytes, static_cast<std::uint64_t>(value), 8);
        return add(std::move(bytes));
    }
    std::uint64_t string(const std::string& text) {
        Bytes bytes;
        header(bytes, 0x5, text.size());
        bytes.insert(bytes.end(), text.begin(), text.end());
        return add(std::move(bytes));
    }
    std::uint64_t array(const std::vector<std::uint64_t>& references) {
        Bytes bytes;
        header(bytes, 0xA, references.size());
        for (std::uint64_t reference : references)
            put(bytes, reference, referenceWidth);
        return add(std::move(bytes));
    }
    std::uint64_t dictionary(const std::vector<std::uint64_t>& keys,
                             const std::vector<std::uint64_t>& values) {
        Bytes bytes;
        header(bytes, 0xD, keys.size());
        for (std::uint64_t reference : keys)
            put(bytes, reference, referenceWidth);
        for (std::uint64_t reference : values)
            put(bytes, reference, referenceWidth);
        return add(std::move(bytes));
    }
    /// Any bytes as one object, damaged ones included.
    std::uint64_t raw(Bytes bytes) { return add(std::move(bytes)); }

    /// The whole list: header, objects, offset table and trailer. `objectCount` overrides
    /// the count the trailer gives.
    Bytes build(std::uint64_t top, std::uint64_t objectCount = 0) const {
        Bytes out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
        std::vector<std::uint64_t> offsets;
        for (const auto& object : objects) {
            offsets.push_back(out.size());
            out.insert(out.end(), object.begin(), object.end());
        }
        std::uint64_t table = out.size();
        for (std::uint64_t offset : offsets)
            put(out, offset, offsetWidth);
        Bytes trailer(6, 0);
        trailer.push_back(static_cast<std::uint8_t>(offsetWidth));
        trailer.push_back(static_cast<std::uint8_t>(referenceWidth));
        put(trailer, objectCount ? objectCount : objects.size(), 8);
        put(trailer, top, 8);
        put(trailer, table, 8);
        out.insert(out.end(), trailer.begin(), trailer.end());
        return out;
    }

    /// Arrays nested `depth` deep around one integer: object 0 is the outermost.
    static Bytes nestedArrays(std::uint64_t depth) {
        BinaryListBuilder list;
        for (std::uint64_t i = 0; i < depth; ++i)
            list.array({i + 1});
        list.integer(7);
        return list.build(0);
    }

private:
    std::uint64_t add(Bytes bytes) {
        objects.push_back(std::move(bytes));
        return objects.size() - 1;
    }
    static void put(Bytes& out, std::uint64_t value, unsigned width) {
        for (unsigned i = width; i-- > 0;)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    static void header(Bytes& out, std::uint8_t type, std::size_t length) {
        if (length < 15) {
            out.push_back(static_cast<std::uint8_t>(type << 4 | length));
            return;
        }
        out.push_back(static_cast<std::uint8_t>(type << 4 | 0xF));
        out.push_back(0x13);
        put(out, length, 8);
    }

    unsigned referenceWidth;
    unsigned offsetWidth;
    std::vector<Bytes> objects;
};

/// XML property list text with `depth` arrays nested around one integer.
inline std::string nestedXmlArrays(std::size_t depth) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    text.reserve(text.size() + depth * 15 + 64);
    for (std::size_t i = 0; i < depth; ++i)
        text += "<array>";
    text += "<integer>7</integer>";
    for (std::size_t i = 0; i < depth; ++i)
        text += "</array>";
    text += "\n</plist>\n";
    return text;
}

} // namespace testsupport
