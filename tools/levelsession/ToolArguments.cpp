/*
 * Turns a tool's argument words into checked values, or throws an `Error` with the message to
 * print. The caller's loop fetches a word with `next`, which moves `at` forward and keeps the word
 * in `option`; the typed readers then take the word after it through `text` and put `option` in
 * front of their complaints. A reader therefore has to follow the `next` that fetched its option,
 * and be called once per value, as each call uses up a word. The static folder checks use neither
 * field and can run after the loop. `readOrStatus` wraps the whole reading and turns an `Error`
 * into an exit status.
 */
#include "ToolArguments.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/RegularFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Compares characters directly because `std::isdigit` is undefined for a negative `char`, which a
// non-ASCII byte in an argument can be.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Plain decimal notation: an optional minus sign, digits with at most one point among or
// around them, and an optional exponent. strtod alone would also take hexadecimal ("0x10"),
// "inf", "nan" and leading white space.
bool isDecimal(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    std::size_t digits = 0;
    bool point = false;
    // Stops at the first character that fits neither rule, a second point included: "1.2.3" stops
    // at index 3, is no exponent there, and fails the length test at the end.
    for (; i < text.size(); ++i) {
        if (isDigit(text[i]))
            ++digits;
        else if (text[i] == '.' && !point)
            point = true;
        else
            break;
    }
    // Refuses "", "-" and ".", which have no digit; "5." and ".5" pass.
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponent = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        // An exponent mark needs digits of its own, so "1e" and "1e+" are refused here.
        if (i == exponent)
            return false;
    }
    return i == text.size();
}

bool isWhole(std::string_view text) {
    // A lone "-" becomes empty here and is refused below.
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

// What stands at a path that is no folder, for a message: "a device".
std::string kindOfNonFolder(const std::filesystem::path& path) {
    std::error_code error;
    // `status` follows links, so a link is named after what it leads to. A failed lookup ends in
    // the default case, and `error` is ignored because the answer is just a word for a message.
    switch (std::filesystem::status(path, error).type()) {
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
        return "a device";
    case std::filesystem::file_type::fifo:
        return "a FIFO";
    case std::filesystem::file_type::socket:
        return "a socket";
    case std::filesystem::file_type::regular:
        return "a file";
    default:
        return "something";
    }
}

} // namespace

std::optional<std::string> ToolArguments::next() {
    // `at` starts on the program's own name, word 0, so the last word that can be read is `count -
    // 1`.
    if (at + 1 >= count)
        return std::nullopt;
    option = words[++at];
    return option;
}

std::string ToolArguments::text() {
    // `fail` throws, so the read below stays inside `words`. A value that starts with "-" is
    // accepted here, which lets negative numbers through; `path` does its own check.
    if (at + 1 >= count)
        fail(option + " needs a value");
    return words[++at];
}

std::string ToolArguments::path(const std::string& kind) {
    std::string value = text();
    if (std::string why = platform::Paths::refusalAsOptionValue(value, kind); !why.empty())
        fail(option + " " + why);
    return value;
}

std::optional<long long> ToolArguments::wholeNumber(const std::string& text) {
    if (!isWhole(text))
        return std::nullopt;
    char* end = nullptr;
    // `strtoll` leaves errno alone on success, so an old ERANGE would otherwise refuse a good
    // number.
    errno = 0;
    long long number = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE)
        return std::nullopt;
    return number;
}

int ToolArguments::whole(int least, int most) {
    std::string value = text();
    auto number = wholeNumber(value);
    // The null test has to come first, as the comparisons read `*number`. Once past them the value
    // lies between two ints, so the cast below loses nothing.
    if (!number || *number < least || *number > most)
        fail(option + " takes a whole number from " + std::to_string(least) + " to " +
             std::to_string(most) + ", not \"" + value + "\"");
    return static_cast<int>(*number);
}

std::optional<double> ToolArguments::decimal(const std::string& text) {
    if (!isDecimal(text))
        return std::nullopt;
    char* end = nullptr;
    double number = std::strtod(text.c_str(), &end);
    // "1e999" has a valid form but overflows to infinity, which is refused here.
    if (*end != '\0' || !std::isfinite(number))
        return std::nullopt;
    return number;
}

double ToolArguments::number(double least, double most) {
    std::string value = text();
    auto read = decimal(value);
    if (!read)
        fail(option + " needs a number, not \"" + value + "\"");
    double number = *read;
    if (number < least || number > most) {
        // `%g` writes at most 13 characters per bound, so 64 is ample. It keeps six significant
        // digits: a bound of 1000000 is shown as "1e+06".
        char range[64];
        std::snprintf(range, sizeof range, "from %g to %g", least, most);
        fail(option + " takes a number " + range + ", not \"" + value + "\"");
    }
    return number;
}

int ToolArguments::level(int first, int last) {
    std::string value = text();
    char* end = nullptr;
    errno = 0;
    long number = std::strtol(value.c_str(), &end, 10);
    // Form is checked before range, so "abc" is told that a number is needed, while 117 with
    // levels 1 to 116 is told which levels exist.
    if (!isWhole(value) || *end != '\0' || errno == ERANGE)
        fail(option + " needs a level number, not \"" + value + "\"");
    if (number < first || number > last)
        fail(option + " " + value + ": there are levels " + std::to_string(first) + " to " +
             std::to_string(last));
    return static_cast<int>(number);
}

