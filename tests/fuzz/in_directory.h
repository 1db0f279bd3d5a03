// libFuzzer opens its corpus by the paths it was given, relative ones too,
// while the target runs; a target that needs a directory of its own enters
// it for one input at a time and leaves it again.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// A directory made for this run of the fuzzer, named after what uses it,
// and removed when it ends; in memory where there is a memory file system,
// since the DOS services sync what they write, which on a disk makes each
// input slow.
inline const std::string& scratch_directory(const char* user)
{
    static const std::string path = [user] {
        std::string name = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/brumvel-" + user +
                           "-XXXXXX";
        if (mkdtemp(name.data()) == nullptr) {
            std::perror("mkdtemp");
            __builtin_trap();
        }
        return name;
    }();
    static const bool removed_at_exit = std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }) == 0;
    (void)removed_at_exit;
    return path;
}

class InDirectory {
public:
    explicit InDirectory(const std::string& path) : back_(open(".", O_RDONLY | O_DIRECTORY))
    {
        if (back_ < 0 || chdir(path.c_str()) != 0) {
            std::perror(path.c_str());
            __builtin_trap();
        }
    }
    ~InDirectory()
    {
        if (fchdir(back_) != 0) {
            __builtin_trap();
        }
        close(back_);
    }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    int back_;
};
