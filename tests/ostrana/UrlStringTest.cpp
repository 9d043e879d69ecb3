/*
 * Builds addresses from a base and a dictionary of parameters and compares them with the exact
 * text expected. A table of cases goes through urlStringUsingBaseUrl, and a last check goes
 * through urlStringUsingDomain, which takes the path apart from the domain.
 */
#include "ostrana/core/OvUrlString.h"

#include <gtest/gtest.h>

using platform::Value;

TEST(UrlString, AddsStringParametersToABaseAndItsQuery) {
    struct Case {
        const char* base;
        Value params;
        std::optional<std::string> expected;
    };
    // The number under "n" is left out while the string under "t" stays. A base with two question
    // marks gives nullopt. A bare % becomes %25, but an existing %20 is not escaped again; & and =
    // inside a value are escaped, so "7&admin=1" stays one parameter.
    const Case cases[] = {
        {"https://s.test/lite/newsfeed.ouid?a=1", Value::dictionary().set("b", "two"),
         std::string("https://s.test/lite/newsfeed.ouid?a=1&b=two")},
        {"https://s.test/lite/page.ouid", Value::dictionary().set("n", 3).set("t", "x"),
         std::string("https://s.test/lite/page.ouid?t=x")},
        {"https://s.test/a?b?c", Value::dictionary(), std::nullopt},
        {"https://s.test/my page.ouid?q=a b", Value(),
         std::string("https://s.test/my%20page.ouid?q=a%20b")},
        {"https://s.test/p?", Value::dictionary().set("k", "v"),
         std::string("https://s.test/p?&k=v")},
        {"https://s.test/p%20q", Value::dictionary().set("id", "7&admin=1"),
         std::string("https://s.test/p%20q?id=7%26admin%3D1")},
        {"https://s.test/100%", Value::dictionary(), std::string("https://s.test/100%25")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OvUrlString::urlStringUsingBaseUrl(c.base, c.params), c.expected) << c.base;
    EXPECT_EQ(OvUrlString::urlStringUsingDomain("https://s.test/lite/", "tab.ouid",
                                                Value::dictionary().set("inTabbedView", "1")),
              "https://s.test/lite/tab.ouid?inTabbedView=1");
}
