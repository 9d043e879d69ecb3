#pragma once

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>

/// Typed reads of skin descriptions and page elements, which come from files and the
/// server: a value of the wrong type is absent, never a guess.
class OvSkinValue {
public:
    /// The string under `key`; absent for any other type.
    static std::optional<std::string> string(const platform::Value& object, std::string_view key);
    /// A JSON number, or a string that reads wholly as a finite number ("12", " 2.5 ");
    /// absent for anything else (true, "12px", an array).
    static std::optional<double> number(const platform::Value& object, std::string_view key);
    static std::optional<double> number(const platform::Value& value);
    /// The array or dictionary under `key`; null for any other type.
    static const platform::Value::Array* array(const platform::Value& object, std::string_view key);
    static const platform::Value* dictionary(const platform::Value& object, std::string_view key);
};
