#include "platform/present/Renderer.h"

#include "platform/animation/Layer.h"
#include "platform/animation/SpriteSheetLayer.h"
#include "platform/foundation/Log.h"
#include "platform/present/FontLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr std::size_t kMaxTextTextures = 512;
constexpr std::size_t kMaxPixelTextures = 8;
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

// Keeps only the outline of a glyph run: the outlined rendering less the plain one.
SDL_Surface* outlineOnly(TTF_Font* font, const std::string& text, SDL_Color color, int width) {
    int outline = std::max(1, TTF_FontHeight(font) / 24);
    TTF_SetFontOutline(font, outline);
    SDL_Surface* outer = width > 0 ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), color,
                                                                    static_cast<Uint32>(width))
                                   : TTF_RenderUTF8_Blended(font, text.c_str(), color);
    TTF_SetFontOutline(font, 0);
    SDL_Surface* inner = width > 0 ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), color,
                                                                    static_cast<Uint32>(width))
                                   : TTF_RenderUTF8_Blended(font, text.c_str(), color);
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
} // namespace

Renderer::Renderer(SDL_Renderer* target, double pixelsPerPoint)
    : renderer(target), scale(pixelsPerPoint) {
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    static bool imagesReady = false;
    if (!imagesReady) {
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        imagesReady = true;
    }
}

Renderer::~Renderer() {
    for (auto& [name, t] : images)
        if (t)
            SDL_DestroyTexture(t);
    for (auto& [name, entry] : pixelImages)
        if (entry.texture)
            SDL_DestroyTexture(entry.texture);
    for (auto& [key, entry] : texts)
        if (entry.texture)
            SDL_DestroyTexture(entry.texture);
}

void Renderer::draw(const View& root) {
    Rect frame = root.frame();
    AffineTransform base = AffineTransform::makeTranslation(-frame.minX(), -frame.minY());
    base = AffineTransform::concat(base, AffineTransform::makeScale(scale, scale));
    // The root's own placement is undone so that it fills the target from its origin.
    drawLayer(*root.layer(), base, 1, nullptr);
}

void Renderer::drawLayerTree(const Layer& layer) {
    drawLayer(layer, AffineTransform::makeScale(scale, scale), 1, nullptr);
}

void Renderer::drawLayer(const Layer& layer, const AffineTransform& parent, double parentOpacity,
                         const SDL_Rect* clip) {
    if (layer.isHidden())
        return;
    LayerState shown = layer.presentation();
    double opacity = parentOpacity * std::clamp(shown.opacity, 0.0, 1.0);
    if (opacity <= 0.001)
        return;
    const Rect& b = shown.bounds;
    Point anchor{b.origin.x + b.size.width * shown.anchorPoint.x,
                 b.origin.y + b.size.height * shown.anchorPoint.y};
    AffineTransform m = AffineTransform::makeTranslation(-anchor.x, -anchor.y);
    m = AffineTransform::concat(m, shown.transform.affine());
    m = AffineTransform::concat(
        m, AffineTransform::makeTranslation(shown.position.x, shown.position.y));
    m = AffineTransform::concat(m, parent);
    Rect box = Rect::make(b.origin.x, b.origin.y, b.width(), b.height());

    if (!layer.backgroundColor().isClear())
        fillQuad(box, m, layer.backgroundColor(), opacity);

    if (auto* sprite = dynamic_cast<const SpriteSheetLayer*>(&layer)) {
        unsigned cell = sprite->currentCell();
        const auto& sheet = sprite->sheet();
        Size texSize;
        SDL_Texture* t = sheet && !sheet->isMissing() ? texture(*sheet, texSize) : nullptr;
        if (t) {
            Rect cellPoints = sprite->cellRect(cell);
            double s = sheet->scaleFactor();
            Rect source = Rect::make(cellPoints.origin.x * s, cellPoints.origin.y * s,
                                     cellPoints.size.width * s, cellPoints.size.height * s);
            drawTexture(t, source, texSize, box, m, opacity);
        } else {
            std::string name = sheet ? sheet->name() : std::string("sprite sheet");
            drawPlaceholder(name, name + " #" + std::to_string(cell), box, m, opacity);
        }
    } else if (const auto& contents = layer.contents()) {
        drawImage(contents, box, m, opacity);
    }
    if (auto* view = dynamic_cast<const View*>(layer.delegate()))
        drawViewContent(*view, box, m, opacity);

    SDL_Rect childClip;
    const SDL_Rect* nextClip = clip;
    if (layer.masksToBounds()) {
        Rect onScreen = m.apply(box);
        SDL_Rect r{static_cast<int>(std::floor(onScreen.minX())),
                   static_cast<int>(std::floor(onScreen.minY())),
                   static_cast<int>(std::ceil(onScreen.maxX()) - std::floor(onScreen.minX())),
                   static_cast<int>(std::ceil(onScreen.maxY()) - std::floor(onScreen.minY()))};
        if (clip && !SDL_IntersectRect(&r, clip, &childClip))
            return;
        if (!clip)
            childClip = r;
        if (childClip.w <= 0 || childClip.h <= 0)
            return;
        nextClip = &childClip;
    }
    if (layer.sublayers().empty())
        return;
    AffineTransform childBase = m;
    SDL_RenderSetClipRect(renderer, nextClip);
    for (const auto& child : layer.sublayers())
        drawLayer(*child, childBase, opacity, nextClip);
    SDL_RenderSetClipRect(renderer, clip);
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
        std::string title = button->currentTitle();
        if (!title.empty())
            drawText(title, button->titleLabel().font, button->currentTitleColor(), 1, 1, box, m,
                     alpha);
    }
}

