// A fresh directory of a test's own, removed with all that is in it when
// the test is done, whatever permissions the test took away inside it.
// After its prefix its name holds digits only: the file classes open names
// upper-cased, and DOS names match regardless of case, so no other
// directory may differ from it by case alone.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& purpose = "scratch")
    {
        static int serial = 0;
        for (;;) {
            std::filesystem::path candidate = "/tmp/brumvel-" + purpose + "-" + std::to_string(getpid()) + "-" +
                                              std::to_string(++serial);
            if (std::filesystem::create_directory(candidate)) {
                path_ = std::filesystem::canonical(candidate).string();
                return;
            }
        }
    }
    ~ScratchDirectory()
    {
        std::error_code ignored;
        auto all = std::filesystem::perms::owner_all;
        std::filesystem::permissions(path_, all, std::filesystem::perm_options::add, ignored);
        for (auto at = std::filesystem::recursive_directory_iterator(path_, ignored);
             at != std::filesystem::recursive_directory_iterator(); at.increment(ignored)) {
            if (at->is_directory(ignored) && !at->is_symlink(ignored)) {
                std::filesystem::permissions(at->path(), all, std::filesystem::perm_options::add, ignored);
            }
        }
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string path(const std::string& name) const { return path_ + "/" + name; }

    // A file below it with these bytes, the directories on the way made.
    void write(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::path file = path(name);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

private:
    std::string path_;
};
