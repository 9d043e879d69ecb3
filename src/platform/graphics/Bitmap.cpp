#include "platform/graphics/Bitmap.h"

#include <algorithm>
#include <emmintrin.h>

namespace platform {

namespace {

// Clear pixels read past the last row (see `pixels`).
constexpr std::size_t kSparePixels = 4;
// An opaque run shorter than this is left in a mixed span, and a clear gap shorter than this
// between two runs joins them: short runs cost more to switch over than they save.
constexpr int kMinOpaqueRun = 8;
constexpr int kMinClearGap = 8;

std::size_t pixelCount(int w, int h) {
    return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) + kSparePixels;
}

enum class PixelInk : char { Clear, Opaque, Mixed };

PixelInk inkOf(std::uint32_t p) {
    if (p == 0)
        return PixelInk::Clear;
    return p >> 24 == 255 ? PixelInk::Opaque : PixelInk::Mixed;
}

struct PixelRun {
    int start;
    int end;
    PixelInk ink;
};

// The row's runs of clear, opaque and other pixels; four pixels a step where they agree.
void findRuns(const std::uint32_t* row, int width, std::vector<PixelRun>& runs) {
    runs.clear();
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    auto add = [&runs](int x, int end, PixelInk ink) {
        if (!runs.empty() && runs.back().ink == ink && runs.back().end == x)
            runs.back().end = end;
        else
            runs.push_back({x, end, ink});
    };
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(p, zero)) == 0xFFFF) {
            add(x, x + 4, PixelInk::Clear);
        } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(p, alphaMask), alphaMask)) ==
                   0xFFFF) {
            add(x, x + 4, PixelInk::Opaque);
        } else {
            for (int i = x; i < x + 4; ++i)
                add(i, i + 1, inkOf(row[i]));
        }
    }
    for (; x < width; ++x)
        add(x, x + 1, inkOf(row[x]));
}

// The rectangle an opaque core is looked for in: each row's longest opaque run, [start, end).
struct OpaqueRun {
    int start = 0;
    int end = 0;
    bool operator==(const OpaqueRun&) const = default;
};

// The largest rectangle whose columns are one row's longest opaque run and whose rows all hold
// those columns opaque: each row's run is taken as the rectangle's width and stretched up and
// down while the rows hold it. Rows like the one before give the same rectangle and are
// skipped, so a bitmap of even rows costs one pass.
Bitmap::Area largestCoreOfRuns(const std::vector<OpaqueRun>& runs) {
    Bitmap::Area best;
    long long bestArea = 0;
    const int h = static_cast<int>(runs.size());
    auto holds = [&runs](int y, const OpaqueRun& run) {
        const OpaqueRun& r = runs[static_cast<std::size_t>(y)];
        return r.start <= run.start && r.end >= run.end;
    };
    for (int y = 0; y < h; ++y) {
        const OpaqueRun& run = runs[static_cast<std::size_t>(y)];
        if (run.end <= run.start || (y > 0 && run == runs[static_cast<std::size_t>(y) - 1]))
            continue;
        int top = y, bottom = y + 1;
        while (top > 0 && holds(top - 1, run))
            --top;
        while (bottom < h && holds(bottom, run))
            ++bottom;
        long long area = static_cast<long long>(run.end - run.start) * (bottom - top);
        if (area > bestArea) {
            bestArea = area;
            best = {run.start, top, run.end, bottom};
        }
    }
    return best;
}

} // namespace

Bitmap::Bitmap(int width, int height)
    : w(std::max(0, width)), h(std::max(0, height)), pixels(new std::uint32_t[pixelCount(w, h)]()),
      rowSpans(static_cast<std::size_t>(h) + 1, 0) {
}

Bitmap::Bitmap(int width, int height, Unset)
    : w(std::max(0, width)), h(std::max(0, height)), pixels(new std::uint32_t[pixelCount(w, h)]),
      rowSpans(static_cast<std::size_t>(h) + 1, 0) {
    std::fill_n(pixels.get() + static_cast<std::size_t>(w) * h, kSparePixels, 0u);
}

std::shared_ptr<Bitmap> Bitmap::fromRgba(const std::vector<std::uint8_t>& rgba, int width,
                                         int height) {
    auto bitmap = std::make_shared<Bitmap>(width, height, Unset{});
    const std::uint8_t* in = rgba.data();
    for (int y = 0; y < height; ++y) {
        std::uint32_t* out = bitmap->row(y);
        for (int x = 0; x < width; ++x, in += 4)
            out[x] = (std::uint32_t{in[3]} << 24) | (std::uint32_t{in[0]} << 16) |
                     (std::uint32_t{in[1]} << 8) | in[2];
        premultiplyRow(out, width);
    }
    bitmap->finish();
    return bitmap;
}

std::uint32_t Bitmap::premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                    std::uint8_t a) {
    auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (std::uint32_t{a} << 24) | (scale(r) << 16) | (scale(g) << 8) | scale(b);
}

