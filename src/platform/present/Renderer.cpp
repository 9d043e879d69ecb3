#include "platform/present/Renderer.h"

#include "platform/animation/Layer.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "platform/foundation/Log.h"
#include "platform/present/FontLibrary.h"
#include "platform/present/ImageDecoder.h"
#include "platform/present/PictureCache.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisplayPass.h"
#include "platform/ui/DrawAhead.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <type_traits>

namespace platform {

namespace {
constexpr std::size_t kMaxTextTextures = 512;
constexpr int kMinOccluderSide = 48; // pixels
constexpr double kPlaceholderTextSize = 9;

Uint8 channel(double v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// A steady colour for a file name: the same name always gets the same soft colour.
Color colourForName(const std::string& name) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    double hue = (h % 360) / 60.0;
    double x = 1 - std::fabs(std::fmod(hue, 2.0) - 1);
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(hue)) {
    case 0:
        r = 1, g = x;
        break;
    case 1:
        r = x, g = 1;
        break;
    case 2:
        g = 1, b = x;
        break;
    case 3:
        g = x, b = 1;
        break;
    case 4:
        r = x, b = 1;
        break;
    default:
        r = 1, b = x;
        break;
    }
    return {0.35 + 0.45 * r, 0.35 + 0.45 * g, 0.35 + 0.45 * b, 1};
}

// The outline's width for a font: about a fourteenth of its height.
int outlineWidth(TTF_Font* font) {
    return std::max(1, TTF_FontHeight(font) / 14);
}

// Keeps only the outline of a glyph run: the outlined rendering (`outlined`, the same font
// opened with an outline of `outline` pixels) less the plain one.
SDL_Surface* outlineOnly(TTF_Font* plain, TTF_Font* outlined, int outline, const std::string& text,
                         SDL_Color color, int width) {
    auto render = [&](TTF_Font* font) {
        return width > 0 ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), color,
                                                          static_cast<Uint32>(width))
                         : TTF_RenderUTF8_Blended(font, text.c_str(), color);
    };
    SDL_Surface* outer = render(outlined);
    SDL_Surface* inner = render(plain);
    if (!outer || !inner) {
        if (inner)
            SDL_FreeSurface(inner);
        return outer;
    }
    SDL_Surface* a = SDL_ConvertSurfaceFormat(outer, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_Surface* b = SDL_ConvertSurfaceFormat(inner, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(outer);
    SDL_FreeSurface(inner);
    if (!a || !b) {
        if (b)
            SDL_FreeSurface(b);
        return a;
    }
    SDL_LockSurface(a);
    SDL_LockSurface(b);
    for (int y = 0; y < b->h; ++y) {
        auto* rowB = static_cast<Uint8*>(b->pixels) + y * b->pitch;
        int ay = y + outline;
        if (ay >= a->h)
            break;
        auto* rowA = static_cast<Uint8*>(a->pixels) + ay * a->pitch;
        for (int x = 0; x < b->w && x + outline < a->w; ++x) {
            Uint8& alphaA = rowA[(x + outline) * 4 + 3];
            Uint8 alphaB = rowB[x * 4 + 3];
            alphaA = alphaA > alphaB ? static_cast<Uint8>(alphaA - alphaB) : 0;
        }
    }
    SDL_UnlockSurface(b);
    SDL_UnlockSurface(a);
    SDL_FreeSurface(b);
    return a;
}

// The texts a view draws, in drawing order, each as `draw(text, font, colour, alignment,
// lines, box, solid)`: a label's shadow and text; a button's title, an outline face's with
// its letters filled first. The drawing and the making ahead both ask here.
template <class Draw> void forEachText(const View& view, const Rect& box, Draw&& draw);

// The fill of two-tone lettering: the colour mixed most of the way to white.
Color paleTint(Color color) {
    auto towardsWhite = [](double c) { return c + (1 - c) * 0.9; };
    return {towardsWhite(color.red), towardsWhite(color.green), towardsWhite(color.blue),
            color.alpha};
}

template <class Draw> void forEachText(const View& view, const Rect& box, Draw&& draw) {
    if (auto* label = dynamic_cast<const Label*>(&view)) {
        if (label->text.empty())
            return;
        int alignment = label->textAlignment == TextAlignment::Left     ? 0
                        : label->textAlignment == TextAlignment::Center ? 1
                                                                        : 2;
        if (label->shadowColor && !label->shadowColor->isClear())
            draw(label->text, label->font, *label->shadowColor, alignment, label->numberOfLines,
                 box.offsetBy(label->shadowOffset.width, label->shadowOffset.height), false);
        draw(label->text, label->font, label->textColor, alignment, label->numberOfLines, box,
             false);
    } else if (auto* button = dynamic_cast<const Button*>(&view)) {
        std::string title = button->currentTitle();
        if (title.empty())
            return;
        const Font& font = button->titleLabel().font;
        Color color = button->currentTitleColor();
        // Nothing lies under a button's title to fill the letters of an outline face: they
        // are filled with a pale tint of the title's colour, lettering in two tones.
        if (FontLibrary::isOutlineFamily(font.family))
            draw(title, font, paleTint(color), 1, 1, box, true);
        draw(title, font, color, 1, 1, box, false);
    }
}

} // namespace

