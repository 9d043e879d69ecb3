#pragma once

#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/present/Rasterizer.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class Layer;
struct LayerState;
class Label;
class View;

/// Draws a view and layer tree into pixels with our rasterizer, back to front, with the
/// values shown at the current media time: transforms (projected onto the screen), opacity,
/// clipping (to the bounding box of a transformed clip), background colours, images,
/// sprite-sheet cells, labels and buttons. What the bundle lacks is drawn as a placeholder: a
/// colour derived from the file name, with the name (and a sprite sheet's cell) written
/// small.
///
/// Image files are decoded into premultiplied bitmaps kept with their `Image` while the
/// process's PictureCache keeps them; text is rendered once per text, face, size and colour
/// and kept here. The texts of views asked for with `DrawAhead` are made after a drawing, a
/// little each time, and their pictures decoded by the workers, so that the drawing that
/// first shows them finds them made.
///
/// Under a layer that keeps what lies below it (Layer::setKeepsWhatLiesBelow), the target as
/// drawn up to that layer is kept as one picture once two drawings in a row have drawn the
/// same below it, and copied in place of those layers while every one of them draws what it
/// drew then: its place, size, transform, opacity, clip, colour, picture, sprite cell, text
/// and button state. Any change below draws them again. The pixels are those a full drawing
/// gives, to the last bit.
class Renderer {
public:
    /// `scale` is pixels per point.
    Renderer(PixelTarget target, double scale);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Draws `root` with its top-left corner at the target's origin, over `background`
    /// where the tree leaves the target uncovered (without one, over what the target holds).
    void draw(const View& root, std::optional<Color> background = std::nullopt);
    void setFastPaths(bool on) { raster.setFastPaths(on); }
    /// Whatever a later layer covers opaquely is left out of the drawing (see `Occluder`)
    /// unless this is switched off; the picture is the same either way, which tests compare.
    void setLeavesOutHidden(bool on) { leavesOutHidden = on; }
    void drawLayerTree(const Layer& layer, std::optional<Color> background = std::nullopt);

    /// The time each drawing may spend, after drawing, making the texts of the trees asked
    /// for with `DrawAhead` (at least one text a drawing while any wait).
    static constexpr double kAheadSeconds = 0.002;
    /// The pictures of those trees are asked for from the decoding workers when the trees
    /// are taken, and kept this long (media time) once decoded, drawn or not.
    static constexpr double kPicturesAheadSeconds = 5.0;
    /// The texts the last drawing had to make itself, as they read.
    const std::vector<std::string>& textsMadeByLastDrawing() const { return madeByDrawing; }
    /// The pictures the last drawing had to decode itself (or wait for), by file name.
    const std::vector<std::string>& picturesDecodedByLastDrawing() const {
        return decodedByDrawing;
    }
    /// The fills and pictures of the last drawing that were left out, wholly or in part,
    /// because later layers hid them.
    std::size_t drawingsCutByLastDrawing() const { return cutByDrawing; }
    /// Texts made ahead so far, and those still waiting to be.
    std::size_t textsMadeAhead() const { return madeAhead; }
    std::size_t textsWaitingAhead() const { return textsAhead.size(); }
    /// The last drawing showed the kept picture of what lies below a layer instead of
    /// drawing those layers.
    bool lastDrawingShowedKeptPicture() const { return reusingKept; }
    /// The last drawing made a new kept picture (a copy of the whole target).
    bool lastDrawingMadeKeptPicture() const { return madeKept; }
    /// From now on a piece of memory is written through after each drawing (see
    /// `kWarmPixelsPerDrawing`), until the first kept picture's is, and then the memory
    /// the rasterizer keeps spare for resampled copies (`Rasterizer::warmCopyMemory`): fresh
    /// pages for a whole target, or for a pop-up's copy, cost the drawing that first takes
    /// them more than its frame in page faults. For the window, which draws for the process's
    /// life.
    void setWarmsMemoryAhead(bool on) { warmsMemoryAhead = on; }
    /// Whether the memory a first kept picture takes is written through already.
    bool keptMemoryIsWarm() const;
    static constexpr std::size_t kWarmPixelsPerDrawing = 1u << 16;

private:
    /// A text as a drawing would make it.
    struct TextJob {
        std::string text;
        Font font;
        Color color;
        int wrapWidth = 0;
        int alignment = 0;
        bool solid = false;
    };
    void prepareAhead();
    void warmKeptMemory();
    void noteTextsOf(const View& view);
    void drawWithCover(const Layer& layer, const AffineTransform& base,
                       std::optional<Color> background);
    static AffineTransform placement(const LayerState& shown, const AffineTransform& parent);
    static int countShown(const Layer& layer, double parentOpacity);
    void findCover(const Layer& layer, const AffineTransform& parent, double parentOpacity,
                   const PixelRect* clip);
    /// The pixels a layer's own fill or picture covers with opaque colour.
    void noteOccluder(const Layer& layer, int index, const Rect& box, const AffineTransform& m,
                      const PixelRect* clip);
    void keepOccludersAboveCover();
    static PixelRect clipOf(const Rect& box, const AffineTransform& m, const PixelRect* clip);
    static PixelRect reachOf(const Point corners[4]);
    void clipTo(const PixelRect* clip);
    /// Runs `draw` (a fill or a picture of the layer being drawn, reaching the pixels `reach`)
    /// where no later layer hides what it draws.
    template <class Draw> void drawUnhidden(const PixelRect& reach, Draw&& draw);
    void noteUndecoded(const Layer& layer, int index);
    /// Appends to `below` what `layer` draws of its own, placed by `m` with `opacity`: what
    /// `drawOwnContent` reads, so that two drawings that note the same draw the same.
    void noteOwnDrawing(const Layer& layer, const Rect& box, const AffineTransform& m,
                        double opacity, bool clipped);
    /// Whether the kept picture serves (`reusingKept`), and at which layer index this
    /// drawing keeps a new one (-1: none). `cleared`: the drawing starts from a colour.
    int planKeptPicture(bool cleared);
    void keepBelow(int layers);
    void askForUndecoded();
    void drawLayer(const Layer& layer, const AffineTransform& parent, double parentOpacity,
                   const PixelRect* clip);
    void drawOwnContent(const Layer& layer, const Rect& box, const AffineTransform& m,
                        double opacity);
    void fillQuad(const Rect& rect, const AffineTransform& m, Color color, double opacity);
    void drawBitmap(const Bitmap& bitmap, const Rect& source, const Rect& dest,
                    const AffineTransform& m, double opacity, double shade = 1);
    void drawImage(const std::shared_ptr<const Image>& image, const Rect& dest,
                   const AffineTransform& m, double opacity, double shade = 1);
    void drawPlaceholder(const std::string& name, const std::string& caption, const Rect& dest,
                         const AffineTransform& m, double opacity);
    /// `solid`: an outline face drawn with its letters filled.
    void drawText(const std::string& text, const Font& font, Color color, int alignment, int lines,
                  const Rect& box, const AffineTransform& m, double opacity, bool solid = false);
    void drawLabel(const Label& label, const Rect& box, const AffineTransform& m, double opacity);
    void drawViewContent(const View& view, const Rect& box, const AffineTransform& m,
                         double opacity);
    /// The decoded pixels of an image; null when it cannot be decoded.
    const Bitmap* bitmap(const std::shared_ptr<const Image>& image);
    /// What a text is kept under: the text and every way of drawing it that changes its pixels.
    std::string textKey(const std::string& text, const Font& font, Color color, int wrapWidth,
                        int alignment, bool solid) const;
    /// `alignment` (0 left, 1 centred, 2 right) places each line of a wrapped text.
    const Bitmap* textBitmap(const std::string& text, const Font& font, Color color, int wrapWidth,
                             int alignment, bool solid);
    /// The width lines are wrapped at in a box (0: one line).
    int wrapWidthFor(int lines, const Rect& box) const;

