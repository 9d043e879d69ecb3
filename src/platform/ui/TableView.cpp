/*
 * Measures every row up front but keeps cells only for those in sight. reloadData asks for counts,
 * titles and heights, and measure stores the running offsets in _sections, which the rect lookups,
 * hit tests and scrolling read. Each scroll runs layoutRows, which moves cells between _shown and
 * the _reusable pool. Changed counts or heights therefore take effect only after reloadData. The
 * selection is kept as an index path, apart from the cells.
 */
#include "platform/ui/TableView.h"

#include "platform/ui/Label.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <utility>

namespace platform {

std::shared_ptr<TableView> TableView::make(const Rect& frame, Style style) {
    return std::make_shared<TableView>(frame, style);
}

TableView::TableView(const Rect& frame, Style style) : ScrollView(frame), _style(style) {
    // The rows are laid out before onScroll runs, so a listener already finds the cells for the
    // new offset.
    didScroll = [this](ScrollView&) {
        layoutRows();
        if (onScroll)
            onScroll(*this);
    };
}

int TableView::numberOfRows(int section) const {
    if (section < 0 || section >= numberOfSections())
        return 0;
    return static_cast<int>(_sections[static_cast<std::size_t>(section)].rowTops.size());
}

// Stacks the sections from y 0 downwards. In a plain table with the default sizes, a titled
// section of two rows has a header of 22, row tops at 22 and 66 and its bottom at 110; grouped,
// the gap makes the header 32 and moves the rest down by 10.
void TableView::measure() {
    _sections.clear();
    if (!_dataSource)
        return;
    int sections = std::max(0, _dataSource->numberOfSections(*this));
    double y = 0;
    for (int s = 0; s < sections; ++s) {
        Section section;
        section.top = y;
        section.title = _dataSource->titleForHeader(*this, s);
        section.headerHeight = (_style == Style::Grouped ? kGroupedGap : 0) +
                               (section.title ? sectionHeaderHeight : 0);
        y += section.headerHeight;
        int rows = std::max(0, _dataSource->numberOfRows(*this, s));
        for (int r = 0; r < rows; ++r) {
            double height = rowHeight;
            if (_delegate)
                height = _delegate->heightForRow(*this, {s, r}).value_or(rowHeight);
            section.rowTops.push_back(y);
            section.rowHeights.push_back(std::max(0.0, height));
            y += section.rowHeights.back();
        }
        section.bottom = y;
        _sections.push_back(std::move(section));
    }
    setContentSize({bounds().width(), y});
}

double TableView::totalHeight() const {
    return _sections.empty() ? 0 : _sections.back().bottom;
}

// An unknown path gives the empty rect, which reloadData, selectRow and scrollToRow use as their
// test for a row that does not exist.
Rect TableView::rectForRow(IndexPath path) const {
    if (path.section < 0 || path.section >= numberOfSections() || path.row < 0 ||
        path.row >= numberOfRows(path.section))
        return {};
    const Section& section = _sections[static_cast<std::size_t>(path.section)];
    auto row = static_cast<std::size_t>(path.row);
    return Rect::make(rowInset(), section.rowTops[row], bounds().width() - 2 * rowInset(),
                      section.rowHeights[row]);
}

Rect TableView::rectForHeader(int section) const {
    if (section < 0 || section >= numberOfSections())
        return {};
    const Section& s = _sections[static_cast<std::size_t>(section)];
    return Rect::make(0, s.top, bounds().width(), s.headerHeight);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) const {
    for (int s = 0; s < numberOfSections(); ++s)
        for (int r = 0; r < numberOfRows(s); ++r)
            if (rectForRow({s, r}).contains(point))
                return IndexPath{s, r};
    return std::nullopt;
}

void TableView::recycle(Shown shown) {
    if (shown.separator)
        shown.separator->removeFromSuperview();
    if (!shown.cell)
        return;
    shown.cell->removeFromSuperview();
    // Cleared before the cell enters the pool, so the highlight does not turn up on the next row
    // that gets this cell.
    shown.cell->setSelected(false, false);
    _reusable[shown.cell->reuseIdentifier()].push_back(std::move(shown.cell));
}

// Hands over the cell pooled last, together with the table's hold on it; on null the data source
// has to make a new one.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier) {
    auto found = _reusable.find(identifier);
    if (found == _reusable.end() || found->second.empty())
        return nullptr;
    auto cell = std::move(found->second.back());
    found->second.pop_back();
    return cell;
}

void TableView::reloadData() {
    auto shown = std::move(_shown);
    // A moved-from map is valid but not promised to be empty.
    _shown.clear();
    for (auto& [path, entry] : shown)
        recycle(std::move(entry));
    for (auto& [section, header] : _headers)
        header->removeFromSuperview();
    _headers.clear();
    measure();
    // The selection follows the position, not the content: it stays on the same path if that still
    // has a row and is dropped otherwise.
    if (_selected && rectForRow(*_selected).isEmpty())
        _selected.reset();
    layoutRows();
}

