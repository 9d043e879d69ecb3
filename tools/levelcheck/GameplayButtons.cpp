/*
 * Looks up where named outlets sit on the gameplay screen by parsing a layout's JSON interface
 * file and walking its tree of nested views. One recursive search turns frames given relative to
 * their parents into positions in root coordinates, and both the button lookup and the water band
 * lookup rest on it. Failures travel as a null document or an empty result, with a message in the
 * caller's string. The combined table puts each layout either under its error or under both its
 * button frames and its water band.
 */
#include "GameplayButtons.h"

#include "platform/foundation/Paths.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>

namespace {

using json = nlohmann::json;

// Our interface files are a few tens of kilobytes and nest three deep.
constexpr std::uintmax_t kMaxInterfaceBytes = 1024 * 1024;
// Bounds the recursion in find: the root is depth 0, and nodes at depth 64 are still searched.
constexpr int kMaxDepth = 64;

// Takes "frame" as x, y, width, height. A missing frame, another count or a non-number gives
// nothing instead of an exception from the conversions below.
std::optional<platform::Rect> frameOf(const json& node) {
    const json* f = node.is_object() && node.contains("frame") ? &node["frame"] : nullptr;
    if (!f || !f->is_array() || f->size() != 4)
        return std::nullopt;
    for (const auto& v : *f)
        if (!v.is_number())
            return std::nullopt;
    return platform::Rect::make((*f)[0].get<double>(), (*f)[1].get<double>(), (*f)[2].get<double>(),
                                (*f)[3].get<double>());
}

// Finds the outlet's frame in the root view's points: each frame is given in its superview's
// points, and a scroll view shows its subviews moved by its content offset.
std::optional<platform::Rect> find(const json& node, const std::string& outlet, double x, double y,
                                   int depth) {
    if (!node.is_object() || depth > kMaxDepth)
        return std::nullopt;
    auto frame = frameOf(node);
    // A node without a frame adds no shift, so its subviews are placed as if it stood at its
    // superview's origin.
    if (frame) {
        x += frame->origin.x;
        y += frame->origin.y;
    }
    // The root itself never matches, and an outlet without a frame is passed over while the search
    // goes on.
    if (depth > 0 && node.value("outlet", "") == outlet && frame)
        return platform::Rect::make(x, y, frame->size.width, frame->size.height);
    // Applied after the match above, so a scroll view's own offset moves only its subviews. With a
    // scroll view at (0, 100), offset (0, 50), a child at (10, 400) lands at (10, 450).
    if (node.value("class", "") == "ScrollView" && node.contains("contentOffset")) {
        const json& offset = node["contentOffset"];
        if (offset.is_array() && offset.size() == 2 && offset[0].is_number() &&
            offset[1].is_number()) {
            x -= offset[0].get<double>();
            y -= offset[1].get<double>();
        }
    }
    if (!node.contains("subviews") || !node["subviews"].is_array())
        return std::nullopt;
    for (const auto& child : node["subviews"])
        if (auto found = find(child, outlet, x, y, depth + 1))
            return found;
    return std::nullopt;
}

} // namespace

const std::vector<GameplayButtons::Button>& GameplayButtons::all() {
    // Built once and kept for the program's life: read hands out pointers to these elements.
    static const std::vector<Button> buttons = {
        {"resetBtn", "retry button", true},           {"pauseBtn", "pause button", true},
        {"holyWaterBtn", "holy water button", false}, {"wingsBtn", "parachute button", false},
        {"shieldBtn", "shield button", false},
    };
    return buttons;
}

namespace {

std::string fileOf(DeviceLayout layout) {
    return "GamePlayViewController" + std::string(interfaceSuffix(layout)) + ".json";
}

// The gameplay screen's interface file of `layout`; null with `error` set when it cannot be read.
json interfaceOf(DeviceLayout layout, std::string& error) {
    std::string file = fileOf(layout);
    auto path = platform::Paths::bundle() / "interface" / file;
    // Only a regular file of a sane size is opened: a FIFO in its place would block the open.
    std::error_code ignored;
    // Errors need no check of their own: the size of a file that cannot be queried comes back as
    // the largest uintmax_t, which is over the limit.
    if (!std::filesystem::is_regular_file(path, ignored) ||
        std::filesystem::file_size(path, ignored) > kMaxInterfaceBytes) {
        error = file + ": cannot read the gameplay screen's interface file in " +
                path.parent_path().string();
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = file + ": cannot read the gameplay screen's interface file in " +
                path.parent_path().string();
        return {};
    }
    // With exceptions turned off, bad JSON comes back as a discarded value, tested next.
    json root = json::parse(in, nullptr, false);
    if (root.is_discarded()) {
        error = file + ": not an interface file";
        return {};
    }
    return root;
}

} // namespace

std::vector<GameplayButtons::Placed> GameplayButtons::read(DeviceLayout layout,
                                                           std::string& error) {
    json root = interfaceOf(layout, error);
    if (root.is_null())
        return {};
    std::vector<Placed> placed;
    for (const auto& button : all()) {
        auto frame = find(root, button.outlet, 0, 0, 0);
        // One missing button fails the whole layout, so a partial list is never returned and an
        // empty one means failure.
        if (!frame) {
            error = fileOf(layout) + ": no outlet \"" + button.outlet + "\" with a frame";
            return {};
        }
        placed.push_back({&button, *frame});
    }
    return placed;
}

std::optional<platform::Rect> GameplayButtons::waterBand(DeviceLayout layout, std::string& error) {
    json root = interfaceOf(layout, error);
    if (root.is_null())
        return std::nullopt;
    auto frame = find(root, "waterBase", 0, 0, 0);
    if (!frame)
        error = fileOf(layout) + ": no outlet \"waterBase\" with a frame";
    return frame;
}

GameplayButtons::Table GameplayButtons::readAll() {
    Table table;
    for (DeviceLayout layout :
         {DeviceLayout::Tablet, DeviceLayout::Phone, DeviceLayout::TallPhone}) {
        std::string error;
        auto frames = read(layout, error);
        // The water band is sought only once the buttons are found, which keeps the message from
        // read intact in `error`.
        auto water = frames.empty() ? std::nullopt : waterBand(layout, error);
        if (!water) {
            table.errors[layout] = error;
        } else {
            table.frames[layout] = std::move(frames);
            table.water[layout] = *water;
        }
    }
    return table;
}
