// What the errorlevel program records after the command, read back: DOS's
// return, and the command's last text screen as a message shows it.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errorlevel.h"
#include "text_screen.h"

namespace {

using namespace play;

// Two bytes a cell: a character and its attribute.
std::string cells(const std::string& characters, char attribute = 0x07)
{
    std::string bytes;
    for (char character : characters) {
        bytes += {character, attribute};
    }
    return bytes;
}

TEST(PlayErrorlevel, TheRecordAfterTheCommand)
{
    std::string screen = cells("ab") + cells("c ");
    std::optional<CommandRecord> record = read_command_record(std::string("\x03\x00\x02\x02", 4) + screen);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->code, 3);
    EXPECT_EQ(record->mode, RETURN_MODE_EXITED);
    EXPECT_EQ(record->screen.columns, 2);
    EXPECT_EQ(record->screen.rows, 2);
    EXPECT_EQ(record->screen.cells, screen);
    // Cut short, or in a graphics mode: the return, without a screen.
    const std::string returns("\x00\x03", 2);
    for (const std::string& bytes : {returns + "\x02\x02" + screen.substr(1), returns + std::string(2, '\0')}) {
        record = read_command_record(bytes);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->mode, RETURN_MODE_RESIDENT);
        EXPECT_EQ(screen_lines(record->screen), std::vector<std::string>{});
        EXPECT_TRUE(last_screen(record->screen).empty());
    }
    EXPECT_FALSE(read_command_record(std::string("\x00\x00\x00", 3)));
}

// What a DOS program left on the screen, as the lines of a message: the
// code page's glyphs in UTF-8, the control codes' among them, no blanks
// at a line's end, no row that shows nothing.
TEST(PlayErrorlevel, TheLinesOfATextScreen)
{
    struct Case {
        std::string name;
        int columns;
        std::vector<std::string> rows;  // each of cells
        std::vector<std::string> lines;
    } cases[] = {
        {"blank rows and ends left out", 6,
         {cells("      "), cells("  Disk"), cells(std::string(6, '\0')), cells("full! ")}, {"  Disk", "full!"}},
        {"the code page's glyphs", 4, {cells("\xC9\xCD\xBB\x01"), cells("\x81\xE1\x10\x7F")},
         {"╔═╗☺", "üß►⌂"}},
        {"a blank is blank in any colour, 0x00 and 0xFF too", 3, {cells(" \0\xFF", 0x4E)}, {}},
        {"a character in its background's colour shows nothing", 4,
         {cells("ab", 0x77) + cells("cd", 0x70), cells("ef", 0x00) + cells("gh", '\xF1')}, {"  cd", "  gh"}},
        {"a blinking one shows", 2, {cells("x", '\x87') + cells("y", '\x8F')}, {"xy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextScreen screen{c.columns, static_cast<int>(c.rows.size()), ""};
        for (const std::string& row : c.rows) {
            screen.cells += row;
        }
        EXPECT_EQ(screen_lines(screen), c.lines);
    }
    TextScreen screen{4, 2, cells("Disk") + cells("\x1b[2J")};
    EXPECT_EQ(last_screen(screen).text(), "\nDOSBox's screen at the end:\n  Disk\n  ←[2J");
}

} // namespace
