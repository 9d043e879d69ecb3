/*
 * Reads a JSON file of level summaries and refuses it unless its fields have the types that the
 * checks expect. `load` reads and parses the file, then hands the document to `check`, which goes
 * through the entries in order. The helpers below throw `WrongShape` at the first thing wrong, and
 * `check` turns that into one error text and a null result. Fields that no helper names are let
 * through unchecked.
 */
#include "SummaryFile.h"

#include "platform/foundation/RegularFile.h"

#include <initializer_list>
#include <limits>

namespace {

using json = nlohmann::json;

// Carries only the reason. The source and the entry are put in front of it where it is caught, so
// the helpers need not know them.
struct WrongShape {
    std::string why;
};

enum class Kind { Number, Whole, Flag, Text };

const char* nameOf(Kind kind) {
    switch (kind) {
    case Kind::Number:
        return "a number";
    case Kind::Whole:
        return "a whole number";
    case Kind::Flag:
        return "true or false";
    case Kind::Text:
        break;
    }
    return "text";
}

// A whole number must be written as one: 3.0 is refused. The range is compared as double, so
// 3000000000 is refused here instead of being cut down when it is read as int.
bool fits(const json& value, Kind kind) {
    switch (kind) {
    case Kind::Number:
        return value.is_number();
    case Kind::Whole:
        // The checks read these as int.
        return value.is_number_integer() &&
               value.get<double>() >= std::numeric_limits<int>::min() &&
               value.get<double>() <= std::numeric_limits<int>::max();
    case Kind::Flag:
        return value.is_boolean();
    case Kind::Text:
        break;
    }
    return value.is_string();
}

struct Field {
    const char* key;
    Kind kind;
};

std::string quoted(const char* key) {
    return std::string("\"") + key + "\"";
}

// A field that, where present, is of its kind.
void optional(const json& object, const Field& field, const std::string& where) {
    // `contains` must come first: indexing a const object with a key it lacks is not allowed. A
    // field that is present but null fails its kind.
    if (object.contains(field.key) && !fits(object[field.key], field.kind))
        throw WrongShape{where + quoted(field.key) + " must be " + nameOf(field.kind)};
}

void required(const json& object, const Field& field, const std::string& where) {
    if (!object.contains(field.key))
        throw WrongShape{where + "has no " + quoted(field.key)};
    optional(object, field, where);
}

// A list of values of one kind.
void valueList(const json& entry, const char* key, Kind kind) {
    // A list that is left out is accepted; only a list that is present has to be right. Items are
    // numbered from 1 in the messages.
    if (!entry.contains(key))
        return;
    const json& list = entry[key];
    if (!list.is_array())
        throw WrongShape{quoted(key) + " must be a list of " + nameOf(kind) + "s"};
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!fits(list[i], kind))
            throw WrongShape{quoted(key) + " item " + std::to_string(i + 1) + " must be " +
                             nameOf(kind)};
}

// A list of objects whose fields, where present, are of their kinds.
void objectList(const json& entry, const char* key, std::initializer_list<Field> fields,
                void (*more)(const json&, const std::string&) = nullptr) {
    // `more`, where given, runs on an item after its listed fields have the right kinds, and gets
    // the same prefix for its messages, such as "ropes" item 2.
    if (!entry.contains(key))
        return;
    const json& list = entry[key];
    if (!list.is_array())
        throw WrongShape{quoted(key) + " must be a list of objects"};
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string where = quoted(key) + " item " + std::to_string(i + 1) + ": ";
        if (!list[i].is_object())
            throw WrongShape{where + "must be an object"};
        for (const Field& field : fields)
            optional(list[i], field, where);
        if (more)
            more(list[i], where);
    }
}

void shellMotion(const json& shell, const std::string& where) {
    if (!shell.contains("motion"))
        return;
    const json& motion = shell["motion"];
    if (!motion.is_object())
        throw WrongShape{where + "\"motion\" must be an object"};
    // All four fields may be left out; an empty motion object passes.
    for (Field field : {Field{"mode", Kind::Text}, Field{"a", Kind::Whole}, Field{"b", Kind::Whole},
                        Field{"velocity", Kind::Number}})
        optional(motion, field, where + "\"motion\": ");
}

// A placement names its maker and top-left; a box both half sizes or neither.
void placement(const json& element, const std::string& where) {
    // The caller's field list has already checked the kinds. What this adds is that the three
    // fields must be there.
    for (Field field :
         {Field{"maker", Kind::Text}, Field{"x", Kind::Number}, Field{"y", Kind::Number}})
        required(element, field, where);
    if (element.contains("halfWidth") != element.contains("halfHeight"))
        throw WrongShape{where + "gives one half size without the other"};
}

