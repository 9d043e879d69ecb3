/*
 * Turns a level's JSON text into a LevelLayout, or into an error text and no layout. load finds
 * the file by folder and number, hands its bytes to parse and then confirms that the content is
 * the level asked for. parse checks the top-level fields, reads the elements in order through one
 * ElementReader, so that an element can refer only to earlier ones, and finally checks the list as
 * a whole. A failed check throws a Problem, which ends the parse at the first fault found; parse
 * catches it and puts the source's name in front.
 */
#include "levels/LevelLayout.h"

#include "levels/Levels.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RegularFile.h"
#include "shared/LevelState.h"
#include "shared/Units.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace {

using Maker = LevelElement::Maker;
using json = nlohmann::json;

// Built on the first call and shared by later ones. Names match by exact spelling, so "Block" with
// a capital is an unknown maker.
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

// Thrown by the checks to abandon the parse. The message does not name the file, because parse
// adds the source where it catches this.
struct Problem {
    std::string message;
};

// The fields each maker takes besides "maker", as bundle/levels/README.md lists them; any
// element may also carry "absoluteY" and "duplicateOf". Any other field is refused.
const std::map<Maker, std::vector<std::string>>& fieldsOfMakers() {
    static const std::vector<std::string> box = {"x", "y", "halfWidth", "halfHeight"};
    // Takes its list by value, so box itself stays unchanged for the next maker.
    auto with = [](std::vector<std::string> fields, std::initializer_list<const char*> more) {
        fields.insert(fields.end(), more.begin(), more.end());
        return fields;
    };
    // Every maker in makerNames needs an entry here, even an empty one. read looks it up with
    // at(), and the std::out_of_range thrown for a missing entry is caught by neither handler in
    // parse.
    static const std::map<Maker, std::vector<std::string>> fields = {
        {Maker::GroundBox, {}},
        {Maker::Block, with(box, {"kind"})},
        {Maker::Ice, box},
        {Maker::FixedBlock, box},
        {Maker::Teeth, with(box, {"angle"})},
        {Maker::FlipTeeth, with(box, {"phase", "startFlipped"})},
        {Maker::TeleportExit, with(box, {"image"})},
        {Maker::TeleportEntry, with(box, {"image"})},
        {Maker::Rocket, with(box, {"goesRight"})},
        {Maker::Bomb, box},
        {Maker::VerticalBar, box},
        {Maker::Gun, with(box, {"gunAngle", "shift"})},
        {Maker::Clamp, with(box, {"side"})},
        {Maker::MovingTeeth, with(box, {"speed"})},
        {Maker::GlueBlock, box},
        {Maker::Jar, {"x", "y"}},
        {Maker::WineBottle, {"x", "y", "radius"}},
        {Maker::Shell, {"x", "y", "radius", "motion"}},
        {Maker::Rope, {"bodyA", "bodyB", "sag"}},
    };
    return fields;
}

// A field's name as a message shows it: a hostile one is cut short.
std::string fieldName(const std::string& key) {
    // A name of 40 characters is shown whole; one of 41 becomes its first 37 and three dots, so 40
    // is the most a message shows between the quotes.
    return "\"" + (key.size() > 40 ? key.substr(0, 37) + "..." : key) + "\"";
}

// One wording for both size checks, load's on the file and parse's on the text. The integer
// division shows the limit in whole KB, rounded down.
std::string tooLarge(const std::string& source) {
    return source + " is larger than a level file may be (" +
           std::to_string(LevelLayout::kMaxFileBytes / 1024) + " KB)";
}

