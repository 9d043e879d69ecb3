/*
 * Reads, edits and prints a value whose content sits in one variant. The readers probe the variant
 * for the types they accept and otherwise give back the caller's fallback or a shared none value,
 * so nested lookups can be chained without checks. The editing calls that add content first
 * replace a value of another type by an empty container, dropping what it held.
 */
#include "platform/foundation/Value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace platform {

namespace {
// One constant lives for the whole program, so the subscripts can return a reference to it on a
// miss.
const Value& noneValue() {
    static const Value none;
    return none;
}
} // namespace

bool Value::isNumber() const {
    Type t = type();
    return t == Type::Bool || t == Type::Integer || t == Type::Real;
}

bool Value::boolValue(bool fallback) const {
    if (auto b = std::get_if<bool>(&storage))
        return *b;
    if (auto i = std::get_if<std::int64_t>(&storage))
        return *i != 0;
    // NaN compares unequal to 0 and so reads as true, as 0.5 does.
    if (auto r = std::get_if<double>(&storage))
        return *r != 0;
    return fallback;
}

std::int64_t Value::integerValue(std::int64_t fallback) const {
    if (auto b = std::get_if<bool>(&storage))
        return *b ? 1 : 0;
    if (auto i = std::get_if<std::int64_t>(&storage))
        return *i;
    if (auto r = std::get_if<double>(&storage)) {
        // Out-of-range and NaN reals have no integer reading; treat them as mistyped.
        if (!std::isfinite(*r) || *r >= 9.2e18 || *r <= -9.2e18)
            return fallback;
        return static_cast<std::int64_t>(*r);
    }
    return fallback;
}

std::int32_t Value::intValue(std::int32_t fallback) const {
    constexpr auto low = std::numeric_limits<std::int32_t>::min();
    constexpr auto high = std::numeric_limits<std::int32_t>::max();
    // Reals are handled before the integer path because integerValue gives the fallback for
    // infinity or 1e300, where this read clamps to 2147483647.
    if (auto r = std::get_if<double>(&storage)) {
        if (std::isnan(*r))
            return fallback;
        return static_cast<std::int32_t>(std::clamp(std::trunc(*r), double{low}, double{high}));
    }
    if (!isNumber())
        return fallback;
    // The clamp runs in 64 bits, before the narrowing: 5000000000 gives 2147483647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(integerValue(fallback), low, high));
}

double Value::realValue(double fallback) const {
    if (auto b = std::get_if<bool>(&storage))
        return *b ? 1.0 : 0.0;
    if (auto i = std::get_if<std::int64_t>(&storage))
        return static_cast<double>(*i);
    if (auto r = std::get_if<double>(&storage))
        return *r;
    return fallback;
}

std::string Value::stringValue(std::string_view fallback) const {
    if (auto s = std::get_if<std::string>(&storage))
        return *s;
    return std::string(fallback);
}

std::optional<Value::Date> Value::dateValue() const {
    if (auto d = std::get_if<Date>(&storage))
        return *d;
    return std::nullopt;
}

// The reference points into this value on a hit, so it lasts only as long as the entry does. A
// miss gives none, which can be subscripted again.
const Value& Value::operator[](std::string_view key) const {
    if (auto d = std::get_if<Dictionary>(&storage)) {
        auto it = d->find(key);
        if (it != d->end())
            return it->second;
    }
    return noneValue();
}

const Value& Value::operator[](std::size_t index) const {
    if (auto a = std::get_if<Array>(&storage)) {
        // A negative index from the int overload arrives as a huge unsigned number and fails this
        // test too.
        if (index < a->size())
            return (*a)[index];
    }
    return noneValue();
}

bool Value::contains(std::string_view key) const {
    auto d = std::get_if<Dictionary>(&storage);
    return d && d->find(key) != d->end();
}

std::size_t Value::count() const {
    if (auto a = std::get_if<Array>(&storage))
        return a->size();
    if (auto d = std::get_if<Dictionary>(&storage))
        return d->size();
    return 0;
}

Value& Value::set(std::string_view key, Value value) {
    if (!std::holds_alternative<Dictionary>(storage))
        storage = Dictionary{};
    auto& d = std::get<Dictionary>(storage);
    auto it = d.find(key);
    // An existing entry is assigned in place; the key is copied into a string only for a new one.
    if (it != d.end())
        it->second = std::move(value);
    else
        d.emplace(std::string(key), std::move(value));
    return *this;
}

// Unlike set, this leaves a value of another type as it is; true means an entry was removed.
bool Value::erase(std::string_view key) {
    auto d = std::get_if<Dictionary>(&storage);
    if (!d)
        return false;
    auto it = d->find(key);
    if (it == d->end())
        return false;
    d->erase(it);
    return true;
}

Value& Value::append(Value value) {
    if (!std::holds_alternative<Array>(storage))
        storage = Array{};
    std::get<Array>(storage).push_back(std::move(value));
    return *this;
}

std::string Value::describe() const {
    // type() is the variant's index cast to the enum, so both lists must keep the same order, or
    // the std::get calls here would throw.
    switch (type()) {
    case Type::None:
        return "none";
    case Type::Bool:
        return std::get<bool>(storage) ? "true" : "false";
    case Type::Integer:
        return std::to_string(std::get<std::int64_t>(storage));
    case Type::Real: {
        char buffer[64];
        // Seventeen significant digits tell any two doubles apart: 0.1 prints as
        // 0.10000000000000001.
        std::snprintf(buffer, sizeof buffer, "%.17g", std::get<double>(storage));
        return buffer;
    }
    case Type::String:
        return "\"" + std::get<std::string>(storage) + "\"";
    case Type::Data:
        return "<" + std::to_string(std::get<Data>(storage).size()) + " bytes>";
    case Type::Date: {
        char buffer[64];
        // snprintf cuts the text of a huge time to fit the buffer.
        std::snprintf(buffer, sizeof buffer, "date(%.3f)", std::get<Date>(storage).absoluteTime);
        return buffer;
    }
    case Type::Array: {
        std::string out = "(";
        bool first = true;
        for (const auto& v : std::get<Array>(storage)) {
            out += first ? "" : ", ";
            out += v.describe();
            first = false;
        }
        return out + ")";
    }
    case Type::Dictionary: {
        std::string out = "{";
        bool first = true;
        // The map iterates in key order, so the text does not depend on the order of insertion.
        for (const auto& [k, v] : std::get<Dictionary>(storage)) {
            out += first ? "" : ", ";
            out += k + " = " + v.describe();
            first = false;
        }
        return out + "}";
    }
    }
    return "?";
}

} // namespace platform