DeviceLayout ToolArguments::layout() {
    std::string value = text();
    auto layout = layoutNamed(value);
    if (!layout)
        fail("unknown layout \"" + value + "\" (tablet, phone or tallphone)");
    return *layout;
}

std::filesystem::path ToolArguments::folder() {
    std::string value = path("folder");
    if (value.empty())
        fail(option + " needs a folder, not an empty name");
    std::error_code error;
    bool isFolder = std::filesystem::is_directory(value, error);
    // Tested before `isFolder`, so that a failed lookup gives the system's reason; an ordinary
    // file sets no error and gets "not a folder".
    if (error)
        fail(option + " " + value + ": " + error.message());
    if (!isFolder)
        fail(option + " " + value + ": not a folder");
    return value;
}

std::string ToolArguments::fileToWrite() {
    return checkedFileToWrite(path("file"));
}

// Takes the name as an argument because `pictureNamed` has already read it: going through
// `fileToWrite` again would use up the next word.
std::string ToolArguments::checkedFileToWrite(const std::string& value) const {
    if (value.empty())
        fail(option + " needs a file name, not an empty one");
    if (std::string why = platform::RegularFile::refusalToWrite(value); !why.empty())
        fail(option + " " + value + ": " + why);
    return value;
}

std::string ToolArguments::pictureNamed() {
    std::string value = path("file");
    // The picture is a PNG: a name that says otherwise would mislead whoever opens it.
    std::string extension = std::filesystem::path(value).extension().string();
    // Lower-cased for the comparison alone, so "OUT.PNG" is accepted and keeps its spelling. The
    // lambda takes `unsigned char` because `tolower` is undefined for negative values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A name without an extension passes unchanged: "out" is written as "out".
    if (!extension.empty() && extension != ".png")
        fail(option + " " + value + ": the picture is written as PNG; name the file .png");
    return checkedFileToWrite(value);
}

void ToolArguments::tryFolderOf(platform::FolderChecks& places, const std::string& optionName,
                                const std::string& file) {
    // Its folder is made when the file is written, at the end of the work: a folder this
    // user may not write in, or cannot make, is said now.
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    // For "shots/a.png" the folder tried is "shots"; a bare "a.png" hands `places` an empty path.
    if (std::string why = places.folder(folder); !why.empty())
        fail(optionName + " " + file + ": " + why);
}

void ToolArguments::tryFolder(platform::FolderChecks& places, const std::string& optionName,
                              const std::string& value) {
    if (value.empty())
        fail(optionName + " needs a folder, not an empty name");
    std::error_code error;
    auto status = std::filesystem::status(value, error);
    // The type is tested before `error` because a missing path may set an error too, and that case
    // must go on to `places`, which judges whether the folder can be made.
    if (status.type() != std::filesystem::file_type::not_found &&
        status.type() != std::filesystem::file_type::directory) {
        // A lookup that failed for another reason, such as a parent folder that may not be
        // searched, has no kind to name.
        if (error)
            fail(optionName + " " + value + ": " + error.message());
        fail(optionName + " " + value + ": " + kindOfNonFolder(value) + ", not a folder");
    }
    // The folder, or the one it is made in when the first file is written, must take files
    // now: the work would otherwise find out at its end.
    if (std::string why = places.folder(value); !why.empty())
        fail(optionName + " " + why);
}

std::filesystem::path ToolArguments::fileToRead() const {
    // Reads the word `next` returned and leaves `at` where it is, unlike the option readers.
    std::string value = option;
    if (std::string why = platform::RegularFile::refusalToRead(value); !why.empty())
        fail(value + ": cannot be read: " + why);
    return value;
}

void ToolArguments::unknown() const {
    fail("unknown option \"" + option + "\"");
}

std::optional<DeviceLayout> ToolArguments::layoutNamed(const std::string& name) {
    if (name == "tablet")
        return DeviceLayout::Tablet;
    if (name == "phone")
        return DeviceLayout::Phone;
    if (name == "tallphone")
        return DeviceLayout::TallPhone;
    return std::nullopt;
}

const char* ToolArguments::nameOf(DeviceLayout layout) {
    switch (layout) {
    case DeviceLayout::Phone:
        return "phone";
    case DeviceLayout::TallPhone:
        return "tallphone";
    case DeviceLayout::Tablet:
        // Leaves the switch for the shared return, so a value outside the enumerators is also
        // answered with "tablet".
        break;
    }
    return "tablet";
}

std::optional<int> ToolArguments::readOrStatus(const char* tool, const std::function<bool()>& read,
                                               const std::function<void(std::FILE*)>& usage) {
    bool help = false;
    try {
        // An `Error` thrown by `read` takes precedence over help, as `help` is then never
        // assigned. Other exceptions pass through to the caller.
        help = read();
    } catch (const Error& e) {
        std::fprintf(stderr, "%s: %s\n\n", tool, e.message.c_str());
        usage(stderr);
        return 2;
    }
    if (help) {
        usage(stdout);
        return 0;
    }
    return std::nullopt;
}
