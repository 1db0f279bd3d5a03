// Where the play command keeps what one run of a program needs and no one
// else may change: a fresh directory in $TMPDIR when that is an absolute
// path, else in /tmp, removed with all in it when done. Links in it are
// removed, never followed. One that a run killed with SIGKILL left is
// removed by the next: the run and its programs hold a lock on it while
// they live.
#pragma once

#include <chrono>
#include <string>

namespace play {

// How long a private directory whose lock is free must have been left
// unchanged before it counts as abandoned.
constexpr std::chrono::seconds ABANDONED_AFTER{5};

class PrivateDirectory {
public:
    PrivateDirectory();
    ~PrivateDirectory();
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;

    std::string path;   // empty when it could not be made
    std::string error;  // then why

private:
    int lock_ = -1;
};

// The directory the private directories are made in.
std::string private_directory_base();

} // namespace play
