#pragma once

#include "gameplay/LevelScript.h"

#include <filesystem>
#include <optional>
#include <string>

/// Records a solution in a level file under the top-level key "solution", leaving every other
/// byte of the file as it stands: a solution already there is replaced in place, a new one
/// goes right after "elements". Steps are written one a line, two spaces deeper than the key,
/// as the elements are. The file is replaced whole (a temporary file beside it, renamed over
/// it) and only after the new text reads back as the old document with the new solution; on
/// any failure the file is untouched and `error` says why.
class LevelSolutionWriter {
public:
    static bool write(const std::filesystem::path& file, const LevelScript& solution,
                      std::string& error);
    /// The text of a level file with the solution put in; nullopt when the text is not a
    /// level file (a JSON object with "elements").
    static std::optional<std::string> withSolution(const std::string& text,
                                                   const LevelScript& solution, std::string& error);
};
