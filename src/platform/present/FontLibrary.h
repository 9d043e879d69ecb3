#pragma once

#include "platform/graphics/Font.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace platform {

/// The installed fonts that stand in for the game's families, opened once per file and pixel
/// size. The bundle's fonts.json maps the game's five faces to free Debian fonts (the one
/// place that map lives; the art generator reads it too); every other family, and a face
/// whose file is not installed or cannot be opened (a damaged file, logged once), is drawn
/// with DejaVu (fonts-dejavu-core). `TOTTERMERE_FONTS` names a folder to take the faces' files
/// from instead (by their file names); the faces it lacks, and all of them when it names no
/// folder (said once), are drawn with DejaVu, which always comes from where the system keeps
/// it. "Liney" and "Hollow" families, and faces the map marks "outline", are outline faces:
/// the renderer draws only their outline.
///
/// Each file is read into memory once (up to `kMaxFileBytes`) and its fonts are opened from
/// there: the font renderer reads a glyph's outline when it first meets the glyph, and from
/// a file each read was a seek and a read of the disk's cache.
class FontLibrary {
public:
    static constexpr std::size_t kMaxFileBytes = 64u << 20;

    static FontLibrary& shared();
    ~FontLibrary();

    /// The font file for a family.
    static std::filesystem::path fileFor(const std::string& family);
    static bool isOutlineFamily(const std::string& family);
    /// Null (and one log line) when neither the family's file nor DejaVu can be opened.
    /// `outline`: the font with an outline of that many pixels around its glyphs, a font of
    /// its own, so that neither forgets the glyphs it has made when the other is used.
    TTF_Font* open(const Font& font, int pixelSize, int outline = 0);
    void clear();

private:
    TTF_Font* openFile(const std::filesystem::path& path, int pixelSize, std::string& error);

    std::map<std::tuple<std::string, int, int>, TTF_Font*> fonts;
    std::map<std::string, std::vector<unsigned char>> files;
    std::set<std::string> unopenable; // files that were there but could not be opened
};

} // namespace platform