std::string numberText(double value) {
    // %g writes up to six significant digits and no trailing zeros: 1024.0 becomes 1024 and
    // 12.3456789 becomes 12.3457. Its longest result fits easily in 32 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

/// Reads the elements of one layout, each field checked for its type and its range.
class ElementReader {
public:
    // Keeps the screen's size because most ranges scale with it. An instance therefore serves
    // elements of one layout only.
    explicit ElementReader(const std::string& layout)
        : width(LevelLayout::screenWidthOf(layout)), height(LevelLayout::screenHeightOf(layout)) {}

    LevelElement read(const json& e, int elementNumber);

private:
    [[noreturn]] void fail(const std::string& why) const {
        // The maker in brackets appears once it is known: "element 3: has no maker", but "element
        // 3 (gun): lacks ...". Callers rely on this not returning and use the value they tested
        // without an else.
        throw Problem{"element " + std::to_string(index) + where + ": " + why};
    }
    /// A number within [least, most]; absent gives `fallback` unless it is required.
    double number(const json& e, const char* key, double least, double most, bool required = true,
                  double fallback = 0) const {
        // The fallback is returned without a range check, so the result may lie outside the range:
        // an absent optional "image" gives 0 although its range starts at 1.
        if (!e.contains(key)) {
            if (required)
                fail(std::string("lacks \"") + key + "\"");
            return fallback;
        }
        const json& v = e[key];
        if (!v.is_number())
            fail(std::string("\"") + key + "\" is not a number");
        double value = v.get<double>();
        // Both limits are themselves allowed. The finite test stands apart because a NaN compares
        // false with everything and would slip past the two comparisons.
        if (!std::isfinite(value) || value < least || value > most)
            fail(std::string("\"") + key + "\" must be from " + numberText(least) + " to " +
                 numberText(most) + ", not " + numberText(value));
        return value;
    }
    int integer(const json& e, const char* key, int least, int most, bool required = true) const {
        // The range is checked before the cast, so the value fits an int. A fraction is cut
        // towards zero: 1.9 reads as 1.
        return static_cast<int>(number(e, key, least, most, required, 0));
    }
    bool flag(const json& e, const char* key) const {
        // An absent flag means false. Numbers and strings such as 1 or "true" are refused, not
        // converted.
        if (!e.contains(key))
            return false;
        if (!e[key].is_boolean())
            fail(std::string("\"") + key + "\" is not true or false");
        return e[key].get<bool>();
    }
    void readMotion(const json& m, LevelElement& el) const;
    /// An element whose shape has a strip or a cap of fixed height across its top must be
    /// taller than it, or the part below would have no height at all.
    double leastHalfHeight(Maker maker) const {
        switch (maker) {
        case Maker::FixedBlock:
        case Maker::FlipTeeth:
        case Maker::GlueBlock:
            // These are half heights, so the extra 0.5 leaves one full point below the strip. A
            // strip 10 high, for example, needs a half height of 5.5, which makes 11 in all.
            return LevelLayout::kTopStripHeight / 2 + 0.5;
        case Maker::TeleportEntry:
            // The width is either 480 or 1024, so 500 tells the phone layout from the tablet one.
            return (width > 500 ? LevelLayout::kTabletEntryCapHeight
                                : LevelLayout::kPhoneEntryCapHeight) /
                       2 +
                   0.5;
        default:
            return LevelLayout::kMinHalfSize;
        }
    }

    double width;
    double height;
    // Counted from 1, as in the messages, in a rope's ends and in "duplicateOf". Together with
    // where it is state for fail and belongs to the element being read at the moment.
    int index = 0;
    std::string where;
};

LevelElement ElementReader::read(const json& e, int elementNumber) {
    // Both are reset before the first check, because fail builds its message from them. Otherwise
    // an element without a maker would be reported under the maker of the one before it.
    index = elementNumber;
    where.clear();
    if (!e.is_object() || !e.contains("maker") || !e["maker"].is_string())
        fail("has no maker");
    LevelElement el;
    el.makerName = e["maker"].get<std::string>();
    auto found = makerNames().find(el.makerName);
    if (found == makerNames().end())
        fail("the unknown maker \"" + el.makerName + "\"");
    el.maker = found->second;
    where = " (" + el.makerName + ")";
    const auto& fields = fieldsOfMakers().at(el.maker);
    // Refusing foreign fields here lets the code below ask for optional fields without regard to
    // the maker: a field that is present is one the maker takes, and the others get their
    // defaults.
    for (const auto& [key, value] : e.items())
        if (key != "maker" && key != "absoluteY" && key != "duplicateOf" &&
            std::find(fields.begin(), fields.end(), key) == fields.end())
            fail("the unknown field " + fieldName(key) + "; a " + el.makerName +
                 " takes no such field");
    switch (el.maker) {
    case Maker::GroundBox:
        return el;
    case Maker::Rope:
        // The upper limit is the element just before this one, so element 5 may name 1 to 4. parse
        // relies on it when it looks the ends up among the elements already read. As the two ends
        // must differ, a rope can be element 3 at the earliest.
        el.bodyA = integer(e, "bodyA", 1, index - 1);
        el.bodyB = integer(e, "bodyB", 1, index - 1);
        if (el.bodyA == el.bodyB)
            fail("\"bodyA\" and \"bodyB\" are both element " + std::to_string(el.bodyA) +
                 "; a rope joins two different elements");
        el.sag = static_cast<float>(number(e, "sag", LevelLayout::kMinSag, LevelLayout::kMaxSag));
        return el;
    default:
        break;
    }
    // Positions may lie up to one full screen outside on either side: on a tablet x runs from
    // -1024 to 2048 and y from -768 to 1536.
    el.x = static_cast<float>(number(e, "x", -width, 2 * width));
    el.y = static_cast<float>(number(e, "y", -height, 2 * height));
    constexpr double least = LevelLayout::kMinHalfSize;
    // Round elements have a radius in place of the half sizes, at most 384 on a tablet and 160 on
    // a phone. A jar takes neither, so its size fields keep their defaults.
    if (el.maker == Maker::WineBottle || el.maker == Maker::Shell) {
        el.radius = static_cast<float>(number(e, "radius", least, height / 2));
    } else if (el.maker != Maker::Jar) {
        el.halfWidth = static_cast<float>(number(e, "halfWidth", least, width / 2));
        el.halfHeight =
            static_cast<float>(number(e, "halfHeight", leastHalfHeight(el.maker), width / 2));
    }
    constexpr double turn = LevelLayout::kMaxAngle;
    if (e.contains("angle"))
        el.angle = static_cast<float>(number(e, "angle", -turn, turn));
    if (e.contains("kind")) {
        // Compared as a JSON value, so anything but the string "ice" is refused, a number or null
        // included.
        if (e["kind"] != "ice")
            fail("an unknown \"kind\"");
        el.iceKind = true;
    }
    // Required for the two teleport makers, whose pictures checkStructure compares; for the others
    // it is absent and reads as 0.
    el.image = integer(e, "image", 1, 2,
                       el.maker == Maker::TeleportExit || el.maker == Maker::TeleportEntry);
    el.side = integer(e, "side", 1, 2, el.maker == Maker::Clamp);
    el.phase =
        integer(e, "phase", 0, LevelLayout::kMaxFlipTeethPhase, el.maker == Maker::FlipTeeth);
    el.startFlipped = flag(e, "startFlipped");
    el.goesRight = flag(e, "goesRight");
    bool gun = el.maker == Maker::Gun;
    el.gunAngle = static_cast<float>(number(e, "gunAngle", -turn, turn, gun));
    // "shift" is given in metres while x and y are in points, hence the division. It may reach one
    // screen width either way.
    double metresAcross = width / kPointsPerMetre;
    el.shift = static_cast<float>(number(e, "shift", -metresAcross, metresAcross, gun));
    constexpr double fastest = LevelLayout::kMaxMovingTeethSpeed;
    el.speed =
        static_cast<float>(number(e, "speed", -fastest, fastest, el.maker == Maker::MovingTeeth));
    el.absoluteY = flag(e, "absoluteY");
    // Absent gives 0, which stands for no element because counting starts at 1. For the first
    // element the range 1 to 0 is empty, so a value there is refused, while an absent field
    // returns before the range is looked at.
    el.duplicateOf = integer(e, "duplicateOf", 1, index - 1, false);
    if (e.contains("motion"))
        readMotion(e["motion"], el);
    return el;
}

void ElementReader::readMotion(const json& m, LevelElement& el) const {
    if (!m.is_object() || !m.contains("mode") || !m["mode"].is_string())
        fail("\"motion\" needs a \"mode\"");
    LevelElement::ShellMotionData motion;
    std::string mode = m["mode"].get<std::string>();
    // "fixed" passes through the chain without a change, so the mode keeps the default of
    // ShellMotionData.
    if (mode == "vertical")
        motion.mode = LevelElement::ShellMotionData::Mode::Vertical;
    else if (mode == "horizontal")
        motion.mode = LevelElement::ShellMotionData::Mode::Horizontal;
    else if (mode != "fixed")
        fail("the unknown motion \"" + mode + "\"");
    for (const auto& [key, value] : m.items())
        if (key != "mode" && key != "a" && key != "b" && key != "velocity")
            fail("\"motion\" has the unknown field " + fieldName(key));
    // A moving shell must give both bounds and its velocity. A fixed one may leave them out and
    // gets 0, but those it gives are still checked for range.
    bool moves = mode != "fixed";
    // Bounds in whole metres around the shell, within the box positions may take.
    int farthest = static_cast<int>(3 * width / kPointsPerMetre);
    motion.a = integer(m, "a", -farthest, farthest, moves);
    motion.b = integer(m, "b", -farthest, farthest, moves);
    constexpr double fastest = LevelLayout::kMaxShellVelocity;
    motion.velocity = static_cast<float>(number(m, "velocity", -fastest, fastest, moves));
    el.motion = motion;
}

/// The pairs and the jar as the builder needs them: each teleport exit followed by its entry
/// with the same picture, and one jar in a jar level, none in a reward level.
void checkStructure(const std::vector<LevelElement>& elements, int level) {
    // Turns a place in the vector into the number used in messages: place 0 is element 1.
    auto named = [&](std::size_t i) {
        return "element " + std::to_string(i + 1) + " (" + elements[i].makerName + ")";
    };
    int jars = 0;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const LevelElement& e = elements[i];
        // The index tests come first in both conditions, so neither the first nor the last element
        // makes the code read outside the vector. Each exit needs its own entry: in the order
        // exit, entry, entry the second entry is refused.
        bool exitBefore = i > 0 && elements[i - 1].maker == Maker::TeleportExit;
        bool entryAfter = i + 1 < elements.size() && elements[i + 1].maker == Maker::TeleportEntry;
        if (e.maker == Maker::TeleportExit && !entryAfter)
            throw Problem{named(i) + ": no teleport entry right after it; an exit is followed "
                                     "by its entry"};
        if (e.maker == Maker::TeleportEntry && !exitBefore)
            throw Problem{named(i) + ": no teleport exit right before it; an entry follows "
                                     "its exit"};
        // The check above has already refused an entry without an exit before it, so i - 1 exists.
        // The exit's number is plain i: an entry at place 4 is element 5, and its exit at place 3
        // is element 4.
        if (e.maker == Maker::TeleportEntry && e.image != elements[i - 1].image)
            throw Problem{named(i) + ": \"image\" is " + std::to_string(e.image) +
                          ", its exit's (element " + std::to_string(i) + ") is " +
                          std::to_string(elements[i - 1].image)};
        if (e.maker != Maker::Jar)
            continue;
        if (level >= Levels::kFirstRewardLevel)
            throw Problem{named(i) + ": reward levels (" +
                          std::to_string(Levels::kFirstRewardLevel) + " to " +
                          std::to_string(Levels::kLastLevel) + ") have no jar"};
        if (++jars > 1)
            throw Problem{named(i) + ": a second jar; a level has one"};
    }
    // Can be judged only after the loop, when every element has been seen. Reward levels are left
    // out, since a jar there was refused above.
    if (jars == 0 && level < Levels::kFirstRewardLevel)
        throw Problem{"no jar; levels " + std::to_string(Levels::kFirstLevel) + " to " +
                      std::to_string(Levels::kFirstRewardLevel - 1) + " have one"};
}

