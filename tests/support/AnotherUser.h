#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace testsupport {

/// Checks of what a user may not write in. Permissions do not hold back the superuser, so a
/// test run as root runs such a check in a child process that has become user and group 65534
/// (nobody); run as anyone else, the child stays that user, whom the permissions hold back.
class AnotherUser {
public:
    static constexpr unsigned kId = 65534;

    /// Runs `check` in a child process whose working folder is `at` (so the user needs no way
    /// through the folders above it: give `check` paths relative to it) and answers what it
    /// returned. A child that could not become the user, or died, fails the test and answers
    /// "(no answer)".
    static std::string run(const std::filesystem::path& at,
                           const std::function<std::string()>& check);
    /// Gives `path` to the user the checks run as (a folder of its own under one it may not
    /// write in); nothing to do when this process is not the superuser.
    static void own(const std::filesystem::path& path);
};

} // namespace testsupport