void checkProfile(const json& entry) {
    if (!entry.contains("profile"))
        throw WrongShape{"has no \"profile\""};
    const json& profile = entry["profile"];
    if (!profile.is_array())
        throw WrongShape{"\"profile\" must be a list of [maker, count] pairs"};
    for (std::size_t i = 0; i < profile.size(); ++i) {
        const json& pair = profile[i];
        // The order of the tests matters: the list and its size are checked before pair[0] and
        // pair[1] are touched.
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() ||
            !fits(pair[1], Kind::Whole))
            throw WrongShape{"\"profile\" item " + std::to_string(i + 1) +
                             " must be a [maker, count] pair"};
    }
}

void checkEntry(const json& entry) {
    if (!entry.is_object())
        throw WrongShape{"must be an object"};
    checkProfile(entry);
    if (entry.contains("jar")) {
        const json& jar = entry["jar"];
        // Null and no "jar" at all are both accepted.
        if (!jar.is_null() &&
            (!jar.is_array() || jar.size() != 2 || !jar[0].is_number() || !jar[1].is_number()))
            throw WrongShape{"\"jar\" must be [x, y] or null"};
    }
    optional(entry, {"ropesBeforeJar", Kind::Flag}, "");
    // A layout fixed element by element carries its placements, so that the check can hold the
    // file to them.
    optional(entry, {"complete", Kind::Flag}, "");
    // The flag's kind is checked just before, because `value` would throw the library's own
    // exception on a "complete" that is not a boolean, and `check` catches only `WrongShape`.
    if (entry.value("complete", false) && !entry.contains("placements"))
        throw WrongShape{"is complete but has no \"placements\""};
    objectList(entry, "placements",
               {{"maker", Kind::Text},
                {"x", Kind::Number},
                {"y", Kind::Number},
                {"halfWidth", Kind::Number},
                {"halfHeight", Kind::Number},
                {"radius", Kind::Number},
                {"angle", Kind::Number}},
               placement);
    valueList(entry, "teleportImages", Kind::Whole);
    valueList(entry, "verticalMoverBases", Kind::Number);
    valueList(entry, "clampSides", Kind::Whole);
    valueList(entry, "movingTeethSpeeds", Kind::Number);
    valueList(entry, "teethAngles", Kind::Number);
    objectList(entry, "flipTeeth", {{"phase", Kind::Whole}, {"startFlipped", Kind::Flag}});
    objectList(entry, "rockets", {{"goesRight", Kind::Flag}});
    objectList(entry, "guns", {{"gunAngle", Kind::Number}, {"shift", Kind::Number}});
    objectList(entry, "ropes",
               {{"bodyA", Kind::Whole}, {"bodyB", Kind::Whole}, {"sag", Kind::Number}});
    objectList(entry, "shells",
               {{"x", Kind::Number},
                {"y", Kind::Number},
                {"radius", Kind::Number},
                {"startsOutOfSight", Kind::Flag}},
               shellMotion);
}

} // namespace

json SummaryFile::load(const std::string& path, std::string& error) {
    auto reading = platform::RegularFile::read(path, kMaxFileBytes);
    // Tested before the general failure below, so that a file over the limit gets a message that
    // names the limit.
    if (reading.outcome == platform::RegularFile::Outcome::TooLarge) {
        error = path + " is larger than a summary file may be (" +
                std::to_string(kMaxFileBytes / (1024 * 1024)) + " MB)";
        return {};
    }
    if (!reading) {
        error = "Cannot read " + path + ": " + reading.why;
        return {};
    }
    // With exceptions turned off, a text that does not parse comes back as a discarded value, not
    // as a throw.
    json document = json::parse(reading.bytes, nullptr, false);
    if (document.is_discarded()) {
        error = path + " is not a summary file: it is not JSON";
        return {};
    }
    return check(std::move(document), path, error);
}

// Stops at the first bad entry, so an error names one problem at a time. The document is returned
// unchanged when every entry passes.
json SummaryFile::check(json document, const std::string& source, std::string& error) {
    if (!document.is_object() || !document.contains("levels") || !document["levels"].is_array()) {
        error = source + " is not a summary file: it has no list of \"levels\"";
        return {};
    }
    const json& levels = document["levels"];
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const json& entry = levels[i];
        // Declared outside the try so that the handler can use it. It starts as "levels entry 3"
        // and becomes "levels entry 3 (level 12 phone)" once both fields are known to be of their
        // kinds.
        std::string where = "levels entry " + std::to_string(i + 1);
        try {
            // Tested here as well as in `checkEntry`, because `required` looks fields up first and
            // would otherwise report a missing "level" for an entry that is no object.
            if (!entry.is_object())
                throw WrongShape{"must be an object"};
            required(entry, {"level", Kind::Whole}, "");
            required(entry, {"layout", Kind::Text}, "");
            where += " (level " + std::to_string(entry["level"].get<int>()) + " " +
                     entry["layout"].get<std::string>() + ")";
            checkEntry(entry);
        } catch (const WrongShape& wrong) {
            error = source + ": " + where + ": " + wrong.why;
            return {};
        }
    }
    return document;
}
