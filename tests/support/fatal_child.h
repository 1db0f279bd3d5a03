// Checks, in a child process, that a piece of the program ends through
// fatal_error with the expected message.
#pragma once

#include <functional>
#include <initializer_list>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "child.h"

inline ::testing::AssertionResult fatal_outcome(const ChildResult& result, bool message_matches,
                                                const std::string& expected)
{
    if (result.status == 7 && message_matches) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "status " << result.status << ", stderr \"" << result.err
                                         << "\", expected status 7 and \"" << expected << "\"";
}

inline ::testing::AssertionResult ends_fatally(const std::function<void()>& body, const std::string& message)
{
    ChildResult result = run_in_child(body);
    const std::string expected = "\n  ERROR\t" + message + "!\n";
    return fatal_outcome(result, result.err == expected, expected);
}

// For a message with parts the test cannot know exactly, such as a source
// line chosen by the code itself.
inline ::testing::AssertionResult ends_fatally_matching(const std::function<void()>& body,
                                                        const std::string& message_pattern)
{
    ChildResult result = run_in_child(body);
    const std::string expected = "\n  ERROR\t" + message_pattern + "!\n";
    return fatal_outcome(result, std::regex_match(result.err, std::regex(expected)), expected);
}

// One way to fail: what it is, the code that fails, the exact message.
struct FatalCase {
    const char* what;
    std::function<void()> body;
    std::string message;
};

inline void expect_fatal_cases(std::initializer_list<FatalCase> cases)
{
    for (const FatalCase& c : cases) {
        EXPECT_TRUE(ends_fatally(c.body, c.message)) << c.what;
    }
}
