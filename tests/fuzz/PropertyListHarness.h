#pragma once

// The property-list reader under fuzzing, for both harnesses of it: whatever the bytes,
// reading ends with a value or with none; a value is within the limits, and what we write
// from it we read back, and it stays the same through a second write and read.

#include "FuzzSupport.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/PropertyListLimits.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace fuzzsupport {

struct Shape {
    int depth = 0;            // arrays and dictionaries on the deepest path
    std::uint64_t values = 0; // every value, containers included
};

// Measured without recursion.
inline Shape shapeOf(const platform::Value& root) {
    Shape shape;
    std::vector<std::pair<const platform::Value*, int>> pending{{&root, 0}};
    while (!pending.empty()) {
        auto [value, depth] = pending.back();
        pending.pop_back();
        ++shape.values;
        if (const auto* array = value->arrayValue()) {
            shape.depth = std::max(shape.depth, depth + 1);
            for (const auto& item : *array)
                pending.push_back({&item, depth + 1});
        } else if (const auto* dictionary = value->dictionaryValue()) {
            shape.depth = std::max(shape.depth, depth + 1);
            for (const auto& [key, item] : *dictionary)
                pending.push_back({&item, depth + 1});
        }
    }
    return shape;
}

inline void readPropertyList(const std::uint8_t* data, std::size_t size) {
    using platform::PropertyList;
    using platform::PropertyListFormat;
    platform::Log::Capture quiet;
    auto value = PropertyList::parse(data, size);
    if (!value)
        return;
    Shape shape = shapeOf(*value);
    require(shape.depth <= platform::PropertyListLimits::kMaxDepth,
            "a value deeper than the limit was read");
    require(shape.values <= platform::PropertyListLimits::kMaxValues,
            "a value larger than the limit was read");
    // The library's writers slow down more than in proportion to size; the largest values
    // are only read, so that every input stays quick.
    if (shape.values > 16384)
        return;
    // Values are compared by their XML text, which holds a NaN equal to itself. The binary
    // writer's bytes are not compared: the library shares equal objects in a way that may
    // differ from one write of the same value to the next.
    auto text = [](const platform::Value& v) {
        return PropertyList::serialize(v, PropertyListFormat::Xml);
    };
    for (auto format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
        auto written = PropertyList::serialize(*value, format);
        auto again = PropertyList::parse(written.data(), written.size());
        require(again.has_value(), "a value we read and wrote cannot be read back");
        auto rewritten = PropertyList::serialize(*again, format);
        auto third = PropertyList::parse(rewritten.data(), rewritten.size());
        require(third.has_value(), "a value read back and written again cannot be read");
        require(text(*third) == text(*again), "a value read back changes when written again");
    }
}

} // namespace fuzzsupport
