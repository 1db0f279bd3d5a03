// Where the play command keeps what one run of a program needs and no one
// else may change: a fresh directory in $TMPDIR when that is an absolute
// path, else in /tmp, removed with all in it when done. Links in it are
// removed, never followed. One that a run killed with SIGKILL left is
// removed by the next: the run and its programs hold a lock on it while
// they live.
#pragma once

#include <chrono>
#include <string>
#include <utility>

#include "result.h"

namespace play {

// How long a private directory whose lock is free must have been left
// unchanged before it counts as abandoned.
constexpr std::chrono::seconds ABANDONED_AFTER{5};

class PrivateDirectory {
public:
    PrivateDirectory(std::string path, int lock) : path_(std::move(path)), lock_(lock) {}
    PrivateDirectory(PrivateDirectory&& other) noexcept
        : path_(std::exchange(other.path_, "")), lock_(std::exchange(other.lock_, -1))
    {
    }
    PrivateDirectory& operator=(PrivateDirectory&&) = delete;
    ~PrivateDirectory();

    const std::string& path() const { return path_; }

private:
    std::string path_;
    int lock_;
};

// A fresh one, locked.
Result<PrivateDirectory> make_private_directory();

// The directory the private directories are made in.
std::string private_directory_base();

} // namespace play
