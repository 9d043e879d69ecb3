#include "platform/foundation/PropertyList.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyListCheck.h"

#include <plist/plist.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

PropertyList::RenameFunction renameFunction = nullptr;

// Text as the list holds it, with every byte sequence that is not UTF-8 (a damaged file, or
// a binary list's lone surrogate) replaced by U+FFFD: the library turns such bytes into
// something else when it writes a binary list, so a value read would not write back the same.
std::string utf8Text(const char* bytes) {
    std::string out;
    std::string_view in(bytes ? bytes : "");
    out.reserve(in.size());
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    for (std::size_t i = 0; i < in.size();) {
        auto c = static_cast<unsigned char>(in[i]);
        std::size_t length = c < 0x80           ? 1
                             : (c >> 5) == 0x6  ? 2
                             : (c >> 4) == 0xE  ? 3
                             : (c >> 3) == 0x1E ? 4
                                                : 0;
        bool ok = length > 0 && length <= in.size() - i;
        if (ok && length > 1) {
            uint32_t code = c & (0x7F >> length);
            for (std::size_t k = 1; ok && k < length; ++k) {
                auto next = static_cast<unsigned char>(in[i + k]);
                ok = (next & 0xC0) == 0x80;
                code = code << 6 | (next & 0x3F);
            }
            ok = ok && code >= least[length] && code <= 0x10FFFF &&
                 !(code >= 0xD800 && code <= 0xDFFF);
        }
        if (ok) {
            out.append(in.substr(i, length));
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

// The tree the library built, as a `Value`. The shape check keeps the library's trees
// shallow already; the depth is checked here again so that no tree, however it was made,
// can take the conversion deeper than the limit.
struct Converter {
    bool tooDeep = false;

    // `depth` counts the arrays and dictionaries down to and including `node`'s.
    Value fromNode(plist_t node, int depth) {
        auto type = plist_get_node_type(node);
        if ((type == PLIST_ARRAY || type == PLIST_DICT) && depth > PropertyListCheck::kMaxDepth) {
            tooDeep = true;
            return Value();
        }
        return convert(node, depth);
    }

    Value convert(plist_t node, int depth) {
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT: {
            // libplist keeps every integer in 64 bits; negative numbers are stored two's
            // complement.
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            return Value(static_cast<long long>(static_cast<int64_t>(u)));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            char* s = nullptr;
            if (plist_get_node_type(node) == PLIST_STRING)
                plist_get_string_val(node, &s);
            else
                plist_get_key_val(node, &s);
            Value v(utf8Text(s));
            std::free(s);
            return v;
        }
        case PLIST_DATA: {
            char* bytes = nullptr;
            uint64_t length = 0;
            plist_get_data_val(node, &bytes, &length);
            Value::Data data(reinterpret_cast<uint8_t*>(bytes),
                             reinterpret_cast<uint8_t*>(bytes) + (bytes ? length : 0));
            std::free(bytes);
            return Value(std::move(data));
        }
        case PLIST_DATE: {
            // Seconds since 2001-01-01, as libplist 2.2 keeps them.
            int32_t seconds = 0, micro = 0;
            plist_get_date_val(node, &seconds, &micro);
            return Value(Value::Date{seconds + micro / 1e6});
        }
        case PLIST_ARRAY: {
            Value::Array array;
            uint32_t n = plist_array_get_size(node);
            array.reserve(n);
            for (uint32_t i = 0; i < n; ++i)
                array.push_back(fromNode(plist_array_get_item(node, i), depth + 1));
            return Value(std::move(array));
        }
        case PLIST_DICT: {
            Value::Dictionary dict;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            while (it) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                if (!item) {
                    std::free(key);
                    break;
                }
                dict.insert_or_assign(utf8Text(key), fromNode(item, depth + 1));
                std::free(key);
            }
            std::free(it);
            return Value(std::move(dict));
        }
        case PLIST_UID: {
            uint64_t uid = 0;
            plist_get_uid_val(node, &uid);
            return Value(Value::Dictionary{{"CF$UID", Value(static_cast<long long>(uid))}});
        }
        default:
            return Value();
        }
    }
};

// A none value has no property-list form; callers never store one on purpose, so it is
// left out of its dictionary or array.
plist_t toNode(const Value& value) {
    switch (value.type()) {
    case Value::Type::None:
        return nullptr;
    case Value::Type::Bool:
        return plist_new_bool(value.boolValue());
    case Value::Type::Integer:
        return plist_new_uint(static_cast<uint64_t>(value.integerValue()));
    case Value::Type::Real:
        return plist_new_real(value.realValue());
    case Value::Type::String:
        return plist_new_string(value.stringValue().c_str());
    case Value::Type::Data: {
        const auto* data = value.dataValue();
        return plist_new_data(reinterpret_cast<const char*>(data->data()), data->size());
    }
    case Value::Type::Date: {
        // The format keeps whole seconds in 32 bits (about 1933 to 2069): a date beyond is
        // written at the nearest end, one that is not a number as the reference date.
        double t = value.dateValue()->absoluteTime;
        if (std::isnan(t))
            t = 0;
        t = std::clamp(t, double{INT32_MIN}, double{INT32_MAX});
        double whole = std::floor(t);
        auto micro = static_cast<int32_t>(std::lround((t - whole) * 1e6));
        if (micro >= 1000000 && whole < INT32_MAX) {
            whole += 1;
            micro = 0;
        }
        return plist_new_date(static_cast<int32_t>(whole), std::min(micro, 999999));
    }
    case Value::Type::Array: {
        plist_t array = plist_new_array();
        for (const auto& item : *value.arrayValue())
            if (plist_t node = toNode(item))
                plist_array_append_item(array, node);
        return array;
    }
    case Value::Type::Dictionary: {
        plist_t dict = plist_new_dict();
        for (const auto& [key, item] : *value.dictionaryValue())
            if (plist_t node = toNode(item))
                plist_dict_set_item(dict, key.c_str(), node);
        return dict;
    }
    }
    return nullptr;
}

bool looksLikePropertyList(const char* bytes, std::size_t size) {
    if (size >= 8 && std::memcmp(bytes, "bplist00", 8) == 0)
        return true;
    std::string_view text(bytes, size);
    return text.find("<plist") != std::string_view::npos;
}

} // namespace

