// Runs a piece of the program in a child process, as the process that the
// calling script starts, and collects how it ended.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

struct ChildResult {
    int status;          // the exit status, or 128 + the signal that ended it
    std::string out;     // what it wrote to standard output
    std::string err;     // and to standard error
    std::string report;  // what it passed to child_report
};

// body runs in the child with standard output and error captured; a body
// that returns ends the child with status 254.
ChildResult run_in_child(const std::function<void()>& body);

// From inside the child: text handed back to the parent in ChildResult::report.
void child_report(const std::string& text);
void child_report(const void* bytes, std::size_t size);
