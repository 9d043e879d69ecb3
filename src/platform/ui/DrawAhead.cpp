#include "platform/ui/DrawAhead.h"

#include "platform/ui/View.h"

#include <utility>
#include <vector>

namespace platform {

namespace {
std::vector<std::weak_ptr<View>>& askedTrees() {
    static std::vector<std::weak_ptr<View>> asked;
    return asked;
}
} // namespace

void DrawAhead::ask(View* root) {
    if (!root)
        return;
    // Where nothing draws (a headless level play), nothing takes the trees: those gone are
    // let go, and the oldest beyond the bound.
    auto& asked = askedTrees();
    std::erase_if(asked, [](const std::weak_ptr<View>& tree) { return tree.expired(); });
    if (asked.size() >= kMaxTrees)
        asked.erase(asked.begin());
    asked.push_back(root->weak_from_this());
}

std::vector<std::weak_ptr<View>> DrawAhead::take() {
    return std::exchange(askedTrees(), {});
}

std::size_t DrawAhead::pendingCount() {
    return askedTrees().size();
}

} // namespace platform
