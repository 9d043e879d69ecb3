#pragma once

// The lanes the rasterizer's fast paths share: pixels widened to 16 bits a channel, two to a
// register, and the rounding of the blends in that form (RasterizerFastPaths.cpp,
// RasterizerGeneralRows.cpp).
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace platform::raster {

inline const __m128i kZero = _mm_setzero_si128();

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

inline std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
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

inline std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {
    return -floorDiv(-a, b);
}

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

} // namespace platform::raster