    Rasterizer raster;
    double scale;
    int visited = 0; // layers met so far in drawing order
    int cover = -1;  // the last layer that hides the whole target, or -1
    // Pixels that a layer covers opaquely, found before drawing: what an earlier layer would
    // draw there is left out, as the cover's whole target is (a shop's pop-up over the title,
    // a table's rows). `layer` is the covering layer's index, the least of those merged.
    struct Occluder {
        PixelRect pixels;
        int layer = 0;
    };
    std::vector<Occluder> occluders;
    bool leavesOutHidden = true;
    std::size_t cutByDrawing = 0;
    int drawingLayer = -1; // the index of the layer whose own content is being drawn
    PixelRect activeClip;  // the clip in force, within the target
    // Found by the cover's search, by layer index: the pictures shown that are not decoded
    // yet, and the layers that would hide the whole target if their picture is opaque.
    std::vector<std::pair<int, std::shared_ptr<const Image>>> undecoded;
    std::vector<std::pair<int, std::shared_ptr<const Image>>> coverIfOpaque;
    std::unordered_map<std::string, std::shared_ptr<const Bitmap>> texts;
    std::deque<TextJob> textsAhead;
    std::vector<std::string> madeByDrawing;
    std::vector<std::string> decodedByDrawing;
    // What lies below the layer that keeps it (see the class comment): this drawing's notes,
    // made by the cover's search, layer i's in below[belowStarts[i], belowStarts[i + 1])
    // after the ground's, and the last drawing's.
    int keeperIndex = -1; // the last keeping layer's index, or -1
    std::string below;
    std::vector<std::size_t> belowStarts;
    std::vector<std::shared_ptr<const Image>> belowImages;
    struct Notes {
        std::string notes;
        std::vector<std::size_t> starts;
    };
    Notes last;
    // By j: the drawings in a row in which layers [0, j) drew the same.
    std::vector<int> steadyFor;
    // By layer index, one past the last index of its subtree.
    std::vector<int> subtreeEnds;
    // The kept picture: the target as drawn up to layer `layers`, those layers' notes, and
    // their images (held, so that no other image takes one's place in memory meanwhile).
    struct KeptBelow {
        int layers = 0;
        std::string notes;
        std::vector<std::shared_ptr<const Image>> images;
        std::vector<std::uint32_t> pixels;
    };
    KeptBelow kept;
    bool warmsMemoryAhead = false;
    std::vector<std::uint32_t> warmKept; // the first kept picture's memory, written ahead
    /// Drawings the layers up to a higher place must hold still before a kept picture is
    /// made again there.
    static constexpr int kSteadyDrawings = 30;
    bool reusingKept = false;
    bool madeKept = false;
    int makeKeptAt = -1;
    int notDrawnBelow = -1; // layers of a smaller index draw nothing of their own
    std::size_t madeAhead = 0;
    bool makingAhead = false;
};

} // namespace platform
