/*
 * Splices a solution into the text of a level file by position rather than by writing the parsed
 * document out again, which would lose its layout. A full JSON parse first establishes that the
 * text is well formed; the small scanner then relies on that to find where each top-level member
 * starts and ends. The spliced text is parsed again and compared with the old document before it
 * is accepted. Only then does the file step write it to a temporary neighbour, which takes over
 * the old mode, is flushed and is renamed into place.
 */
#include "LevelSolutionWriter.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One member of the document's top-level object, as places in its text.
struct Member {
    std::string key;
    std::size_t keyStart = 0;
    std::size_t valueStart = 0;
    std::size_t valueEnd = 0; // one past the value's last character
};

std::size_t skipSpace(const std::string& text, std::size_t at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    return at;
}

// One past the closing quote of the string that opens at `at`.
std::size_t skipString(const std::string& text, std::size_t at) {
    // The character after a backslash is jumped over, so an escaped quote does not end the string:
    // for "a\"b" opened at 0, the quote at 3 is passed and the result is 6.
    for (++at; at < text.size(); ++at) {
        if (text[at] == '\\')
            ++at;
        else if (text[at] == '"')
            return at + 1;
    }
    return std::string::npos;
}

// One past the end of the value that starts at `at`.
std::size_t skipValue(const std::string& text, std::size_t at) {
    if (at >= text.size())
        return std::string::npos;
    if (text[at] == '"')
        return skipString(text, at);
    if (text[at] == '[' || text[at] == '{') {
        // Both kinds of bracket share one count, which is enough because the text has already
        // parsed and so they pair up. Strings are skipped whole, so a bracket inside one is not
        // counted: [1,{"a":"]"}] ends at 13, not at the bracket in the quotes.
        int depth = 0;
        while (at < text.size()) {
            char c = text[at];
            if (c == '"') {
                at = skipString(text, at);
                if (at == std::string::npos)
                    return at;
                continue;
            }
            if (c == '[' || c == '{')
                ++depth;
            else if ((c == ']' || c == '}') && --depth == 0)
                return at + 1;
            ++at;
        }
        return std::string::npos;
    }
    // A number, true, false or null has no closing mark; it runs up to a comma, a closing bracket
    // or white space.
    while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']' &&
           !std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    return at;
}

// The members of the top-level object of a text that parses as JSON.
std::vector<Member> topLevelMembers(const std::string& text) {
    std::vector<Member> members;
    std::size_t at = skipSpace(text, 0);
    if (at >= text.size() || text[at] != '{')
        return members;
    at = skipSpace(text, at + 1);
    while (at < text.size() && text[at] == '"') {
        Member m;
        m.keyStart = at;
        std::size_t keyEnd = skipString(text, at);
        if (keyEnd == std::string::npos)
            break;
        // Parsing the quoted key resolves its escapes, so it compares equal to the plain name
        // however it was spelled.
        m.key = nlohmann::json::parse(text.substr(at, keyEnd - at)).get<std::string>();
        at = skipSpace(text, keyEnd);
        if (at >= text.size() || text[at] != ':')
            break;
        m.valueStart = skipSpace(text, at + 1);
        m.valueEnd = skipValue(text, m.valueStart);
        if (m.valueEnd == std::string::npos)
            break;
        members.push_back(m);
        at = skipSpace(text, m.valueEnd);
        if (at < text.size() && text[at] == ',')
            at = skipSpace(text, at + 1);
    }
    return members;
}

// The spaces that stand before `at` on its line.
std::string indentBefore(const std::string& text, std::size_t at) {
    // When the key shares its line with the opening brace, the scan stops at that brace, and the
    // result is the indent of the line itself.
    std::size_t lineStart = text.rfind('\n', at);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    std::size_t end = lineStart;
    while (end < at && (text[end] == ' ' || text[end] == '\t'))
        ++end;
    return text.substr(lineStart, end - lineStart);
}

// The opening bracket gets no indent because it follows the colon on the key's line. With an
// indent of four spaces, steps stand at six and the closing bracket at four.
std::string solutionText(const LevelScript& solution, const std::string& indent) {
    if (solution.steps.empty())
        return "[]";
    std::string out = "[\n";
    for (std::size_t i = 0; i < solution.steps.size(); ++i) {
        out += indent + "  " + LevelScript::stepText(solution.steps[i]);
        out += i + 1 < solution.steps.size() ? ",\n" : "\n";
    }
    return out + indent + "]";
}

