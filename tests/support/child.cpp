/*
 * Forks a child whose standard output and error go to temporary files, which the parent reads and
 * removes once the child has ended. Files, unlike pipes, cannot fill up and block a child that
 * nobody reads yet. A third file carries child_report's text through report_fd, which is set only
 * in the child, so a report made in the parent is dropped.
 */
#include "child.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int report_fd = -1;

std::string temp_file(int& fd)
{
    char name[] = "/tmp/brumvel-child-XXXXXX";
    fd = mkstemp(name);
    return name;
}

std::string slurp(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(name.c_str());
    return text.str();
}

} // namespace

ChildResult run_in_child(const std::function<void()>& body)
{
    int out_fd, err_fd, rep_fd;
    std::string out_name = temp_file(out_fd);
    std::string err_name = temp_file(err_fd);
    std::string rep_name = temp_file(rep_fd);
    // Text still buffered here would be copied by the fork and written again into the child's
    // captured output.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        report_fd = rep_fd;
        body();
        std::fflush(nullptr);
        // _exit skips the exit handlers and static destructors inherited from the parent, and
        // flushes nothing itself.
        _exit(254);
    }
    close(out_fd);
    close(err_fd);
    close(rep_fd);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    ChildResult result;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result.out = slurp(out_name);
    result.err = slurp(err_name);
    result.report = slurp(rep_name);
    return result;
}

void child_report(const std::string& text) { child_report(text.data(), text.size()); }

void child_report(const void* bytes, std::size_t size)
{
    if (report_fd >= 0 && write(report_fd, bytes, size) < 0) {
        std::abort();
    }
}
