#pragma once

// The pixel arithmetic the rasterizer's drawing paths share, in premultiplied 0xAARRGGBB: the
// plain per-pixel paths and the fast ones must agree to the last bit, so they use these.
// Two blends are in use and differ in how they round a few exact halves: `over` (and its
// four-wide form) for pixels copied or filled as they are, `overWide` for filtered pixels.
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Rect.h"
#include "platform/present/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <emmintrin.h>
#include <immintrin.h>
#include <vector>

namespace platform::raster {

constexpr std::uint32_t kRedBlue = 0x00FF00FFu;

// Scales a premultiplied pixel: alpha by `alphaScale`, colour by `colourScale` (0 to 256).
inline std::uint32_t modulate(std::uint32_t p, std::uint32_t alphaScale,
                              std::uint32_t colourScale) {
    std::uint32_t a = ((p >> 24) * alphaScale) >> 8;
    std::uint32_t rb = (((p & kRedBlue) * colourScale) >> 8) & kRedBlue;
    std::uint32_t g = (((p >> 8) & 0xFFu) * colourScale) >> 8;
    return (a << 24) | rb | (g << 8);
}

// Source over, premultiplied: dst × (255 − alpha) / 255 + src, two channels at a time.
inline std::uint32_t over(std::uint32_t dst, std::uint32_t src) {
    std::uint32_t sa = src >> 24;
    if (sa == 255)
        return src;
    if (sa == 0)
        return dst;
    std::uint32_t inv = 255 - sa;
    std::uint32_t rb = (dst & kRedBlue) * inv;
    rb = ((rb + 0x00800080u + ((rb >> 8) & kRedBlue)) >> 8) & kRedBlue;
    std::uint32_t ag = ((dst >> 8) & kRedBlue) * inv;
    ag = (ag + 0x00800080u + ((ag >> 8) & kRedBlue)) & ~kRedBlue;
    return src + (rb | ag);
}

// The same filtering and blending with SSE2 (every x86-64 processor has it): one pixel's
// four channels in 16-bit lanes. `bilinear` mixes the 2 × 2 texels at (i, j) .. (i1, j1)
// with the weights fx, fy (0 to 256) of the second column and row.
inline __m128i widen(std::uint32_t p) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), _mm_setzero_si128());
}

inline __m128i bilinear(const std::uint32_t* r0, const std::uint32_t* r1, int i, int i1,
                        std::uint32_t fx, std::uint32_t fy) {
    __m128i zero = _mm_setzero_si128();
    __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(r0[i])),
                                                       _mm_cvtsi32_si128(static_cast<int>(r0[i1]))),
                                    zero);
    __m128i bottom =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(r1[i])),
                                             _mm_cvtsi32_si128(static_cast<int>(r1[i1]))),
                          zero);
    auto wy = static_cast<short>(fy);
    __m128i column = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(static_cast<short>(256 - wy))),
                      _mm_mullo_epi16(bottom, _mm_set1_epi16(wy))),
        8);
    auto wx = static_cast<short>(fx), wx0 = static_cast<short>(256 - fx);
    __m128i weighted = _mm_mullo_epi16(column, _mm_set_epi16(wx, wx, wx, wx, wx0, wx0, wx0, wx0));
    return _mm_srli_epi16(_mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)), 8);
}

// `bilinear` for two pixels at once: lanes 0 to 3 the first, 4 to 7 the second. Each pixel
// gives its rows, first column, second column and weights.
struct Taps {
    const std::uint32_t* r0;
    const std::uint32_t* r1;
    int i, i1;
    std::uint32_t fx, fy;
};
inline __m128i texelPair(std::uint32_t p, std::uint32_t q) {
    return _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(p)),
                                                _mm_cvtsi32_si128(static_cast<int>(q))),
                             _mm_setzero_si128());
}
inline __m128i weightPair(std::uint32_t a, std::uint32_t b) {
    auto wa = static_cast<short>(a), wb = static_cast<short>(b);
    return _mm_set_epi16(wb, wb, wb, wb, wa, wa, wa, wa);
}
inline __m128i bilinear2(const Taps& a, const Taps& b) {
    __m128i topLeft = texelPair(a.r0[a.i], b.r0[b.i]);
    __m128i topRight = texelPair(a.r0[a.i1], b.r0[b.i1]);
    __m128i bottomLeft = texelPair(a.r1[a.i], b.r1[b.i]);
    __m128i bottomRight = texelPair(a.r1[a.i1], b.r1[b.i1]);
    __m128i full = _mm_set1_epi16(256);
    __m128i fy = weightPair(a.fy, b.fy), fy0 = _mm_sub_epi16(full, fy);
    __m128i fx = weightPair(a.fx, b.fx), fx0 = _mm_sub_epi16(full, fx);
    __m128i left = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(topLeft, fy0), _mm_mullo_epi16(bottomLeft, fy)), 8);
    __m128i right = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(topRight, fy0), _mm_mullo_epi16(bottomRight, fy)), 8);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(left, fx0), _mm_mullo_epi16(right, fx)), 8);
}

