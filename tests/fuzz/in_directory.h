// libFuzzer opens its corpus by the paths it was given, relative ones too,
// while the target runs; a target that needs a directory of its own enters
// it for one input at a time and leaves it again.
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// A directory made for this run of the fuzzer, named after what uses it.
inline const std::string& scratch_directory(const char* user)
{
    static const std::string path = [user] {
        std::string name = std::string("/tmp/brumvel-") + user + "-XXXXXX";
        if (mkdtemp(name.data()) == nullptr) {
            std::perror("mkdtemp");
            __builtin_trap();
        }
        return name;
    }();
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
