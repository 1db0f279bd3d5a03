// A standard stream with its file's name: every operation that can fail is
// checked, and a failure ends the process with a message naming the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sys/stat.h>

class File {
public:
    explicit File(std::uint8_t trace);
    File(const char* name, std::uint8_t trace, const char* mode);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    void open(const char* name, const char* mode);
    void close();
    void read_line(int max, char* buffer);
    void read(std::uint32_t element_size, std::uint32_t count, void* buffer);
    void write(std::uint32_t element_size, std::uint32_t count, const void* buffer);
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::uint32_t seek(std::int32_t offset, int origin);
    std::uint32_t tell();
    bool eof();
    struct stat* stat(const char* path);
    static bool exists(const char* path);
    void set_name(const char* name);

    std::FILE* stream;
    char name[144];
    struct stat status;
    std::uint8_t trace;
};