Renderer::Renderer(PixelTarget target, double pixelsPerPoint)
    : raster(target), scale(pixelsPerPoint) {
    static bool imagesReady = false;
    if (!imagesReady) {
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        imagesReady = true;
    }
    // From the first renderer on, the game's requests to decode ahead are heard.
    PictureCache::shared();
}

Renderer::~Renderer() = default;

void Renderer::draw(const View& root, std::optional<Color> background) {
    // Views whose places were put off until a frame is shown are placed now.
    DisplayPass::run();
    Rect frame = root.frame();
    AffineTransform base = AffineTransform::makeTranslation(-frame.minX(), -frame.minY());
    base = AffineTransform::concat(base, AffineTransform::makeScale(scale, scale));
    // The root's own placement is undone so that it fills the target from its origin.
    drawWithCover(*root.layer(), base, background);
    prepareAhead();
}

void Renderer::drawLayerTree(const Layer& layer, std::optional<Color> background) {
    DisplayPass::run();
    drawWithCover(layer, AffineTransform::makeScale(scale, scale), background);
    prepareAhead();
}

void Renderer::prepareAhead() {
    warmKeptMemory();
    for (const auto& tree : DrawAhead::take())
        if (auto root = tree.lock())
            noteTextsOf(*root);
    // The frame has been drawn; a little of what is left of it goes to the texts asked for.
    auto start = std::chrono::steady_clock::now();
    makingAhead = true;
    while (!textsAhead.empty()) {
        // Making one more would empty the cache, the texts just made with the rest.
        if (texts.size() + 1 >= kMaxTextTextures) {
            textsAhead.clear();
            break;
        }
        const TextJob& job = textsAhead.front();
        // A text already made costs nothing and does not count as the drawing's one: trees
        // asked for repeat their texts (a label in two trees, a title on every row).
        bool made = texts.contains(
            textKey(job.text, job.font, job.color, job.wrapWidth, job.alignment, job.solid));
        if (!made)
            textBitmap(job.text, job.font, job.color, job.wrapWidth, job.alignment, job.solid);
        textsAhead.pop_front();
        if (!made &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >=
                kAheadSeconds)
            break;
    }
    makingAhead = false;
}

bool Renderer::keptMemoryIsWarm() const {
    const std::size_t whole =
        static_cast<std::size_t>(raster.width()) * static_cast<std::size_t>(raster.height());
    return kept.pixels.capacity() >= whole || warmKept.size() >= whole;
}

void Renderer::warmKeptMemory() {
    // A piece a drawing, so that no one frame pays for all of it: its first writing costs
    // page faults.
    const std::size_t whole =
        static_cast<std::size_t>(raster.width()) * static_cast<std::size_t>(raster.height());
    if (!warmsMemoryAhead)
        return;
    if (kept.pixels.capacity() >= whole || warmKept.size() >= whole) {
        Rasterizer::warmCopyMemory(kWarmPixelsPerDrawing);
        return;
    }
    warmKept.reserve(whole);
    warmKept.resize(std::min(whole, warmKept.size() + kWarmPixelsPerDrawing));
}

void Renderer::noteTextsOf(const View& view) {
    // Its pictures go to the decoding workers at once, kept a while once decoded: a tree asked
    // for may still be hidden when they are done, or never shown.
    auto ask = [](const std::shared_ptr<const Image>& image) {
        if (image && !image->name().empty())
            PictureCache::shared().prefetch(image, kPicturesAheadSeconds);
    };
    if (auto* imageView = dynamic_cast<const ImageView*>(&view)) {
        ask(imageView->displayedImage());
    } else if (auto* button = dynamic_cast<const Button*>(&view)) {
        ask(button->currentBackgroundImage());
        ask(button->currentImage());
    }
    forEachText(view, view.bounds(),
                [&](const std::string& text, const Font& font, Color color, int alignment,
                    int lines, const Rect& box, bool solid) {
                    if (!text.empty() && !color.isClear())
                        textsAhead.push_back(
                            {text, font, color, wrapWidthFor(lines, box), alignment, solid});
                });
    for (const auto& child : view.subviews())
        noteTextsOf(*child);
}

void Renderer::drawWithCover(const Layer& layer, const AffineTransform& base,
                             std::optional<Color> background) {
    // Whatever lies under the last layer that covers the whole target opaquely is never
    // seen: it is not drawn (a screen's backdrop picture hides the colours beneath it).
    visited = 0;
    cover = -1;
    keeperIndex = -1;
    // What a kept picture starts from: the target's size and the ground it is cleared to.
    below.clear();
    const int size[] = {raster.width(), raster.height()};
    below.append(reinterpret_cast<const char*>(size), sizeof size);
    if (background)
        below.append(reinterpret_cast<const char*>(&*background), sizeof *background);
    belowStarts.clear();
    belowImages.clear();
    subtreeEnds.clear();
    raster.startFrame();
    madeByDrawing.clear();
    decodedByDrawing.clear();
    madeKept = false;
    undecoded.clear();
    coverIfOpaque.clear();
    occluders.clear();
    cutByDrawing = 0;
    findCover(layer, base, 1, nullptr);
    // Only what lies below the (last) keeping layer counts.
    if (keeperIndex >= 0) {
        below.resize(belowStarts[static_cast<std::size_t>(keeperIndex)]);
        belowStarts.resize(static_cast<std::size_t>(keeperIndex) + 1);
    }
    int keepAt = planKeptPicture(background.has_value());
    notDrawnBelow = reusingKept ? kept.layers : -1;
    askForUndecoded();
    // A kept picture holds the layers under it whole: what hides them from above it now may
    // move away while the picture is still copied in.
    if (keepAt >= 0)
        std::erase_if(occluders, [keepAt](const Occluder& o) { return o.layer >= keepAt; });
    keepOccludersAboveCover();
    if (reusingKept)
        raster.copyIn(kept.pixels.data());
    else if (background && cover < 0)
        raster.clear(*background);
    visited = 0;
    clipTo(nullptr);
    makeKeptAt = keepAt;
    drawLayer(layer, base, 1, nullptr);
    makeKeptAt = -1;
    last.notes.swap(below);
    last.starts.swap(belowStarts);
    PictureCache::shared().trim();
}

