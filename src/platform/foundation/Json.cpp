/*
 * Parsing goes through nlohmann-json's tree: the brackets of the text are counted, the library
 * builds the tree, and fromJson copies it into a Value. Writing runs the other way, with toJson
 * building a tree that is dumped as text. The two are not mirror images: dates and data are
 * written as plain numbers and strings, so reading the text back yields those instead.
 */
#include "platform/foundation/Json.h"

#include "platform/foundation/Clock.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace platform {

using nlohmann::json;

namespace {

// Counts brackets outside strings; the parser itself is iterative, but everything that walks
// the parsed tree afterwards (conversion, destruction, property-list writing) recurses.
bool nestingWithinLimit(std::string_view text) {
    int depth = 0;
    // Brackets inside a string are text and must not count, so the scan follows quotes, and
    // backslashes too, since an escaped quote does not end the string.
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The 256th open level still passes and the 257th is refused. Closing brackets without
            // an opener take the count below zero, which is harmless because the parser rejects
            // such text.
            if (++depth > Json::kMaxDepth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

Value fromJson(const json& node) {
    switch (node.type()) {
    case json::value_t::boolean:
        return Value(node.get<bool>());
    case json::value_t::number_integer:
        return Value(static_cast<long long>(node.get<std::int64_t>()));
    // The parser stores integers without a minus sign as unsigned, so ordinary positive numbers
    // come this way. 9223372036854775807 still fits and stays an integer; 9223372036854775808
    // becomes a real, which may round it.
    case json::value_t::number_unsigned: {
        auto u = node.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return Value(static_cast<double>(u));
        return Value(static_cast<long long>(u));
    }
    case json::value_t::number_float:
        return Value(node.get<double>());
    case json::value_t::string:
        return Value(node.get_ref<const std::string&>());
    case json::value_t::array: {
        Value::Array array;
        array.reserve(node.size());
        for (const auto& item : node)
            array.push_back(fromJson(item));
        return Value(std::move(array));
    }
    case json::value_t::object: {
        Value::Dictionary dictionary;
        for (const auto& [key, item] : node.items())
            dictionary.insert_or_assign(key, fromJson(item));
        return Value(std::move(dictionary));
    }
    default: // null, binary, discarded
        return Value();
    }
}

std::string base64(const Value::Data& data) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for data shorter than two bytes.
    for (; i + 2 < data.size(); i += 3) {
        std::uint32_t n = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) |
                          std::uint32_t{data[i + 2]};
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    // One or two bytes left over are padded to a full group of four characters: the single byte 77
    // gives "TQ==", and the bytes 77, 97 give "TWE=".
    if (std::size_t rest = data.size() - i) {
        std::uint32_t n = std::uint32_t{data[i]} << 16;
        if (rest == 2)
            n |= std::uint32_t{data[i + 1]} << 8;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += rest == 2 ? alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

json toJson(const Value& value) {
    switch (value.type()) {
    case Value::Type::None:
        return nullptr;
    case Value::Type::Bool:
        return value.boolValue();
    case Value::Type::Integer:
        return value.integerValue();
    case Value::Type::Real: {
        double r = value.realValue();
        // JSON has no notation for infinity or NaN.
        return std::isfinite(r) ? json(r) : json(nullptr);
    }
    case Value::Type::String:
        return value.stringValue();
    case Value::Type::Data:
        return base64(*value.dataValue());
    case Value::Type::Date:
        return Clock::unixFromAbsolute(value.dateValue()->absoluteTime);
    case Value::Type::Array: {
        json array = json::array();
        for (const auto& item : *value.arrayValue())
            array.push_back(toJson(item));
        return array;
    }
    case Value::Type::Dictionary: {
        json object = json::object();
        for (const auto& [key, item] : *value.dictionaryValue())
            object[key] = toJson(item);
        return object;
    }
    }
    return nullptr;
}

} // namespace

std::optional<Value> Json::parse(std::string_view text) {
    if (text.empty() || !nestingWithinLimit(text))
        return std::nullopt;
    // With exceptions off, a syntax error comes back as a discarded value, which must be caught
    // here: fromJson would turn it into a none value, just like a valid null.
    json parsed = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded())
        return std::nullopt;
    return fromJson(parsed);
}

std::string Json::serialize(const Value& value) {
    // Indent -1 gives compact output, and false leaves non-ASCII characters as UTF-8. The replace
    // handler matters because the default one throws on invalid UTF-8.
    return toJson(value).dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace platform
