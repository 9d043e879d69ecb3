#include "levels/LevelLayout.h"

#include "platform/foundation/Paths.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using Maker = LevelElement::Maker;
using json = nlohmann::json;

const std::map<std::string, Maker>& makerNames() {
    static const std::map<std::string, Maker> names = {
        {"groundBox", Maker::GroundBox},
        {"block", Maker::Block},
        {"ice", Maker::Ice},
        {"fixedBlock", Maker::FixedBlock},
        {"teeth", Maker::Teeth},
        {"flipTeeth", Maker::FlipTeeth},
        {"teleportExit", Maker::TeleportExit},
        {"teleportEntry", Maker::TeleportEntry},
        {"rocket", Maker::Rocket},
        {"bomb", Maker::Bomb},
        {"verticalBar", Maker::VerticalBar},
        {"gun", Maker::Gun},
        {"clamp", Maker::Clamp},
        {"movingTeeth", Maker::MovingTeeth},
        {"glueBlock", Maker::GlueBlock},
        {"jar", Maker::Jar},
        {"wineBottle", Maker::WineBottle},
        {"shell", Maker::Shell},
        {"rope", Maker::Rope},
    };
    return names;
}

struct Problem {
    std::string message;
};

float number(const json& e, const char* key, int index, bool required = true, float fallback = 0) {
    if (!e.contains(key)) {
        if (required)
            throw Problem{"element " + std::to_string(index) + " lacks \"" + key + "\""};
        return fallback;
    }
    if (!e[key].is_number())
        throw Problem{"element " + std::to_string(index) + " has a non-number \"" + key + "\""};
    return e[key].get<float>();
}

int integer(const json& e, const char* key, int index, bool required = true) {
    float v = number(e, key, index, required, 0);
    return static_cast<int>(v);
}

bool flag(const json& e, const char* key, int index) {
    if (!e.contains(key))
        return false;
    if (!e[key].is_boolean())
        throw Problem{"element " + std::to_string(index) + " has a non-boolean \"" + key + "\""};
    return e[key].get<bool>();
}

LevelElement readElement(const json& e, int index) {
    if (!e.is_object() || !e.contains("maker") || !e["maker"].is_string())
        throw Problem{"element " + std::to_string(index) + " has no maker"};
    LevelElement el;
    el.makerName = e["maker"].get<std::string>();
    auto found = makerNames().find(el.makerName);
    if (found == makerNames().end())
        throw Problem{"element " + std::to_string(index) + " has the unknown maker \"" +
                      el.makerName + "\""};
    el.maker = found->second;
    switch (el.maker) {
    case Maker::GroundBox:
        return el;
    case Maker::Rope:
        el.bodyA = integer(e, "bodyA", index);
        el.bodyB = integer(e, "bodyB", index);
        el.sag = number(e, "sag", index);
        if (el.bodyA < 1 || el.bodyA >= index || el.bodyB < 1 || el.bodyB >= index)
            throw Problem{"rope " + std::to_string(index) + " must join earlier elements"};
        return el;
    default:
        break;
    }
    el.x = number(e, "x", index);
    el.y = number(e, "y", index);
    if (el.maker == Maker::WineBottle || el.maker == Maker::Shell) {
        el.radius = number(e, "radius", index);
    } else if (el.maker != Maker::Jar) {
        el.halfWidth = number(e, "halfWidth", index);
        el.halfHeight = number(e, "halfHeight", index);
        if (el.halfWidth <= 0 || el.halfHeight <= 0)
            throw Problem{"element " + std::to_string(index) + " has an empty size"};
    }
    if (e.contains("angle"))
        el.angle = number(e, "angle", index);
    if (e.contains("kind")) {
        if (e["kind"] != "ice")
            throw Problem{"element " + std::to_string(index) + " has an unknown kind"};
        el.iceKind = true;
    }
    el.image = integer(e, "image", index,
                       el.maker == Maker::TeleportExit || el.maker == Maker::TeleportEntry);
    el.side = integer(e, "side", index, el.maker == Maker::Clamp);
    el.phase = integer(e, "phase", index, el.maker == Maker::FlipTeeth);
    el.startFlipped = flag(e, "startFlipped", index);
    el.goesRight = flag(e, "goesRight", index);
    el.gunAngle = number(e, "gunAngle", index, el.maker == Maker::Gun);
    el.shift = number(e, "shift", index, el.maker == Maker::Gun);
    el.speed = number(e, "speed", index, el.maker == Maker::MovingTeeth);
    el.absoluteY = flag(e, "absoluteY", index);
    el.duplicateOf = integer(e, "duplicateOf", index, false);
    if (e.contains("motion")) {
        const json& m = e["motion"];
        LevelElement::ShellMotionData motion;
        std::string mode = m.value("mode", "");
        if (mode == "vertical")
            motion.mode = LevelElement::ShellMotionData::Mode::Vertical;
        else if (mode == "horizontal")
            motion.mode = LevelElement::ShellMotionData::Mode::Horizontal;
        else if (mode != "fixed")
            throw Problem{"shell " + std::to_string(index) + " has an unknown motion"};
        motion.a = integer(m, "a", index, mode != "fixed");
        motion.b = integer(m, "b", index, mode != "fixed");
        motion.velocity = number(m, "velocity", index, mode != "fixed");
        el.motion = motion;
    }
    return el;
}

std::optional<std::filesystem::path>& folderOverride() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

} // namespace

std::string LevelLayout::fileName(const std::string& layoutFolder, int level) {
    char name[32];
    std::snprintf(name, sizeof name, "level-%03d.json", level);
    return (folder() / layoutFolder / name).string();
}

std::filesystem::path LevelLayout::folder() {
    if (const auto& chosen = folderOverride())
        return *chosen;
    return platform::Paths::bundle() / "levels";
}

void LevelLayout::setFolder(std::optional<std::filesystem::path> folder) {
    folderOverride() = std::move(folder);
}

std::optional<LevelLayout> LevelLayout::load(const std::string& layoutFolder, int level,
                                             std::string& error) {
    std::string path = fileName(layoutFolder, level);
    std::ifstream in(path);
    if (!in) {
        error = "Cannot read the level file " + path;
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto layout = parse(text.str(), path, error);
    if (layout && (layout->level != level || layout->layout != layoutFolder)) {
        error = path + " describes level " + std::to_string(layout->level) + " (" + layout->layout +
                ")";
        return std::nullopt;
    }
    return layout;
}

std::optional<LevelLayout> LevelLayout::parse(const std::string& text, const std::string& source,
                                              std::string& error) {
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        error = source + " is not a JSON document";
        return std::nullopt;
    }
    try {
        LevelLayout layout;
        layout.level = document.value("level", 0);
        layout.layout = document.value("layout", "");
        layout.draft = document.value("draft", false);
        if (!document.contains("elements") || !document["elements"].is_array())
            throw Problem{"no elements"};
        int index = 1;
        for (const auto& e : document["elements"])
            layout.elements.push_back(readElement(e, index++));
        if (layout.elements.empty() || layout.elements.front().maker != Maker::GroundBox)
            throw Problem{"the first element is not the ground box"};
        return layout;
    } catch (const Problem& problem) {
        error = source + ": " + problem.message;
    } catch (const json::exception& e) {
        error = source + ": " + e.what();
    }
    return std::nullopt;
}