int Renderer::planKeptPicture(bool cleared) {
    // A picture starts on a known ground: the cover's opaque picture, or the background
    // colour. (A cover found only once its picture is decoded hides what the colour would,
    // to the same pixels.)
    reusingKept = false;
    if (keeperIndex < 0 || keeperIndex < cover || (cover < 0 && !cleared)) {
        // Its notes and pictures go with the layer that kept it; the pixels' memory stays for
        // the next kept picture, as fresh pages for a whole target cost more than a frame's
        // time in page faults on their first writing.
        kept.layers = 0;
        kept.notes.clear();
        kept.images.clear();
        kept.pixels.clear();
        last = {};
        steadyFor.clear();
        return -1;
    }
    // The first layer whose notes differ from the last drawing's: layers [0, j) are the same
    // for j up to it.
    int changed = 0;
    if (!last.starts.empty() &&
        below.compare(0, belowStarts[0], last.notes, 0, last.starts[0]) == 0) {
        auto n = static_cast<int>(std::min(belowStarts.size(), last.starts.size()));
        while (changed + 1 < n) {
            auto at = static_cast<std::size_t>(changed);
            std::size_t length = belowStarts[at + 1] - belowStarts[at];
            if (length != last.starts[at + 1] - last.starts[at] ||
                below.compare(belowStarts[at], length, last.notes, last.starts[at], length) != 0)
                break;
            ++changed;
        }
    }
    std::vector<int> steady(static_cast<std::size_t>(keeperIndex) + 1, 1);
    for (int j = 0; j <= changed && j < static_cast<int>(steadyFor.size()) && j <= keeperIndex; ++j)
        steady[static_cast<std::size_t>(j)] = steadyFor[static_cast<std::size_t>(j)] + 1;
    steadyFor.swap(steady);
    reusingKept = !kept.pixels.empty() && kept.layers <= keeperIndex &&
                  belowStarts[static_cast<std::size_t>(kept.layers)] == kept.notes.size() &&
                  below.compare(0, kept.notes.size(), kept.notes) == 0;
    // The picture is made where the layers under it have been the same for two drawings in
    // a row (what moves every frame is not copied in vain), as far up as they go; a kept
    // one is made again further up once the layers up to there have held still a while.
    const int least = std::max(cover, 0) + 2;
    const int steadyEnough = reusingKept ? kSteadyDrawings : 2;
    for (int j = keeperIndex; j >= least; --j)
        if (steadyFor[static_cast<std::size_t>(j)] >= steadyEnough)
            return reusingKept && j <= kept.layers ? -1 : j;
    return -1;
}

void Renderer::keepBelow(int layers) {
    madeKept = true;
    kept.layers = layers;
    kept.notes.assign(below, 0, belowStarts[static_cast<std::size_t>(layers)]);
    kept.images = belowImages;
    const std::size_t whole =
        static_cast<std::size_t>(raster.width()) * static_cast<std::size_t>(raster.height());
    if (kept.pixels.capacity() < whole && warmKept.size() == whole) {
        kept.pixels.swap(warmKept); // written through already
        warmKept = {};
    }
    kept.pixels.resize(whole);
    raster.copyOut(kept.pixels.data());
}

AffineTransform Renderer::placement(const LayerState& shown, const AffineTransform& parent) {
    const Rect& b = shown.bounds;
    Point anchor{b.origin.x + b.size.width * shown.anchorPoint.x,
                 b.origin.y + b.size.height * shown.anchorPoint.y};
    AffineTransform m = AffineTransform::makeTranslation(-anchor.x, -anchor.y);
    m = AffineTransform::concat(m, shown.transform.affine());
    m = AffineTransform::concat(
        m, AffineTransform::makeTranslation(shown.position.x, shown.position.y));
    return AffineTransform::concat(m, parent);
}

int Renderer::countShown(const Layer& layer, double parentOpacity) {
    if (layer.isHidden())
        return 0;
    double opacity = parentOpacity * std::clamp(layer.presentation().opacity, 0.0, 1.0);
    if (opacity <= 0.001)
        return 0;
    int count = 1;
    for (const auto& child : layer.sublayers())
        count += countShown(*child, opacity);
    return count;
}

