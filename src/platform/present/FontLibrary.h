#pragma once

#include "platform/graphics/Font.h"

#include <filesystem>
#include <map>
#include <string>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace platform {

/// The installed fonts that stand in for the game's families, opened once per file and pixel
/// size. The bundle's fonts.json maps the game's five faces to free Debian fonts (the one
/// place that map lives; the art generator reads it too); every other family, and a face
/// whose file is not installed, is drawn with DejaVu (fonts-dejavu-core). `TOTTERMERE_FONTS`
/// names a folder to take the files from instead (by their file names). "Liney" and
/// "Hollow" families, and faces the map marks "outline", are outline faces: the renderer
/// draws only their outline.
class FontLibrary {
public:
    static FontLibrary& shared();
    ~FontLibrary();

    /// The font file for a family.
    static std::filesystem::path fileFor(const std::string& family);
    static bool isOutlineFamily(const std::string& family);
    /// Null (and one log line) when no font file can be opened.
    TTF_Font* open(const Font& font, int pixelSize);
    void clear();

private:
    std::map<std::pair<std::string, int>, TTF_Font*> fonts;
};

} // namespace platform
