// The file classes on host streams that the DOS services would not open.
#pragma once

#include <cstdio>

#include <gtest/gtest.h>

#include "file.h"

// A File on a host stream that the DOS services would not open (a device,
// a FIFO): the checks of File hold for any stream.
inline void open_on_host(File& file, const char* name, const char* mode)
{
    file.set_name(name);
    file.stream = std::fopen(name, mode);
    ASSERT_NE(file.stream, nullptr) << name;
}