void Renderer::findCover(const Layer& layer, const AffineTransform& parent, double parentOpacity,
                         const PixelRect* clip) {
    if (layer.isHidden())
        return;
    LayerState shown = layer.presentation();
    double opacity = parentOpacity * std::clamp(shown.opacity, 0.0, 1.0);
    if (opacity <= 0.001)
        return;
    int index = visited++;
    AffineTransform m = placement(shown, parent);
    const Rect& b = shown.bounds;
    Rect box = Rect::make(b.origin.x, b.origin.y, b.width(), b.height());
    belowStarts.push_back(below.size());
    noteOwnDrawing(layer, box, m, opacity, clip != nullptr);
    if (layer.keepsWhatLiesBelow())
        keeperIndex = index;
    if (!clip && opacity >= 1 && std::fabs(m.b) < 1e-9 && std::fabs(m.c) < 1e-9) {
        Rect onScreen = m.apply(box);
        bool covers = onScreen.minX() <= 0.001 && onScreen.minY() <= 0.001 &&
                      onScreen.maxX() >= raster.width() - 0.001 &&
                      onScreen.maxY() >= raster.height() - 0.001;
        bool opaque = layer.backgroundColor().alpha >= 1;
        if (covers && !opaque)
            if (auto* imageView = dynamic_cast<const ImageView*>(layer.delegate()))
                if (auto image = imageView->displayedImage()) {
                    if (image->bitmap())
                        opaque = image->bitmap()->isOpaque();
                    else if (!image->decodeFailed())
                        coverIfOpaque.emplace_back(index, image); // known once decoded
                }
        if (covers && opaque)
            cover = index;
    }
    noteUndecoded(layer, index);
    if (opacity >= 1 && leavesOutHidden)
        noteOccluder(layer, index, box, m, clip);
    PixelRect childClip;
    const PixelRect* nextClip = clip;
    if (layer.masksToBounds()) {
        childClip = clipOf(box, m, clip);
        nextClip = &childClip;
    }
    for (const auto& child : layer.sublayers())
        findCover(*child, m, opacity, nextClip);
    if (subtreeEnds.size() <= static_cast<std::size_t>(index))
        subtreeEnds.resize(static_cast<std::size_t>(index) + 1);
    subtreeEnds[static_cast<std::size_t>(index)] = visited;
}

namespace {
template <typename T> void noteBytes(std::string& into, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    into.append(reinterpret_cast<const char*>(&value), sizeof value);
}
void noteText(std::string& into, const std::string& text) {
    noteBytes(into, text.size());
    into.append(text);
}
void noteFont(std::string& into, const Font& font) {
    noteText(into, font.family);
    noteBytes(into, font.size);
}
} // namespace

void Renderer::noteOwnDrawing(const Layer& layer, const Rect& box, const AffineTransform& m,
                              double opacity, bool clipped) {
    auto* view = dynamic_cast<const View*>(layer.delegate());
    // What draws nothing but inside its bounds draws nothing at all wholly off the target (a
    // block fallen off the screen); a text may reach past its bounds.
    if (!dynamic_cast<const Label*>(view) && !dynamic_cast<const Button*>(view)) {
        Rect onScreen = m.apply(box);
        if (onScreen.maxX() <= 0 || onScreen.maxY() <= 0 || onScreen.minX() >= raster.width() ||
            onScreen.minY() >= raster.height())
            return;
    }
    auto noteImage = [this](const std::shared_ptr<const Image>& image) {
        noteBytes(below, image.get());
        if (image)
            belowImages.push_back(image);
    };
    noteBytes(below, &layer);
    noteBytes(below, box);
    noteBytes(below, m);
    noteBytes(below, opacity);
    noteBytes(below, clipped);
    noteBytes(below, layer.masksToBounds());
    noteBytes(below, layer.backgroundColor());
    if (auto* sprite = dynamic_cast<const SpriteSheetLayer*>(&layer)) {
        noteImage(sprite->sheet());
        noteBytes(below, sprite->currentCell());
    } else {
        noteImage(layer.contents());
    }
    if (!view)
        return;
    if (auto* imageView = dynamic_cast<const ImageView*>(view)) {
        noteImage(imageView->displayedImage());
    } else if (auto* button = dynamic_cast<const Button*>(view)) {
        noteImage(button->currentBackgroundImage());
        noteImage(button->currentImage());
        noteBytes(below, button->isHighlighted());
        noteBytes(below, button->adjustsImageWhenHighlighted);
        noteBytes(below, button->isEnabled());
        noteBytes(below, button->adjustsImageWhenDisabled);
    }
    forEachText(*view, box,
                [this](const std::string& text, const Font& font, Color color, int alignment,
                       int lines, const Rect& at, bool solid) {
                    noteText(below, text);
                    noteFont(below, font);
                    noteBytes(below, color);
                    noteBytes(below, alignment);
                    noteBytes(below, lines);
                    noteBytes(below, at);
                    noteBytes(below, solid);
                });
}

