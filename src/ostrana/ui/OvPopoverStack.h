#pragma once

#include "platform/graphics/Rect.h"

#include <memory>
#include <optional>
#include <vector>

class OvGenericTableViewController;
namespace platform {
class Popover;
} // namespace platform

/// The tablet container's popovers, oldest first, and how they are spread across the
/// screen and dimmed. The first anchor ever used fixes the left end of the spread (the
/// right edge of that anchor) and the first placement fixes its step; neither changes
/// again. Popovers are spread between that left end and the intercept button's width less
/// 370 once the newest anchor's right edge passes the width less 390.
///
/// Page popovers are dimmed by depth: the top one 0, the one below 0.2, deeper ones 0.6.
/// Main thread only.
class OvPopoverStack {
public:
    static constexpr double kSpreadRightMargin = 370;
    static constexpr double kArrangeMargin = 390;
    static constexpr double kDimBelowTop = 0.2;
    static constexpr double kDimDeeper = 0.6;

    struct Entry {
        std::shared_ptr<platform::Popover> popover;
        /// The page the popover shows (owned with it); null for other content.
        std::shared_ptr<OvGenericTableViewController> page;
        platform::Rect startRect; // the anchor, in the intercept button's coordinates
        double startX = 0;        // the popover's x when the entry was made
        std::optional<double> currentX;
        std::optional<double> wantedX;
    };

    /// Appends an entry; the first anchor ever added fixes the spread's left end.
    void addPopoverToStack(std::shared_ptr<platform::Popover> popover,
                           std::shared_ptr<OvGenericTableViewController> page,
                           const platform::Rect& normalisedRect);
    /// Places the popovers (see the class comment): `force` places them whenever a step is
    /// known, `leaveGap` leaves room for one more. `lastPopoverAdded`: a push has just
    /// made a popover, whose anchor then follows the last shift. Dims at the end.
    void rearrangePopovers(bool force, bool leaveGap, double buttonWidth, bool lastPopoverAdded);
    void dimPopovers();
    /// Dismisses that popover (animated) and drops its entry.
    void clearPopover(const platform::Popover* popover);
    /// Dismisses the top popover and drops its entry.
    void clearLastPopover(bool animated = true);
    /// Dismisses every popover without animation and drops every entry; `deferRelease`
    /// keeps the pages until the current turn of the run loop is over.
    void clearAll(bool deferRelease = true);

    const std::vector<Entry>& entries() const { return _entries; }
    std::vector<Entry>& entries() { return _entries; }
    /// Detaches a page that leaves its popover and lets go of it after this turn.
    static void releasePage(std::shared_ptr<OvGenericTableViewController> page);
    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    platform::Popover* top() const {
        return _entries.empty() ? nullptr : _entries.back().popover.get();
    }
    double firstPopoverNormalisedX() const { return _firstPopoverNormalisedX; }
    double firstPopoverGap() const { return _firstPopoverGap; }
    double lastPopoverShift() const { return _lastPopoverShift; }

private:
    static void dismissEntry(Entry& entry, bool animated, bool deferRelease = true);

    std::vector<Entry> _entries;
    double _firstPopoverNormalisedX = 0;
    double _firstPopoverGap = 0;
    double _lastPopoverShift = 0;
};
