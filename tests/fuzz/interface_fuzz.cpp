// Interface files: the input is a file's text, loaded on its own and for an owner that
// declares a label, a button and an action. Whatever the text, the load ends with a view
// tree or with a message that names the file; a tree stays within the depth limit, and an
// owner's outlets are all filled or none is.

#include "FuzzSupport.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using fuzzsupport::require;
using platform::InterfaceLoader;

class Owner : public platform::OutletOwner {
public:
    void declareOutlets(platform::OutletTable& table) override {
        table.bind("levelLbl", levelLbl);
        table.bind("pauseBtn", pauseBtn);
        table.action("pauseBtnTapped", [](platform::Button&) {});
    }
    std::shared_ptr<platform::Label> levelLbl;
    std::shared_ptr<platform::Button> pauseBtn;
};

int treeDepth(const platform::View& root) {
    int deepest = 0;
    std::vector<std::pair<const platform::View*, int>> pending{{&root, 1}};
    while (!pending.empty()) {
        auto [view, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (const auto& child : view->subviews())
            pending.push_back({child.get(), depth + 1});
    }
    return deepest;
}

void check(const platform::InterfaceLoadResult& result) {
    if (!result.ok()) {
        require(!result.root, "a failed load gave a view tree");
        require(result.error.rfind("Fuzz_ipad.json: ", 0) == 0,
                "a load error does not name the file: " + result.error);
        return;
    }
    require(treeDepth(*result.root) <= InterfaceLoader::kMaxDepth, "views nested too deep");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    {
        platform::Log::Capture quiet;
        check(InterfaceLoader::loadFromText("Fuzz_ipad", text));
        Owner owner;
        auto owned = InterfaceLoader::loadFromText("Fuzz_ipad", text, &owner);
        check(owned);
        require(owned.ok() == (owner.levelLbl && owner.pauseBtn),
                "an owner's outlets are filled only by a good load, and all of them");
    }
    // Names seen once stay cached; forget them so inputs do not pile up.
    platform::Image::clearCache();
    platform::Log::resetOnce();
    return 0;
}