void Bitmap::premultiplyRow(std::uint32_t* p, int count) {
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    // Two pixels in 16-bit lanes: (c × a + 127) / 255 exactly, as (t + 1 + t / 256) / 256
    // with t = c × a + 127.
    auto scale = [](__m128i pair) {
        __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pair, _MM_SHUFFLE(3, 3, 3, 3)),
                                            _MM_SHUFFLE(3, 3, 3, 3));
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(pair, alpha), _mm_set1_epi16(127));
        t = _mm_add_epi16(_mm_add_epi16(t, _mm_set1_epi16(1)), _mm_srli_epi16(t, 8));
        return _mm_srli_epi16(t, 8);
    };
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
        __m128i alpha = _mm_and_si128(in, alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask)) == 0xFFFF)
            continue;
        __m128i low = scale(_mm_unpacklo_epi8(in, zero));
        __m128i high = scale(_mm_unpackhi_epi8(in, zero));
        __m128i colour = _mm_andnot_si128(alphaMask, _mm_packus_epi16(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x), _mm_or_si128(colour, alpha));
    }
    for (; x < count; ++x) {
        std::uint32_t q = p[x];
        if (q >> 24 != 255)
            p[x] =
                premultiplied(static_cast<std::uint8_t>(q >> 16), static_cast<std::uint8_t>(q >> 8),
                              static_cast<std::uint8_t>(q), static_cast<std::uint8_t>(q >> 24));
    }
}

std::size_t Bitmap::byteSize() const {
    std::size_t bytes = pixelCount(w, h) * sizeof(std::uint32_t) +
                        spanList.capacity() * sizeof(Span) +
                        rowSpans.capacity() * sizeof(std::uint32_t);
    if (half && half.get() != this)
        bytes += half->byteSize();
    return bytes + keptBytes;
}

void Bitmap::finish() {
    opaque = w > 0 && h > 0;
    spanList.clear();
    rowSpans.assign(static_cast<std::size_t>(h) + 1, 0);
    std::vector<PixelRun> runs;
    const bool lookForCore = w >= kMinCoreSide && h >= kMinCoreSide;
    std::vector<OpaqueRun> longest(lookForCore ? static_cast<std::size_t>(h) : 0);
    for (int y = 0; y < h; ++y) {
        findRuns(row(y), w, runs);
        for (const auto& run : runs) {
            if (run.ink != PixelInk::Opaque)
                opaque = false;
            else if (lookForCore &&
                     run.end - run.start > longest[static_cast<std::size_t>(y)].end -
                                               longest[static_cast<std::size_t>(y)].start)
                longest[static_cast<std::size_t>(y)] = {run.start, run.end};
        }
        // Opaque runs too short to copy become mixed; short clear gaps between runs are
        // taken into the span around them.
        for (auto& run : runs)
            if (run.ink == PixelInk::Opaque && run.end - run.start < kMinOpaqueRun)
                run.ink = PixelInk::Mixed;
        for (std::size_t i = 1; i + 1 < runs.size(); ++i)
            if (runs[i].ink == PixelInk::Clear && runs[i].end - runs[i].start < kMinClearGap)
                runs[i].ink = PixelInk::Mixed;
        for (const auto& run : runs) {
            if (run.ink == PixelInk::Clear)
                continue;
            bool isOpaque = run.ink == PixelInk::Opaque;
            if (!isOpaque && spanList.size() > rowSpans[static_cast<std::size_t>(y)] &&
                !spanList.back().opaque && spanList.back().end == run.start)
                spanList.back().end = run.end;
            else
                spanList.push_back({run.start, run.end, isOpaque});
        }
        rowSpans[static_cast<std::size_t>(y) + 1] = static_cast<std::uint32_t>(spanList.size());
    }
    spanList.shrink_to_fit();
    if (opaque)
        core = {0, 0, w, h};
    else if (lookForCore)
        core = largestCoreOfRuns(longest);
    finished = true;
}

int Bitmap::inkStart(int y) const {
    auto found = spans(y);
    return found.empty() ? 0 : found.front().start;
}

int Bitmap::inkEnd(int y) const {
    auto found = spans(y);
    return found.empty() ? 0 : found.back().end;
}

std::shared_ptr<const Bitmap> Bitmap::halved() const {
    if (half)
        return half;
    if (w <= 1 || h <= 1)
        return nullptr;
    auto made = std::make_shared<Bitmap>((w + 1) / 2, (h + 1) / 2, Unset{});
    for (int y = 0; y < made->h; ++y) {
        const std::uint32_t* top = row(2 * y);
        const std::uint32_t* bottom = row(std::min(2 * y + 1, h - 1));
        std::uint32_t* out = made->row(y);
        for (int x = 0; x < made->w; ++x) {
            int x0 = 2 * x, x1 = std::min(2 * x + 1, w - 1);
            std::uint32_t p[4] = {top[x0], top[x1], bottom[x0], bottom[x1]};
            std::uint32_t rb = 0, ag = 0;
            for (std::uint32_t q : p) {
                rb += q & 0x00FF00FFu;
                ag += (q >> 8) & 0x00FF00FFu;
            }
            // Two channels per word: each sum of four fits in 10 bits, rounded to nearest.
            rb = ((rb + 0x00020002u) >> 2) & 0x00FF00FFu;
            ag = ((ag + 0x00020002u) >> 2) & 0x00FF00FFu;
            out[x] = rb | (ag << 8);
        }
    }
    made->finish();
    half = made;
    return half;
}

} // namespace platform