namespace {

// The pixels of the target whose centres lie in `r`, [x0, x1) × [y0, y1): those the rasterizer
// draws for a quad of `r`.
PixelRect pixelsWithCentresIn(const Rect& r) {
    return {
        static_cast<int>(std::ceil(r.minX() - 0.5)), static_cast<int>(std::ceil(r.minY() - 0.5)),
        static_cast<int>(std::ceil(r.maxX() - 0.5)), static_cast<int>(std::ceil(r.maxY() - 0.5))};
}

// The pixels wholly inside `r`, after taking `margin` pixels off every side.
PixelRect pixelsWhollyIn(const Rect& r, double margin) {
    return {static_cast<int>(std::ceil(r.minX() + margin)),
            static_cast<int>(std::ceil(r.minY() + margin)),
            static_cast<int>(std::floor(r.maxX() - margin)),
            static_cast<int>(std::floor(r.maxY() - margin))};
}

PixelRect intersection(const PixelRect& a, const PixelRect& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool contains(const PixelRect& outer, const PixelRect& inner) {
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 &&
           inner.y1 <= outer.y1;
}

bool operator==(const PixelRect& a, const PixelRect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

} // namespace

PixelRect Renderer::clipOf(const Rect& box, const AffineTransform& m, const PixelRect* clip) {
    Rect onScreen = m.apply(box);
    PixelRect r{static_cast<int>(std::floor(onScreen.minX())),
                static_cast<int>(std::floor(onScreen.minY())),
                static_cast<int>(std::ceil(onScreen.maxX())),
                static_cast<int>(std::ceil(onScreen.maxY()))};
    return clip ? intersection(r, *clip) : r;
}

void Renderer::noteOccluder(const Layer& layer, int index, const Rect& box,
                            const AffineTransform& m, const PixelRect* clip) {
    // Only a layer placed on the target without turning, at full opacity, hides what is
    // under it pixel for pixel: an opaque fill or picture replaces every pixel it draws.
    if (std::fabs(m.b) >= 1e-9 || std::fabs(m.c) >= 1e-9 || m.a <= 0 || m.d <= 0)
        return;
    PixelRect target{0, 0, raster.width(), raster.height()};
    auto note = [&](PixelRect covered) {
        covered = intersection(covered, clip ? intersection(*clip, target) : target);
        if (!covered.isEmpty())
            occluders.push_back({covered, index});
    };
    Rect onScreen = m.apply(box);
    if (layer.backgroundColor().alpha >= 1)
        note(pixelsWhollyIn(onScreen, 0));
    auto* imageView = dynamic_cast<const ImageView*>(layer.delegate());
    auto image = imageView ? imageView->displayedImage() : nullptr;
    const auto& decoded = image ? image->bitmap() : nullptr;
    if (!decoded || !decoded->isFinished() || decoded->width() == 0 || decoded->height() == 0)
        return;
    const Bitmap::Area& core = decoded->opaqueCore();
    if (core.isEmpty())
        return;
    // The picture fills the view's box. Past the edge of a core smaller than the picture a
    // pixel may read texels outside it (two texels each way for sampling, and as many again
    // for a picture drawn from its halved copies), so those pixels are left out.
    double sx = onScreen.width() / decoded->width(), sy = onScreen.height() / decoded->height();
    Rect inside = Rect::make(onScreen.minX() + core.x0 * sx, onScreen.minY() + core.y0 * sy,
                             (core.x1 - core.x0) * sx, (core.y1 - core.y0) * sy);
    bool whole =
        core.x0 == 0 && core.y0 == 0 && core.x1 == decoded->width() && core.y1 == decoded->height();
    note(whole ? pixelsWithCentresIn(inside)
               : pixelsWhollyIn(inside, 2 + 4 * std::max({sx, sy, 1.0})));
}

void Renderer::keepOccludersAboveCover() {
    // What lies under the cover is not drawn at all; the others' pixels are merged where two
    // make one rectangle (a table's rows), the merged pixels hiding what lies under the lower.
    std::erase_if(occluders, [this](const Occluder& o) { return o.layer <= cover; });
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < occluders.size(); ++i)
            for (std::size_t j = i + 1; j < occluders.size();) {
                PixelRect& a = occluders[i].pixels;
                const PixelRect& b = occluders[j].pixels;
                bool inside = contains(a, b);
                bool sameColumns = a.x0 == b.x0 && a.x1 == b.x1 && a.y1 >= b.y0 && b.y1 >= a.y0;
                bool sameRows = a.y0 == b.y0 && a.y1 == b.y1 && a.x1 >= b.x0 && b.x1 >= a.x0;
                // One inside the other that hides layers the outer does not is kept.
                if (!(sameColumns || sameRows || inside) ||
                    (inside && occluders[j].layer > occluders[i].layer)) {
                    ++j;
                    continue;
                }
                if (!inside) {
                    a = {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                         std::max(a.y1, b.y1)};
                    occluders[i].layer = std::min(occluders[i].layer, occluders[j].layer);
                }
                occluders.erase(occluders.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
            }
    }
    // A small one would cut what lies under it into pieces for little gain.
    std::erase_if(occluders, [](const Occluder& o) {
        return o.pixels.x1 - o.pixels.x0 < kMinOccluderSide ||
               o.pixels.y1 - o.pixels.y0 < kMinOccluderSide;
    });
}

void Renderer::clipTo(const PixelRect* clip) {
    PixelRect target{0, 0, raster.width(), raster.height()};
    activeClip = clip ? intersection(*clip, target) : target;
    raster.setClip(clip);
}

template <class Draw> void Renderer::drawUnhidden(const PixelRect& reach, Draw&& draw) {
    // The pieces of `reach` that no later layer hides: at most a few, each drawn with its own
    // clip (the rasterizer gives a pixel the same value whatever the clip).
    constexpr std::size_t kMaxPieces = 8;
    PixelRect pieces[kMaxPieces];
    std::size_t count = 0;
    PixelRect start = intersection(reach, activeClip);
    if (start.isEmpty())
        return;
    pieces[count++] = start;
    for (const Occluder& o : occluders) {
        if (o.layer <= drawingLayer)
            continue;
        PixelRect next[kMaxPieces];
        std::size_t made = 0;
        bool fits = true;
        for (std::size_t i = 0; i < count && fits; ++i) {
            const PixelRect& r = pieces[i];
            PixelRect cut = intersection(r, o.pixels);
            PixelRect parts[4] = {{r.x0, r.y0, r.x1, cut.y0},
                                  {r.x0, cut.y1, r.x1, r.y1},
                                  {r.x0, cut.y0, cut.x0, cut.y1},
                                  {cut.x1, cut.y0, r.x1, cut.y1}};
            if (cut.isEmpty()) {
                parts[0] = r;
                parts[1] = parts[2] = parts[3] = {};
            }
            for (const PixelRect& part : parts)
                if (!part.isEmpty()) {
                    if (made == kMaxPieces) {
                        fits = false;
                        break;
                    }
                    next[made++] = part;
                }
        }
        if (!fits)
            continue; // too fine to cut: this one is drawn over as before
        std::copy(next, next + made, pieces);
        count = made;
        if (count == 0) {
            ++cutByDrawing;
            return;
        }
    }
    if (count == 1 && pieces[0] == start) {
        draw();
        return;
    }
    ++cutByDrawing;
    for (std::size_t i = 0; i < count; ++i) {
        raster.setClip(&pieces[i]);
        draw();
    }
    raster.setClip(&activeClip);
}

namespace {
bool waitsForDecoding(const std::shared_ptr<const Image>& image) {
    return image && !image->bitmap() && !image->decodeFailed() && !image->name().empty() &&
           (!image->path().empty() || image->encodedData() || image->pixelData());
}
} // namespace

void Renderer::noteUndecoded(const Layer& layer, int index) {
    auto note = [&](const std::shared_ptr<const Image>& image) {
        if (waitsForDecoding(image))
            undecoded.emplace_back(index, image);
    };
    if (auto* sprite = dynamic_cast<const SpriteSheetLayer*>(&layer))
        note(sprite->sheet());
    else
        note(layer.contents());
    if (auto* imageView = dynamic_cast<const ImageView*>(layer.delegate())) {
        note(imageView->displayedImage());
    } else if (auto* button = dynamic_cast<const Button*>(layer.delegate())) {
        note(button->currentBackgroundImage());
        note(button->currentImage());
    }
}

void Renderer::askForUndecoded() {
    // Every picture shown above the cover goes to the workers before any is drawn; the
    // drawing then decodes those they have not reached itself, so that a new screen's
    // pictures are decoded on several threads at once. What is drawn does not change: each
    // picture is decoded before it is drawn, whoever decodes it.
    for (const auto& [index, image] : undecoded)
        if (index >= cover && index >= notDrawnBelow)
            PictureCache::shared().prefetch(image, 0);
    // The last layer that covers the whole target with an opaque picture hides all below it
    // (those in a kept picture are not drawn at all).
    for (auto it = coverIfOpaque.rbegin();
         it != coverIfOpaque.rend() && it->first > cover && it->first >= notDrawnBelow; ++it)
        if (const Bitmap* pixels = bitmap(it->second); pixels && pixels->isOpaque()) {
            cover = it->first;
            break;
        }
    undecoded.clear();
    coverIfOpaque.clear();
}

void Renderer::drawLayer(const Layer& layer, const AffineTransform& parent, double parentOpacity,
                         const PixelRect* clip) {
    if (layer.isHidden())
        return;
    LayerState shown = layer.presentation();
    double opacity = parentOpacity * std::clamp(shown.opacity, 0.0, 1.0);
    if (opacity <= 0.001)
        return;
    int index = visited++;
    if (index == makeKeptAt)
        keepBelow(index);
    if (index < notDrawnBelow && subtreeEnds[static_cast<std::size_t>(index)] <= notDrawnBelow) {
        // The whole subtree is in the kept picture.
        visited = subtreeEnds[static_cast<std::size_t>(index)];
        return;
    }
    bool hidden = index < cover || index < notDrawnBelow;
    AffineTransform m = placement(shown, parent);
    const Rect& b = shown.bounds;
    Rect box = Rect::make(b.origin.x, b.origin.y, b.width(), b.height());

    if (!hidden) {
        drawingLayer = index;
        drawOwnContent(layer, box, m, opacity);
    }

    PixelRect childClip;
    const PixelRect* nextClip = clip;
    if (layer.masksToBounds()) {
        Rect onScreen = m.apply(box);
        PixelRect r{static_cast<int>(std::floor(onScreen.minX())),
                    static_cast<int>(std::floor(onScreen.minY())),
                    static_cast<int>(std::ceil(onScreen.maxX())),
                    static_cast<int>(std::ceil(onScreen.maxY()))};
        if (clip)
            r = {std::max(r.x0, clip->x0), std::max(r.y0, clip->y0), std::min(r.x1, clip->x1),
                 std::min(r.y1, clip->y1)};
        if (r.isEmpty()) {
            // Clipped away: its sublayers are skipped, but still counted as the cover's search
            // counted them, so that the later layers keep their places.
            for (const auto& child : layer.sublayers())
                visited += countShown(*child, opacity);
            return;
        }
        childClip = r;
        nextClip = &childClip;
    }
    if (layer.sublayers().empty())
        return;
    clipTo(nextClip);
    for (const auto& child : layer.sublayers())
        drawLayer(*child, m, opacity, nextClip);
    clipTo(clip);
}

void Renderer::drawOwnContent(const Layer& layer, const Rect& box, const AffineTransform& m,
                              double opacity) {
    if (!layer.backgroundColor().isClear())
        fillQuad(box, m, layer.backgroundColor(), opacity);
    if (auto* sprite = dynamic_cast<const SpriteSheetLayer*>(&layer)) {
        unsigned cell = sprite->currentCell();
        const auto& sheet = sprite->sheet();
        const Bitmap* pixels = sheet ? bitmap(sheet) : nullptr;
        if (pixels) {
            Rect cellPoints = sprite->cellRect(cell);
            double s = sheet->scaleFactor();
            Rect source = Rect::make(cellPoints.origin.x * s, cellPoints.origin.y * s,
                                     cellPoints.size.width * s, cellPoints.size.height * s);
            drawBitmap(*pixels, source, box, m, opacity);
        } else {
            std::string name = sheet ? sheet->name() : std::string("sprite sheet");
            drawPlaceholder(name, name + " #" + std::to_string(cell), box, m, opacity);
        }
    } else if (const auto& contents = layer.contents()) {
        drawImage(contents, box, m, opacity);
    }
    if (auto* view = dynamic_cast<const View*>(layer.delegate()))
        drawViewContent(*view, box, m, opacity);
}

void Renderer::drawViewContent(const View& view, const Rect& box, const AffineTransform& m,
                               double opacity) {
    if (auto* imageView = dynamic_cast<const ImageView*>(&view)) {
        if (auto image = imageView->displayedImage(); image && !image->name().empty())
            drawImage(image, box, m, opacity);
        return;
    }
    if (auto* label = dynamic_cast<const Label*>(&view)) {
        drawLabel(*label, box, m, opacity);
        return;
    }
    if (auto* button = dynamic_cast<const Button*>(&view)) {
        double shade = button->isHighlighted() && button->adjustsImageWhenHighlighted ? 0.6 : 1;
        double alpha =
            !button->isEnabled() && button->adjustsImageWhenDisabled ? opacity * 0.5 : opacity;
        if (auto bg = button->currentBackgroundImage(); bg && !bg->name().empty())
            drawImage(bg, box, m, alpha, shade);
        if (auto image = button->currentImage(); image && !image->name().empty()) {
            Size size = image->size();
            Rect dest = box;
            if (!image->isMissing() && size.width > 0 && size.height > 0) {
                double fit = std::min({1.0, box.width() / size.width, box.height() / size.height});
                dest = Rect::make(box.midX() - size.width * fit / 2,
                                  box.midY() - size.height * fit / 2, size.width * fit,
                                  size.height * fit);
            }
            drawImage(image, dest, m, alpha, shade);
        }
        forEachText(*button, box,
                    [&](const std::string& text, const Font& font, Color color, int alignment,
                        int lines, const Rect& at, bool solid) {
                        drawText(text, font, color, alignment, lines, at, m, alpha, solid);
                    });
    }
}

void Renderer::drawLabel(const Label& label, const Rect& box, const AffineTransform& m,
                         double opacity) {
    forEachText(label, box,
                [&](const std::string& text, const Font& font, Color color, int alignment,
                    int lines, const Rect& at, bool solid) {
                    drawText(text, font, color, alignment, lines, at, m, opacity, solid);
                });
}

PixelRect Renderer::reachOf(const Point corners[4]) {
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, corners[i].x), x1 = std::max(x1, corners[i].x);
        y0 = std::min(y0, corners[i].y), y1 = std::max(y1, corners[i].y);
    }
    return {static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
            static_cast<int>(std::ceil(x1)), static_cast<int>(std::ceil(y1))};
}