void Renderer::drawLabel(const Label& label, const Rect& box, const AffineTransform& m,
                         double opacity) {
    if (label.text.empty())
        return;
    int alignment = label.textAlignment == TextAlignment::Left     ? 0
                    : label.textAlignment == TextAlignment::Center ? 1
                                                                   : 2;
    if (label.shadowColor && !label.shadowColor->isClear())
        drawText(label.text, label.font, *label.shadowColor, alignment, label.numberOfLines,
                 box.offsetBy(label.shadowOffset.width, label.shadowOffset.height), m, opacity);
    drawText(label.text, label.font, label.textColor, alignment, label.numberOfLines, box, m,
             opacity);
}

void Renderer::fillQuad(const Rect& rect, const AffineTransform& m, Color color, double opacity) {
    SDL_Color c{channel(color.red), channel(color.green), channel(color.blue),
                channel(color.alpha * opacity)};
    Point corners[4] = {
        m.apply(Point{rect.minX(), rect.minY()}), m.apply(Point{rect.maxX(), rect.minY()}),
        m.apply(Point{rect.maxX(), rect.maxY()}), m.apply(Point{rect.minX(), rect.maxY()})};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = {{static_cast<float>(corners[i].x), static_cast<float>(corners[i].y)}, c, {0, 0}};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer, nullptr, v, 4, indices, 6);
}

void Renderer::drawTexture(SDL_Texture* t, const Rect& source, Size textureSize, const Rect& dest,
                           const AffineTransform& m, double opacity, double shade) {
    if (textureSize.width <= 0 || textureSize.height <= 0)
        return;
    SDL_Color c{channel(shade), channel(shade), channel(shade), channel(opacity)};
    Point corners[4] = {
        m.apply(Point{dest.minX(), dest.minY()}), m.apply(Point{dest.maxX(), dest.minY()}),
        m.apply(Point{dest.maxX(), dest.maxY()}), m.apply(Point{dest.minX(), dest.maxY()})};
    float u0 = static_cast<float>(source.minX() / textureSize.width);
    float u1 = static_cast<float>(source.maxX() / textureSize.width);
    float v0 = static_cast<float>(source.minY() / textureSize.height);
    float v1 = static_cast<float>(source.maxY() / textureSize.height);
    SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = {{static_cast<float>(corners[i].x), static_cast<float>(corners[i].y)}, c, uv[i]};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer, t, v, 4, indices, 6);
}

void Renderer::drawImage(const std::shared_ptr<const Image>& image, const Rect& dest,
                         const AffineTransform& m, double opacity, double shade) {
    Size size;
    SDL_Texture* t = image->isMissing() ? nullptr : texture(*image, size);
    if (!t) {
        drawPlaceholder(image->name(), image->name(), dest, m, opacity);
        return;
    }
    drawTexture(t, Rect::make(0, 0, size.width, size.height), size, dest, m, opacity, shade);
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
                        int lines, const Rect& box, const AffineTransform& m, double opacity) {
    if (text.empty() || color.isClear())
        return;
    int wrap = lines == 1 ? 0 : std::max(1, static_cast<int>(box.width() * scale));
    Size size;
    SDL_Texture* t = textTexture(text, font, color, wrap, size);
    if (!t)
        return;
    Size points{size.width / scale, size.height / scale};
    double x = box.minX();
    if (alignment == 1)
        x = box.midX() - points.width / 2;
    else if (alignment == 2)
        x = box.maxX() - points.width;
    double y = box.midY() - points.height / 2;
    drawTexture(t, Rect::make(0, 0, size.width, size.height), size,
                Rect::make(x, y, points.width, points.height), m, opacity * color.alpha);
}

