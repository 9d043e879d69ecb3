// The rasterizer's fast paths: the pixels of the plain per-pixel code in RasterPixels.h, to
// the last bit, with fewer steps. Two pixels share a register (16-bit lanes, as `bilinear2`),
// texel pairs are read with one load, clear texels are skipped, and texels well inside the
// bitmap are read without clamping.
#include "platform/present/RasterPixels.h"

#include "platform/present/RasterLanes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace platform::raster {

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
    // Clear texels leave the target as it is.
    void clear(int, int) const {}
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
    // Clear texels filter to clear pixels, kept as a flat patch.
    void clear(int k, int count) const {
        std::fill_n(pixels + k, count, 0u);
        std::fill_n(flats + k, count, std::uint8_t{1});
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

// Two columns' texel pairs from one row, as `alignedPairs` loads them, for four columns: the
// first two in the low half, the last two in the high.
__attribute__((target("avx2"))) inline __m256i quadColumnTexels(const std::uint32_t* row,
                                                                const AlignedColumn* c) {
    return _mm256_set_m128i(_mm_unpacklo_epi64(load2(row + c[2].index), load2(row + c[3].index)),
                            _mm_unpacklo_epi64(load2(row + c[0].index), load2(row + c[1].index)));
}

// Columns [c, to) of a row four at a time with AVX2, where the processor has it: the
// arithmetic of `alignedPairs` on two pairs at once, as a picture drawn at another size than
// its own (every picture of a zoom) takes it. Returns the columns drawn, a multiple of four;
// pixel k of the sink is column c + k.
template <typename Sink>
__attribute__((target("avx2"))) int alignedQuads(const Sink& sink, const AlignedColumn* c,
                                                 const AlignedColumn* to, const std::uint32_t* r0,
                                                 const std::uint32_t* r1, std::uint32_t fy) {
    const __m256i wy = _mm256_set1_epi16(static_cast<short>(fy));
    const __m256i wy0 = _mm256_set1_epi16(static_cast<short>(256 - fy));
    const __m256i scales = _mm256_broadcastsi128_si256(sink.scales);
    // Each pixel's flat mark sits in lanes 0 and 2 of each half.
    const __m256i marks = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    int k = 0;
    for (; c + 3 < to; c += 4, k += 4) {
        __m256i top = quadColumnTexels(r0, c), bottom = quadColumnTexels(r1, c);
        __m256i any = _mm256_or_si256(top, bottom);
        if (_mm256_testz_si256(any, any)) {
            sink.clear(k, 4);
            continue;
        }
        __m256i same = _mm256_and_si256(
            _mm256_cmpeq_epi32(top, bottom),
            _mm256_cmpeq_epi32(top, _mm256_shuffle_epi32(top, _MM_SHUFFLE(2, 2, 0, 0))));
        same =
            _mm256_or_si256(same, _mm256_set_m128i(_mm_unpacklo_epi64(c[2].single, c[3].single),
                                                   _mm_unpacklo_epi64(c[0].single, c[1].single)));
        same = _mm256_and_si256(same, _mm256_shuffle_epi32(same, _MM_SHUFFLE(2, 3, 0, 1)));
        __m128i flat = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(same, marks));

        __m256i first = mixRowsWide(top, bottom, wy0, wy, false);
        __m256i second = mixRowsWide(top, bottom, wy0, wy, true);
        first = _mm256_mullo_epi16(first, _mm256_set_m128i(c[2].weights, c[0].weights));
        second = _mm256_mullo_epi16(second, _mm256_set_m128i(c[3].weights, c[1].weights));
        __m256i p = _mm256_srli_epi16(_mm256_add_epi16(_mm256_unpacklo_epi64(first, second),
                                                       _mm256_unpackhi_epi64(first, second)),
                                      8);
        if (!sink.plain)
            p = _mm256_srli_epi16(_mm256_mullo_epi16(p, scales), 8);
        sink.four(k, _mm256_castsi256_si128(p), _mm256_extracti128_si256(p, 1), flat);
    }
    return k;
}

