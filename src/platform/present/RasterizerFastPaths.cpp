// The rasterizer's fast paths: the pixels of the plain per-pixel code in RasterPixels.h, to
// the last bit, with fewer steps. Two pixels share a register (16-bit lanes, as `bilinear2`),
// texel pairs are read with one load, clear texels are skipped, and texels well inside the
// bitmap are read without clamping.
#include "platform/present/RasterPixels.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace platform::raster {

namespace {

const __m128i kZero = _mm_setzero_si128();

inline __m128i load2(const std::uint32_t* p) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

inline void store2(std::uint32_t* p, __m128i wide) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(wide, wide));
}

inline bool allZero(__m128i v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(v, kZero)) == 0xFFFF;
}

// Each pixel's alpha in all four of its lanes.
inline __m128i alphaLanes(__m128i wide) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, _MM_SHUFFLE(3, 3, 3, 3)),
                               _MM_SHUFFLE(3, 3, 3, 3));
}

// What stays of the destination under a source of alpha `alpha`: d × (255 − alpha) / 255,
// rounded as `over` rounds (asOver) or as `overWide` does. They differ on a few exact halves.
inline __m128i keptAsOver(__m128i d, __m128i alpha) {
    __m128i x = _mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(255), alpha));
    __m128i t = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(x, 8)), 8);
}

inline __m128i keptAsOverWide(__m128i d, __m128i alpha) {
    __m128i x = _mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(255), alpha));
    __m128i t = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

inline __m128i scalesOf(std::uint32_t alphaScale, std::uint32_t colourScale) {
    auto a = static_cast<short>(alphaScale), c = static_cast<short>(colourScale);
    return _mm_set_epi16(a, c, c, c, a, c, c, c);
}

inline __m128i scaled(__m128i wide, __m128i scales) {
    return _mm_srli_epi16(_mm_mullo_epi16(wide, scales), 8);
}

// Lanes 0 to 3 `a`, lanes 4 to 7 `b`.
inline __m128i lanePair(std::uint32_t a, std::uint32_t b) {
    __m128i v = _mm_cvtsi32_si128(static_cast<int>(a | (b << 16)));
    v = _mm_unpacklo_epi16(v, v);
    return _mm_unpacklo_epi32(v, v);
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    // A row's bounds are found with a few divisions, nearly always of numbers that fit in 32
    // bits, where many processors divide several times faster than in 64.
    auto a32 = static_cast<std::int32_t>(a), b32 = static_cast<std::int32_t>(b);
    if (a == a32 && b == b32 && a32 != INT32_MIN) {
        std::int32_t q = a32 / b32;
        return (a32 % b32 != 0 && ((a32 < 0) != (b32 < 0))) ? q - 1 : q;
    }
    std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {
    return -floorDiv(-a, b);
}

} // namespace

void blendRowOver(std::uint32_t* out, const std::uint32_t* in, int count, std::uint32_t alphaScale,
                  std::uint32_t colourScale) {
    bool plain = alphaScale == 256 && colourScale == 256;
    const __m128i scales = scalesOf(alphaScale, colourScale);
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        if (allZero(s))
            continue;
        if (plain &&
            _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaMask), alphaMask)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), s);
            continue;
        }
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
        __m128i low = _mm_unpacklo_epi8(s, kZero), high = _mm_unpackhi_epi8(s, kZero);
        if (!plain) {
            low = scaled(low, scales);
            high = scaled(high, scales);
        }
        low = _mm_add_epi16(low, keptAsOver(_mm_unpacklo_epi8(d, kZero), alphaLanes(low)));
        high = _mm_add_epi16(high, keptAsOver(_mm_unpackhi_epi8(d, kZero), alphaLanes(high)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
    for (; x < count; ++x)
        out[x] = over(out[x], plain ? in[x] : modulate(in[x], alphaScale, colourScale));
}

void fillRowOver(std::uint32_t* out, int count, std::uint32_t colour) {
    const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), kZero);
    const __m128i alpha = alphaLanes(source);
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
        __m128i low = _mm_add_epi16(source, keptAsOver(_mm_unpacklo_epi8(d, kZero), alpha));
        __m128i high = _mm_add_epi16(source, keptAsOver(_mm_unpackhi_epi8(d, kZero), alpha));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
    for (; x < count; ++x)
        out[x] = over(out[x], colour);
}

