/*
 * Turns a JSON description of a screen into a live view tree and connects it to the objects that
 * own it. Text is read under a size limit, parsed, then built recursively into views, while outlet
 * names and button actions are gathered on the side. Only when the whole tree stands are those
 * gathered names matched against what the owners declare, and the owners are told last. Failures
 * inside travel as exceptions and are turned into an error message at the outer edge. A separate,
 * lenient walk over the same JSON lists pictures without making views.
 */
#include "platform/ui/InterfaceLoader.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/RegularFile.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace platform {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// The table is a local static, so it is filled with the built-in classes on first use, even when a
// class is registered during static initialisation. `std::less<>` lets it be searched with a
// `string_view` without making a string.
std::map<std::string, InterfaceLoader::Factory, std::less<>>& registry() {
    static std::map<std::string, InterfaceLoader::Factory, std::less<>> classes = {
        {"View", [] { return View::make(); }},
        {"ImageView", [] { return ImageView::make(); }},
        {"Label", [] { return Label::make(); }},
        {"Button", [] { return Button::make(); }},
        {"ScrollView", [] { return ScrollView::make(); }},
    };
    return classes;
}

// Carries a finished message from any depth of the recursive build up to `loadFromText`. It is not
// a `std::exception`, so it needs its own catch clause there.
struct Failure {
    std::string message;
};

std::string tooLargeMessage(const std::string& file) {
    return file + ": larger than an interface file may be (" +
           std::to_string(InterfaceLoader::kMaxFileBytes / 1024) + " KB)";
}

// The text of interface file `name`, a plain name within the size an interface file may
// have; false with `error` set otherwise.
bool readInterfaceFile(std::string_view name, std::string& text, std::string& error) {
    // `pathFor` joins the name to the directory without checking it, so this test must come first.
    // It refuses "a/b" and "../a", and also a name such as "a..b" because the two dots may stand
    // anywhere.
    if (name.empty() || name.find('/') != std::string_view::npos ||
        name.find("..") != std::string_view::npos) {
        error = "interface file name \"" + std::string(name) + "\" is not a plain name";
        return false;
    }
    std::string file = std::string(name) + ".json";
    // The limit is handed to the reader, and the outcomes with a message of their own are tested
    // before the general failure, which would otherwise swallow them.
    auto reading =
        RegularFile::read(InterfaceLoader::pathFor(name), InterfaceLoader::kMaxFileBytes);
    if (reading.outcome == RegularFile::Outcome::Missing) {
        error = file + ": interface file not found in " + (Paths::bundle() / "interface").string();
        return false;
    }
    if (reading.outcome == RegularFile::Outcome::TooLarge) {
        error = tooLargeMessage(file);
        return false;
    }
    if (!reading) {
        error = file + ": cannot be read: " + reading.why;
        return false;
    }
    text = std::move(reading.bytes);
    return true;
}

// Looks only at what it needs and passes over wrong types in silence, as reporting them is the
// work of `Builder`. A view counts as hidden only for a boolean true, and returning there drops
// its subviews too: a root showing "a" with a hidden child showing "b" gives just "a". A view's
// own pictures come before those of its subviews.
void collectShownImages(const json& node, int depth,
                        std::vector<InterfaceLoader::ShownImage>& shown) {
    if (depth > InterfaceLoader::kMaxDepth || !node.is_object())
        return;
    if (auto hidden = node.find("hidden");
        hidden != node.end() && hidden->is_boolean() && hidden->get<bool>())
        return;
    std::string outlet;
    if (auto found = node.find("outlet"); found != node.end() && found->is_string())
        outlet = found->get<std::string>();
    for (const char* key : {"image", "backgroundImage"})
        if (auto found = node.find(key); found != node.end() && found->is_string())
            shown.push_back({outlet, found->get<std::string>()});
    if (auto subviews = node.find("subviews"); subviews != node.end() && subviews->is_array())
        for (const auto& child : *subviews)
            collectShownImages(child, depth + 1, shown);
}

// The state of one load. `build` fills the outlets, class names and action uses; `bind` then reads
// them, so it must run after the root's `build` has returned. A new load needs a new builder, or
// names left from the earlier one would count as duplicates.
struct Builder {
    std::string file;
    std::map<std::string, std::shared_ptr<View>> outlets;
    // Keyed by view so that messages in `bind` can give the class as the file wrote it, which for
    // a registered class may differ from the view's own name.
    std::map<const View*, std::string> classNames;
    // A button's wish to call a named action. It is held back because the functions behind the
    // names are known only once the owners have declared them in `bind`.
    struct ActionUse {
        std::shared_ptr<Button> button;
        ControlEvent event;
        std::string name;
    };
    std::vector<ActionUse> actions;

