#pragma once

// The property-list reader under fuzzing, for both harnesses of it: whatever the bytes,
// reading ends with a value or with none; a value is within the limits, and what we write
// from it we read back, and write again the same.

#include "FuzzSupport.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/PropertyListCheck.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace fuzzsupport {

// Arrays and dictionaries on the deepest path, counted without recursion.
inline int containerDepth(const platform::Value& root) {
    int deepest = 0;
    std::vector<std::pair<const platform::Value*, int>> pending{{&root, 0}};
    while (!pending.empty()) {
        auto [value, depth] = pending.back();
        pending.pop_back();
        if (const auto* array = value->arrayValue()) {
            deepest = std::max(deepest, depth + 1);
            for (const auto& item : *array)
                pending.push_back({&item, depth + 1});
        } else if (const auto* dictionary = value->dictionaryValue()) {
            deepest = std::max(deepest, depth + 1);
            for (const auto& [key, item] : *dictionary)
                pending.push_back({&item, depth + 1});
        }
    }
    return deepest;
}

inline void readPropertyList(const std::uint8_t* data, std::size_t size) {
    using platform::PropertyList;
    using platform::PropertyListFormat;
    platform::Log::Capture quiet;
    auto value = PropertyList::parse(data, size);
    if (!value)
        return;
    require(containerDepth(*value) <= platform::PropertyListCheck::kMaxDepth,
            "a value deeper than the limit was read");
    for (auto format : {PropertyListFormat::Xml, PropertyListFormat::Binary}) {
        auto written = PropertyList::serialize(*value, format);
        auto again = PropertyList::parse(written.data(), written.size());
        require(again.has_value(), "a value we read and wrote cannot be read back");
        require(PropertyList::serialize(*again, format) == written,
                "a value read back writes differently");
    }
}

} // namespace fuzzsupport
