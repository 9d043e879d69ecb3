// Turned and sheared bitmaps, a row at a time: each row's window into the picture worked out
// for all rows first, then the rows drawn two or four pixels a step, the same pixels as the
// plain per-pixel path to the last bit.
#include "platform/present/RasterLanes.h"
#include "platform/present/RasterPixels.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>

namespace platform::raster {

namespace {

// The weights (byte 1 of each coordinate) of four pixels, each in its four 16-bit lanes, as
// two `PairTexels` weights side by side.
__attribute__((target("avx2"))) inline __m256i quadWeights(__m128i coordinates) {
    const __m256i weightBytes =
        _mm256_setr_epi8(1, -1, 1, -1, 1, -1, 1, -1, 5, -1, 5, -1, 5, -1, 5, -1, 9, -1, 9, -1, 9,
                         -1, 9, -1, 13, -1, 13, -1, 13, -1, 13, -1);
    return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(coordinates), weightBytes);
}

// What the four-pixel steps share: the sampler's constants in registers.
struct QuadSampler {
    const std::uint32_t* pixels;
    std::size_t width;
    bool plain;
    __m256i scales;
    __m128i uSteps, vSteps; // 0, 1, 2 and 3 steps
    __m128i minU, maxU, minV, maxV, widths;
};

__attribute__((target("avx2"))) inline QuadSampler quadSampler(const GeneralSampler& s) {
    const __m128i counts = _mm_setr_epi32(0, 1, 2, 3);
    return {s.bitmap.row(0),
            static_cast<std::size_t>(s.bitmap.width()),
            s.plain,
            _mm256_broadcastsi128_si256(scalesOf(s.alphaScale, s.colourScale)),
            _mm_mullo_epi32(_mm_set1_epi32(s.du), counts),
            _mm_mullo_epi32(_mm_set1_epi32(s.dv), counts),
            _mm_set1_epi32(s.minU),
            _mm_set1_epi32(s.maxU),
            _mm_set1_epi32(s.minV),
            _mm_set1_epi32(s.maxV),
            _mm_set1_epi32(s.bitmap.width())};
}

// Four pixels from their texels (`PairTexels` of the first two in the low half, of the last
// two in the high) and weights, modulated unless plain.
__attribute__((target("avx2"))) inline __m256i quadPixels(const QuadSampler& q, __m256i top,
                                                          __m256i bottom, __m256i wx, __m256i wy) {
    const __m256i full = _mm256_set1_epi16(256);
    __m256i wy0 = _mm256_sub_epi16(full, wy), wx0 = _mm256_sub_epi16(full, wx);
    __m256i left = mixRowsWide(top, bottom, wy0, wy, false);
    __m256i right = mixRowsWide(top, bottom, wy0, wy, true);
    __m256i p = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(left, wx0), _mm256_mullo_epi16(right, wx)), 8);
    if (!q.plain)
        p = _mm256_srli_epi16(_mm256_mullo_epi16(p, q.scales), 8);
    return p;
}

// Four filtered pixels over the destination `d`, as `overWide` blends each.
__attribute__((target("avx2"))) inline __m128i quadOver(__m256i p, __m128i d) {
    __m128i low = _mm256_castsi256_si128(p), high = _mm256_extracti128_si256(p, 1);
    low = _mm_add_epi16(low, keptAsOverWide(_mm_unpacklo_epi8(d, kZero), alphaLanes(low)));
    high = _mm_add_epi16(high, keptAsOverWide(_mm_unpackhi_epi8(d, kZero), alphaLanes(high)));
    return _mm_packus_epi16(low, high);
}

