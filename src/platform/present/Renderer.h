#pragma once

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;

namespace platform {

class Layer;
class Label;
class View;

/// Draws a view and layer tree into an SDL renderer, back to front, with the values shown
/// at the current media time: transforms (projected onto the screen), opacity, clipping
/// (to the bounding box of a transformed clip), background colours, images, sprite-sheet
/// cells, labels and buttons. What the bundle lacks is drawn as a placeholder: a colour
/// derived from the file name, with the name (and a sprite sheet's cell) written small.
class Renderer {
public:
    /// `scale` is pixels per point.
    Renderer(SDL_Renderer* target, double scale);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Draws `root` with its top-left corner at the target's origin.
    void draw(const View& root);
    void drawLayerTree(const Layer& layer);

private:
    struct Clip;
    void drawLayer(const Layer& layer, const AffineTransform& parent, double parentOpacity,
                   const SDL_Rect* clip);
    void fillQuad(const Rect& rect, const AffineTransform& m, Color color, double opacity);
    void drawTexture(SDL_Texture* texture, const Rect& source, Size textureSize, const Rect& dest,
                     const AffineTransform& m, double opacity, double shade = 1);
    void drawImage(const std::shared_ptr<const Image>& image, const Rect& dest,
                   const AffineTransform& m, double opacity, double shade = 1);
    void drawPlaceholder(const std::string& name, const std::string& caption, const Rect& dest,
                         const AffineTransform& m, double opacity);
    void drawText(const std::string& text, const Font& font, Color color, int alignment, int lines,
                  const Rect& box, const AffineTransform& m, double opacity);
    void drawLabel(const Label& label, const Rect& box, const AffineTransform& m, double opacity);
    void drawViewContent(const View& view, const Rect& box, const AffineTransform& m,
                         double opacity);
    SDL_Texture* texture(const Image& image, Size& size);
    SDL_Texture* pixelTexture(const Image& image, Size& size);
    SDL_Texture* textTexture(const std::string& text, const Font& font, Color color, int wrapWidth,
                             Size& size);

    SDL_Renderer* renderer;
    double scale;
    std::map<std::string, SDL_Texture*> images;
    // Images in memory, one texture per name, refilled when a new image of the name arrives.
    struct PixelEntry {
        SDL_Texture* texture = nullptr;
        std::uint64_t serial = 0;
        int width = 0, height = 0;
    };
    std::map<std::string, PixelEntry> pixelImages;
    struct TextEntry {
        SDL_Texture* texture = nullptr;
        Size size;
    };
    std::unordered_map<std::string, TextEntry> texts;
};

} // namespace platform
