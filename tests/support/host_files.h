// Real files for the tests of the file classes: a fresh directory for each
// test, and whole-file reads and writes that bypass the classes under test.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "scratch_directory.h"

class InTempDirectory : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return scratch.path(name); }

    ScratchDirectory scratch{"files"};
    const std::string directory = scratch.path();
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
