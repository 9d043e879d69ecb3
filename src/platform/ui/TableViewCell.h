#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace platform {

/// One row of a `TableView`. Cells with the same reuse identifier are interchangeable: a
/// row that scrolls out of sight gives its cell back to the table, which hands it out again
/// through `TableView::dequeueReusableCell`.
class TableViewCell : public View {
public:
    TableViewCell(const Rect& frame, std::string reuseIdentifier);

    const std::string& reuseIdentifier() const { return _reuseIdentifier; }
    virtual void setSelected(bool selected, bool animated);
    bool isSelected() const { return _selected; }
    /// Called by the table after it gave the cell a new frame.
    virtual void layoutSubviews() {}

    const char* className() const override { return "TableViewCell"; }

private:
    std::string _reuseIdentifier;
    bool _selected = false;
};

} // namespace platform