// Columns [c, to) of a row, two pixels a step (after four a step with `quads`), each column
// with its own texels and weights; pixel k of the sink is column c + k.
template <typename Sink>
void alignedPairs(const Sink& sink, const AlignedColumn* c, const AlignedColumn* to,
                  const std::uint32_t* r0, const std::uint32_t* r1, std::uint32_t fy, bool quads) {
    const __m128i wy = _mm_set1_epi16(static_cast<short>(fy));
    const __m128i wy0 = _mm_set1_epi16(static_cast<short>(256 - fy));
    int k = 0;
    if (quads) {
        k = alignedQuads(sink, c, to, r0, r1, fy);
        c += k;
    }
    for (; c + 1 < to; c += 2, k += 2) {
        // Each pixel's first and second texel of both rows: (first, second) of the first
        // pixel in the low half, of the second pixel in the high half.
        __m128i top = _mm_unpacklo_epi64(load2(r0 + c[0].index), load2(r0 + c[1].index));
        __m128i bottom = _mm_unpacklo_epi64(load2(r1 + c[0].index), load2(r1 + c[1].index));
        if (allZero(_mm_or_si128(top, bottom))) {
            sink.clear(k, 2);
            continue;
        }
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
                                 _mm_or_si128(bottomFirst, bottomSecond)))) {
            sink.clear(k, 4);
            continue;
        }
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
                         const std::uint32_t* r1, std::uint32_t fy, bool quads) {
    auto at = [&](const AlignedColumn* c) {
        Sink moved = sink;
        moved.advance(static_cast<int>(c - columns));
        return moved;
    };
    const AlignedColumn* runFrom = std::clamp(columns + run.start, from, to);
    const AlignedColumn* runTo = std::clamp(columns + run.end, runFrom, to);
    if (runTo - runFrom < 4) {
        alignedPairs(at(from), from, to, r0, r1, fy, quads);
        return;
    }
    alignedPairs(at(from), from, runFrom, r0, r1, fy, quads);
    alignedUnitStep(at(runFrom), static_cast<int>(runTo - runFrom), r0 + runFrom->index,
                    r1 + runFrom->index, runFrom->weight, fy);
    alignedPairs(at(runTo), runTo, to, r0, r1, fy, quads);
}

// Whether a row goes four columns a step: asked for, and the processor has AVX2.
bool quadsFor(bool fourPixelSteps) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return fourPixelSteps && avx2;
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
                    std::uint32_t colourScale, bool fourPixelSteps) {
    if (inkStart >= inkEnd)
        return;
    auto [from, to] = inkedColumns(columns, x1 - x0, inkStart, inkEnd);
    BlendInto sink{out + x0, alphaScale, colourScale, alphaScale == 256 && colourScale == 256,
                   scalesOf(alphaScale, colourScale)};
    alignedColumnsOfRow(sink, columns, from, to, run, r0, r1, fy, quadsFor(fourPixelSteps));
}

void alignedRowFiltered(std::uint32_t* pixels, std::uint8_t* flats, int count,
                        const AlignedColumn* columns, const std::uint32_t* r0,
                        const std::uint32_t* r1, std::uint32_t fy, int inkStart, int inkEnd,
                        AlignedRun run, bool fourPixelSteps) {
    // Every pixel is written once: the columns that reach the ink by the filter, the rest
    // (the whole row when it holds no ink) as clear.
    KeepFiltered sink{pixels, flats};
    if (inkStart >= inkEnd) {
        sink.clear(0, count);
        return;
    }
    auto [from, to] = inkedColumns(columns, count, inkStart, inkEnd);
    const int first = static_cast<int>(from - columns), last = static_cast<int>(to - columns);
    sink.clear(0, first);
    sink.clear(last, count - last);
    alignedColumnsOfRow(sink, columns, from, to, run, r0, r1, fy, quadsFor(fourPixelSteps));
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
