#pragma once

#include "platform/graphics/Font.h"
#include "platform/graphics/Rect.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// Measures text the way the renderer draws it: with the same installed fonts, at the pixel
/// size of the main screen's scale, answered in points. Interfaces that fit text themselves
/// (shrinking, truncating, wrapping at words) measure here and hand the renderer lines that
/// fit. Without a font file every width is 0 and a line is 1.2 × the size high.
class TextMetrics {
public:
    /// The advance width of one line of text (no wrapping; "\n" is not a break here).
    static double width(std::string_view text, const Font& font);
    /// The height of one line: the font's line spacing, the step between wrapped lines.
    static double lineHeight(const Font& font);
    /// The height of the picture of one line as the renderer makes it (the font's ascent and
    /// descent); the renderer centres it in its box.
    static double glyphHeight(const Font& font);
    /// Where the glyphs of one line of text put ink, in points from the top-left of that
    /// line's picture: what a reader sees of it. Empty when nothing shows (blank text, no
    /// font file).
    static Rect inkBounds(std::string_view text, const Font& font);

    /// Breaks text into lines no wider than `width`: at "\n", else after the last space that
    /// fits, else (a word wider than the line) between characters. Spaces at a break are
    /// dropped. Empty text gives no lines.
    static std::vector<std::string> wrap(std::string_view text, const Font& font, double width);
    /// The text cut at its tail with "…" so that it fits `width`; the text itself when it
    /// fits, "…" alone (or nothing, when even that is too wide) when no character fits.
    static std::string truncateTail(std::string_view text, const Font& font, double width);
};

} // namespace platform