namespace {

// The texels of pixels a and b (at (ua, va) and (ub, vb)) for the pair loops below: the top
// and bottom rows' (first, first + 1) texels, as [a first, b first, a second, b second], and
// each pixel's weights in lanes 0 to 3 and 4 to 7. The second texel of a row is read even
// without weight: it stays inside the memory (the bitmap keeps spare pixels after its last
// row) and counts for nothing.
struct PairTexels {
    __m128i top, bottom, wy, wx;
};
inline PairTexels pairTexels(const std::uint32_t* pixels, std::size_t width, std::int32_t ua,
                             std::int32_t va, std::int32_t ub, std::int32_t vb) {
    auto fya = static_cast<std::uint32_t>((va >> 8) & 0xFF);
    auto fyb = static_cast<std::uint32_t>((vb >> 8) & 0xFF);
    const std::uint32_t* r0a = pixels + static_cast<std::size_t>(va >> 16) * width;
    const std::uint32_t* r0b = pixels + static_cast<std::size_t>(vb >> 16) * width;
    const std::uint32_t* r1a = fya ? r0a + width : r0a;
    const std::uint32_t* r1b = fyb ? r0b + width : r0b;
    int ia = ua >> 16, ib = ub >> 16;
    auto fxa = static_cast<std::uint32_t>((ua >> 8) & 0xFF);
    auto fxb = static_cast<std::uint32_t>((ub >> 8) & 0xFF);
    return {_mm_unpacklo_epi32(load2(r0a + ia), load2(r0b + ib)),
            _mm_unpacklo_epi32(load2(r1a + ia), load2(r1b + ib)), lanePair(fya, fyb),
            lanePair(fxa, fxb)};
}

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
    const __m256i zero = _mm256_setzero_si256();
    __m256i wy0 = _mm256_sub_epi16(full, wy), wx0 = _mm256_sub_epi16(full, wx);
    __m256i left = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(top, zero), wy0),
                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(bottom, zero), wy)),
        8);
    __m256i right = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(top, zero), wy0),
                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(bottom, zero), wy)),
        8);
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

AlignedRun alignedColumns(const Tap* taps, int count, std::vector<AlignedColumn>& columns) {
    columns.resize(static_cast<std::size_t>(std::max(0, count)));
    AlignedRun longest;
    int runStart = 0;
    for (int x = 0; x < count; ++x) {
        const Tap& t = taps[x];
        AlignedColumn& c = columns[static_cast<std::size_t>(x)];
        c.index = t.index;
        c.weight = t.weight;
        c.reach = t.index + (t.weight ? 1 : 0);
        c.weights = lanePair(256 - t.weight, t.weight);
        // Lane 1 set for a column that reads one texel: its second is not compared.
        c.single = _mm_set_epi32(0, 0, t.weight ? 0 : -1, 0);
        if (x > 0 && (t.index != taps[x - 1].index + 1 || t.weight != taps[x - 1].weight))
            runStart = x;
        if (x + 1 - runStart > longest.end - longest.start)
            longest = {runStart, x + 1};
    }
    return longest;
}

namespace {

// Where the filtered pixels of an axis-aligned row go: blended onto the target
// (`BlendInto`), or kept as they are with a mark for the flat patches (`KeepFiltered`) to be
// blended later by `blendFiltered`. `two` and `four` take 16-bit lanes (modulated as the
// sink was made), and a mask of the flat pixels; `flatOne` a flat pixel's texel, `one` a
// filtered one.
struct BlendInto {
    std::uint32_t* out;
    std::uint32_t alphaScale, colourScale;
    bool plain;
    __m128i scales;