// Source over for two widened premultiplied pixels onto two destination pixels.
inline void overWide2(std::uint32_t* dst, __m128i src) {
    __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, _MM_SHUFFLE(3, 3, 3, 3)),
                                        _MM_SHUFFLE(3, 3, 3, 3));
    // Most of a picture is wholly opaque or wholly clear: no blending there.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(alpha, _mm_set1_epi16(255))) == 0xFFFF) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(src, src));
        return;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(alpha, _mm_setzero_si128())) == 0xFFFF)
        return;
    __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)),
                                  _mm_setzero_si128());
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, inv), _mm_set1_epi16(128));
    t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    __m128i sum = _mm_add_epi16(src, t);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(sum, sum));
}

inline __m128i modulateWide2(__m128i p, std::uint32_t alphaScale, std::uint32_t colourScale) {
    auto a = static_cast<short>(alphaScale), c = static_cast<short>(colourScale);
    return _mm_srli_epi16(_mm_mullo_epi16(p, _mm_set_epi16(a, c, c, c, a, c, c, c)), 8);
}

// Source over for a widened premultiplied source; the result as one pixel.
inline std::uint32_t overWide(std::uint32_t dst, __m128i src) {
    int a = _mm_extract_epi16(src, 3);
    if (a == 255)
        return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(src, src)));
    if (a == 0)
        return dst;
    __m128i alpha = _mm_shufflelo_epi16(src, _MM_SHUFFLE(3, 3, 3, 3));
    __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(widen(dst), inv), _mm_set1_epi16(128));
    t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    __m128i sum = _mm_add_epi16(src, t);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
}

inline __m128i modulateWide(__m128i p, std::uint32_t alphaScale, std::uint32_t colourScale) {
    auto a = static_cast<short>(alphaScale), c = static_cast<short>(colourScale);
    return _mm_srli_epi16(_mm_mullo_epi16(p, _mm_set_epi16(0, 0, 0, 0, a, c, c, c)), 8);
}

/// The vertical step of a bilinear filter for four pixels' texel pairs at once: the low (or,
/// with `high`, the high) half of `top`'s and `bottom`'s bytes widened to 16 bits and mixed by
/// the weights `wy0` and `wy` (of 256).
__attribute__((target("avx2"))) inline __m256i mixRowsWide(__m256i top, __m256i bottom, __m256i wy0,
                                                           __m256i wy, bool high) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i t = high ? _mm256_unpackhi_epi8(top, zero) : _mm256_unpacklo_epi8(top, zero);
    __m256i b = high ? _mm256_unpackhi_epi8(bottom, zero) : _mm256_unpacklo_epi8(bottom, zero);
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(t, wy0), _mm256_mullo_epi16(b, wy)), 8);
}

// std::lround and std::ceil to an integer without a library call, to the same results for
// the magnitudes of pixel and texel coordinates (a double's integer part and the rest are
// exact there).
inline std::int64_t roundHalfAway(double v) {
    auto whole = static_cast<std::int64_t>(v);
    double rest = v - static_cast<double>(whole);
    // Without branches: the rest is as likely one way as the other.
    return whole + static_cast<std::int64_t>(rest >= 0.5) - static_cast<std::int64_t>(rest <= -0.5);
}

inline int ceilToInt(double v) {
    auto whole = static_cast<int>(v);
    return whole + static_cast<int>(static_cast<double>(whole) < v);
}

inline bool nearWhole(double v) {
    return std::fabs(v - std::round(v)) < 1e-3;
}

