#pragma once

#include "platform/graphics/Color.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

#include <compare>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class TableView;

/// A row's place in a table.
struct IndexPath {
    int section = 0;
    int row = 0;
    auto operator<=>(const IndexPath&) const = default;
};

/// What a table shows. Not owned by the table.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRows(TableView& table, int section) = 0;
    /// The cell for a row: one from `dequeueReusableCell`, or a new one.
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath path) = 0;
    /// A section's header text; none: no header.
    virtual std::optional<std::string> titleForHeader(TableView&, int) { return std::nullopt; }
};

/// Who hears a table. Not owned by the table.
class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    /// A row's height; the table's `rowHeight` unless answered.
    virtual std::optional<double> heightForRow(TableView&, IndexPath) { return std::nullopt; }
    /// A finger was lifted on the row it came down on (the row is selected by then).
    virtual void didSelectRow(TableView&, IndexPath) {}
};

/// A scrolling list of rows in sections, plain or grouped. Only the rows in sight have
/// cells; a row that leaves the sight gives its cell back for reuse. Plain tables put the
/// rows edge to edge; grouped tables leave a gap above each section and inset the rows.
/// Sections with a title get a header of `sectionHeaderHeight`. With single-line separators
/// a line of `separatorColor` lies at the foot of every row.
///
/// A finger that comes down on a row and is lifted there without the table having taken it
/// for a drag selects the row; a drag cancels the selection. The table keeps `didScroll`
/// of its scroll view to itself: `onScroll` is there for others. Main thread only.
class TableView : public ScrollView {
public:
    enum class Style { Plain, Grouped };
    enum class SeparatorStyle { None, SingleLine };
    enum class ScrollPosition { Top, Middle, Bottom };
    static constexpr double kDefaultRowHeight = 44;
    static constexpr double kGroupedGap = 10;
    static constexpr double kGroupedInset = 10;

    static std::shared_ptr<TableView> make(const Rect& frame, Style style = Style::Plain);
    TableView(const Rect& frame, Style style);

    Style style() const { return _style; }
    void setDataSource(TableViewDataSource* source) { _dataSource = source; }
    void setDelegate(TableViewDelegate* delegate) { _delegate = delegate; }
    TableViewDelegate* delegate() const { return _delegate; }

    double rowHeight = kDefaultRowHeight;
    double sectionHeaderHeight = 22;
    SeparatorStyle separatorStyle = SeparatorStyle::SingleLine;
    Color separatorColor = {0.8, 0.8, 0.8, 1};
    Color headerTextColor = Color::black();
    std::function<void(TableView&)> onScroll;

    /// Asks the data source and the delegate again and lays out the rows in sight.
    void reloadData();
    /// Lays out the rows in sight for the current offset and size.
    void layoutRows();
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);

    int numberOfSections() const { return static_cast<int>(_sections.size()); }
    int numberOfRows(int section) const;
    Rect rectForRow(IndexPath path) const;
    Rect rectForHeader(int section) const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point point) const;
    /// The cell of a row in sight; null otherwise.
    TableViewCell* cellForRow(IndexPath path) const;
    std::vector<TableViewCell*> visibleCells() const;
    /// The sum of every section's height.
    double totalHeight() const;

    void selectRow(std::optional<IndexPath> path, bool animated);
    void deselectRow(IndexPath path, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const { return _selected; }
    void scrollToRow(IndexPath path, ScrollPosition position, bool animated);

    void touchesBegan(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void touchesCancelled(const TouchSet& touches) override;

    const char* className() const override { return "TableView"; }

private:
    struct Section {
        double top = 0;
        double headerHeight = 0;
        std::optional<std::string> title;
        std::vector<double> rowTops;
        std::vector<double> rowHeights;
        double bottom = 0;
    };
    struct Shown {
        std::shared_ptr<TableViewCell> cell;
        std::shared_ptr<View> separator;
    };
    void measure();
    void recycle(Shown shown);
    double rowInset() const { return _style == Style::Grouped ? kGroupedInset : 0; }

    Style _style;
    TableViewDataSource* _dataSource = nullptr; // not owned
    TableViewDelegate* _delegate = nullptr;     // not owned
    std::vector<Section> _sections;
    std::map<IndexPath, Shown> _shown;
    std::map<int, std::shared_ptr<View>> _headers;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> _reusable;
    std::optional<IndexPath> _selected;
    std::optional<IndexPath> _touchedRow;
};

} // namespace platform
