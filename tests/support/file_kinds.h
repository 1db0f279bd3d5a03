// The kinds of thing a name can reach on Linux that are not regular files:
// DOS has none of them, so a DOS name that reaches one opens nothing. The
// FIFO and the devices are those whose open or read waits or never ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

struct FileKind {
    const char* what;
    void (*make)(const std::string& path);  // in place of whatever is there
};

inline const std::vector<FileKind>& file_kinds()
{
    static const std::vector<FileKind> kinds = {
        {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"a FIFO",
         [](const std::string& path) {
             if (mkfifo(path.c_str(), 0600) != 0) {
                 std::abort();
             }
         }},
        {"a socket",
         [](const std::string& path) {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (path.size() >= sizeof address.sun_path) {
                 std::abort();
             }
             path.copy(address.sun_path, path.size());
             int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                 std::abort();
             }
             close(fd);
         }},
        {"a link to an empty device", [](const std::string& path) { std::filesystem::create_symlink("/dev/null", path); }},
        {"a link to an endless device", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
        // Regular, of size 0, and yet it reads content.
        {"a link to a generated file", [](const std::string& path) { std::filesystem::create_symlink("/proc/version", path); }},
    };
    return kinds;
}

inline void make_file_kind(const FileKind& kind, const std::string& path)
{
    std::filesystem::remove_all(path);
    kind.make(path);
}
