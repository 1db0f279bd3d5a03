// Real files for the tests of the file classes: a fresh directory for each
// test, and whole-file reads and writes that bypass the classes under test.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "file.h"

class InTempDirectory : public ::testing::Test {
protected:
    // Digits only: the classes open names upper-cased, and DOS names match
    // regardless of case, so no other directory may differ from this one
    // by case alone.
    void SetUp() override
    {
        for (int attempt = 0; directory.empty(); ++attempt) {
            std::string candidate = "/tmp/brumvel-files-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
            if (std::filesystem::create_directory(candidate)) {
                directory = candidate;
            }
        }
    }

    void TearDown() override { std::filesystem::remove_all(directory); }

    std::string path(const std::string& name) const { return directory + "/" + name; }

    std::string directory;
};

inline void write_host_file(const std::string& name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary) << bytes;
}

inline std::string read_host_file(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string upper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// A File on a host stream that the DOS services would not open (a device,
// a FIFO): the checks of File hold for any stream.
inline void open_on_host(File& file, const char* name, const char* mode)
{
    file.set_name(name);
    file.stream = std::fopen(name, mode);
    ASSERT_NE(file.stream, nullptr) << name;
}