void Renderer::fillQuad(const Rect& rect, const AffineTransform& m, Color color, double opacity) {
    Point corners[4] = {
        m.apply(Point{rect.minX(), rect.minY()}), m.apply(Point{rect.maxX(), rect.minY()}),
        m.apply(Point{rect.maxX(), rect.maxY()}), m.apply(Point{rect.minX(), rect.maxY()})};
    drawUnhidden(reachOf(corners), [&] { raster.fillQuad(corners, color, opacity); });
}

void Renderer::drawBitmap(const Bitmap& pixels, const Rect& source, const Rect& dest,
                          const AffineTransform& m, double opacity, double shade) {
    if (source.width() <= 0 || source.height() <= 0)
        return;
    // Bitmap pixels → the destination rectangle → the screen.
    AffineTransform place = AffineTransform::makeTranslation(-source.minX(), -source.minY());
    place =
        AffineTransform::concat(place, AffineTransform::makeScale(dest.width() / source.width(),
                                                                  dest.height() / source.height()));
    place =
        AffineTransform::concat(place, AffineTransform::makeTranslation(dest.minX(), dest.minY()));
    AffineTransform toTarget = AffineTransform::concat(place, m);
    Point corners[4] = {toTarget.apply(Point{source.minX(), source.minY()}),
                        toTarget.apply(Point{source.maxX(), source.minY()}),
                        toTarget.apply(Point{source.maxX(), source.maxY()}),
                        toTarget.apply(Point{source.minX(), source.maxY()})};
    drawUnhidden(reachOf(corners),
                 [&] { raster.drawBitmap(pixels, source, toTarget, opacity, shade); });
}

