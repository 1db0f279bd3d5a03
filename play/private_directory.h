// Where the play command keeps what one run of a program needs and no one
// else may change: a fresh directory in $TMPDIR when that is an absolute
// path, else in /tmp, removed with all in it when done. Links in it are
// removed, never followed.
#pragma once

#include <string>

namespace play {

class PrivateDirectory {
public:
    PrivateDirectory();
    ~PrivateDirectory();
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;

    std::string path;   // empty when it could not be made
    std::string error;  // then why
};

// The directory the private directories are made in.
std::string private_directory_base();

} // namespace play
