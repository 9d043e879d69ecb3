#include "platform/foundation/PropertyList.h"

#include "platform/foundation/DiskFlusher.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyListLimits.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/TemporaryFiles.h"

#include <plist/plist.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Read by the user defaults' writer thread too.
std::atomic<PropertyList::RenameFunction> renameFunction{nullptr};
std::atomic<bool> flushWrites{true};

// Property-list strings are UTF-8, but a damaged file can hold anything, and the library
// turns a malformed sequence into something else when it writes a binary list (or writes a
// file it cannot read back). Each byte that does not begin a well-formed sequence becomes
// U+FFFD, on reading and on writing, so whatever was read writes and reads back the same.
std::string wellFormedUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
        unsigned char lead = byte(0);
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
        }
        bool good = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; good && k < length; ++k) {
            unsigned char next = byte(k);
            good = k == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
        }
        if (good) {
            out.append(text.substr(i, length));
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
        if ((type == PLIST_ARRAY || type == PLIST_DICT) && depth > PropertyListLimits::kMaxDepth) {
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
            Value v(wellFormedUtf8(s ? s : ""));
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
                dict.insert_or_assign(wellFormedUtf8(key ? key : ""), fromNode(item, depth + 1));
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
        return plist_new_string(wellFormedUtf8(value.stringValue()).c_str());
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
                plist_dict_set_item(dict, wellFormedUtf8(key).c_str(), node);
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
    if (std::string problem = PropertyListLimits::problem(bytes, size); !problem.empty())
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
    auto reading = RegularFile::read(path, maxBytes);
    switch (reading.outcome) {
    case RegularFile::Outcome::Read:
        break;
    case RegularFile::Outcome::Missing:
        return std::nullopt;
    case RegularFile::Outcome::TooLarge:
        Log::write("Not read: " + path.string() + " is larger than " + std::to_string(maxBytes) +
                   " bytes");
        return std::nullopt;
    case RegularFile::Outcome::NotRegular:
    case RegularFile::Outcome::Failed:
        Log::write("Cannot open property list " + path.string() + ": " + reading.why);
        return std::nullopt;
    }
    std::string why;
    auto value = parse(reading.bytes.data(), reading.bytes.size(), &why);
    if (!value)
        Log::write("Not a property list: " + path.string() + " (" + why + ")");
    return value;
}

bool PropertyList::writeFile(const fs::path& path, const Value& value, PropertyListFormat format) {
    return writeFileAtomically(path, serialize(value, format));
}

bool PropertyList::writeFileAtomically(const fs::path& path, const Value::Data& bytes,
                                       unsigned mode, std::string* why) {
    auto failed = [&](const char* step, const std::string& reason) {
        Log::write("Cannot write " + path.string() + " (" + step + "): " + reason);
        if (why)
            *why = reason;
        return false;
    };
    // A temporary file renamed over a device node or a FIFO would replace it.
    if (std::string refusal = RegularFile::refusalToWrite(path); !refusal.empty())
        return failed("refused", refusal);
    auto temporary = TemporaryFiles::create(path);
    if (!temporary) {
        int error = errno;
        // A folder that could not be made (its maker only logged it) shows here as no more
        // than "No such file or directory": the folder's own reason says why.
        if (error == ENOENT || error == ENOTDIR) {
            if (std::string reason = Paths::refusalToWriteIn(path.parent_path()); !reason.empty())
                return failed("create", reason);
        }
        return failed("create", std::strerror(error));
    }
    int fd = temporary->fd;
    const std::string& pattern = temporary->path;
    auto fail = [&](const char* step) {
        int saved = errno;
        ::close(fd);
        ::unlink(pattern.c_str());
        TemporaryFiles::finished(pattern);
        return failed(step, std::strerror(saved));
    };
    if (!RegularFile::writeAll(
            fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
        return fail("write");
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0)
        return fail("mode");
    // The temporary file stays open, and so locked, until the rename is done: a second
    // instance's launch removes only temporary files that nobody holds. A write error that
    // shows only at a close (a network file system's) comes from closing a second descriptor
    // of the file, which leaves the lock where it is.
    int check = ::dup(fd);
    if (check < 0 || ::close(check) != 0)
        return fail("close");
    PropertyList::RenameFunction renamer = renameFunction.load();
    if (!renamer)
        renamer = &::rename;
    if (renamer(pattern.c_str(), path.c_str()) != 0)
        return fail("rename");
    ::close(fd);
    TemporaryFiles::finished(pattern);
    // The file is whole for every reader and survives a kill from here; the disk follows
    // on the flusher's thread, so no frame waits for it.
    if (flushWrites)
        DiskFlusher::flushLater(path);
    return true;
}

void PropertyList::setFlushesToDisk(bool flush) {
    flushWrites = flush;
}

bool PropertyList::flushesToDisk() {
    return flushWrites;
}

void PropertyList::setRenameFunctionForTesting(RenameFunction rename) {
    renameFunction = rename;
}

} // namespace platform
