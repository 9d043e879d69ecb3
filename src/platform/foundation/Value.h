#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

/// A property-list value: none, bool, integer, real, string, data, date, array or
/// dictionary. Reads never throw: a missing entry or one of another type reads as the
/// default the caller passes. Numbers convert among bool, integer and real the way a
/// boxed number does (a real read as an integer truncates toward zero).
class Value {
public:
    enum class Type { None, Bool, Integer, Real, String, Data, Date, Array, Dictionary };
    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value, std::less<>>;
    using Data = std::vector<std::uint8_t>;
    /// A point in time: seconds since 2001-01-01 00:00:00 UTC.
    struct Date {
        double absoluteTime = 0;
        bool operator==(const Date&) const = default;
    };

    Value() = default;
    Value(bool v) : storage(v) {}
    Value(int v) : storage(std::int64_t{v}) {}
    Value(long v) : storage(std::int64_t{v}) {}
    Value(long long v) : storage(std::int64_t{v}) {}
    Value(unsigned v) : storage(std::int64_t{v}) {}
    Value(unsigned long v) : storage(static_cast<std::int64_t>(v)) {}
    Value(unsigned long long v) : storage(static_cast<std::int64_t>(v)) {}
    Value(double v) : storage(v) {}
    Value(const char* v) : storage(std::string(v)) {}
    Value(std::string v) : storage(std::move(v)) {}
    Value(std::string_view v) : storage(std::string(v)) {}
    Value(Data v) : storage(std::move(v)) {}
    Value(Date v) : storage(v) {}
    Value(Array v) : storage(std::move(v)) {}
    Value(Dictionary v) : storage(std::move(v)) {}

    static Value dictionary() { return Value(Dictionary{}); }
    static Value array() { return Value(Array{}); }

    Type type() const { return static_cast<Type>(storage.index()); }
    bool isNone() const { return type() == Type::None; }
    bool isNumber() const;
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    bool boolValue(bool fallback = false) const;
    std::int64_t integerValue(std::int64_t fallback = 0) const;
    /// A 32-bit read, as the game's records store them. Wider values (from a damaged or
    /// edited file) are clamped to the 32-bit range rather than wrapped into negative ones;
    /// NaN reads as the fallback.
    std::int32_t intValue(std::int32_t fallback = 0) const;
    double realValue(double fallback = 0) const;
    std::string stringValue(std::string_view fallback = {}) const;
    std::optional<Date> dateValue() const;

    const Data* dataValue() const { return std::get_if<Data>(&storage); }
    const Array* arrayValue() const { return std::get_if<Array>(&storage); }
    Array* arrayValue() { return std::get_if<Array>(&storage); }
    const Dictionary* dictionaryValue() const { return std::get_if<Dictionary>(&storage); }
    Dictionary* dictionaryValue() { return std::get_if<Dictionary>(&storage); }

    /// Dictionary entry, or a none value when this is not a dictionary or lacks the key.
    const Value& operator[](std::string_view key) const;
    /// Array element, or a none value when this is not an array or the index is out of range.
    const Value& operator[](std::size_t index) const;
    const Value& operator[](int index) const { return (*this)[static_cast<std::size_t>(index)]; }
    bool contains(std::string_view key) const;
    /// Number of array elements or dictionary entries; 0 for anything else.
    std::size_t count() const;

    /// Sets a dictionary entry; a value that is not a dictionary becomes an empty one first.
    Value& set(std::string_view key, Value value);
    bool erase(std::string_view key);
    /// Appends to an array; a value that is not an array becomes an empty one first.
    Value& append(Value value);

    bool operator==(const Value& other) const { return storage == other.storage; }

    /// A short readable rendering for logs and test failures.
    std::string describe() const;

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Date, Array,
                 Dictionary>
        storage;
};

} // namespace platform
