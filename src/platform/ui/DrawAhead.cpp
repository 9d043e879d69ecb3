#include "platform/ui/DrawAhead.h"

#include "platform/ui/View.h"

#include <utility>

namespace platform {

namespace {
std::vector<std::weak_ptr<View>>& askedTrees() {
    static std::vector<std::weak_ptr<View>> asked;
    return asked;
}
} // namespace

void DrawAhead::ask(View* root) {
    if (root)
        askedTrees().push_back(root->weak_from_this());
}

std::vector<std::weak_ptr<View>> DrawAhead::take() {
    return std::exchange(askedTrees(), {});
}

std::size_t DrawAhead::pendingCount() {
    return askedTrees().size();
}

} // namespace platform
