#include "platform/present/Rasterizer.h"

#include "platform/present/RasterPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

using namespace raster;

namespace {

// A colour, premultiplied, as one pixel.
std::uint32_t pixelOf(Color color, double opacity) {
    double alpha = std::clamp(color.alpha * opacity, 0.0, 1.0);
    auto c = [alpha](double v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * alpha * 255));
    };
    auto a = static_cast<std::uint32_t>(std::lround(alpha * 255));
    return (a << 24) | (c(color.red) << 16) | (c(color.green) << 8) | c(color.blue);
}

// The memory of a resampled copy: its filtered pixels and their flat-patch marks, left
// unset when made (every pixel is written before it is read). Memory let go by a copy is kept
// for the next few copies (up to `kSpareCopyPixels`), so that a new copy does not fault in
// fresh pages: large blocks come straight from the system and go back to it when freed.
class CopyPixels {
public:
    CopyPixels() = default;
    explicit CopyPixels(std::size_t count);
    ~CopyPixels();
    CopyPixels(CopyPixels&& other) noexcept { *this = std::move(other); }
    CopyPixels& operator=(CopyPixels&& other) noexcept;

    std::size_t size() const { return count; }
    /// The pixels its memory holds (`size` or more).
    std::size_t capacity() const { return memory.capacity; }
    bool empty() const { return count == 0; }
    std::uint32_t* pixels() const { return memory.pixels.get(); }
    std::uint8_t* flats() const { return memory.flats.get(); }

private:
    struct Memory {
        std::unique_ptr<std::uint32_t[]> pixels;
        std::unique_ptr<std::uint8_t[]> flats;
        std::size_t capacity = 0;
    };
    static std::mutex& spareMutex();
    static std::vector<Memory>& spares();
    void letGo();
    friend class platform::Rasterizer;

    Memory memory;
    std::size_t count = 0;
};

// A bitmap drawn at another size than its own, or a fraction of a pixel off, is resampled:
// its filtered pixels depend on nothing but the texels each column and row reads. So the
// last such drawing is kept with the bitmap and blended again (an opaque one copied) when
// the same taps come again: a table's rows or a popup at rest frame after frame, or further
// on by whole pixels.
struct ResampledCopy {
    std::vector<Tap> columns;
    std::vector<Tap> rows;
    // Filtered and unmodulated, with the flat patches marked; empty until the same taps
    // come a second time (what moves every frame is not copied in vain).
    CopyPixels kept;
};
// A bitmap keeps the last few ways it was drawn (a button's picture at three sizes on one
// screen), the most recent first, with half a million pixels at most (a pop-up stretched over
// most of the window).
struct ResampledCopies {
    std::vector<ResampledCopy> recent;

    std::size_t pixelCount() const {
        std::size_t count = 0;
        for (const ResampledCopy& copy : recent)
            count += copy.kept.size();
        return count;
    }
    std::size_t byteSize() const {
        std::size_t bytes = 0;
        for (const ResampledCopy& copy : recent)
            bytes +=
                copy.kept.capacity() * 5 + (copy.columns.size() + copy.rows.size()) * sizeof(Tap);
        return bytes;
    }
};
constexpr std::size_t kMaxResampledPixels = std::size_t{1} << 19;
constexpr std::size_t kMaxResampledCopies = 4;
// A copy this large or larger is made at most once a frame.
constexpr std::size_t kLargeCopyPixels = kMaxResampledPixels / 8;
// Memory kept for copies to come: two of the largest.
constexpr std::size_t kSpareCopyPixels = 2 * kMaxResampledPixels;

CopyPixels::CopyPixels(std::size_t wanted) : count(wanted) {
    {
        // The smallest spare that holds it, and not twice over: the pages of a spare are all
        // in memory, and a small copy would hold on to a large one's.
        std::lock_guard<std::mutex> lock(spareMutex());
        auto& list = spares();
        auto best = list.end();
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->capacity >= wanted && it->capacity <= 2 * wanted &&
                (best == list.end() || it->capacity < best->capacity))
                best = it;
        if (best != list.end()) {
            memory = std::move(*best);
            list.erase(best);
            return;
        }
    }
    memory.pixels.reset(new std::uint32_t[wanted]);
    memory.flats.reset(new std::uint8_t[wanted]);
    memory.capacity = wanted;
}

