// How every screen-level test begins: an 80x25 machine on the headless
// console, with the screen driver and the window layer in their start state.
#pragma once

#include <gtest/gtest.h>

#include "headless_console.h"
#include "pc.h"
#include "screen.h"
#include "window.h"

class HeadlessScreen : public ::testing::Test {
protected:
    HeadlessConsole console{80, 25};
    void SetUp() override
    {
        pc_power_on(console);
        g_screen.hide_count = 0;
        g_attribute_escape = false;
        screen_init(0);
    }
};
