#pragma once

#include "platform/animation/Layer.h"

namespace platform {

/// A layer that shows one cell of a sprite sheet, chosen by the animatable unsigned cell
/// index "sampleIndex". Cells count from 1 in reading order (left to right, then top to
/// bottom); a row holds sheet width ÷ cell width cells. A new layer has the cell size as its
/// bounds and shows cell 1. While an animation of "sampleIndex" runs the layer shows the
/// animated value truncated toward zero (at least 1); once it is removed, its own index.
class SpriteSheetLayer : public Layer {
public:
    static constexpr const char* kSampleIndexKey = "sampleIndex";

    static std::shared_ptr<SpriteSheetLayer> make(std::shared_ptr<const Image> sheet,
                                                  Size cellSize);
    SpriteSheetLayer(std::shared_ptr<const Image> sheet, Size cellSize);

    const std::shared_ptr<const Image>& sheet() const { return contents(); }
    Size cellSize() const { return cell; }
    /// The sheet's size in points: the image's, or the size told for a sheet whose file is
    /// missing (so that a placeholder still knows its cell).
    Size sheetSize() const;
    void setSheetSize(Size points) { toldSheetSize = points; }
    unsigned columns() const;

    unsigned sampleIndex() const;
    void setSampleIndex(unsigned index) { setValueForKey(kSampleIndexKey, index); }
    /// The cell shown now (presentation value).
    unsigned currentCell() const;
    /// Where cell `index` lies in the sheet, in points.
    Rect cellRect(unsigned index) const;

    /// The cell for a presentation value of "sampleIndex".
    static unsigned cellForValue(double value);

private:
    Size cell;
    std::optional<Size> toldSheetSize;
};

} // namespace platform
