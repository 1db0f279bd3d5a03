/*
 * Holds the session's log of DOSBox's output and points the standard streams at such a log while a
 * program runs. The log is opened once, its descriptor is handed to a ChildOutput, and the program
 * started during that object's life inherits it as streams 1 and 2. Afterwards since() gives one
 * run's text, while last_lines() works on the end of the whole file.
 */
#include "dosbox_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "descriptors.h"
#include "message.h"
#include "text.h"
#include "user_directories.h"

namespace play {

namespace {

constexpr long long TAIL_BYTES = 16 * 1024;  // more than the lines a message shows

} // namespace

DosboxLog::~DosboxLog()
{
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool DosboxLog::open(std::string& error)
{
    if (fd_ >= 0) {
        return true;
    }
    // An empty directory means failure, with the cause already in error; the next step puts its
    // own words before that cause.
    std::string directory = brumvel_directory(state_home(), error);
    if (directory.empty()) {
        error = "no place for DOSBox's log: " + error;
        return false;
    }
    path_ = directory + "/dosbox.log";
    fd_ = handover::above_standard_streams(
        ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_NOCTTY | O_CLOEXEC, 0666));
    if (fd_ < 0) {
        error = "cannot write DOSBox's log " + escaped(path_) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

long long DosboxLog::end() const { return fd_ < 0 ? 0 : lseek(fd_, 0, SEEK_END); }

std::string DosboxLog::since(long long offset) const
{
    std::string text;
    char block[4096];
    ssize_t count;
    while (fd_ >= 0 && (count = pread(fd_, block, sizeof block, offset)) > 0) {
        text.append(block, static_cast<std::size_t>(count));
        offset += count;
    }
    return text;
}

std::vector<std::string> DosboxLog::last_lines(std::size_t count) const
{
    // A log of 20000 bytes is read from 3616, one shorter than the tail from 0. Without a log
    // end() is 0 and nothing is read.
    std::string tail = since(std::max(0LL, end() - TAIL_BYTES));
    std::vector<std::string> lines = lines_of(tail);
    std::erase_if(lines, [](const std::string& line) { return trimmed(line).empty(); });
    lines.erase(lines.begin(), lines.end() - static_cast<long>(std::min(count, lines.size())));
    std::transform(lines.begin(), lines.end(), lines.begin(),
                   [](const std::string& line) { return escaped(trimmed(line)); });
    return lines;
}

ChildOutput::ChildOutput(int fd)
{
    // Text still buffered here would otherwise be written after the switch, and so land in fd.
    std::fflush(stdout);
    std::fflush(stderr);
    // The copies take numbers from 3 up, clear of the standard streams, and close on exec, so a
    // started program does not inherit them. A stream that was closed gives -1, which the
    // destructor relies on.
    saved_output_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    saved_error_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
}

ChildOutput::~ChildOutput()
{
    for (auto [saved, target] : {std::pair{saved_output_, STDOUT_FILENO}, std::pair{saved_error_, STDERR_FILENO}}) {
        if (saved >= 0) {
            dup2(saved, target);
            close(saved);
        } else {
            close(target);  // it was closed before
        }
    }
}

int ChildOutput::discarded()
{
    static int fd = handover::above_standard_streams(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    return fd;
}

} // namespace play