    // Never returns, which lets the converters below end in a call to it without a return value.
    // The outlet is added to the message only when it is a string, since the node at fault may be
    // malformed itself or not even an object.
    [[noreturn]] void fail(const std::string& what, const json& node) const {
        std::string where;
        if (node.is_object() && node.contains("outlet") && node["outlet"].is_string())
            where = " (outlet \"" + node["outlet"].get<std::string>() + "\")";
        throw Failure{file + ": " + what + where};
    }

    double number(const json& node, const json& v, const char* key) const {
        if (!v.is_number())
            fail(std::string("\"") + key + "\" must be a number", node);
        return v.get<double>();
    }
    int whole(const json& node, const json& v, const char* key) const {
        double d = number(node, v, key);
        // The range is tested before the cast, because converting a double that does not fit an
        // int is undefined. 3.0 passes as 3, while 2.5 and 3000000000 fail.
        if (d != std::trunc(d) || d < std::numeric_limits<int>::min() ||
            d > std::numeric_limits<int>::max())
            fail(std::string("\"") + key + "\" must be a whole number", node);
        return static_cast<int>(d);
    }
    bool boolean(const json& node, const json& v, const char* key) const {
        if (!v.is_boolean())
            fail(std::string("\"") + key + "\" must be true or false", node);
        return v.get<bool>();
    }
    std::string text(const json& node, const json& v, const char* key) const {
        if (!v.is_string())
            fail(std::string("\"") + key + "\" must be a string", node);
        return v.get<std::string>();
    }
    std::vector<double> numbers(const json& node, const json& v, const char* key,
                                std::size_t count) const {
        // The count must match exactly, so callers can index the result without checking: a
        // "frame" of three numbers fails here rather than being read past its end in `build`.
        if (!v.is_array() || v.size() != count)
            fail(std::string("\"") + key + "\" must be an array of " + std::to_string(count) +
                     " numbers",
                 node);
        std::vector<double> out;
        for (const auto& n : v)
            out.push_back(number(node, n, key));
        return out;
    }
    // Accepts a colour name, a hex string or an array of components. Names match exactly, so "Red"
    // is refused. A string or array that fits no form falls through to the failure at the end,
    // while an array of the right length reports its own faults.
    Color color(const json& node, const json& v, const char* key) const {
        if (v.is_string()) {
            std::string s = v.get<std::string>();
            if (s == "clear")
                return Color::clear();
            if (s == "black")
                return Color::black();
            if (s == "white")
                return Color::white();
            if (s == "red")
                return Color::redColor();
            if (s.size() == 7 || s.size() == 9) {
                // The digits are checked before `stoi` sees them, as it would throw on some bad
                // text and accept a sign in other text.
                if (s[0] == '#' &&
                    s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
                    // Reads two hex digits starting at `i` and scales them to 0 to 1. "#FF8000"
                    // gives 1, 128/255 (about 0.502) and 0, with alpha 1; "#FF800080" has alpha
                    // 128/255 as well.
                    auto part = [&](std::size_t i) {
                        return std::stoi(s.substr(i, 2), nullptr, 16) / 255.0;
                    };
                    return {part(1), part(3), part(5), s.size() == 9 ? part(7) : 1.0};
                }
            }
        } else if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
            std::vector<double> c;
            for (const auto& n : v)
                c.push_back(number(node, n, key));
            for (double x : c)
                if (x < 0 || x > 1)
                    fail(std::string("\"") + key + "\" components must lie between 0 and 1", node);
            return {c[0], c[1], c[2], c.size() == 4 ? c[3] : 1.0};
        }
        fail(std::string("\"") + key + "\" is not a colour", node);
    }
    Font font(const json& node, const json& v) const {
        // Both members must be present before they are read below, since indexing a constant JSON
        // object with an absent key is undefined.
        if (!v.is_object() || !v.contains("family") || !v.contains("size"))
            fail("\"font\" must be {\"family\": name, \"size\": points}", node);
        return Font::named(text(node, v["family"], "font.family"),
                           number(node, v["size"], "font.size"));
    }
    std::shared_ptr<const Image> image(const json& node, const json& v, const char* key) const {
        return Image::named(text(node, v, key));
    }

    // Makes the view for `node`, applies its properties, then builds its subviews by calling
    // itself with the next depth. The root has depth 1, so 64 levels are accepted and the 65th
    // fails before its view is made. A failure anywhere abandons the whole tree, since no level
    // catches it.
    std::shared_ptr<View> build(const json& node, int depth = 1) {
        if (depth > InterfaceLoader::kMaxDepth)
            throw Failure{file + ": views nested deeper than " +
                          std::to_string(InterfaceLoader::kMaxDepth) + " levels"};
        if (!node.is_object())
            fail("a view must be a JSON object", node);
        if (!node.contains("class") || !node["class"].is_string())
            fail("a view has no \"class\"", node);
        std::string cls = node["class"].get<std::string>();
        auto& classes = registry();
        auto factory = classes.find(cls);
        if (factory == classes.end())
            fail("unknown class \"" + cls + "\"", node);
        auto view = factory->second();
        if (!view)
            fail("class \"" + cls + "\" made no view", node);
        classNames[view.get()] = cls;

        // These casts decide which properties the view accepts. They go by the type of the object,
        // not by its class name, so a registered class derived from `Button` takes all the button
        // properties. A cast that yields null rules out its branches, and "text" on a plain view
        // ends as an unknown property.
        auto* imageView = dynamic_cast<ImageView*>(view.get());
        auto* label = dynamic_cast<Label*>(view.get());
        auto* button = dynamic_cast<Button*>(view.get());
        auto* scroll = dynamic_cast<ScrollView*>(view.get());
        // JSON objects keep their keys sorted here, so properties apply in alphabetical order
        // whatever the file's order: "contentOffset" comes before "contentSize", and both before
        // "frame".
        for (const auto& [key, v] : node.items()) {
            const char* k = key.c_str();
            // Both keys are handled outside this loop; the empty branch keeps them from being
            // refused as unknown.
            if (key == "class" || key == "subviews") {
            } else if (key == "outlet") {
                std::string name = text(node, v, k);
                if (name.empty())
                    fail("an empty outlet name", node);
                // `emplace` leaves an existing entry alone and reports it, so one name can never
                // stand for two views, wherever they sit in the tree.
                if (!outlets.emplace(name, view).second)
                    fail("outlet \"" + name + "\" appears twice", node);
            } else if (key == "frame") {
                auto f = numbers(node, v, k, 4);
                view->setFrame(Rect::make(f[0], f[1], f[2], f[3]));
            } else if (key == "tag") {
                view->tag = whole(node, v, k);
            } else if (key == "hidden") {
                view->setHidden(boolean(node, v, k));
            } else if (key == "alpha") {
                view->setAlpha(number(node, v, k));
            } else if (key == "userInteraction") {
                view->userInteractionEnabled = boolean(node, v, k);
            } else if (key == "multipleTouch") {
                view->multipleTouchEnabled = boolean(node, v, k);
            } else if (key == "exclusiveTouch") {
                view->exclusiveTouch = boolean(node, v, k);
            } else if (key == "clipsToBounds") {
                view->setClipsToBounds(boolean(node, v, k));
            } else if (key == "backgroundColor") {
                view->setBackgroundColor(color(node, v, k));
            } else if (imageView && key == "image") {
                imageView->setImage(image(node, v, k));
            } else if (imageView && key == "highlightedImage") {
                imageView->setHighlightedImage(image(node, v, k));
            } else if (label && key == "text") {
                label->text = text(node, v, k);
            } else if (label && key == "font") {
                label->font = font(node, v);
            } else if (label && key == "textColor") {
                label->textColor = color(node, v, k);
            } else if (label && key == "alignment") {
                std::string a = text(node, v, k);
                if (a == "left")
                    label->textAlignment = TextAlignment::Left;
                else if (a == "center")
                    label->textAlignment = TextAlignment::Center;
                else if (a == "right")
                    label->textAlignment = TextAlignment::Right;
                else
                    fail("\"alignment\" must be left, center or right", node);
            } else if (label && key == "lines") {
                label->numberOfLines = whole(node, v, k);
            } else if (label && key == "shadowColor") {
                label->shadowColor = color(node, v, k);
            } else if (label && key == "shadowOffset") {
                auto s = numbers(node, v, k, 2);
                label->shadowOffset = {s[0], s[1]};
            } else if (button && key == "image") {
                button->setImage(image(node, v, k));
            } else if (button && key == "highlightedImage") {
                button->setImage(image(node, v, k), ControlState::Highlighted);
            } else if (button && key == "selectedImage") {
                button->setImage(image(node, v, k), ControlState::Selected);
            } else if (button && key == "disabledImage") {
                button->setImage(image(node, v, k), ControlState::Disabled);
            } else if (button && key == "backgroundImage") {
                button->setBackgroundImage(image(node, v, k));
            } else if (button && key == "highlightedBackgroundImage") {
                button->setBackgroundImage(image(node, v, k), ControlState::Highlighted);
            } else if (button && key == "title") {
                button->setTitle(text(node, v, k));
            } else if (button && key == "titleColor") {
                button->setTitleColor(color(node, v, k));
            } else if (button && key == "highlightedTitleColor") {
                button->setTitleColor(color(node, v, k), ControlState::Highlighted);
            } else if (button && key == "font") {
                button->titleLabel().font = font(node, v);
            } else if (button && key == "enabled") {
                button->setEnabled(boolean(node, v, k));
            } else if (button && key == "selected") {
                button->setSelected(boolean(node, v, k));
            } else if (button && key == "actions") {
                if (!v.is_object())
                    fail("\"actions\" must be an object", node);
                // The cast needs no check, as `button` is set only when the view is a `Button`.
                // Sharing ownership keeps the button alive for as long as its use is on the list.
                auto shared = std::static_pointer_cast<Button>(view);
                for (const auto& [event, name] : v.items()) {
                    ControlEvent e;
                    if (event == "touchUpInside")
                        e = ControlEvent::TouchUpInside;
                    else if (event == "touchDown")
                        e = ControlEvent::TouchDown;
                    else
                        fail("unknown button event \"" + event + "\"", node);
                    // Only the name is recorded now; whether an owner knows it is checked in
                    // `bind`. Without owners that never runs, so a misspelt action name goes
                    // unreported.
                    actions.push_back({shared, e, text(node, name, "actions")});
                }
            } else if (scroll && key == "contentSize") {
                auto s = numbers(node, v, k, 2);
                scroll->setContentSize({s[0], s[1]});
            } else if (scroll && key == "contentOffset") {
                auto p = numbers(node, v, k, 2);
                scroll->setContentOffset({p[0], p[1]});
            } else if (scroll && key == "paging") {
                scroll->pagingEnabled = boolean(node, v, k);
            } else if (scroll && key == "scrollEnabled") {
                scroll->scrollEnabled = boolean(node, v, k);
            } else if (scroll && key == "bounces") {
                scroll->bounces = boolean(node, v, k);
            } else {
                fail("unknown property \"" + key + "\" on a " + cls, node);
            }
        }
        // Subviews come after the loop, so the parent has all its properties, its frame among
        // them, before a child is added. They are added in the file's order.
        if (node.contains("subviews")) {
            const auto& list = node["subviews"];
            if (!list.is_array())
                fail("\"subviews\" must be an array", node);
            for (const auto& child : list)
                view->addSubview(build(child, depth + 1));
        }
        return view;
    }

    // Works in two halves: the checks collect what the owners declare and compare it with the file
    // in both directions, then the last two loops do the filling and wiring. A new check belongs
    // in the first half.
    void bind(const std::vector<OutletOwner*>& owners) {
        // Everything is checked before any slot is filled, so a failed load binds nothing.
        std::set<std::string> declared;
        std::vector<OutletTable::NamedAction> known;
        std::vector<OutletTable> tables(owners.size());
        for (std::size_t i = 0; i < owners.size(); ++i) {
            OutletTable& table = tables[i];
            owners[i]->declareOutlets(table);
            for (const auto& outlet : table.outlets) {
                declared.insert(outlet.name);
                auto it = outlets.find(outlet.name);
                if (it == outlets.end())
                    throw Failure{file + ": outlet \"" + outlet.name + "\" is missing"};
                // With false, `assign` only tells whether the view fits the slot; the same call
                // with true, further down, fills it.
                if (!outlet.assign(it->second, false))
                    throw Failure{file + ": outlet \"" + outlet.name + "\" is a " +
                                  classNames[it->second.get()] + ", not a " + outlet.className};
            }
            for (const auto& a : table.actions)
                known.push_back(a);
        }
        // The opposite direction: an outlet the file names but no owner declared is an error. It
        // waits until every owner has been asked, as with two owners each may declare only some of
        // the names.
        for (const auto& [name, view] : outlets)
            if (!declared.count(name))
                throw Failure{file + ": no owner has an outlet \"" + name + "\" (a " +
                              classNames[view.get()] + ")"};
        // Holds pointers into `actions` and `known`, so neither may grow from here on, or the
        // pointers could dangle.
        std::vector<std::pair<const ActionUse*, const Button::Action*>> wiring;
        for (const auto& use : actions) {
            // The first match wins, and owners were asked in order, so when both declare the same
            // action name the given owner's function is used.
            auto it = std::find_if(known.begin(), known.end(),
                                   [&](const auto& a) { return a.name == use.name; });
            if (it == known.end())
                throw Failure{file + ": unknown action \"" + use.name + "\""};
            wiring.emplace_back(&use, &it->function);
        }
        // Every table is filled, so two owners declaring the same outlet both receive the view.
        // The lookup cannot add an empty entry, because a missing name has already failed above.
        for (const auto& table : tables)
            for (const auto& outlet : table.outlets)
                outlet.assign(outlets[outlet.name], true);
        for (const auto& [use, function] : wiring)
            use->button->addTarget(use->event, *function);
    }
};

} // namespace

