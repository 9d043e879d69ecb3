/*
 * Holds a cell's reuse identifier and selected flag; the base setSelected ignores its animation
 * argument.
 */
#include "platform/ui/TableViewCell.h"

namespace platform {

TableViewCell::TableViewCell(const Rect& frame, std::string reuseIdentifier)
    : View(frame), _reuseIdentifier(std::move(reuseIdentifier)) {
}

void TableViewCell::setSelected(bool selected, bool) {
    _selected = selected;
}

} // namespace platform