    void advance(int k) { out += k; }
    void two(int k, __m128i p, __m128i flat) const {
        std::uint32_t* o = out + k;
        __m128i d = _mm_unpacklo_epi8(load2(o), kZero);
        __m128i alpha = alphaLanes(p);
        __m128i kept = _mm_or_si128(_mm_and_si128(flat, keptAsOver(d, alpha)),
                                    _mm_andnot_si128(flat, keptAsOverWide(d, alpha)));
        store2(o, _mm_add_epi16(p, kept));
    }
    void four(int k, __m128i low, __m128i high, __m128i flat) const {
        std::uint32_t* o = out + k;
        __m128i packed = _mm_packus_epi16(low, high);
        const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(packed, opaque), opaque)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), packed);
            return;
        }
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(o));
        __m128i flatLow = _mm_unpacklo_epi32(flat, flat), flatHigh = _mm_unpackhi_epi32(flat, flat);
        __m128i dLow = _mm_unpacklo_epi8(d, kZero), dHigh = _mm_unpackhi_epi8(d, kZero);
        __m128i aLow = alphaLanes(low), aHigh = alphaLanes(high);
        __m128i keptLow = _mm_or_si128(_mm_and_si128(flatLow, keptAsOver(dLow, aLow)),
                                       _mm_andnot_si128(flatLow, keptAsOverWide(dLow, aLow)));
        __m128i keptHigh = _mm_or_si128(_mm_and_si128(flatHigh, keptAsOver(dHigh, aHigh)),
                                        _mm_andnot_si128(flatHigh, keptAsOverWide(dHigh, aHigh)));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(o),
            _mm_packus_epi16(_mm_add_epi16(low, keptLow), _mm_add_epi16(high, keptHigh)));
    }
    void flatOne(int k, std::uint32_t corner) const {
        if (corner != 0)
            out[k] = over(out[k], plain ? corner : modulate(corner, alphaScale, colourScale));
    }
    void one(int k, __m128i p) const {
        if (!plain)
            p = modulateWide(p, alphaScale, colourScale);
        out[k] = overWide(out[k], p);
    }
};

struct KeepFiltered {
    std::uint32_t* pixels;
    std::uint8_t* flats;
    // Unmodulated: the scales are applied when the kept pixels are blended.
    static constexpr bool plain = true;
    __m128i scales = _mm_setzero_si128();

    void advance(int k) {
        pixels += k;
        flats += k;
    }
    void two(int k, __m128i p, __m128i flat) const {
        store2(pixels + k, p);
        flats[k] = static_cast<std::uint8_t>(_mm_cvtsi128_si32(flat) != 0);
        flats[k + 1] = static_cast<std::uint8_t>(_mm_extract_epi16(flat, 4) != 0);
    }
    void four(int k, __m128i low, __m128i high, __m128i flat) const {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + k), _mm_packus_epi16(low, high));
        int mask = _mm_movemask_ps(_mm_castsi128_ps(flat));
        for (int i = 0; i < 4; ++i)
            flats[k + i] = static_cast<std::uint8_t>((mask >> i) & 1);
    }
    void flatOne(int k, std::uint32_t corner) const {
        pixels[k] = corner;
        flats[k] = 1;
    }
    void one(int k, __m128i p) const {
        pixels[k] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(p, p)));
        flats[k] = 0;
    }
};

// Columns [c, to) of a row, two pixels a step, each column with its own texels and weights;
// pixel k of the sink is column c + k.
template <typename Sink>
void alignedPairs(const Sink& sink, const AlignedColumn* c, const AlignedColumn* to,
                  const std::uint32_t* r0, const std::uint32_t* r1, std::uint32_t fy) {
    const __m128i wy = _mm_set1_epi16(static_cast<short>(fy));
    const __m128i wy0 = _mm_set1_epi16(static_cast<short>(256 - fy));
    int k = 0;
    for (; c + 1 < to; c += 2, k += 2) {
        // Each pixel's first and second texel of both rows: (first, second) of the first
        // pixel in the low half, of the second pixel in the high half.
        __m128i top = _mm_unpacklo_epi64(load2(r0 + c[0].index), load2(r0 + c[1].index));
        __m128i bottom = _mm_unpacklo_epi64(load2(r1 + c[0].index), load2(r1 + c[1].index));
        if (allZero(_mm_or_si128(top, bottom)))
            continue;
        // A pixel whose texels are all one colour is a flat patch: blended as `over` rounds.
        __m128i same =
            _mm_and_si128(_mm_cmpeq_epi32(top, bottom),
                          _mm_cmpeq_epi32(top, _mm_shuffle_epi32(top, _MM_SHUFFLE(2, 2, 0, 0))));
        same = _mm_or_si128(same, _mm_unpacklo_epi64(c[0].single, c[1].single));
        same = _mm_and_si128(same, _mm_shuffle_epi32(same, _MM_SHUFFLE(2, 3, 0, 1)));
        __m128i flat = _mm_shuffle_epi32(same, _MM_SHUFFLE(2, 2, 0, 0));

        __m128i first =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(top, kZero), wy0),
                                         _mm_mullo_epi16(_mm_unpacklo_epi8(bottom, kZero), wy)),
                           8);
        __m128i second =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(top, kZero), wy0),
                                         _mm_mullo_epi16(_mm_unpackhi_epi8(bottom, kZero), wy)),
                           8);
        first = _mm_mullo_epi16(first, c[0].weights);
        second = _mm_mullo_epi16(second, c[1].weights);
        __m128i p = _mm_srli_epi16(
            _mm_add_epi16(_mm_unpacklo_epi64(first, second), _mm_unpackhi_epi64(first, second)), 8);
        if (!sink.plain)
            p = scaled(p, sink.scales);
        sink.two(k, p, flat);
    }
    for (; c < to; ++c, ++k) {
        int i = c->index, i1 = c->weight ? i + 1 : i;
        std::uint32_t corner = r0[i];
        if (corner == r0[i1] && corner == r1[i] && corner == r1[i1])
            sink.flatOne(k, corner);
        else
            sink.one(k, bilinear(r0, r1, i, i1, c->weight, fy));
    }
}