CopyPixels::~CopyPixels() {
    letGo();
}

CopyPixels& CopyPixels::operator=(CopyPixels&& other) noexcept {
    if (this != &other) {
        letGo();
        memory = std::exchange(other.memory, {});
        count = std::exchange(other.count, 0);
    }
    return *this;
}

std::mutex& CopyPixels::spareMutex() {
    // Copies are made on the drawing thread, but a bitmap (and its copy) may be let go of
    // by whichever thread holds it last.
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::vector<CopyPixels::Memory>& CopyPixels::spares() {
    static auto* list = new std::vector<Memory>;
    return *list;
}

void CopyPixels::letGo() {
    count = 0;
    if (!memory.pixels)
        return;
    std::lock_guard<std::mutex> lock(spareMutex());
    auto& list = spares();
    std::size_t kept = memory.capacity;
    for (const Memory& spare : list)
        kept += spare.capacity;
    // Over the bound, the smallest spares give way to the larger.
    std::sort(list.begin(), list.end(),
              [](const Memory& a, const Memory& b) { return a.capacity > b.capacity; });
    while (kept > kSpareCopyPixels && !list.empty() && list.back().capacity < memory.capacity) {
        kept -= list.back().capacity;
        list.pop_back();
    }
    if (kept <= kSpareCopyPixels)
        list.push_back(std::move(memory));
    memory = {};
}

// The spare memory written through ahead (`Rasterizer::warmCopyMemory`): the one being
// written, how far, and how many have joined the spares.
struct WarmCopies {
    static constexpr int kCopies = 2;
    std::unique_ptr<std::uint32_t[]> pixels;
    std::unique_ptr<std::uint8_t[]> flats;
    std::size_t written = 0;
    int made = 0;
};

bool sameTaps(const std::vector<Tap>& kept, const std::vector<Tap>& now) {
    return std::equal(
        kept.begin(), kept.end(), now.begin(), now.end(),
        [](const Tap& a, const Tap& b) { return a.index == b.index && a.weight == b.weight; });
}

std::uint32_t unit(double v) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 256));
}

} // namespace

Rasterizer::Rasterizer(PixelTarget pixels) : target(pixels) {
    setClip(nullptr);
}

void Rasterizer::setClip(const PixelRect* clip) {
    bounds = {0, 0, target.width, target.height};
    if (clip) {
        bounds.x0 = std::max(bounds.x0, clip->x0);
        bounds.y0 = std::max(bounds.y0, clip->y0);
        bounds.x1 = std::min(bounds.x1, clip->x1);
        bounds.y1 = std::min(bounds.y1, clip->y1);
    }
}

void Rasterizer::clear(Color color) {
    std::uint32_t p = pixelOf(color, 1);
    for (int y = 0; y < target.height; ++y)
        std::fill_n(target.pixels + static_cast<std::size_t>(y) * target.stride, target.width, p);
}

bool Rasterizer::warmCopyMemory(std::size_t pixels) {
    std::lock_guard<std::mutex> lock(CopyPixels::spareMutex());
    static auto* warm = new WarmCopies;
    if (warm->made >= WarmCopies::kCopies)
        return true;
    if (!warm->pixels) {
        warm->pixels.reset(new std::uint32_t[kMaxResampledPixels]);
        warm->flats.reset(new std::uint8_t[kMaxResampledPixels]);
        warm->written = 0;
    }
    std::size_t piece = std::min(pixels, kMaxResampledPixels - warm->written);
    std::fill_n(warm->pixels.get() + warm->written, piece, 0u);
    std::fill_n(warm->flats.get() + warm->written, piece, std::uint8_t{0});
    warm->written += piece;
    if (warm->written < kMaxResampledPixels)
        return false;
    ++warm->made;
    auto& list = CopyPixels::spares();
    std::size_t spare = kMaxResampledPixels;
    for (const auto& memory : list)
        spare += memory.capacity;
    // Within the spares' bound it joins them; beyond it, spares enough are there already.
    if (spare <= kSpareCopyPixels)
        list.push_back({std::move(warm->pixels), std::move(warm->flats), kMaxResampledPixels});
    else
        warm->made = WarmCopies::kCopies;
    warm->pixels.reset();
    warm->flats.reset();
    return warm->made >= WarmCopies::kCopies;
}

