#pragma once

#include "ostrana/ui/OvSkinnedView.h"
#include "platform/ui/TableViewCell.h"

#include <memory>
#include <optional>
#include <string>

/// A row of a page table: its content view holds one skinned view (tag 3001) that draws
/// the row's element, and everything the cell does goes through that view. Rows are not
/// selectable in looks of their own; selecting one highlights its skinned view. The skin's
/// items follow the row's width (OvSkinnedRowLayout).
class OvSkinnedTableViewCell : public platform::TableViewCell {
public:
    static constexpr int kSkinnedViewTag = 3001;

    static std::shared_ptr<OvSkinnedTableViewCell>
    initWithUIElement(OvSkinnedView::Element element, OvSkinnedView::Skin skin,
                      std::string reuseIdentifier, OvSkinnedView::FormModel formModel,
                      bool shouldCache, OvSkinnedViewDelegate* delegate,
                      const platform::Rect& frame = platform::Rect::make(0, 0, 320, 44));
    OvSkinnedTableViewCell(const platform::Rect& frame, std::string reuseIdentifier);

    void updateWithUIElement(OvSkinnedView::Element element, OvSkinnedView::FormModel formModel,
                             bool shouldCache);
    void setSelected(bool selected, bool animated) override;
    OvSkinnedView* skinnedView() const;
    void setIndexPath(std::optional<OvTableIndexPath> path);
    std::optional<OvTableIndexPath> indexPath() const;
    /// The skinned view's height once its stretchy text is laid out.
    double determineHeightForRow();
    /// Makes the content view fill the cell and the skinned view fill the content view,
    /// redrawing the row when its width changed; whoever resizes the cell calls it.
    void layoutSubviews() override;

    platform::View& contentView() { return *_contentView; }

    const char* className() const override { return "OvSkinnedTableViewCell"; }

private:
    std::shared_ptr<platform::View> _contentView;
};
