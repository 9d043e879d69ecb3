/*
 * Reads typed fields out of loosely typed values, answering with an empty optional or a null
 * pointer when the type does not fit. The keyed reads look the key up and check what they find;
 * number() alone also converts, from integers and from text.
 */
#include "ostrana/ui/OvSkinValue.h"

#include <cmath>
#include <cstdlib>

using platform::Value;

std::optional<std::string> OvSkinValue::string(const Value& object, std::string_view key) {
    const Value& value = object[key];
    if (!value.isString())
        return std::nullopt;
    return value.stringValue();
}

std::optional<double> OvSkinValue::number(const Value& value) {
    switch (value.type()) {
    case Value::Type::Integer:
        return static_cast<double>(value.integerValue());
    case Value::Type::Real: {
        double real = value.realValue();
        return std::isfinite(real) ? std::optional<double>(real) : std::nullopt;
    }
    case Value::Type::String: {
        std::string text = value.stringValue();
        std::size_t first = text.find_first_not_of(" \t");
        std::size_t last = text.find_last_not_of(" \t");
        if (first == std::string::npos)
            return std::nullopt;
        text = text.substr(first, last - first + 1);
        // Decimal numbers only: no hexadecimal, no "inf" or "nan".
        if (text.find_first_not_of("0123456789+-.eE") != std::string::npos)
            return std::nullopt;
        char* end = nullptr;
        double parsed = std::strtod(text.c_str(), &end);
        // strtod must use up the whole text, so "1-2", which passes the character test, is absent,
        // and so is "1e999", which overflows to infinity.
        if (end != text.c_str() + text.size() || !std::isfinite(parsed))
            return std::nullopt;
        return parsed;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> OvSkinValue::number(const Value& object, std::string_view key) {
    return number(object[key]);
}

// The pointer leads into `object`, as dictionary()'s does, and is good only while that value lives
// unchanged.
const Value::Array* OvSkinValue::array(const Value& object, std::string_view key) {
    return object[key].arrayValue();
}

const Value* OvSkinValue::dictionary(const Value& object, std::string_view key) {
    const Value& value = object[key];
    return value.isDictionary() ? &value : nullptr;
}
