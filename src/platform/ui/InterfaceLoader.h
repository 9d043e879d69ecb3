#pragma once

#include "platform/ui/OutletTable.h"
#include "platform/ui/View.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The result of loading an interface file: the root view and the views by outlet name, or
/// an error message that names the file and the outlet or class at fault.
struct InterfaceLoadResult {
    std::shared_ptr<View> root;
    std::map<std::string, std::shared_ptr<View>> outlets;
    std::string error;
    bool ok() const { return error.empty() && root; }
};

/// Builds view trees from interface files: bundle/interface/<name>.json.
///
/// A file is one JSON object, the root view; every view is an object with "class" (a
/// built-in "View", "ImageView", "Label", "Button", "ScrollView", or a registered class),
/// and optionally "outlet", "frame" [x, y, w, h], "tag", "hidden", "alpha",
/// "userInteraction", "multipleTouch", "exclusiveTouch", "clipsToBounds",
/// "backgroundColor", "subviews" [...]; image views "image", "highlightedImage"; labels
/// "text", "font" {"family", "size"}, "textColor", "alignment" ("left", "center",
/// "right"), "lines", "shadowColor", "shadowOffset" [w, h]; buttons "image",
/// "highlightedImage", "selectedImage", "disabledImage", "backgroundImage",
/// "highlightedBackgroundImage", "title", "titleColor", "highlightedTitleColor", "font",
/// "enabled", "selected", "actions" {"touchUpInside": name, "touchDown": name}; scroll views
/// "contentSize" [w, h], "contentOffset" [x, y], "paging", "scrollEnabled", "bounces".
/// Colours are [r, g, b] or [r, g, b, a] with components 0 to 1, "#RRGGBB" or "#RRGGBBAA",
/// or "clear", "black", "white", "red". An unknown property is an error, so typing
/// mistakes show.
///
/// The owners of the outlets are the given one (a view controller) and the root view when
/// it is an `OutletOwner` (a screen that owns its subviews' outlets). With owners, every
/// outlet they declare must be in the file with a fitting class, and every outlet and action
/// of the file must be declared by one of them (see `OutletTable`). Without any, outlets are
/// only named and actions left unwired. Views nest at most `kMaxDepth` deep (ours nest
/// three), so a broken file cannot exhaust the stack of the loader or of the view tree, and
/// a file holds at most `kMaxFileBytes` (ours hold under 100 KB), so a huge one is refused
/// unread. Errors are results; nothing throws.
class InterfaceLoader {
public:
    static constexpr int kMaxDepth = 64;
    static constexpr std::size_t kMaxFileBytes = 1024 * 1024;

    using Factory = std::function<std::shared_ptr<View>()>;

    /// Registers a view class for interface files ("GamePlayViewController", …).
    static void registerClass(std::string name, Factory factory);
    static bool isRegistered(std::string_view name);
    /// A bare view of a registered class, as a file's view is made before its properties
    /// apply (a screen whose file is missing, made to go on without it); null for a class
    /// that is not registered.
    static std::shared_ptr<View> make(std::string_view className);

    static InterfaceLoadResult load(std::string_view name, OutletOwner* owner = nullptr);
    /// As `load`, from text; `name` is used in messages.
    static InterfaceLoadResult loadFromText(std::string_view name, std::string_view text,
                                            OutletOwner* owner = nullptr);
    static std::filesystem::path pathFor(std::string_view name);

    /// A picture a file's views show as loaded.
    struct ShownImage {
        std::string outlet; // empty for a view without one
        std::string file;
    };
    /// The "image" and "backgroundImage" files of every view of `name` that is neither hidden
    /// nor under a hidden view, in the file's order, read without building anything (so that
    /// a screen's pictures can be asked for before the screen is made). Empty when the file
    /// cannot be read or is not JSON; the views' other properties are not checked.
    static std::vector<ShownImage> shownImages(std::string_view name);
};

} // namespace platform
