#pragma once

#include <string>
#include <string_view>

/// The rule for every name that ends up as a path below the theme's cache folder: skin
/// names (a page element's "type" comes from the server), image paths ("theme://…" values
/// and skin keys), zip entry names, the theme name and the package's root folder. A name
/// may not be empty, hold a NUL or "\", start with "/", or have a ".." component; anything
/// else stays below the folder it is joined to.
class OvThemeRelativePath {
public:
    /// A relative path that stays below its folder ("pulltab/config.otd", "images/a.png").
    static bool isConfined(std::string_view path);
    /// One folder or file name: confined, without "/", and not ".".
    static bool isSingleName(std::string_view name);
    /// The name made printable for a log line (control bytes as "\xNN", at most 120 bytes).
    static std::string forLog(std::string_view name);
};