void Rasterizer::copyOut(std::uint32_t* pixels) const {
    for (int y = 0; y < target.height; ++y)
        std::memcpy(pixels + static_cast<std::size_t>(y) * target.width,
                    target.pixels + static_cast<std::size_t>(y) * target.stride,
                    static_cast<std::size_t>(target.width) * 4);
}

void Rasterizer::copyIn(const std::uint32_t* pixels) {
    for (int y = 0; y < target.height; ++y)
        std::memcpy(target.pixels + static_cast<std::size_t>(y) * target.stride,
                    pixels + static_cast<std::size_t>(y) * target.width,
                    static_cast<std::size_t>(target.width) * 4);
}

void Rasterizer::fillQuad(const Point corners[4], Color color, double opacity) {
    std::uint32_t p = pixelOf(color, opacity);
    std::uint32_t a = p >> 24;
    if (a == 0)
        return;
    forEachRow(corners, [&](int y, int x0, int x1) {
        std::uint32_t* out = target.pixels + static_cast<std::size_t>(y) * target.stride;
        if (a == 255) {
            std::fill(out + x0, out + x1, p);
            return;
        }
        if (fast) {
            fillRowOver(out + x0, x1 - x0, p);
            return;
        }
        for (int x = x0; x < x1; ++x)
            out[x] = over(out[x], p);
    });
}

void Rasterizer::drawBitmap(const Bitmap& bitmap, const Rect& source,
                            const AffineTransform& toTarget, double opacity, double shade) {
    std::uint32_t alphaScale = unit(opacity);
    std::uint32_t colourScale = unit(opacity * std::clamp(shade, 0.0, 1.0));
    if (alphaScale == 0 || bitmap.width() == 0 || bitmap.height() == 0 || source.isEmpty())
        return;
    // Far below its own size a bitmap is drawn from its halved copies, so every texel still
    // counts and the sampling does not skip detail.
    const Bitmap* pixels = &bitmap;
    std::shared_ptr<const Bitmap> keep;
    Rect from = source;
    AffineTransform m = toTarget;
    while (std::hypot(m.a, m.b) <= 0.5 + 1e-9 && std::hypot(m.c, m.d) <= 0.5 + 1e-9) {
        auto half = pixels->halved();
        if (!half)
            break;
        keep = half;
        pixels = half.get();
        from = Rect::make(from.origin.x / 2, from.origin.y / 2, from.size.width / 2,
                          from.size.height / 2);
        m = AffineTransform::concat(AffineTransform::makeScale(2, 2), m);
    }
    bool aligned = std::fabs(m.b) < 1e-9 && std::fabs(m.c) < 1e-9 && m.a > 0 && m.d > 0;
    // The fast paths read a bitmap's spans, which `finish` finds.
    bool wasFast = fast;
    fast = fast && pixels->isFinished();
    if (aligned && drawWholePixels(*pixels, from, m, alphaScale, colourScale)) {
    } else if (aligned) {
        drawAligned(*pixels, from, m, alphaScale, colourScale);
    } else {
        drawGeneral(*pixels, from, m, alphaScale, colourScale);
    }
    fast = wasFast;
}

