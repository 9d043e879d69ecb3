#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

/// What an owner of an interface file declares: its outlets (typed slots filled with the
/// view of that outlet name) and its actions (named functions the file's buttons call).
/// The loader checks the file against the owners' tables: an outlet an owner declares but
/// the file lacks, an outlet of another class, an outlet or action in the file that no owner
/// declares, are load errors.
class OutletTable {
public:
    template <typename T> void bind(std::string name, std::shared_ptr<T>& slot) {
        auto assign = [&slot](const std::shared_ptr<View>& view, bool commit) {
            auto typed = std::dynamic_pointer_cast<T>(view);
            if (!typed)
                return false;
            if (commit)
                slot = typed;
            return true;
        };
        auto current = [&slot]() -> std::shared_ptr<View> { return slot; };
        outlets.push_back({std::move(name), T::staticClassName(), assign, current});
    }
    void action(std::string name, Button::Action function) {
        actions.push_back({std::move(name), std::move(function)});
    }

    struct Outlet {
        std::string name;
        std::string className;
        /// Whether the view fits the slot; with `commit`, also fills the slot.
        std::function<bool(const std::shared_ptr<View>&, bool commit)> assign;
        /// The view the slot holds now (null when it was released).
        std::function<std::shared_ptr<View>()> current;
    };
    struct NamedAction {
        std::string name;
        Button::Action function;
    };
    std::vector<Outlet> outlets;
    std::vector<NamedAction> actions;
};

/// An object that owns the outlets of an interface file: a view controller, or the root
/// view of a file that is itself a screen.
class OutletOwner {
public:
    virtual ~OutletOwner() = default;
    virtual void declareOutlets(OutletTable& table) { (void)table; }
    /// After every outlet is bound.
    virtual void awakeFromInterface() {}
};

} // namespace platform