void Renderer::drawImage(const std::shared_ptr<const Image>& image, const Rect& dest,
                         const AffineTransform& m, double opacity, double shade) {
    const Bitmap* pixels = bitmap(image);
    if (!pixels) {
        drawPlaceholder(image->name(), image->name(), dest, m, opacity);
        return;
    }
    drawBitmap(*pixels, Rect::make(0, 0, pixels->width(), pixels->height()), dest, m, opacity,
               shade);
}

void Renderer::drawPlaceholder(const std::string& name, const std::string& caption,
                               const Rect& dest, const AffineTransform& m, double opacity) {
    Color c = colourForName(name);
    fillQuad(dest, m, c, opacity * 0.85);
    fillQuad(Rect::make(dest.minX(), dest.minY(), dest.width(), std::min(1.0, dest.height())), m,
             Color::black(), opacity * 0.3);
    if (dest.width() >= 12 && dest.height() >= 8)
        drawText(caption, Font::system(kPlaceholderTextSize), {0.1, 0.1, 0.1, 1}, 1, 0,
                 dest.insetBy(2, 1), m, opacity);
}

void Renderer::drawText(const std::string& text, const Font& font, Color color, int alignment,
                        int lines, const Rect& box, const AffineTransform& m, double opacity,
                        bool solid) {
    if (text.empty() || color.isClear())
        return;
    const Bitmap* pixels =
        textBitmap(text, font, color, wrapWidthFor(lines, box), alignment, solid);
    if (!pixels)
        return;
    Size points{pixels->width() / scale, pixels->height() / scale};
    double x = box.minX();
    if (alignment == 1)
        x = box.midX() - points.width / 2;
    else if (alignment == 2)
        x = box.maxX() - points.width;
    double y = box.midY() - points.height / 2;
    drawBitmap(*pixels, Rect::make(0, 0, pixels->width(), pixels->height()),
               Rect::make(x, y, points.width, points.height), m, opacity * color.alpha);
}

