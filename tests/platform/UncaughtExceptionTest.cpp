/*
 * Checks the process-wide path for exceptions that nothing caught: a handler is installed, is
 * given one exception and turns it into text. The cases go from a report made by hand, through the
 * text for several kinds of exception, to a real escape from a thread that ends a child process.
 */
#include "platform/foundation/UncaughtException.h"

#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <thread>

using platform::UncaughtException;

TEST(UncaughtException, ReportsOnceToTheHandlerWithADescription) {
    testsupport::TestHost host;
    std::vector<std::string> reports;
    EXPECT_FALSE(UncaughtException::report(std::make_exception_ptr(std::runtime_error("early"))))
        << "no handler yet";
    UncaughtException::setHandler(
        [&](const std::exception_ptr& e) { reports.push_back(UncaughtException::describe(e)); });
    // The refused "early" report did not use up the single delivery: this one still reaches the
    // handler, and the one after it is refused, so the list holds just "at".
    EXPECT_TRUE(UncaughtException::report(std::make_exception_ptr(std::out_of_range("at"))));
    EXPECT_FALSE(UncaughtException::report(std::make_exception_ptr(std::runtime_error("again"))));
    EXPECT_EQ(reports, (std::vector<std::string>{"at"}));
}

TEST(UncaughtException, DescribesWhatWasThrown) {
    struct Case {
        std::exception_ptr exception;
        std::string text;
    };
    const Case cases[] = {
        {std::make_exception_ptr(std::logic_error("logic")), "logic"},
        {std::make_exception_ptr(std::string("a string")), "a string"},
        {std::make_exception_ptr(42), "an exception of unknown type"},
        {nullptr, "no exception"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UncaughtException::describe(c.exception), c.text);
}

TEST(UncaughtExceptionDeathTest, AnExceptionThatEndsTheProcessIsReportedFirst) {
    testsupport::TestHost host;
    auto file = host.home() / "report.txt";
    EXPECT_DEATH(
        {
            UncaughtException::setHandler([file](const std::exception_ptr& e) {
                std::ofstream(file) << UncaughtException::describe(e);
            });
            std::thread([] { throw std::runtime_error("escaped a worker"); }).join();
        },
        "");
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "escaped a worker");
}
