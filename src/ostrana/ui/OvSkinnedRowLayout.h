#pragma once

#include "platform/foundation/Value.h"

#include <memory>

/// How a page-table row's skin follows the row's width. A skin is drawn for the width of its
/// "background" item, but a row is as wide as the page that shows it (a phone container's
/// page, the pull tab's panel, a tablet's window). The items then move the way views that
/// resize with their parent do: an item that starts in the background's left half keeps its
/// place, an item that starts in the right half (a row's arrow or badge) keeps its distance
/// from the right end, and an item across the middle (a row's text) grows or shrinks with
/// the row. The skin's own file stays as it is; only the row's copy moves.
class OvSkinnedRowLayout {
public:
    using Skin = std::shared_ptr<const platform::Value>;

    /// `skin` with its items fitted to a row `width` points wide; `skin` itself when it has no
    /// background of a usable width, is that wide already, or the width is not a size.
    static Skin skinForWidth(const Skin& skin, double width);
};
