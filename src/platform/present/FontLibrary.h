#pragma once

#include "platform/graphics/Font.h"

#include <filesystem>
#include <map>
#include <string>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace platform {

/// The installed fonts that stand in for the game's families (DejaVu, from
/// fonts-dejavu-core), opened once per file and pixel size. "Liney" and "Hollow" families
/// are outline faces: the renderer draws only their outline.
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