const Bitmap* Renderer::bitmap(const std::shared_ptr<const Image>& image) {
    if (image && !image->bitmap() && !image->decodeFailed())
        decodedByDrawing.push_back(image->name());
    return PictureCache::shared().pixels(image);
}

int Renderer::wrapWidthFor(int lines, const Rect& box) const {
    return lines == 1 ? 0 : std::max(1, static_cast<int>(box.width() * scale));
}

std::string Renderer::textKey(const std::string& text, const Font& font, Color color, int wrapWidth,
                              int alignment, bool solid) const {
    int pixels = static_cast<int>(std::lround(font.size * scale));
    return font.family + (solid ? "\x1fsolid" : "") + '\x1f' + std::to_string(pixels) + '\x1f' +
           std::to_string(wrapWidth) + '\x1f' + std::to_string(channel(color.red)) + ',' +
           std::to_string(channel(color.green)) + ',' + std::to_string(channel(color.blue)) +
           '\x1f' + (wrapWidth > 0 ? std::to_string(alignment) : std::string()) + '\x1f' + text;
}

const Bitmap* Renderer::textBitmap(const std::string& text, const Font& font, Color color,
                                   int wrapWidth, int alignment, bool solid) {
    int pixels = static_cast<int>(std::lround(font.size * scale));
    std::string key = textKey(text, font, color, wrapWidth, alignment, solid);
    if (auto it = texts.find(key); it != texts.end())
        return it->second.get();
    if (texts.size() >= kMaxTextTextures)
        texts.clear();
    if (makingAhead)
        ++madeAhead;
    else
        madeByDrawing.push_back(text);
    std::shared_ptr<const Bitmap> made;
    if (TTF_Font* f = FontLibrary::shared().open(font, pixels)) {
        SDL_Color c{channel(color.red), channel(color.green), channel(color.blue), 255};
        SDL_Surface* surface = nullptr;
        TTF_Font* outlined = nullptr;
        int outline = 0;
        if (FontLibrary::isOutlineFamily(font.family) && !solid) {
            outline = outlineWidth(f);
            outlined = FontLibrary::shared().open(font, pixels, outline);
        }
        // Each line of a wrapped text sits as the label aligns it, not only the block: the
        // fonts are shared, so their alignment is set for every text.
        int lineAlignment = alignment == 1   ? TTF_WRAPPED_ALIGN_CENTER
                            : alignment == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                             : TTF_WRAPPED_ALIGN_LEFT;
        TTF_SetFontWrappedAlign(f, lineAlignment);
        if (outlined)
            TTF_SetFontWrappedAlign(outlined, lineAlignment);
        if (outlined)
            surface = outlineOnly(f, outlined, outline, text, c, wrapWidth);
        else if (wrapWidth > 0)
            surface =
                TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), c, static_cast<Uint32>(wrapWidth));
        else
            surface = TTF_RenderUTF8_Blended(f, text.c_str(), c);
        if (surface) {
            made = ImageDecoder::fromSurface(surface);
            SDL_FreeSurface(surface);
        }
    }
    texts[key] = made;
    return made.get();
}

} // namespace platform
