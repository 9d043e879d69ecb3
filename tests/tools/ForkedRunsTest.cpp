#include "ForkedRuns.h"

#include <gtest/gtest.h>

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

} // namespace
