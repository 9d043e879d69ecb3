/*
 * Keeps the open popovers in the order they were added, spreads them over the given width, dims
 * the pages under the top one and takes popovers down. The spread rests on a left end and a gap
 * that outlive the entries, so a stack that was emptied and filled again uses the same ones. Every
 * removal takes the entry out of the list first and then ends in dismissEntry; placing and dimming
 * what remains is left to the caller.
 */
#include "ostrana/ui/OvPopoverStack.h"

#include "ostrana/ui/OvGenericTableViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Popover.h"

#include <algorithm>

void OvPopoverStack::addPopoverToStack(std::shared_ptr<platform::Popover> popover,
                                       std::shared_ptr<OvGenericTableViewController> page,
                                       const platform::Rect& rect) {
    Entry entry;
    // Read before the popover is moved into the entry; one that is not in a view yet has no place,
    // so 0 is kept.
    entry.startX = popover && popover->superview() ? popover->frame().minX() : 0;
    entry.popover = std::move(popover);
    entry.page = std::move(page);
    entry.startRect = rect;
    _entries.push_back(std::move(entry));
    if (_firstPopoverNormalisedX == 0)
        _firstPopoverNormalisedX = rect.minX() + rect.width();
}

void OvPopoverStack::rearrangePopovers(bool force, bool leaveGap, double buttonWidth,
                                       bool lastPopoverAdded) {
    platform::Rect newest = _entries.empty() ? platform::Rect{} : _entries.back().startRect;
    // Zero means that no anchor has set the left end yet, and then nothing is dimmed either.
    if (_firstPopoverNormalisedX == 0)
        return;
    bool place = (force && _firstPopoverGap != 0) ||
                 newest.minX() + newest.width() > buttonWidth - kArrangeMargin;
    if (place) {
        // The newest popover gets no slot unless force or leaveGap adds one. On a first placement
        // with width 1024, left end 100 and two entries, leaveGap gives n = 2 and a step of (1024
        // - 370 - 100) / 2 = 277, so they go to 100 and 377; without it n = 1 and just the first
        // is placed.
        std::size_t n = _entries.size() - (_entries.empty() ? 0 : 1) + (force || leaveGap ? 1 : 0);
        if (n > 0) {
            double step = (buttonWidth - kSpreadRightMargin - _firstPopoverNormalisedX) /
                          static_cast<double>(n);
            // The stored gap is a ceiling: more popovers narrow the step, fewer never widen it
            // past the first one.
            if (_firstPopoverGap == 0)
                _firstPopoverGap = step;
            else
                step = std::min(step, _firstPopoverGap);
            for (std::size_t k = 0; k < n && k < _entries.size(); ++k)
                _entries[k].wantedX = _firstPopoverNormalisedX + step * static_cast<double>(k);
            for (auto& entry : _entries) {
                if (!entry.wantedX || *entry.wantedX == 0)
                    continue;
                _lastPopoverShift = *entry.wantedX - entry.currentX.value_or(0);
                entry.currentX = entry.wantedX;
                if (entry.popover && entry.popover->superview()) {
                    platform::Rect frame = entry.popover->frame();
                    frame.origin.x = *entry.wantedX;
                    entry.popover->setFrame(frame);
                }
            }
        }
    }
    dimPopovers();
    // The arrangement's end: the anchor of a popover just pushed follows its shift.
    if (lastPopoverAdded && _lastPopoverShift != 0 && !_entries.empty())
        _entries.back().startRect.origin.x += _lastPopoverShift;
}

void OvPopoverStack::dimPopovers() {
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        const auto& page = _entries[i].page;
        if (!page)
            continue;
        // Entries without a page still count towards the depth of those below them.
        std::size_t depth = _entries.size() - 1 - i;
        page->setDimAmount(depth == 0 ? 0 : depth == 1 ? kDimBelowTop : kDimDeeper);
    }
}

void OvPopoverStack::clearPopover(const platform::Popover* popover) {
    auto found = std::find_if(_entries.begin(), _entries.end(),
                              [&](const Entry& e) { return e.popover.get() == popover; });
    if (found == _entries.end())
        return;
    // Taken out before the dismissal, so code that runs during it finds the stack already without
    // this entry.
    Entry gone = std::move(*found);
    _entries.erase(found);
    dismissEntry(gone, true);
}

void OvPopoverStack::clearLastPopover(bool animated) {
    if (_entries.empty())
        return;
    Entry gone = std::move(_entries.back());
    _entries.pop_back();
    dismissEntry(gone, animated);
}

void OvPopoverStack::clearAll(bool deferRelease) {
    auto entries = std::move(_entries);
    _entries.clear();
    for (auto& entry : entries)
        dismissEntry(entry, false, deferRelease);
}

void OvPopoverStack::dismissEntry(Entry& entry, bool animated, bool deferRelease) {
    if (entry.popover)
        entry.popover->dismiss(animated);
    // Either way the page gets willDealloc once; the choice is only when this reference to it
    // goes.
    if (deferRelease) {
        releasePage(std::move(entry.page));
    } else if (entry.page) {
        entry.page->willDealloc();
        entry.page.reset();
    }
}

void OvPopoverStack::releasePage(std::shared_ptr<OvGenericTableViewController> page) {
    if (!page)
        return;
    page->willDealloc();
    // The empty block holds the page until the run loop reaches it, so a page whose own method led
    // here outlives that method.
    platform::RunLoop::main().perform([page] {});
}
