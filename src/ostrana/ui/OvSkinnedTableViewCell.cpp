/*
 * Builds a table row around one skinned view and forwards updates, selection, index path, height
 * and layout to it. The factory makes the cell first, then a view the size of its content view,
 * tags it and adds it; later calls find the view again by that tag. A cell made by the constructor
 * alone holds no such view, so the forwarding methods check for null.
 */
#include "ostrana/ui/OvSkinnedTableViewCell.h"

#include "platform/ui/Screen.h"

using platform::Rect;

std::shared_ptr<OvSkinnedTableViewCell>
OvSkinnedTableViewCell::initWithUIElement(OvSkinnedView::Element element, OvSkinnedView::Skin skin,
                                          std::string reuseIdentifier,
                                          OvSkinnedView::FormModel formModel, bool shouldCache,
                                          OvSkinnedViewDelegate* delegate, const Rect& frame) {
    auto cell = std::make_shared<OvSkinnedTableViewCell>(frame, std::move(reuseIdentifier));
    // Read before the view is made: the element is moved away below, and making the view can erase
    // "href" from it.
    bool linked = element && element->contains("href");
    auto view = OvSkinnedView::initWithUIElement(std::move(element), std::move(skin),
                                                 cell->_contentView->bounds(), std::move(formModel),
                                                 shouldCache);
    view->tag = kSkinnedViewTag;
    // A row is as wide as its page, whatever width its skin was drawn for.
    view->set_itemsFollowWidth(true);
    view->setDelegate(delegate);
    view->set_shouldHighlightOnTouch(linked && platform::Screen::main().idiom() !=
                                                   platform::UserInterfaceIdiom::Pad);
    cell->_contentView->addSubview(view);
    return cell;
}

OvSkinnedTableViewCell::OvSkinnedTableViewCell(const Rect& frame, std::string reuseIdentifier)
    : TableViewCell(frame, std::move(reuseIdentifier)) {
    _contentView = View::make(Rect::make(0, 0, frame.width(), frame.height()));
    addSubview(_contentView);
}

// The content view owns the result. A tagged child of another type gives null through the dynamic
// cast.
OvSkinnedView* OvSkinnedTableViewCell::skinnedView() const {
    for (const auto& child : _contentView->subviews())
        if (child->tag == kSkinnedViewTag)
            return dynamic_cast<OvSkinnedView*>(child.get());
    return nullptr;
}

void OvSkinnedTableViewCell::updateWithUIElement(OvSkinnedView::Element element,
                                                 OvSkinnedView::FormModel formModel,
                                                 bool shouldCache) {
    if (auto* view = skinnedView()) {
        view->updateWithUIElement(std::move(element), std::move(formModel), shouldCache);
        view->setNeedsDisplay();
    }
}

void OvSkinnedTableViewCell::setSelected(bool selected, bool animated) {
    if (auto* view = skinnedView())
        view->setHighlighted(selected);
    TableViewCell::setSelected(selected, animated);
}

void OvSkinnedTableViewCell::setIndexPath(std::optional<OvTableIndexPath> path) {
    if (auto* view = skinnedView())
        view->set_tableIndexPath(path);
}

std::optional<OvTableIndexPath> OvSkinnedTableViewCell::indexPath() const {
    auto* view = skinnedView();
    return view ? view->tableIndexPath() : std::nullopt;
}

double OvSkinnedTableViewCell::determineHeightForRow() {
    auto* view = skinnedView();
    // Without a skinned view the row reports height 0. Otherwise the frame is read after the
    // content update, which may change it.
    if (!view)
        return 0;
    view->updateFrameForContent();
    return view->frame().height();
}

void OvSkinnedTableViewCell::layoutSubviews() {
    _contentView->setFrame(Rect::make(0, 0, bounds().width(), bounds().height()));
    if (auto* view = skinnedView()) {
        // Compared before setFrame, which makes both widths equal. A change of height alone asks
        // for no redraw here.
        bool widthChanged = view->frame().width() != _contentView->bounds().width();
        view->setFrame(_contentView->bounds());
        if (widthChanged)
            view->setNeedsDisplay();
    }
}