// Columns that read texels first, first + 1, … with one weight `fx`: four pixels a step,
// the same arithmetic as `alignedPairs`. `r0` and `r1` start at the first texel.
template <typename Sink>
void alignedUnitStep(const Sink& sink, int count, const std::uint32_t* r0, const std::uint32_t* r1,
                     std::uint32_t fx, std::uint32_t fy) {
    const __m128i wy = _mm_set1_epi16(static_cast<short>(fy));
    const __m128i wy0 = _mm_set1_epi16(static_cast<short>(256 - fy));
    const __m128i wx = _mm_set1_epi16(static_cast<short>(fx));
    const __m128i wx0 = _mm_set1_epi16(static_cast<short>(256 - fx));
    // A column that reads one texel compares only its first texels for a flat patch.
    const __m128i single = fx ? _mm_setzero_si128() : _mm_set1_epi32(-1);
    auto loadu = [](const std::uint32_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    auto column = [&](__m128i top, __m128i bottom, auto unpack) {
        if (fy == 0)
            return unpack(top, kZero);
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(unpack(top, kZero), wy0),
                                            _mm_mullo_epi16(unpack(bottom, kZero), wy)),
                              8);
    };
    auto lo = [](__m128i a, __m128i b) { return _mm_unpacklo_epi8(a, b); };
    auto hi = [](__m128i a, __m128i b) { return _mm_unpackhi_epi8(a, b); };
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        __m128i topFirst = loadu(r0 + k), topSecond = loadu(r0 + k + 1);
        __m128i bottomFirst = fy ? loadu(r1 + k) : topFirst;
        __m128i bottomSecond = fy ? loadu(r1 + k + 1) : topSecond;
        if (allZero(_mm_or_si128(_mm_or_si128(topFirst, topSecond),
                                 _mm_or_si128(bottomFirst, bottomSecond))))
            continue;
        __m128i flat = _mm_and_si128(
            _mm_cmpeq_epi32(topFirst, bottomFirst),
            _mm_or_si128(single, _mm_and_si128(_mm_cmpeq_epi32(topFirst, topSecond),
                                               _mm_cmpeq_epi32(topSecond, bottomSecond))));
        __m128i low =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(column(topFirst, bottomFirst, lo), wx0),
                                         _mm_mullo_epi16(column(topSecond, bottomSecond, lo), wx)),
                           8);
        __m128i high =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(column(topFirst, bottomFirst, hi), wx0),
                                         _mm_mullo_epi16(column(topSecond, bottomSecond, hi), wx)),
                           8);
        if (!sink.plain) {
            low = scaled(low, sink.scales);
            high = scaled(high, sink.scales);
        }
        sink.four(k, low, high, flat);
    }
    // The last few as single columns.
    for (; k < count; ++k) {
        int i = k, i1 = fx ? k + 1 : k;
        std::uint32_t corner = r0[i];
        if (corner == r0[i1] && corner == r1[i] && corner == r1[i1])
            sink.flatOne(k, corner);
        else
            sink.one(k, bilinear(r0, r1, i, i1, fx, fy));
    }
}

