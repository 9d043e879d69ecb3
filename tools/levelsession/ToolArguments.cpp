#include "ToolArguments.h"

#include "platform/foundation/RegularFile.h"
#include "platform/foundation/TemporaryFiles.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

std::optional<std::string> ToolArguments::next() {
    if (at + 1 >= count)
        return std::nullopt;
    option = words[++at];
    return option;
}

std::string ToolArguments::text() {
    if (at + 1 >= count)
        fail(option + " needs a value");
    return words[++at];
}

int ToolArguments::whole(int least, int most) {
    std::string value = text();
    char* end = nullptr;
    errno = 0;
    long number = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || errno == ERANGE || number < least || number > most)
        fail(option + " takes a whole number from " + std::to_string(least) + " to " +
             std::to_string(most) + ", not \"" + value + "\"");
    return static_cast<int>(number);
}

double ToolArguments::number(double least, double most) {
    std::string value = text();
    char* end = nullptr;
    double number = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || !std::isfinite(number))
        fail(option + " needs a number, not \"" + value + "\"");
    if (number < least || number > most) {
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
    if (value.empty() || *end != '\0' || errno == ERANGE)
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
    std::string value = text();
    if (value.empty())
        fail(option + " needs a folder, not an empty name");
    std::error_code error;
    bool isFolder = std::filesystem::is_directory(value, error);
    if (error)
        fail(option + " " + value + ": " + error.message());
    if (!isFolder)
        fail(option + " " + value + ": not a folder");
    return value;
}

std::string ToolArguments::fileToWrite() {
    std::string value = text();
    if (value.empty())
        fail(option + " needs a file name, not an empty one");
    if (std::string why = platform::RegularFile::refusalToWrite(value); !why.empty())
        fail(option + " " + value + ": " + why);
    // What an earlier run killed in the middle of this write left beside it goes now.
    platform::TemporaryFiles::removeStaleOf(value);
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
        break;
    }
    return "tablet";
}

std::optional<int> ToolArguments::readOrStatus(const char* tool, const std::function<bool()>& read,
                                               const std::function<void(std::FILE*)>& usage) {
    bool help = false;
    try {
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
