#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace platform {

class View;

/// Views about to be shown whose first drawing would be long: a screen's hidden results panel
/// with a few dozen texts, say. The game asks for them while they are still hidden; each
/// drawing then spends a little of its frame making the pictures of their texts (hidden views
/// included), as the drawing that shows them would make them, so that the frame that shows
/// them finds the texts made; the first drawing after the asking hands their pictures to the
/// decoding workers.
/// Nothing drawn changes: a text is made the same way whenever it is made, and a picture is
/// decoded before it is first drawn, by whichever thread. One thread (the main one) only.
class DrawAhead {
public:
    /// Trees kept waiting at most; asking for more lets the oldest go.
    static constexpr std::size_t kMaxTrees = 64;

    /// Asks for `root`'s tree to be made ready over the next drawings; a view that is gone
    /// by then is skipped.
    static void ask(View* root);
    /// The trees asked for since the last call, in the order asked; the renderer takes them.
    static std::vector<std::weak_ptr<View>> take();
    /// Trees asked for and not yet taken.
    static std::size_t pendingCount();
};

} // namespace platform
