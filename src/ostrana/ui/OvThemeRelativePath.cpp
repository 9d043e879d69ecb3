/*
 * Checks names as plain text, without asking the file system, and makes names printable for logs.
 * The single-name test builds on the confinement test, so a change to the latter alters both.
 */
#include "ostrana/ui/OvThemeRelativePath.h"

#include <cstdio>

bool OvThemeRelativePath::isConfined(std::string_view path) {
    if (path.empty() || path.front() == '/')
        return false;
    if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        // Only a whole component counts: "a/../b" is refused, while "a..b/c" passes.
        if (path.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool OvThemeRelativePath::isSingleName(std::string_view name) {
    return isConfined(name) && name.find('/') == std::string_view::npos && name != ".";
}

std::string OvThemeRelativePath::forLog(std::string_view name) {
    constexpr std::size_t kLimit = 120;
    std::string out;
    for (unsigned char c : name.substr(0, kLimit)) {
        if (c < 0x20 || c == 0x7f) {
            // Room for four characters, such as "\x0a", and the terminating NUL.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (name.size() > kLimit)
        out += "…";
    return out;
}
