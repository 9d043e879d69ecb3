#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

/// The summaries levelcheck checks the level files against (tools/levelcheck/summaries.json
/// by default, or a file given with --summaries), read and checked for their shape before
/// any check uses them: every field the checks read has the type they read it as, so that a
/// summary of the wrong shape is an error naming its entry and field, never a crash.
class SummaryFile {
public:
    /// Ours is about 110 KB.
    static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

    /// The summaries, or null with `error` saying which file and what is wrong with it.
    static nlohmann::json load(const std::string& path, std::string& error);
    /// Null with `error` (after `source`) when the document is not of the summaries' shape.
    static nlohmann::json check(nlohmann::json document, const std::string& source,
                                std::string& error);
};
