#include <gtest/gtest.h>

#include "headless/headless_console.h"
#include "screen.h"

TEST(Screen, Builds) { SUCCEED(); }