bool Rasterizer::drawWholePixels(const Bitmap& bitmap, const Rect& source, const AffineTransform& m,
                                 std::uint32_t alphaScale, std::uint32_t colourScale) {
    if (std::fabs(m.a - 1) > 1e-6 || std::fabs(m.d - 1) > 1e-6 || !nearWhole(m.tx) ||
        !nearWhole(m.ty) || !nearWhole(source.minX()) || !nearWhole(source.minY()) ||
        !nearWhole(source.maxX()) || !nearWhole(source.maxY()))
        return false;
    PixelRect src = texels(bitmap, source);
    int dx = static_cast<int>(std::lround(m.tx)), dy = static_cast<int>(std::lround(m.ty));
    int x0 = std::max(bounds.x0, src.x0 + dx), x1 = std::min(bounds.x1, src.x1 + dx);
    int y0 = std::max(bounds.y0, src.y0 + dy), y1 = std::min(bounds.y1, src.y1 + dy);
    // A bitmap beside the target's columns shares its rows but has nothing to copy.
    if (x0 >= x1 || y0 >= y1)
        return true;
    bool plain = alphaScale == 256 && colourScale == 256;
    for (int y = y0; y < y1; ++y) {
        const std::uint32_t* in = bitmap.row(y - dy) - dx;
        std::uint32_t* out = target.pixels + static_cast<std::size_t>(y) * target.stride;
        if (fast) {
            // Clear runs are skipped, opaque ones copied, the rest blended.
            for (const Bitmap::Span& span : bitmap.spans(y - dy)) {
                int a = std::max(x0, span.start + dx), b = std::min(x1, span.end + dx);
                if (a >= b)
                    continue;
                if (plain && span.opaque)
                    std::memcpy(out + a, in + a, static_cast<std::size_t>(b - a) * 4);
                else
                    blendRowOver(out + a, in + a, b - a, alphaScale, colourScale);
            }
            continue;
        }
        if (plain && bitmap.isOpaque()) {
            std::memcpy(out + x0, in + x0, static_cast<std::size_t>(x1 - x0) * 4);
        } else if (plain) {
            for (int x = x0; x < x1; ++x)
                out[x] = over(out[x], in[x]);
        } else {
            for (int x = x0; x < x1; ++x)
                out[x] = over(out[x], modulate(in[x], alphaScale, colourScale));
        }
    }
    return true;
}

