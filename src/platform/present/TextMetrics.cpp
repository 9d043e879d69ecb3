/*
 * Measures text by asking SDL_ttf for pixel sizes and dividing them by the main screen's scale,
 * then fits text by repeating that measurement. Every measurement takes its font through one
 * lookup, so wrapping and truncation judge a line at the same rounded pixel size. Wrapping splits
 * at newlines first and then breaks each paragraph; truncation searches for the longest prefix
 * that leaves room for the ellipsis. Both cut on character starts, so a multi-byte character is
 * not split.
 */
#include "platform/present/TextMetrics.h"

#include "platform/present/FontLibrary.h"
#include "platform/ui/Screen.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6";

// Falls back to 1 for a scale of zero or less, since callers divide by the result.
double pixelsPerPoint() {
    double scale = Screen::main().scale();
    return scale > 0 ? scale : 1;
}

// The size is rounded to whole pixels: 13 points at a scale of 1.5 is 19.5, opened as 20, so
// measured widths belong to a font of about 13.3 points.
TTF_Font* fontAt(const Font& font) {
    int pixels = static_cast<int>(std::lround(font.size * pixelsPerPoint()));
    return FontLibrary::shared().open(font, pixels);
}

// The byte length of the UTF-8 sequence that starts with `lead` (1 for a stray byte, so
// that broken text still advances).
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    // Lead bytes of 0xF8 and above also reach this test and count as single stray bytes.
    if (lead >= 0xE0)
        return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Byte offsets at which characters start, plus the end.
std::vector<std::size_t> characterStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size();) {
        starts.push_back(i);
        // The clamp keeps a sequence cut off by the end of the text from giving an offset past it.
        i = std::min(text.size(), i + sequenceLength(static_cast<unsigned char>(text[i])));
    }
    starts.push_back(text.size());
    return starts;
}

// Wraps one paragraph (no "\n") into `lines`.
void wrapParagraph(std::string_view text, const Font& font, double width,
                   std::vector<std::string>& lines) {
    while (!text.empty()) {
        if (TextMetrics::width(text, font) <= width) {
            lines.emplace_back(text);
            return;
        }
        // The longest run of whole words that fits, else as many characters as fit.
        std::size_t cut = std::string_view::npos;
        // Tries each space in turn and stops at the first prefix that is too wide, so `cut` holds
        // the last space that still fitted.
        for (std::size_t space = text.find(' '); space != std::string_view::npos;
             space = text.find(' ', space + 1)) {
            if (TextMetrics::width(text.substr(0, space), font) > width)
                break;
            cut = space;
        }
        std::size_t next = 0;
        // A cut at 0 is a leading space with no word before it, so the text is broken by
        // characters instead.
        if (cut != std::string_view::npos && cut > 0) {
            next = cut;
        } else {
            auto starts = characterStarts(text);
            // The text is not empty here, so `starts` has at least two entries. Taking one
            // character even when it is too wide makes the loop advance.
            std::size_t fit = starts[1]; // at least one character per line
            for (std::size_t i = 2; i < starts.size(); ++i) {
                if (TextMetrics::width(text.substr(0, starts[i]), font) > width)
                    break;
                fit = starts[i];
            }
            next = fit;
        }
        std::string_view line = text.substr(0, next);
        while (!line.empty() && line.back() == ' ')
            line.remove_suffix(1);
        // A stretch of nothing but spaces adds no line.
        if (!line.empty())
            lines.emplace_back(line);
        text.remove_prefix(next);
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
    }
}

} // namespace

double TextMetrics::width(std::string_view text, const Font& font) {
    if (text.empty())
        return 0;
    TTF_Font* f = fontAt(font);
    // With no font every text measures 0, so wrapping and truncation take it as fitting any width
    // that is not negative.
    if (!f)
        return 0;
    // A string_view need not end in a null byte, which SDL_ttf's C string needs.
    std::string line(text);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(f, line.c_str(), &w, &h) != 0)
        return 0;
    return w / pixelsPerPoint();
}

double TextMetrics::lineHeight(const Font& font) {
    TTF_Font* f = fontAt(font);
    if (!f)
        return font.size * 1.2;
    return TTF_FontLineSkip(f) / pixelsPerPoint();
}

double TextMetrics::glyphHeight(const Font& font) {
    TTF_Font* f = fontAt(font);
    if (!f)
        return font.size * 1.2;
    return TTF_FontHeight(f) / pixelsPerPoint();
}

Rect TextMetrics::inkBounds(std::string_view text, const Font& font) {
    TTF_Font* f = fontAt(font);
    if (!f || text.empty())
        return {};
    std::string line(text);
    SDL_Surface* drawn = TTF_RenderUTF8_Blended(f, line.c_str(), SDL_Color{255, 255, 255, 255});
    if (!drawn)
        return {};
    // RGBA32 fixes the byte order in memory, so the scan below finds alpha in the fourth byte of
    // each pixel.
    SDL_Surface* pixels = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(drawn);
    if (!pixels)
        return {};
    // The box starts inside out: the first inked pixel sets all four sides, and `x1` still at -1
    // after the scan means no ink was found.
    int x0 = pixels->w, y0 = pixels->h, x1 = -1, y1 = -1;
    SDL_LockSurface(pixels);
    for (int y = 0; y < pixels->h; ++y) {
        const auto* row = static_cast<const Uint8*>(pixels->pixels) + y * pixels->pitch;
        // Pixels with an alpha of 24 or less do not count as ink, so the faintest edges do not
        // widen the box.
        for (int x = 0; x < pixels->w; ++x)
            if (row[x * 4 + 3] > 24) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    }
    SDL_UnlockSurface(pixels);
    SDL_FreeSurface(pixels);
    if (x1 < 0)
        return {};
    double s = pixelsPerPoint();
    // The bounds are inclusive, hence the + 1: ink in columns 3 to 10 is 8 pixels wide, which at a
    // scale of 2 gives x 1.5 and width 4.
    return Rect::make(x0 / s, y0 / s, (x1 + 1 - x0) / s, (y1 + 1 - y0) / s);
}

std::vector<std::string> TextMetrics::wrap(std::string_view text, const Font& font, double width) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view paragraph = text.substr(0, end);
        if (paragraph.empty())
            lines.emplace_back();
        else
            wrapParagraph(paragraph, font, width, lines);
        if (end == std::string_view::npos)
            break;
        // An empty paragraph gives an empty line, but a final newline adds none: "a\n\nb" gives
        // three lines, "a\n" gives one.
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string TextMetrics::truncateTail(std::string_view text, const Font& font, double width) {
    if (TextMetrics::width(text, font) <= width)
        return std::string(text);
    auto starts = characterStarts(text);
    // The longest prefix that still fits with the ellipsis after it.
    std::size_t low = 0, high = starts.size() - 1;
    while (low < high) {
        // Rounding up is what ends the search: with `low` 0 and `high` 1 it tries 1, where
        // rounding down would try 0 again and could repeat for ever.
        std::size_t mid = (low + high + 1) / 2;
        std::string candidate(text.substr(0, starts[mid]));
        candidate += kEllipsis;
        if (TextMetrics::width(candidate, font) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    std::string kept(text.substr(0, starts[low]));
    while (!kept.empty() && kept.back() == ' ')
        kept.pop_back();
    kept += kEllipsis;
    // The search does not measure prefix 0, so the ellipsis alone is checked here.
    if (low == 0 && TextMetrics::width(kEllipsis, font) > width)
        return {};
    return kept;
}

} // namespace platform