/// How many machines of each group a level may register, and shells.
void checkGroups(const std::vector<LevelElement>& elements) {
    // Makers that do not occur read as 0 through operator[], so the group loop needs no lookup
    // test.
    std::map<Maker, int> counts;
    for (const auto& e : elements)
        counts[e.maker] += 1;
    struct Group {
        Maker maker;
        const char* name;
        int most;
    };
    // Makers not listed here, such as blocks and ropes, are limited only by kMaxElements; the jar
    // is counted in checkStructure.
    static const Group groups[] = {
        {Maker::Teeth, "teeth", kGroupCapacity},
        {Maker::FlipTeeth, "flip teeth", kGroupCapacity},
        {Maker::Rocket, "rockets", kGroupCapacity},
        {Maker::TeleportEntry, "teleport pairs", kGroupCapacity},
        {Maker::TeleportExit, "teleport exits", kGroupCapacity},
        {Maker::Bomb, "bombs", kGroupCapacity},
        {Maker::VerticalBar, "vertical bars", kGroupCapacity},
        {Maker::Gun, "guns", kGroupCapacity},
        {Maker::Clamp, "clamps", kGroupCapacity},
        {Maker::MovingTeeth, "moving teeth", kGroupCapacity},
        {Maker::GlueBlock, "glue blocks", kGroupCapacity},
        {Maker::Shell, "shells", kShellCapacity},
        {Maker::GroundBox, "ground boxes", 1},
    };
    // Exactly the stated number is still allowed. The limit matters because the checks of the
    // rockets and teleports stop at kGroupCapacity, so one beyond it would not be served.
    for (const auto& g : groups)
        if (counts[g.maker] > g.most)
            throw Problem{std::to_string(counts[g.maker]) + " " + g.name +
                          "; a level holds at most " + std::to_string(g.most)};
}