void InterfaceLoader::registerClass(std::string name, Factory factory) {
    // Registering a name again replaces its factory, the built-in classes included.
    registry()[std::move(name)] = std::move(factory);
}

bool InterfaceLoader::isRegistered(std::string_view name) {
    return registry().count(name) > 0;
}

std::shared_ptr<View> InterfaceLoader::make(std::string_view className) {
    auto factory = registry().find(className);
    return factory == registry().end() ? nullptr : factory->second();
}

fs::path InterfaceLoader::pathFor(std::string_view name) {
    return Paths::bundle() / "interface" / (std::string(name) + ".json");
}

InterfaceLoadResult InterfaceLoader::load(std::string_view name, OutletOwner* owner) {
    InterfaceLoadResult result;
    std::string text;
    if (!readInterfaceFile(name, text, result.error))
        return result;
    return loadFromText(name, text, owner);
}

// Reading errors are dropped here; a caller who needs the reason gets it from `load`.
std::vector<InterfaceLoader::ShownImage> InterfaceLoader::shownImages(std::string_view name) {
    std::string text, error;
    if (!readInterfaceFile(name, text, error))
        return {};
    json document = json::parse(text, nullptr, false);
    std::vector<ShownImage> shown;
    if (!document.is_discarded())
        collectShownImages(document, 1, shown);
    return shown;
}