void Rasterizer::drawAligned(const Bitmap& bitmap, const Rect& source, const AffineTransform& m,
                             std::uint32_t alphaScale, std::uint32_t colourScale) {
    PixelRect src = texels(bitmap, source);
    if (src.isEmpty())
        return;
    double left = m.tx + m.a * source.minX(), right = m.tx + m.a * source.maxX();
    double top = m.ty + m.d * source.minY(), bottom = m.ty + m.d * source.maxY();
    int x0 = std::max(bounds.x0, static_cast<int>(std::ceil(left - 0.5)));
    int x1 = std::min(bounds.x1, static_cast<int>(std::ceil(right - 0.5)));
    int y0 = std::max(bounds.y0, static_cast<int>(std::ceil(top - 0.5)));
    int y1 = std::min(bounds.y1, static_cast<int>(std::ceil(bottom - 0.5)));
    if (x0 >= x1 || y0 >= y1)
        return;
    // The texel taps of each column are the same on every row: work them out once.
    static thread_local std::vector<Tap> columns;
    columns.resize(static_cast<std::size_t>(x1 - x0));
    for (int x = x0; x < x1; ++x) {
        double u = (x + 0.5 - m.tx) / m.a;
        columns[static_cast<std::size_t>(x - x0)] =
            tap(roundHalfAway(u * 65536), src.x0, src.x1 - 1);
    }
    bool plain = alphaScale == 256 && colourScale == 256;
    static thread_local std::vector<AlignedColumn> fastColumns;
    AlignedRun run;
    if (fast)
        run = alignedColumns(columns.data(), x1 - x0, fastColumns);
    static thread_local std::vector<Tap> rows;
    rows.resize(static_cast<std::size_t>(y1 - y0));
    for (int y = y0; y < y1; ++y) {
        double v = (y + 0.5 - m.ty) / m.d;
        rows[static_cast<std::size_t>(y - y0)] = tap(roundHalfAway(v * 65536), src.y0, src.y1 - 1);
    }
    const auto width = static_cast<std::size_t>(x1 - x0);
    // Only the columns whose texels reach the rows' ink can change anything.
    auto inkOf = [&bitmap](const Tap& row) {
        int inkStart = bitmap.inkStart(row.index), inkEnd = bitmap.inkEnd(row.index);
        if (row.weight) {
            int nextStart = bitmap.inkStart(row.index + 1), nextEnd = bitmap.inkEnd(row.index + 1);
            if (inkStart == inkEnd)
                inkStart = nextStart, inkEnd = nextEnd;
            else if (nextStart != nextEnd)
                inkStart = std::min(inkStart, nextStart), inkEnd = std::max(inkEnd, nextEnd);
        }
        return std::pair{inkStart, inkEnd};
    };
    auto* kept = fast && width * rows.size() <= kMaxResampledPixels
                     ? static_cast<ResampledCopies*>(bitmap.drawingCopy().get())
                     : nullptr;
    if (fast && width * rows.size() <= kMaxResampledPixels && !kept) {
        auto made = std::make_shared<ResampledCopies>();
        kept = made.get();
        bitmap.keepDrawingCopy(std::move(made), 0);
    }
    auto found =
        kept ? std::find_if(kept->recent.begin(), kept->recent.end(),
                            [](const ResampledCopy& copy) {
                                return sameTaps(copy.columns, columns) && sameTaps(copy.rows, rows);
                            })
             : std::vector<ResampledCopy>::iterator{};
    const std::size_t count = width * rows.size();
    if (kept && found != kept->recent.end()) {
        std::rotate(kept->recent.begin(), found, found + 1);
        ResampledCopy* copy = &kept->recent.front();
        // A large copy costs more than a drawing: a frame makes one at most, and the others
        // wait, drawn as they are, for the frames after.
        bool waits = copy->kept.empty() && count >= kLargeCopyPixels && largeCopiesLeft == 0;
        if (copy->kept.empty() && !waits) {
            if (count >= kLargeCopyPixels)
                --largeCopiesLeft;
            // The older copies' pixels give way to keep within the bound.
            while (kept->pixelCount() + count > kMaxResampledPixels && kept->recent.size() > 1)
                kept->recent.pop_back();
            copy = &kept->recent.front();
            copy->kept = CopyPixels(count);
            for (std::size_t r = 0; r < rows.size(); ++r) {
                const Tap& row = rows[r];
                const std::uint32_t* r0 = bitmap.row(row.index);
                const std::uint32_t* r1 = row.weight ? bitmap.row(row.index + 1) : r0;
                auto [inkStart, inkEnd] = inkOf(row);
                alignedRowFiltered(copy->kept.pixels() + r * width, copy->kept.flats() + r * width,
                                   static_cast<int>(width), fastColumns.data(), r0, r1, row.weight,
                                   inkStart, inkEnd, run, fourPixelSteps);
            }
            bitmap.keepDrawingCopy(bitmap.drawingCopy(), kept->byteSize());
        }
        if (!waits) {
            bool copied = plain && bitmap.isOpaque(); // the filtered pixels are the drawing
            for (int y = y0; y < y1; ++y) {
                std::uint32_t* out =
                    target.pixels + static_cast<std::size_t>(y) * target.stride + x0;
                std::size_t at = static_cast<std::size_t>(y - y0) * width;
                if (copied)
                    std::memcpy(out, copy->kept.pixels() + at, width * 4);
                else
                    blendFiltered(out, copy->kept.pixels() + at, copy->kept.flats() + at,
                                  static_cast<int>(width), alphaScale, colourScale);
            }
            return;
        }
    } else if (kept) {
        // Seen for the first time with these taps: drawn at once, the taps noted.
        if (kept->recent.size() >= kMaxResampledCopies)
            kept->recent.pop_back();
        kept->recent.insert(kept->recent.begin(), ResampledCopy{columns, rows, {}});
        bitmap.keepDrawingCopy(bitmap.drawingCopy(), kept->byteSize());
    }
    for (int y = y0; y < y1; ++y) {
        const Tap& row = rows[static_cast<std::size_t>(y - y0)];
        const std::uint32_t* r0 = bitmap.row(row.index);
        const std::uint32_t* r1 = row.weight ? bitmap.row(row.index + 1) : r0;
        std::uint32_t* out = target.pixels + static_cast<std::size_t>(y) * target.stride;
        if (fast) {
            auto [inkStart, inkEnd] = inkOf(row);
            alignedRowFast(out, x0, x1, fastColumns.data(), r0, r1, row.weight, inkStart, inkEnd,
                           run, alphaScale, colourScale, fourPixelSteps);
            continue;
        }
        const Tap* c = columns.data();
        for (int x = x0; x < x1; ++x, ++c) {
            int i = c->index, i1 = c->weight ? i + 1 : i;
            std::uint32_t corner = r0[i];
            if (corner == r0[i1] && corner == r1[i] && corner == r1[i1]) {
                // A flat patch of the picture, as most of a cartoon is: no filtering needed.
                if (corner != 0)
                    out[x] =
                        over(out[x], plain ? corner : modulate(corner, alphaScale, colourScale));
                continue;
            }
            __m128i p = bilinear(r0, r1, i, i1, c->weight, row.weight);
            if (!plain)
                p = modulateWide(p, alphaScale, colourScale);
            out[x] = overWide(out[x], p);
        }
    }
}

