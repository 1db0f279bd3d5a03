// The terminal's keys as the program reads them: pty_key_echo shows the
// code of every key it reads, numbered, on its top row.
#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include "pty_terminal.h"

namespace {

class KeysOnATerminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        terminal.start({KEY_ECHO_BINARY});
        ASSERT_TRUE(terminal.wait_for_text(0, "ready")) << terminal.screen_text();
    }

    // Waits for the next key to be shown, and gives its code.
    std::string next_code()
    {
        std::string number = std::to_string(++count) + " ";
        terminal.wait_for([&](const PtyTerminal& t) { return t.row_text(0).rfind(number, 0) == 0; });
        std::string row = terminal.row_text(0);
        return row.rfind(number, 0) == 0 ? row.substr(number.size()) : "nothing (" + row + ")";
    }

    PtyTerminal terminal{{}};
    int count = 0;
};

// Each key of the key code table, and the other keys with codes of their
// own, as the emulator's keyboard sends them in the modes that the console
// sets (keypad application mode among them).
TEST_F(KeysOnATerminal, EveryKeyArrivesWithItsCode)
{
    struct Key {
        VTermKey key;
        const char* code;
    };
    const Key keys[] = {
        {VTERM_KEY_ESCAPE, "011B"},   {VTERM_KEY_ENTER, "1C0D"},    {VTERM_KEY_BACKSPACE, "0E08"},
        {VTERM_KEY_TAB, "0F09"},      {VTERM_KEY_KP_8, "4800"},     {VTERM_KEY_UP, "48E0"},
        {VTERM_KEY_KP_2, "5000"},     {VTERM_KEY_DOWN, "50E0"},     {VTERM_KEY_PAGEUP, "49E0"},
        {VTERM_KEY_PAGEDOWN, "51E0"}, {VTERM_KEY_HOME, "47E0"},     {VTERM_KEY_END, "4FE0"},
        {VTERM_KEY_LEFT, "4BE0"},     {VTERM_KEY_RIGHT, "4DE0"},    {VTERM_KEY_DEL, "53E0"},
        {VTERM_KEY_INS, "52E0"},      {VTERM_KEY_KP_9, "4900"},     {VTERM_KEY_KP_3, "5100"},
        {VTERM_KEY_KP_ENTER, "E00D"},
    };
    for (const Key& key : keys) {
        terminal.press(key.key);
        EXPECT_EQ(next_code(), key.code) << "key " << key.key;
    }
    const char* function_keys[] = {"3B00", "3C00", "3D00", "3E00", "3F00", "4000",
                                   "4100", "4200", "4300", "4400", "8500", "8600"};
    for (int n = 1; n <= 12; ++n) {
        terminal.press(static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)));
        EXPECT_EQ(next_code(), function_keys[n - 1]) << "F" << n;
    }
}

TEST_F(KeysOnATerminal, CharactersArriveWithTheirScanCodes)
{
    const std::pair<const char*, const char*> typed[] = {
        {"I", "1749"}, {"i", "1769"}, {"P", "1950"}, {"p", "1970"}, {"R", "1352"}, {"r", "1372"},
        {"B", "3042"}, {"b", "3062"}, {"E", "1245"}, {"e", "1265"}, {" ", "3920"}, {"7", "0837"},
        {"\xc3\xa9", "0082"},
    };
    for (const auto& [bytes, code] : typed) {
        terminal.send(bytes);
        EXPECT_EQ(next_code(), code) << bytes;
    }
}

TEST_F(KeysOnATerminal, EscAloneIsNotHeldBack)
{
    auto before = std::chrono::steady_clock::now();
    terminal.send("\x1b");
    EXPECT_EQ(next_code(), "011B");
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
}

TEST_F(KeysOnATerminal, CtrlCIsCtrlBreak)
{
    terminal.send("\x03");
    EXPECT_EQ(next_code(), "0000");
    terminal.send("q");
    EXPECT_EQ(terminal.wait_exit(), 0);
}

} // namespace