// The columns [from, to) of a row, those of the run four pixels a step; pixel k of the sink
// is column `columns + k`.
template <typename Sink>
void alignedColumnsOfRow(const Sink& sink, const AlignedColumn* columns, const AlignedColumn* from,
                         const AlignedColumn* to, AlignedRun run, const std::uint32_t* r0,
                         const std::uint32_t* r1, std::uint32_t fy) {
    auto at = [&](const AlignedColumn* c) {
        Sink moved = sink;
        moved.advance(static_cast<int>(c - columns));
        return moved;
    };
    const AlignedColumn* runFrom = std::clamp(columns + run.start, from, to);
    const AlignedColumn* runTo = std::clamp(columns + run.end, runFrom, to);
    if (runTo - runFrom < 4) {
        alignedPairs(at(from), from, to, r0, r1, fy);
        return;
    }
    alignedPairs(at(from), from, runFrom, r0, r1, fy);
    alignedUnitStep(at(runFrom), static_cast<int>(runTo - runFrom), r0 + runFrom->index,
                    r1 + runFrom->index, runFrom->weight, fy);
    alignedPairs(at(runTo), runTo, to, r0, r1, fy);
}

// The columns of a row that can reach the rows' ink, [inkStart, inkEnd).
std::pair<const AlignedColumn*, const AlignedColumn*>
inkedColumns(const AlignedColumn* columns, int count, int inkStart, int inkEnd) {
    const AlignedColumn* end = columns + count;
    const AlignedColumn* from = std::partition_point(
        columns, end, [inkStart](const AlignedColumn& c) { return c.reach < inkStart; });
    const AlignedColumn* to = std::partition_point(
        from, end, [inkEnd](const AlignedColumn& c) { return c.index < inkEnd; });
    return {from, to};
}

} // namespace

void alignedRowFast(std::uint32_t* out, int x0, int x1, const AlignedColumn* columns,
                    const std::uint32_t* r0, const std::uint32_t* r1, std::uint32_t fy,
                    int inkStart, int inkEnd, AlignedRun run, std::uint32_t alphaScale,
                    std::uint32_t colourScale) {
    if (inkStart >= inkEnd)
        return;
    auto [from, to] = inkedColumns(columns, x1 - x0, inkStart, inkEnd);
    BlendInto sink{out + x0, alphaScale, colourScale, alphaScale == 256 && colourScale == 256,
                   scalesOf(alphaScale, colourScale)};
    alignedColumnsOfRow(sink, columns, from, to, run, r0, r1, fy);
}

void alignedRowFiltered(std::uint32_t* pixels, std::uint8_t* flats, int count,
                        const AlignedColumn* columns, const std::uint32_t* r0,
                        const std::uint32_t* r1, std::uint32_t fy, int inkStart, int inkEnd,
                        AlignedRun run) {
    std::fill_n(pixels, count, 0u);
    std::fill_n(flats, count, std::uint8_t{1});
    if (inkStart >= inkEnd)
        return;
    auto [from, to] = inkedColumns(columns, count, inkStart, inkEnd);
    alignedColumnsOfRow(KeepFiltered{pixels, flats}, columns, from, to, run, r0, r1, fy);
}

void blendFiltered(std::uint32_t* out, const std::uint32_t* pixels, const std::uint8_t* flats,
                   int count, std::uint32_t alphaScale, std::uint32_t colourScale) {
    BlendInto sink{out, alphaScale, colourScale, alphaScale == 256 && colourScale == 256,
                   scalesOf(alphaScale, colourScale)};
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + k));
        if (allZero(s))
            continue;
        std::uint32_t marks;
        std::memcpy(&marks, flats + k, 4);
        __m128i flat = _mm_cmpgt_epi32(
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(marks)), kZero),
                               kZero),
            kZero);
        __m128i low = _mm_unpacklo_epi8(s, kZero), high = _mm_unpackhi_epi8(s, kZero);
        if (!sink.plain) {
            low = scaled(low, sink.scales);
            high = scaled(high, sink.scales);
        }
        sink.four(k, low, high, flat);
    }
    for (; k < count; ++k) {
        if (flats[k])
            sink.flatOne(k, pixels[k]);
        else
            sink.one(k, widen(pixels[k]));
    }
}

} // namespace platform::raster