// Four pixels a step with AVX2, where the processor has it: the pair loop's arithmetic on
// two pairs at once, for pixels whose texels need no clamping. Returns where it stopped;
// (ua, va) follow.
__attribute__((target("avx2"))) int generalQuads(const QuadSampler& q, std::int32_t du,
                                                 std::int32_t dv, std::uint32_t* out, int x,
                                                 int end, std::int32_t& ua, std::int32_t& va) {
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; x + 3 < end; x += 4, ua += 4 * du, va += 4 * dv) {
        PairTexels ab = pairTexels(q.pixels, q.width, ua, va, ua + du, va + dv);
        PairTexels cd =
            pairTexels(q.pixels, q.width, ua + 2 * du, va + 2 * dv, ua + 3 * du, va + 3 * dv);
        __m256i top = _mm256_set_m128i(cd.top, ab.top);
        __m256i bottom = _mm256_set_m128i(cd.bottom, ab.bottom);
        __m256i any = _mm256_or_si256(top, bottom);
        if (_mm256_testz_si256(any, any))
            continue; // every texel clear: nothing to draw
        __m256i wy = quadWeights(_mm_add_epi32(_mm_set1_epi32(va), q.vSteps));
        __m256i wx = quadWeights(_mm_add_epi32(_mm_set1_epi32(ua), q.uSteps));
        __m256i p = quadPixels(q, top, bottom, wx, wy);
        __m128i packed =
            _mm_packus_epi16(_mm256_castsi256_si128(p), _mm256_extracti128_si256(p, 1));
        auto* o = reinterpret_cast<__m128i*>(out + x);
        // Most of a picture is wholly opaque or wholly clear: no blending there.
        __m128i alphas = _mm_and_si128(packed, opaque);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, opaque)) == 0xFFFF) {
            _mm_storeu_si128(o, packed);
            continue;
        }
        if (allZero(alphas))
            continue;
        _mm_storeu_si128(o, quadOver(p, _mm_loadu_si128(o)));
    }
    return x;
}

// The texel pairs at four offsets into the pixels, as `generalQuads` loads them.
__attribute__((target("avx2"))) inline __m256i quadTexels(const std::uint32_t* pixels,
                                                          __m128i offsets) {
    __m128i ab = _mm_unpacklo_epi32(
        load2(pixels + static_cast<std::uint32_t>(_mm_cvtsi128_si32(offsets))),
        load2(pixels + static_cast<std::uint32_t>(_mm_extract_epi32(offsets, 1))));
    __m128i cd = _mm_unpacklo_epi32(
        load2(pixels + static_cast<std::uint32_t>(_mm_extract_epi32(offsets, 2))),
        load2(pixels + static_cast<std::uint32_t>(_mm_extract_epi32(offsets, 3))));
    return _mm256_set_m128i(cd, ab);
}

// Up to four pixels, `count` of them, at texel coordinates (u, v) each, clamped as
// `GeneralSampler::taps` clamps: a clamped coordinate lies on a texel centre, so the second
// texel it reads (inside the memory, as in the pair loop) has no weight.
__attribute__((target("avx2"))) inline void clampedQuad(const QuadSampler& q, std::uint32_t* out,
                                                        __m128i u, __m128i v, int count) {
    u = _mm_min_epi32(_mm_max_epi32(u, q.minU), q.maxU);
    v = _mm_min_epi32(_mm_max_epi32(v, q.minV), q.maxV);
    __m128i at =
        _mm_add_epi32(_mm_mullo_epi32(_mm_srai_epi32(v, 16), q.widths), _mm_srai_epi32(u, 16));
    // The second row only where it has weight.
    __m128i below = _mm_andnot_si128(
        _mm_cmpeq_epi32(_mm_and_si128(v, _mm_set1_epi32(0xFF00)), kZero), q.widths);
    __m128i atBelow = _mm_add_epi32(at, below);
    __m256i top = quadTexels(q.pixels, at), bottom = quadTexels(q.pixels, atBelow);
    __m128i mask = _mm_cmpgt_epi32(_mm_set1_epi32(count), _mm_setr_epi32(0, 1, 2, 3));
    __m256i p = quadPixels(q, top, bottom, quadWeights(u), quadWeights(v));
    auto* o = reinterpret_cast<int*>(out);
    _mm_maskstore_epi32(o, mask, quadOver(p, _mm_maskload_epi32(o, mask)));
}