void TableView::layoutRows() {
    Rect sight = bounds();
    // Rows that left the sight give their cells back first, so the new rows can reuse them.
    for (auto it = _shown.begin(); it != _shown.end();) {
        if (!rectForRow(it->first).intersects(sight)) {
            recycle(std::move(it->second));
            it = _shown.erase(it);
        } else {
            ++it;
        }
    }
    for (int s = 0; s < numberOfSections(); ++s) {
        Rect headerRect = rectForHeader(s);
        const auto& title = _sections[static_cast<std::size_t>(s)].title;
        // Headers are made once for each titled section, in sight or not, and stay until
        // reloadData. The label fills the lower sectionHeaderHeight of the header, below a grouped
        // table's gap.
        if (title && !_headers.count(s)) {
            auto label = Label::make(
                Rect::make(headerRect.minX() + 10 + rowInset(),
                           headerRect.maxY() - sectionHeaderHeight,
                           headerRect.width() - 20 - 2 * rowInset(), sectionHeaderHeight),
                *title, Font::boldSystem(15), headerTextColor, TextAlignment::Left);
            addSubview(label);
            _headers[s] = label;
        }
        for (int r = 0; r < numberOfRows(s); ++r) {
            IndexPath path{s, r};
            Rect rect = rectForRow(path);
            if (!rect.intersects(sight) || _shown.count(path) || !_dataSource)
                continue;
            Shown entry;
            entry.cell = _dataSource->cellForRow(*this, path);
            // Without a cell the row is not entered in _shown, so the next layout asks for it
            // again.
            if (!entry.cell)
                continue;
            entry.cell->setFrame(rect);
            entry.cell->layoutSubviews();
            // A pooled cell comes back unselected, so the selected row has to be marked again when
            // it scrolls into sight.
            entry.cell->setSelected(_selected == path, false);
            addSubview(entry.cell);
            // Added after the cell so that the line lies over it; in a row from 0 to 44 it takes
            // 43 to 44.
            if (separatorStyle == SeparatorStyle::SingleLine) {
                entry.separator =
                    View::make(Rect::make(rect.minX(), rect.maxY() - 1, rect.width(), 1));
                entry.separator->setBackgroundColor(separatorColor);
                entry.separator->userInteractionEnabled = false;
                addSubview(entry.separator);
            }
            _shown.emplace(path, std::move(entry));
        }
    }
}

TableViewCell* TableView::cellForRow(IndexPath path) const {
    auto found = _shown.find(path);
    return found == _shown.end() ? nullptr : found->second.cell.get();
}

std::vector<TableViewCell*> TableView::visibleCells() const {
    std::vector<TableViewCell*> cells;
    for (const auto& [path, entry] : _shown)
        cells.push_back(entry.cell.get());
    return cells;
}

// Moves the selection without telling the delegate; only touchesEnded does that. The old cell is
// cleared first, and a path without a row leaves nothing selected.
void TableView::selectRow(std::optional<IndexPath> path, bool animated) {
    if (_selected)
        if (auto* cell = cellForRow(*_selected))
            cell->setSelected(false, animated);
    _selected = path && !rectForRow(*path).isEmpty() ? path : std::nullopt;
    if (_selected)
        if (auto* cell = cellForRow(*_selected))
            cell->setSelected(true, animated);
}

void TableView::deselectRow(IndexPath path, bool animated) {
    if (_selected == path)
        selectRow(std::nullopt, animated);
}

void TableView::scrollToRow(IndexPath path, ScrollPosition position, bool animated) {
    Rect rect = rectForRow(path);
    if (rect.isEmpty())
        return;
    double y = rect.minY();
    if (position == ScrollPosition::Middle)
        y = rect.midY() - bounds().height() / 2;
    else if (position == ScrollPosition::Bottom)
        y = rect.maxY() - bounds().height();
    // std::clamp needs a lower bound no greater than the upper, hence the 0 for content shorter
    // than the table. With content 1000 high and a table of 400 the limit is 600, so a row at 956
    // scrolled to Top stops at 600.
    double most = std::max(0.0, contentSize().height - bounds().height());
    setContentOffset({contentOffset().x, std::clamp(y, 0.0, most)}, animated);
    layoutRows();
}

void TableView::touchesBegan(const TouchSet& touches) {
    _touchedRow.reset();
    if (touches.size() == 1)
        _touchedRow = indexPathForRowAtPoint(touches.front()->locationInView(this));
    ScrollView::touchesBegan(touches);
}

void TableView::touchesEnded(const TouchSet& touches) {
    auto touched = std::exchange(_touchedRow, std::nullopt);
    if (touched && touches.size() == 1 &&
        indexPathForRowAtPoint(touches.front()->locationInView(this)) == touched) {
        selectRow(touched, false);
        if (_delegate)
            _delegate->didSelectRow(*this, *touched);
        return;
    }
    ScrollView::touchesEnded(touches);
}

void TableView::touchesCancelled(const TouchSet& touches) {
    _touchedRow.reset();
    ScrollView::touchesCancelled(touches);
}

} // namespace platform