InterfaceLoadResult InterfaceLoader::loadFromText(std::string_view name, std::string_view text,
                                                  OutletOwner* owner) {
    InterfaceLoadResult result;
    Builder builder;
    builder.file = std::string(name) + ".json";
    // Checked here as well as in the file reader, since callers may pass text that never came from
    // a file. It comes before parsing so that oversized text costs nothing more.
    if (text.size() > kMaxFileBytes) {
        result.error = tooLargeMessage(builder.file);
        return result;
    }
    // With exceptions switched off, a syntax error comes back as a discarded value, which must be
    // tested before the document is used.
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        result.error = builder.file + ": malformed JSON";
        return result;
    }
    try {
        auto root = builder.build(document);
        std::vector<OutletOwner*> owners;
        if (owner)
            owners.push_back(owner);
        // A root that is a screen becomes an owner after the given one. The comparison keeps one
        // object from being listed, bound and awakened twice.
        if (auto* screen = dynamic_cast<OutletOwner*>(root.get()); screen && screen != owner)
            owners.push_back(screen);
        if (!owners.empty()) {
            builder.bind(owners);
            // Runs after `bind` has finished for all owners, so each finds its outlets filled and
            // its actions wired, and so does the other owner it may talk to.
            for (OutletOwner* o : owners)
                o->awakeFromInterface();
        }
        // Set last, so a failure on the way leaves the root null and the outlet map empty beside
        // the message.
        result.root = root;
        result.outlets = builder.outlets;
    } catch (const Failure& failure) {
        result.error = failure.message;
    } catch (const std::exception& e) {
        result.error = builder.file + ": " + e.what();
    }
    return result;
}

} // namespace platform