// Pixels x to end - 1 of a row (at least one) four at a time, clamped, until at least
// `until`; the last step may hold fewer. Returns where it stopped; (ua, va) follow.
__attribute__((target("avx2"))) int clampedQuads(const QuadSampler& q, std::int32_t du,
                                                 std::int32_t dv, std::uint32_t* out, int x,
                                                 int until, int end, std::int32_t& ua,
                                                 std::int32_t& va) {
    do {
        int count = std::min(4, end - x);
        clampedQuad(q, out + x, _mm_add_epi32(_mm_set1_epi32(ua), q.uSteps),
                    _mm_add_epi32(_mm_set1_epi32(va), q.vSteps), count);
        x += count;
        ua += count * du;
        va += count * dv;
    } while (x < until);
    return x;
}

__attribute__((target("avx2"))) void generalRowQuads(const QuadSampler& q, const GeneralSampler& s,
                                                     std::uint32_t* out, const GeneralRow& row) {
    int x = row.drawnFirst;
    std::int32_t ua = static_cast<std::int32_t>(row.u + std::int64_t{x - row.x0} * s.du);
    std::int32_t va = static_cast<std::int32_t>(row.v + std::int64_t{x - row.x0} * s.dv);
    if (x < row.first)
        x = clampedQuads(q, s.du, s.dv, out, x, row.first, row.drawnLast, ua, va);
    x = generalQuads(q, s.du, s.dv, out, x, row.last, ua, va);
    if (x < row.drawnLast)
        clampedQuads(q, s.du, s.dv, out, x, row.drawnLast, row.drawnLast, ua, va);
}

__attribute__((target("avx2"))) void drawRowsInQuads(const GeneralSampler& s,
                                                     const PixelTarget& target,
                                                     const GeneralRow* rows, std::size_t count) {
    const QuadSampler q = quadSampler(s);
    for (std::size_t r = 0; r < count; ++r)
        generalRowQuads(q, s, target.pixels + static_cast<std::size_t>(rows[r].y) * target.stride,
                        rows[r]);
}

// Two pixels a step with SSE2, every x86-64 processor's, the clamped ones as `clampedRow`
// draws them.
void generalRowPairs(const GeneralSampler& s, std::uint32_t* out, const GeneralRow& row) {
    auto at = [&row](int x, std::int32_t start, std::int32_t step) {
        return static_cast<std::int32_t>(start + std::int64_t{x - row.x0} * step);
    };
    if (row.first > row.drawnFirst)
        s.clampedRow(out, row.drawnFirst, row.first, at(row.drawnFirst, row.u, s.du),
                     at(row.drawnFirst, row.v, s.dv));
    if (row.last < row.drawnLast)
        s.clampedRow(out, row.last, row.drawnLast, at(row.last, row.u, s.du),
                     at(row.last, row.v, s.dv));
    const std::uint32_t* pixels = s.bitmap.row(0);
    const auto width = static_cast<std::size_t>(s.bitmap.width());
    const __m128i full = _mm_set1_epi16(256);
    const __m128i scales = scalesOf(s.alphaScale, s.colourScale);
    int x = row.first, end = row.last;
    std::int32_t ua = at(x, row.u, s.du), va = at(x, row.v, s.dv);
    for (; x + 1 < end; x += 2, ua += 2 * s.du, va += 2 * s.dv) {
        PairTexels ab = pairTexels(pixels, width, ua, va, ua + s.du, va + s.dv);
        if (allZero(_mm_or_si128(ab.top, ab.bottom)))
            continue; // every texel clear: nothing to draw
        __m128i wy0 = _mm_sub_epi16(full, ab.wy), wx0 = _mm_sub_epi16(full, ab.wx);
        __m128i left = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(ab.top, kZero), wy0),
                          _mm_mullo_epi16(_mm_unpacklo_epi8(ab.bottom, kZero), ab.wy)),
            8);
        __m128i right = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(ab.top, kZero), wy0),
                          _mm_mullo_epi16(_mm_unpackhi_epi8(ab.bottom, kZero), ab.wy)),
            8);
        __m128i p = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(left, wx0), _mm_mullo_epi16(right, ab.wx)), 8);
        if (!s.plain)
            p = scaled(p, scales);
        overWide2(out + x, p);
    }
    if (x < end)
        s.clampedRow(out, x, end, ua, va);
}