// The one place the chosen folder is kept, handed out by reference so that setFolder can write it
// and folder can read it. While it is empty, the bundle's folder is used.
std::optional<std::filesystem::path>& folderOverride() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

} // namespace

std::string LevelLayout::fileName(const std::string& layoutFolder, int level) {
    char name[32];
    // The number is padded to three digits: level 7 gives level-007.json and level 116 gives
    // level-116.json.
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

double LevelLayout::screenWidthOf(const std::string& layout) {
    // Any name other than "phone" counts as the tablet, so a name from a file has to be checked
    // first, as parse does before it makes its reader.
    return layout == "phone" ? 480 : 1024;
}

double LevelLayout::screenHeightOf(const std::string& layout) {
    return layout == "phone" ? 320 : 768;
}

std::optional<LevelLayout> LevelLayout::load(const std::string& layoutFolder, int level,
                                             std::string& error) {
    std::string path = fileName(layoutFolder, level);
    auto reading = platform::RegularFile::read(path, kMaxFileBytes);
    // Tested before the general failure so that a file over the limit gets the same message as an
    // oversized text in parse.
    if (reading.outcome == platform::RegularFile::Outcome::TooLarge) {
        error = tooLarge(path);
        return std::nullopt;
    }
    if (!reading) {
        error = "Cannot read the level file " + path + ": " + reading.why;
        return std::nullopt;
    }
    auto layout = parse(reading.bytes, path, error);
    // Catches a valid file stored under the wrong number or in the wrong layout folder. If parse
    // failed, layout is empty, the test is skipped and parse's own error goes back to the caller.
    if (layout && (layout->level != level || layout->layout != layoutFolder)) {
        error = path + " describes level " + std::to_string(layout->level) + " (" + layout->layout +
                ")";
        return std::nullopt;
    }
    return layout;
}

std::optional<LevelLayout> LevelLayout::parse(const std::string& text, const std::string& source,
                                              std::string& error) {
    // load has already limited what it reads; this covers a caller that passes text directly.
    if (text.size() > kMaxFileBytes) {
        error = tooLarge(source);
        return std::nullopt;
    }
    // The false turns exceptions off, so malformed text comes back as a discarded value, which has
    // to be tested before anything is read from it.
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        error = source + " is not a JSON document";
        return std::nullopt;
    }
    try {
        LevelLayout layout;
        // Catches misspelt field names, which would otherwise pass unnoticed when the field is
        // optional. "solution" is merely accepted here; its content is not looked at.
        for (const auto& [key, value] : document.items())
            if (key != "level" && key != "layout" && key != "draft" && key != "elements" &&
                key != "solution" && key != "notes")
                throw Problem{"the unknown field " + fieldName(key) +
                              "; a level file holds \"level\", \"layout\", \"draft\", "
                              "\"elements\", \"solution\" and \"notes\""};
        if (document.contains("notes") && !document["notes"].is_string())
            throw Problem{"\"notes\" is not text"};
        // On this non-const document operator[] adds a null for a missing field, so a file without
        // "level" fails the integer test below and gets the same message.
        const json& level = document["level"];
        // The range is tested as a double before the value is taken as an int, so a huge number is
        // refused and not wrapped. A number written as 3.0 is a float to the library and is
        // refused too.
        if (!level.is_number_integer() || level.get<double>() < 1 || level.get<double>() > 116)
            throw Problem{"\"level\" must be a level number from 1 to 116"};
        layout.level = level.get<int>();
        const json& name = document["layout"];
        if (name != "tablet" && name != "phone")
            throw Problem{"\"layout\" must be \"tablet\" or \"phone\""};
        layout.layout = name.get<std::string>();
        if (document.contains("draft")) {
            if (!document["draft"].is_boolean())
                throw Problem{"\"draft\" is not true or false"};
            layout.draft = document["draft"].get<bool>();
        }
        if (!document.contains("elements") || !document["elements"].is_array())
            throw Problem{"no elements"};
        const json& elements = document["elements"];
        // Counted before any element is read, so an overlong list is refused without working
        // through it.
        if (elements.size() > static_cast<std::size_t>(kMaxElements))
            throw Problem{std::to_string(elements.size()) + " elements; a level holds at most " +
                          std::to_string(kMaxElements)};
        ElementReader reader(layout.layout);
        int index = 1;
        for (const auto& e : elements) {
            // The element is added only after all its checks, so while element n is read the
            // vector holds exactly the n - 1 before it.
            LevelElement element = reader.read(e, index);
            // The reader has limited both ends to earlier elements, so the lookup stays inside the
            // vector: an end of 4 is found at place 3.
            if (element.maker == Maker::Rope)
                for (int end : {element.bodyA, element.bodyB})
                    if (layout.elements[static_cast<std::size_t>(end - 1)].maker == Maker::Rope)
                        throw Problem{"element " + std::to_string(index) + " (rope): element " +
                                      std::to_string(end) + " is a rope; a rope joins two bodies"};
            layout.elements.push_back(std::move(element));
            ++index;
        }
        // The empty test must come first, because front() on an empty vector is undefined.
        if (layout.elements.empty() || layout.elements.front().maker != Maker::GroundBox)
            throw Problem{"the first element is not the ground box"};
        // The counts come before the pairing, so exits and entries are still counted separately
        // here, and a file with too many of them gets that message first.
        checkGroups(layout.elements);
        checkStructure(layout.elements, layout.level);
        return layout;
    } catch (const Problem& problem) {
        error = source + ": " + problem.message;
    } catch (const json::exception& e) {
        // Takes what the JSON library itself throws, for example on a value of the wrong type, so
        // that it too becomes an error text.
        error = source + ": " + e.what();
    }
    return std::nullopt;
}