std::optional<Value> PropertyList::parse(const void* bytes, std::size_t size, std::string* why) {
    auto refuse = [&](std::string reason) -> std::optional<Value> {
        if (why)
            *why = std::move(reason);
        return std::nullopt;
    };
    const char* text = static_cast<const char*>(bytes);
    if (!bytes || size == 0 || size > UINT32_MAX || !looksLikePropertyList(text, size))
        return refuse("not a property list");
    if (std::string problem = PropertyListCheck::problem(bytes, size); !problem.empty())
        return refuse(problem);
    plist_t root = nullptr;
    plist_from_memory(text, static_cast<uint32_t>(size), &root);
    if (!root)
        return refuse("not a property list");
    Converter converter;
    Value value = converter.fromNode(root, 1);
    plist_free(root);
    if (converter.tooDeep)
        return refuse("nested too deep");
    return value;
}

Value::Data PropertyList::serialize(const Value& value, PropertyListFormat format) {
    plist_t root = toNode(value);
    if (!root)
        root = plist_new_dict();
    char* out = nullptr;
    uint32_t length = 0;
    if (format == PropertyListFormat::Xml)
        plist_to_xml(root, &out, &length);
    else
        plist_to_bin(root, &out, &length);
    Value::Data data(out, out + (out ? length : 0));
    if (format == PropertyListFormat::Xml)
        plist_to_xml_free(out);
    else
        plist_to_bin_free(out);
    plist_free(root);
    return data;
}

std::optional<Value> PropertyList::readFile(const fs::path& path, std::uintmax_t maxBytes) {
    std::error_code error;
    if (!fs::exists(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::write("Cannot open property list " + path.string() + ": " + std::strerror(errno));
        return std::nullopt;
    }
    // Never more than the cap plus one byte, whatever the file claims to be.
    std::string bytes;
    char chunk[16384];
    while (bytes.size() <= maxBytes && in.read(chunk, sizeof chunk).gcount() > 0)
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > maxBytes) {
        Log::write("Not read: " + path.string() + " is larger than " + std::to_string(maxBytes) +
                   " bytes");
        return std::nullopt;
    }
    std::string why;
    auto value = parse(bytes.data(), bytes.size(), &why);
    if (!value)
        Log::write("Not a property list: " + path.string() + " (" + why + ")");
    return value;
}

bool PropertyList::writeFile(const fs::path& path, const Value& value, PropertyListFormat format) {
    return writeFileAtomically(path, serialize(value, format));
}

bool PropertyList::writeFileAtomically(const fs::path& path, const Value::Data& bytes) {
    fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        Log::write("Cannot write " + path.string() + ": " + std::strerror(errno));
        return false;
    }
    auto fail = [&](const char* step) {
        int saved = errno;
        ::close(fd);
        ::unlink(pattern.c_str());
        Log::write("Cannot write " + path.string() + " (" + step + "): " + std::strerror(saved));
        return false;
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail("write");
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0)
        return fail("flush");
    if (::close(fd) != 0) {
        ::unlink(pattern.c_str());
        Log::write("Cannot write " + path.string() + " (close): " + std::strerror(errno));
        return false;
    }
    auto renamer = renameFunction ? renameFunction : &::rename;
    if (renamer(pattern.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(pattern.c_str());
        Log::write("Cannot write " + path.string() + " (rename): " + std::strerror(saved));
        return false;
    }
    return true;
}

void PropertyList::setRenameFunctionForTesting(RenameFunction rename) {
    renameFunction = rename;
}

} // namespace platform