// The source rectangle in whole texels, inside the bitmap.
inline PixelRect texels(const Bitmap& bitmap, const Rect& source) {
    PixelRect r{static_cast<int>(std::floor(source.minX() + 1e-6)),
                static_cast<int>(std::floor(source.minY() + 1e-6)),
                static_cast<int>(std::ceil(source.maxX() - 1e-6)),
                static_cast<int>(std::ceil(source.maxY() - 1e-6))};
    r.x0 = std::clamp(r.x0, 0, bitmap.width());
    r.x1 = std::clamp(r.x1, 0, bitmap.width());
    r.y0 = std::clamp(r.y0, 0, bitmap.height());
    r.y1 = std::clamp(r.y1, 0, bitmap.height());
    return r;
}

// A texel coordinate in 16.16 fixed point, split into the first texel and the weight of the
// next, kept inside [first, last].
struct Tap {
    int index;
    std::uint32_t weight;
};
inline Tap tap(std::int64_t fixed, int first, int last) {
    // Texel centres lie at half coordinates: sample at u − 0.5.
    std::int64_t at = fixed - 32768;
    int i = static_cast<int>(at >> 16);
    std::uint32_t w = static_cast<std::uint32_t>((at >> 8) & 0xFF);
    if (i < first)
        return {first, 0};
    if (i >= last)
        return {last, 0};
    return {i, w};
}

// The texels a row of a general (turned or sheared) drawing samples: texel coordinates in
// 16.16 fixed point, less half a texel (texel centres lie at halves), stepping by (du, dv)
// from one pixel to the next and kept inside [minU, maxU] × [minV, maxV].
struct GeneralSampler {
    const Bitmap& bitmap;
    std::int32_t minU, maxU, minV, maxV;
    std::int32_t du, dv;
    bool plain;
    std::uint32_t alphaScale, colourScale;
    // Where the texels read need no clamping and may hold ink: [lowU, highU] × [lowV, highV],
    // inside the clamping bounds. Beyond a side marked clear every texel read is clear
    // (the picture's clear margin), so nothing is drawn there; beyond the others the texels
    // are clamped.
    std::int32_t lowU, highU, lowV, highV;
    bool clearBelowU, clearAboveU, clearBelowV, clearAboveV;

    Taps taps(std::int32_t u, std::int32_t v) const {
        u = std::clamp(u, minU, maxU);
        v = std::clamp(v, minV, maxV);
        Taps t;
        t.i = u >> 16;
        t.fx = static_cast<std::uint32_t>((u >> 8) & 0xFF);
        t.i1 = t.fx ? t.i + 1 : t.i;
        t.fy = static_cast<std::uint32_t>((v >> 8) & 0xFF);
        t.r0 = bitmap.row(v >> 16);
        t.r1 = t.fy ? t.r0 + bitmap.width() : t.r0;
        return t;
    }
    // Pixels x0 to x1 - 1 of the row `out`, the first sampling at (u, v): two at a time, then
    // the odd one.
    void clampedRow(std::uint32_t* out, int x0, int x1, std::int32_t u, std::int32_t v) const {
        int x = x0;
        for (; x + 1 < x1; x += 2, u += 2 * du, v += 2 * dv) {
            Taps a = taps(u, v), b = taps(u + du, v + dv);
            __m128i p = bilinear2(a, b);
            if (!plain)
                p = modulateWide2(p, alphaScale, colourScale);
            overWide2(out + x, p);
        }
        if (x < x1) {
            Taps a = taps(u, v);
            __m128i p = bilinear(a.r0, a.r1, a.i, a.i1, a.fx, a.fy);
            if (!plain)
                p = modulateWide(p, alphaScale, colourScale);
            out[x] = overWide(out[x], p);
        }
    }
};

// The fast paths (RasterizerFastPaths.cpp): the same pixels as the plain per-pixel code above,
// found with fewer steps.

// `over` of `count` source pixels (modulated unless both scales are 256) onto `out`.
void blendRowOver(std::uint32_t* out, const std::uint32_t* in, int count, std::uint32_t alphaScale,
                  std::uint32_t colourScale);
// `over` of one colour onto `count` pixels.
void fillRowOver(std::uint32_t* out, int count, std::uint32_t colour);
// A row of a general drawing, target pixels x0 to x1 - 1 of row y, the first sampling at
// (u, v). `planGeneralRows` finds, in target columns, the pixels whose texels may hold ink,
// [drawnFirst, drawnLast) (those beyond a clear side of the sampler's window are left
// alone), and of those the ones that need no clamping, [first, last).
struct GeneralRow {
    int y, x0, x1;
    std::int32_t u, v;
    int drawnFirst, first, last, drawnLast;
};
// Every row's window first, then the drawing: the rows' bounds do not depend on one
// another, so the processor works them out side by side rather than one after a row drawn.
void planGeneralRows(const GeneralSampler& sampler, GeneralRow* rows, std::size_t count);
// The planned rows into `target`: the pixels whose texels need no clamping without clamps,
// the others as `clampedRow` does, to the same pixels. With `fourPixelSteps`, and where the
// processor has AVX2, four pixels a step (clamped ones too), otherwise two.
void drawGeneralRows(const GeneralSampler& sampler, const PixelTarget& target,
                     const GeneralRow* rows, std::size_t count, bool fourPixelSteps);

