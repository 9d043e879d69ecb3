/*
 * Measures a value against the entry limits before it is stored. Values wait in a list with their
 * depth, the last added is examined first, and containers add their elements, so nesting uses no
 * call stack.
 */
#include "ostrana/core/OvEntryLimits.h"

#include <utility>
#include <vector>

using platform::Value;

std::string OvEntryLimits::problem(const Value& value) {
    std::vector<std::pair<const Value*, int>> pending{{&value, 1}};
    std::size_t values = 0;
    std::size_t bytes = 0;
    while (!pending.empty()) {
        auto [item, depth] = pending.back();
        pending.pop_back();
        if (++values > kMaxValues)
            return "more than " + std::to_string(kMaxValues) + " values";
        switch (item->type()) {
        case Value::Type::String:
            bytes += item->stringValue().size();
            break;
        case Value::Type::Data:
            bytes += item->dataValue()->size();
            break;
        case Value::Type::Array:
        case Value::Type::Dictionary:
            // Only containers are checked for depth: four inside one another pass and a fifth is
            // refused, while a string in the fourth, at depth 5, passes.
            if (depth > kMaxDepth)
                return "nested more than " + std::to_string(kMaxDepth) + " deep";
            // Refused before its elements are added, so one huge array cannot fill the list first.
            if (item->count() > kMaxValues)
                return "more than " + std::to_string(kMaxValues) + " values";
            if (const auto* array = item->arrayValue()) {
                for (const auto& element : *array)
                    pending.emplace_back(&element, depth + 1);
            } else {
                for (const auto& [key, element] : *item->dictionaryValue()) {
                    bytes += key.size();
                    pending.emplace_back(&element, depth + 1);
                }
            }
            break;
        default:
            break;
        }
        if (bytes > kMaxBytes)
            return "more than " + std::to_string(kMaxBytes) + " bytes of text";
    }
    return {};
}
