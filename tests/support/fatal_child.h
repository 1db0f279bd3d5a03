// Checks, in a child process, that a piece of the program ends through
// fatal_error with exactly the given message.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "child.h"

inline ::testing::AssertionResult ends_fatally(const std::function<void()>& body,
                                               const std::string& message)
{
    ChildResult result = run_in_child(body);
    std::string expected = "\n  ERROR\t" + message + "!\n";
    if (result.status == 7 && result.err == expected) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "status " << result.status << ", stderr \""
                                         << result.err << "\", expected status 7 and \""
                                         << expected << "\"";
}