// The columns of an axis-aligned drawing: for each target column its first texel and, as
// 16-bit lanes, the weights of the two texels it mixes (first texel's in lanes 0 to 3).
struct AlignedColumn {
    int index;
    int reach; // the last texel it reads: index, or index + 1 when the second has weight
    std::uint32_t weight;
    __m128i weights;
    __m128i single; // lane 1 set when it reads one texel only
};
// The longest stretch of columns [start, end) that read consecutive texels with one weight,
// as a bitmap moved by a fraction of a pixel at its own size does: drawn four pixels a step
// with plain loads.
struct AlignedRun {
    int start = 0;
    int end = 0;
};
AlignedRun alignedColumns(const Tap* taps, int count, std::vector<AlignedColumn>& columns);
// A row of an axis-aligned drawing from rows r0 and r1 (r1 weighted `fy` of 256; r0 itself
// when fy is 0) into target pixels x0 to x1 - 1, whose columns start at `columns`; only
// the target pixels whose texels fall in [inkStart, inkEnd) are touched (the rest are clear).
// With `fourPixelSteps`, and where the processor has AVX2, the columns outside the run go
// four a step as well, otherwise two.
void alignedRowFast(std::uint32_t* out, int x0, int x1, const AlignedColumn* columns,
                    const std::uint32_t* r0, const std::uint32_t* r1, std::uint32_t fy,
                    int inkStart, int inkEnd, AlignedRun run, std::uint32_t alphaScale,
                    std::uint32_t colourScale, bool fourPixelSteps);
// The same row's filtered pixels, unmodulated, into `pixels` (`count` of them, clear where
// nothing reaches), with `flats` marking those of a flat patch; `blendFiltered` blends such
// a row onto `out` to the pixels `alignedRowFast` gives.
void alignedRowFiltered(std::uint32_t* pixels, std::uint8_t* flats, int count,
                        const AlignedColumn* columns, const std::uint32_t* r0,
                        const std::uint32_t* r1, std::uint32_t fy, int inkStart, int inkEnd,
                        AlignedRun run, bool fourPixelSteps);
void blendFiltered(std::uint32_t* out, const std::uint32_t* pixels, const std::uint8_t* flats,
                   int count, std::uint32_t alphaScale, std::uint32_t colourScale);

} // namespace platform::raster

namespace platform {

// The rows of the quad with these corners (target pixels, in order round it), inside the
// clip: `row(y, x0, x1)` for each row with pixel centres inside, x0 to x1 - 1.
template <typename RowFn> void Rasterizer::forEachRow(const Point corners[4], RowFn&& row) const {
    double minY = corners[0].y, maxY = corners[0].y;
    for (int i = 1; i < 4; ++i) {
        minY = std::min(minY, corners[i].y);
        maxY = std::max(maxY, corners[i].y);
    }
    int y0 = std::max(bounds.y0, raster::ceilToInt(std::max(minY - 0.5, -1e9)));
    int y1 = std::min(bounds.y1, raster::ceilToInt(std::min(maxY - 0.5, 1e9)));
    for (int y = y0; y < y1; ++y) {
        double yc = y + 0.5;
        double left = 1e300, right = -1e300;
        for (int i = 0; i < 4; ++i) {
            const Point& p = corners[i];
            const Point& q = corners[(i + 1) % 4];
            double lo = std::min(p.y, q.y), hi = std::max(p.y, q.y);
            if (yc < lo || yc > hi || lo == hi)
                continue;
            double x = p.x + (yc - p.y) * (q.x - p.x) / (q.y - p.y);
            left = std::min(left, x);
            right = std::max(right, x);
        }
        if (left > right)
            continue;
        int x0 = std::max(bounds.x0, raster::ceilToInt(std::max(left - 0.5, -1e9)));
        int x1 = std::min(bounds.x1, raster::ceilToInt(std::min(right - 0.5, 1e9)));
        if (x0 < x1)
            row(y, x0, x1);
    }
}

} // namespace platform
