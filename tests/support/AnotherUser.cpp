/*
 * Runs a check in a ForkedWork child that gives up root before the check starts, so this process
 * keeps its own rights, and turns a child without an answer into a test failure and a fixed text.
 */
#include "support/AnotherUser.h"

#include "support/ForkedWork.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

namespace testsupport {

std::string AnotherUser::run(const std::filesystem::path& at,
                             const std::function<std::string()>& check) {
    ForkedWork child([&] {
        // Into the folder first: the user may have no way to it.
        if (::chdir(at.c_str()) != 0)
            ::_exit(3);
        // The user id goes last: once root is given up, the process may no longer change its
        // groups.
        bool become = ::geteuid() != 0 ||
                      (::setgroups(0, nullptr) == 0 && ::setgid(kId) == 0 && ::setuid(kId) == 0);
        if (!become)
            ::_exit(3);
        return check();
    });
    auto answer = child.answer();
    if (!answer) {
        ADD_FAILURE() << "the check as user " << kId << " did not run to its end (status "
                      << child.status() << ")";
        return "(no answer)";
    }
    return *answer;
}

void AnotherUser::own(const std::filesystem::path& path) {
    if (::geteuid() == 0 && ::chown(path.c_str(), kId, kId) != 0)
        ADD_FAILURE() << "cannot give " << path << " to user " << kId;
}

} // namespace testsupport
