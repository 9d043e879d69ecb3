#include "ForkedRuns.h"

#include "support/ChildProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each task runs in its own child: what one changes is not seen by the next, the results come
// back in the tasks' order whatever order the children end in, a result larger than a pipe
// holds comes back whole, and a child that dies gives no result.
TEST(ForkedRuns, RunEachTaskInAFreshCopyOfTheCaller) {
    int counter = 0;
    ForkedRuns runs(3);
    auto results = runs.run(6, [&](std::size_t i) -> std::string {
        ++counter;
        if (i == 2)
            ::_exit(3);
        if (i == 4)
            return std::string(200000, 'x');
        if (i == 0)
            ::usleep(50000); // ends after the others started
        return std::to_string(i) + ":" + std::to_string(counter);
    });
    ASSERT_EQ(results.size(), 6u);
    EXPECT_EQ(results[0], "0:1");
    EXPECT_EQ(results[1], "1:1");
    EXPECT_FALSE(results[2].has_value());
    EXPECT_EQ(results[3], "3:1");
    ASSERT_TRUE(results[4]);
    EXPECT_EQ(results[4]->size(), 200000u);
    EXPECT_EQ(results[5], "5:1");
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(ForkedRuns(0).jobs(), 1);
}

// Shared among two children, each runs every second task one after another in its own copy
// of the caller: a task sees what the tasks before it in the same child changed, the caller
// sees none of it, and a child that dies takes its whole share with it. One job runs
// every task in the caller itself.
TEST(ForkedRuns, ShareTheTasksAmongAFewCopiesOfTheCaller) {
    int counter = 0;
    auto results = ForkedRuns(2).shared(5, [&](std::size_t i) -> std::string {
        ++counter;
        if (i == 3)
            ::_exit(3);
        return std::to_string(i) + ":" + std::to_string(counter);
    });
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[0], "0:1");
    EXPECT_EQ(results[2], "2:2");
    EXPECT_EQ(results[4], "4:3");
    EXPECT_FALSE(results[1].has_value());
    EXPECT_FALSE(results[3].has_value());
    EXPECT_EQ(counter, 0);

    auto here = ForkedRuns(1).shared(3, [&](std::size_t i) {
        ++counter;
        return std::to_string(i);
    });
    EXPECT_EQ(here, (std::vector<std::optional<std::string>>{"0", "1", "2"}));
    EXPECT_EQ(counter, 3);
}

// The children end as soon as their caller is gone, however it went: here it is killed with
// SIGKILL, which leaves it no way to end them itself, in the middle of tasks that would take a
// minute. Both ways of running are tried. The caller is a process of its own and this test the
// children's subreaper, so that they become its children when the caller dies and it sees them
// end and reaps them; any still running after the wait is killed and reaped here.
TEST(ForkedRuns, ChildrenEndWithTheirCaller) {
    struct Case {
        const char* name;
        bool shared;
    };
    const Case cases[] = {{"a process per task", false}, {"tasks shared among workers", true}};
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    struct SubreaperUntilTheEnd {
        ~SubreaperUntilTheEnd() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    } subreaper;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int told[2];
        ASSERT_EQ(::pipe(told), 0);
        pid_t caller = ::fork();
        ASSERT_GE(caller, 0);
        if (caller == 0) {
            ::close(told[0]);
            // Each task says which process it runs in, then outlasts the test's wait.
            auto task = [&](std::size_t) -> std::string {
                pid_t self = ::getpid();
                if (::write(told[1], &self, sizeof self) != sizeof self)
                    ::_exit(2);
                ::sleep(60);
                return {};
            };
            ForkedRuns runs(2);
            if (c.shared)
                runs.shared(2, task);
            else
                runs.run(2, task);
            ::_exit(0);
        }
        ::close(told[1]);
        std::vector<pid_t> children;
        pollfd readable{told[0], POLLIN, 0};
        while (children.size() < 2 && ::poll(&readable, 1, 30000) == 1) {
            pid_t child = 0;
            if (::read(told[0], &child, sizeof child) != sizeof child)
                break;
            children.push_back(child);
        }
        ::close(told[0]);
        ::kill(caller, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(caller, &status, 0), caller);
        EXPECT_EQ(children.size(), 2u) << "the tasks did not start";
        for (pid_t child : children) {
            std::optional<int> ended;
            testsupport::ChildProgram::waitUntil(10, [&] {
                int how = 0;
                if (::waitpid(child, &how, WNOHANG) == child)
                    ended = how;
                return ended.has_value();
            });
            if (!ended) {
                ADD_FAILURE() << "child " << child << " runs on 10 s after its caller was killed";
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                continue;
            }
            EXPECT_TRUE(WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGKILL)
                << "child " << child << " ended with status " << *ended;
        }
    }
}

} // namespace