SDL_Texture* Renderer::pixelTexture(const Image& image, Size& size) {
    const auto* pixels = image.pixelData();
    int w = static_cast<int>(image.pixelSize().width);
    int h = static_cast<int>(image.pixelSize().height);
    auto it = pixelImages.find(image.name());
    if (it == pixelImages.end()) {
        if (pixelImages.size() >= kMaxPixelTextures) {
            for (auto& [name, entry] : pixelImages)
                if (entry.texture)
                    SDL_DestroyTexture(entry.texture);
            pixelImages.clear();
        }
        it = pixelImages.emplace(image.name(), PixelEntry{}).first;
    }
    PixelEntry& entry = it->second;
    if (entry.texture && (entry.width != w || entry.height != h)) {
        SDL_DestroyTexture(entry.texture);
        entry = PixelEntry{};
    }
    if (!entry.texture) {
        entry.texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!entry.texture) {
            Log::once("pixels:" + image.name(),
                      "Cannot make a texture for " + image.name() + ": " + SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        entry.width = w;
        entry.height = h;
    }
    if (entry.serial != image.pixelSerial()) {
        SDL_UpdateTexture(entry.texture, nullptr, pixels->data(), w * 4);
        entry.serial = image.pixelSerial();
    }
    size = {static_cast<double>(w), static_cast<double>(h)};
    return entry.texture;
}

SDL_Texture* Renderer::texture(const Image& image, Size& size) {
    if (image.pixelData())
        return pixelTexture(image, size);
    std::string key = image.path().string();
    auto it = images.find(key);
    if (it == images.end()) {
        SDL_Texture* t = nullptr;
        if (SDL_Surface* surface = IMG_Load(key.c_str())) {
            t = SDL_CreateTextureFromSurface(renderer, surface);
            SDL_FreeSurface(surface);
        }
        if (!t)
            Log::once("decode:" + key, "Cannot decode image " + key + ": " + IMG_GetError());
        else
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        it = images.emplace(key, t).first;
    }
    if (it->second) {
        int w = 0, h = 0;
        SDL_QueryTexture(it->second, nullptr, nullptr, &w, &h);
        size = {static_cast<double>(w), static_cast<double>(h)};
    }
    return it->second;
}

SDL_Texture* Renderer::textTexture(const std::string& text, const Font& font, Color color,
                                   int wrapWidth, Size& size) {
    int pixels = static_cast<int>(std::lround(font.size * scale));
    std::string key = font.family + '\x1f' + std::to_string(pixels) + '\x1f' +
                      std::to_string(wrapWidth) + '\x1f' + std::to_string(channel(color.red)) +
                      ',' + std::to_string(channel(color.green)) + ',' +
                      std::to_string(channel(color.blue)) + '\x1f' + text;
    if (auto it = texts.find(key); it != texts.end()) {
        size = it->second.size;
        return it->second.texture;
    }
    if (texts.size() >= kMaxTextTextures) {
        for (auto& [k, entry] : texts)
            if (entry.texture)
                SDL_DestroyTexture(entry.texture);
        texts.clear();
    }
    TextEntry entry;
    if (TTF_Font* f = FontLibrary::shared().open(font, pixels)) {
        SDL_Color c{channel(color.red), channel(color.green), channel(color.blue), 255};
        SDL_Surface* surface = nullptr;
        if (FontLibrary::isOutlineFamily(font.family))
            surface = outlineOnly(f, text, c, wrapWidth);
        else if (wrapWidth > 0)
            surface =
                TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), c, static_cast<Uint32>(wrapWidth));
        else
            surface = TTF_RenderUTF8_Blended(f, text.c_str(), c);
        if (surface) {
            entry.texture = SDL_CreateTextureFromSurface(renderer, surface);
            entry.size = {static_cast<double>(surface->w), static_cast<double>(surface->h)};
            SDL_FreeSurface(surface);
            if (entry.texture)
                SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        }
    }
    texts[key] = entry;
    size = entry.size;
    return entry.texture;
}

} // namespace platform