void Rasterizer::drawGeneral(const Bitmap& bitmap, const Rect& source, const AffineTransform& m,
                             std::uint32_t alphaScale, std::uint32_t colourScale) {
    auto inverse = m.inverted();
    PixelRect src = texels(bitmap, source);
    if (!inverse || src.isEmpty())
        return;
    Point corners[4] = {
        m.apply(Point{source.minX(), source.minY()}), m.apply(Point{source.maxX(), source.minY()}),
        m.apply(Point{source.maxX(), source.maxY()}), m.apply(Point{source.minX(), source.maxY()})};
    const AffineTransform& inv = *inverse;
    bool plain = alphaScale == 256 && colourScale == 256;
    auto du = static_cast<std::int32_t>(std::lround(inv.a * 65536));
    auto dv = static_cast<std::int32_t>(std::lround(inv.b * 65536));
    // Texel coordinates in 16.16 fixed point, less half a texel (texel centres lie at halves),
    // kept inside the source rectangle.
    const std::int32_t minU = src.x0 << 16, maxU = (src.x1 - 1) << 16;
    const std::int32_t minV = src.y0 << 16, maxV = (src.y1 - 1) << 16;
    GeneralSampler sampler{bitmap,      minU, maxU, minV, maxV, du,    dv,    plain, alphaScale,
                           colourScale, minU, maxU, minV, maxV, false, false, false, false};
    if (fast) {
        // The texels that hold anything: a pixel whose texels all lie outside them is clear.
        PixelRect ink{src.x1, src.y1, src.x0, src.y0};
        for (int y = src.y0; y < src.y1; ++y) {
            auto spans = bitmap.spans(y);
            if (spans.empty())
                continue;
            int a = std::max(src.x0, spans.front().start), b = std::min(src.x1, spans.back().end);
            if (a >= b)
                continue;
            ink = {std::min(ink.x0, a), std::min(ink.y0, y), std::max(ink.x1, b), y + 1};
        }
        if (ink.isEmpty())
            return;
        // A pixel reads texels i and i + 1 (the second only with weight): it reads no ink
        // when u ≤ (first inked − 1) or u ≥ last inked + 1, in whole texels, clamped or not.
        if (ink.x0 > src.x0)
            sampler.lowU = ((ink.x0 - 1) << 16) + 1, sampler.clearBelowU = true;
        if (ink.x1 < src.x1)
            sampler.highU = (ink.x1 << 16) - 1, sampler.clearAboveU = true;
        if (ink.y0 > src.y0)
            sampler.lowV = ((ink.y0 - 1) << 16) + 1, sampler.clearBelowV = true;
        if (ink.y1 < src.y1)
            sampler.highV = (ink.y1 << 16) - 1, sampler.clearAboveV = true;
    }
    auto startOf = [&inv](int y, int x0) {
        Point start = inv.apply(Point{x0 + 0.5, y + 0.5});
        return std::pair{static_cast<std::int32_t>(roundHalfAway((start.x - 0.5) * 65536)),
                         static_cast<std::int32_t>(roundHalfAway((start.y - 0.5) * 65536))};
    };
    if (!fast) {
        forEachRow(corners, [&](int y, int x0, int x1) {
            auto [u, v] = startOf(y, x0);
            sampler.clampedRow(target.pixels + static_cast<std::size_t>(y) * target.stride, x0, x1,
                               u, v);
        });
        return;
    }
    static thread_local std::vector<GeneralRow> rows;
    rows.clear();
    forEachRow(corners, [&](int y, int x0, int x1) {
        auto [u, v] = startOf(y, x0);
        rows.push_back(GeneralRow{y, x0, x1, u, v, 0, 0, 0, 0});
    });
    planGeneralRows(sampler, rows.data(), rows.size());
    drawGeneralRows(sampler, target, rows.data(), rows.size(), fourPixelSteps);
}

} // namespace platform