// The pixels k = 0 to n - 1 of a row whose coordinate (start + k step) is ≥ bound (below)
// or ≤ bound (otherwise): [from, to), either possibly outside [0, n).
struct Reach {
    std::int64_t from, to;
};
[[gnu::always_inline]] inline Reach reachOf(std::int64_t n, std::int64_t start, std::int64_t step,
                                            std::int64_t bound, bool below) {
    // A quotient at or below 0, or at or beyond n, cuts nothing or everything, whatever
    // its value (the clamps of the caller make them one): only those between need a
    // division, mostly the sides where the row enters and leaves the picture.
    Reach r{0, n};
    std::int64_t gap = bound - start;
    std::int64_t ahead = step < 0 ? -gap : gap, stride = step < 0 ? -step : step;
    if (step == 0) {
        if (below ? start < bound : start > bound)
            r.to = 0;
    } else if ((step > 0) == below) {
        // from = ⌈gap / step⌉, which has the sign of `ahead`.
        if (ahead > (n - 1) * stride)
            r.from = n;
        else if (ahead > 0)
            r.from = ceilDiv(gap, step);
    } else {
        // to = ⌊gap / step⌋ + 1.
        if (ahead < 0)
            r.to = 0;
        else if (ahead < (n - 1) * stride)
            r.to = floorDiv(gap, step) + 1;
    }
    return r;
}

} // namespace

void planGeneralRows(const GeneralSampler& s, GeneralRow* rows, std::size_t count) {
    for (std::size_t r = 0; r < count; ++r) {
        GeneralRow& row = rows[r];
        std::int64_t n = row.x1 - row.x0, first = 0, last = n, drawnFirst = 0, drawnLast = n;
        auto keep = [&](Reach reach, bool clear) {
            first = std::max(first, reach.from);
            last = std::min(last, reach.to);
            if (clear) {
                drawnFirst = std::max(drawnFirst, reach.from);
                drawnLast = std::min(drawnLast, reach.to);
            }
        };
        keep(reachOf(n, row.u, s.du, s.lowU, true), s.clearBelowU);
        keep(reachOf(n, row.u, s.du, s.highU, false), s.clearAboveU);
        keep(reachOf(n, row.v, s.dv, s.lowV, true), s.clearBelowV);
        keep(reachOf(n, row.v, s.dv, s.highV, false), s.clearAboveV);
        drawnFirst = std::clamp<std::int64_t>(drawnFirst, 0, n);
        drawnLast = std::clamp<std::int64_t>(drawnLast, drawnFirst, n);
        first = std::clamp(first, drawnFirst, drawnLast);
        last = std::clamp(last, first, drawnLast);
        row.drawnFirst = row.x0 + static_cast<int>(drawnFirst);
        row.first = row.x0 + static_cast<int>(first);
        row.last = row.x0 + static_cast<int>(last);
        row.drawnLast = row.x0 + static_cast<int>(drawnLast);
    }
}

void drawGeneralRows(const GeneralSampler& s, const PixelTarget& target, const GeneralRow* rows,
                     std::size_t count, bool fourPixelSteps) {
    static const bool quads = __builtin_cpu_supports("avx2");
    if (fourPixelSteps && quads) {
        drawRowsInQuads(s, target, rows, count);
        return;
    }
    for (std::size_t r = 0; r < count; ++r)
        generalRowPairs(s, target.pixels + static_cast<std::size_t>(rows[r].y) * target.stride,
                        rows[r]);
}

} // namespace platform::raster
