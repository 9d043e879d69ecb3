#include "platform/animation/SpriteSheetLayer.h"

#include <cmath>
#include <limits>

namespace platform {

std::shared_ptr<SpriteSheetLayer> SpriteSheetLayer::make(std::shared_ptr<const Image> sheet,
                                                         Size cellSize) {
    return std::make_shared<SpriteSheetLayer>(std::move(sheet), cellSize);
}

SpriteSheetLayer::SpriteSheetLayer(std::shared_ptr<const Image> sheet, Size cellSize)
    : cell(cellSize) {
    setContents(std::move(sheet));
    setBounds(Rect::make(0, 0, cellSize.width, cellSize.height));
    setValueForKey(kSampleIndexKey, 1);
}

Size SpriteSheetLayer::sheetSize() const {
    if (toldSheetSize)
        return *toldSheetSize;
    return contents() ? contents()->size() : Size{};
}

unsigned SpriteSheetLayer::columns() const {
    if (cell.width <= 0)
        return 1;
    // Callers pass cell sizes as 32-bit floats, so a 64.4-point cell arrives a little wide:
    // allow for that rounding, or a sheet exactly 16 such cells wide would hold only 15.
    double n = std::floor(sheetSize().width / cell.width * (1 + 1e-6));
    return n >= 1 ? static_cast<unsigned>(n) : 1;
}

unsigned SpriteSheetLayer::cellForValue(double value) {
    // An unsigned index: the value truncated toward zero; cell 0 does not exist.
    if (!(value >= 1))
        return 1;
    if (value >= static_cast<double>(std::numeric_limits<unsigned>::max()))
        return std::numeric_limits<unsigned>::max();
    return static_cast<unsigned>(value);
}

unsigned SpriteSheetLayer::sampleIndex() const {
    return cellForValue(valueForKey(kSampleIndexKey, 1));
}

unsigned SpriteSheetLayer::currentCell() const {
    auto state = presentation();
    auto it = state.numbers.find(kSampleIndexKey);
    return cellForValue(it == state.numbers.end() ? 1 : it->second);
}

Rect SpriteSheetLayer::cellRect(unsigned index) const {
    unsigned n = columns();
    unsigned i = (index == 0 ? 1 : index) - 1;
    return Rect::make((i % n) * cell.width, (i / n) * cell.height, cell.width, cell.height);
}

} // namespace platform