bool sameSteps(const LevelScript& a, const LevelScript& b) {
    if (a.steps.size() != b.steps.size())
        return false;
    for (std::size_t i = 0; i < a.steps.size(); ++i) {
        const auto& x = a.steps[i];
        const auto& y = b.steps[i];
        // Whole-number fields must match exactly, but coordinates have been through text and may
        // come back slightly rounded: 12.344 against 12.34 passes, 12.344 against 12.35 does not.
        if (x.tick != y.tick || x.kind != y.kind || x.element != y.element || x.moves != y.moves ||
            std::abs(x.x - y.x) > 0.005 || std::abs(x.y - y.y) > 0.005 ||
            std::abs(x.dx - y.dx) > 0.005)
            return false;
    }
    return true;
}

} // namespace

std::optional<std::string> LevelSolutionWriter::withSolution(const std::string& text,
                                                             const LevelScript& solution,
                                                             std::string& error) {
    // With the last argument false, bad input gives a discarded value instead of an exception.
    auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    if (!document.contains("elements")) {
        error = "no \"elements\": not a level file";
        return std::nullopt;
    }
    auto members = topLevelMembers(text);
    // These point into members, which must therefore stay unchanged while they are in use. If a
    // key is repeated, the last one is taken.
    const Member* elements = nullptr;
    const Member* existing = nullptr;
    for (const auto& m : members) {
        if (m.key == "elements")
            elements = &m;
        if (m.key == "solution")
            existing = &m;
    }
    if (!elements) {
        error = "cannot find \"elements\" in the text";
        return std::nullopt;
    }

    std::string out;
    if (existing) {
        std::string value = solutionText(solution, indentBefore(text, existing->keyStart));
        // Only the value is cut out: in {"solution": [], "elements": []} it spans 13 up to 15, and
        // everything on either side is copied as it is.
        out = text.substr(0, existing->valueStart) + value + text.substr(existing->valueEnd);
    } else {
        std::string indent = indentBefore(text, elements->keyStart);
        // The comma leads the new member, so whatever followed the elements, another comma or the
        // closing brace, still fits after it.
        std::string member = ",\n" + indent + "\"solution\": " + solutionText(solution, indent);
        out = text.substr(0, elements->valueEnd) + member + text.substr(elements->valueEnd);
    }

    // The new text must be the old document with this solution and nothing else changed.
    auto written = nlohmann::json::parse(out, nullptr, false);
    std::string readError;
    std::optional<LevelScript> readBack;
    if (!written.is_discarded() && written.is_object() && written.contains("solution"))
        readBack = LevelScript::parse(written["solution"], readError);
    if (readBack && sameSteps(*readBack, solution)) {
        // The solution has been compared with its tolerance above, so it is taken out of both
        // sides and the rest must be equal exactly. Erasing a key that is absent does nothing.
        written.erase("solution");
        document.erase("solution");
        if (written == document)
            return out;
    }
    error = "the solution could not be put into the text without changing it otherwise";
    return std::nullopt;
}

bool LevelSolutionWriter::write(const std::filesystem::path& file, const LevelScript& solution,
                                std::string& error) {
    // Binary mode keeps line endings as they are, since the positions and the copied parts refer
    // to the exact bytes.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    in.close();
    std::string reason;
    auto text = withSolution(buffer.str(), solution, reason);
    if (!text) {
        error = file.string() + ": " + reason;
        return false;
    }

    struct stat original {};
    if (::stat(file.c_str(), &original) != 0) {
        error = "cannot read " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    // The temporary file sits in the same folder because a rename replaces a file in one step only
    // within one file system. mkstemp fills in the X characters in this string, so it holds the
    // real name afterwards.
    std::string temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot write beside " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    // The message is built before the clean-up, since close and unlink may change errno.
    auto fail = [&](const std::string& what) {
        error = "cannot " + what + " " + temporary + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    };
    const char* data = text->data();
    std::size_t left = text->size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail("write");
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // mkstemp creates the file for its owner alone, so the old permissions are put back. The mask
    // drops the file type bits: 0100644 becomes 0644.
    if (::fchmod(fd, original.st_mode & 07777) != 0)
        return fail("set the mode of");
    // The data goes to disk before the rename, so that a crash does not leave the level's name on
    // an incomplete file.
    if (::fsync(fd) != 0)
        return fail("flush");
    int closing = ::close(fd);
    // Cleared before the result is looked at, so that fail does not close the same descriptor
    // twice.
    fd = -1;
    if (closing != 0)
        return fail("close");
    if (::rename(temporary.c_str(), file.c_str()) != 0)
        return fail("replace " + file.string() + " with");
    return true;
}
