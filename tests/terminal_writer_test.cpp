// The frame writer on real terminal descriptions: frames are fed to it, its
// bytes to a terminal emulator, and the emulator's screen must then show
// the frame cell by cell, glyph and colours, with the cursor where the
// frame has it. One table of terminal types, each through the same
// transitions, from taking the terminal to giving it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "cp437.h"
#include "emulator.h"
#include "scoped_variable.h"
#include "screen_writer.h"
#include "terminal_caps.h"
#include "terminfo_entries.h"

namespace {

constexpr int COLUMNS = 80;
constexpr int ROWS = 25;

// The emulated display as the writer is given it.
struct Frame {
    std::vector<std::uint16_t> cells = std::vector<std::uint16_t>(COLUMNS * ROWS, 0x0720);
    int cursor_column = 0;
    int cursor_row = 0;
    bool cursor_visible = false;

    std::uint16_t& at(int column, int row) { return cells[static_cast<std::size_t>(row * COLUMNS + column)]; }
    std::uint16_t at(int column, int row) const { return cells[static_cast<std::size_t>(row * COLUMNS + column)]; }
    DisplayView view() const
    {
        return {cells.data(), COLUMNS, ROWS, cursor_column, cursor_row, cursor_visible, DEFAULT_VIDEO_MODE};
    }
};

// A writer whose bytes land in a memory file, from where they go to the
// emulator after every step.
class Terminal {
public:
    Terminal(const char* type, int columns, int rows) : emulator(columns, rows)
    {
        fd_ = memfd_create("frames", 0);
        loaded = caps.load(type, fd_);
        if (loaded) {
            writer.setup(fd_, caps, glyphs_for(caps));
        }
    }
    ~Terminal() { close(fd_); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void show(const Frame& frame)
    {
        writer.update(frame.view(), emulator.columns(), emulator.rows());
        pump();
    }

    // The bytes that the writer sends for the frame.
    std::size_t bytes_for(const Frame& frame)
    {
        off_t before = read_;
        show(frame);
        return static_cast<std::size_t>(read_ - before);
    }

    void pump()
    {
        char bytes[4096];
        ssize_t count;
        while ((count = pread(fd_, bytes, sizeof bytes, read_)) > 0) {
            emulator.feed({bytes, static_cast<std::size_t>(count)});
            read_ += count;
        }
    }

    bool loaded = false;
    TerminalCaps caps;
    ScreenWriter writer;
    Emulator emulator;

private:
    int fd_ = -1;
    off_t read_ = 0;
};

// The terminal's colour numbers for the VGA's: red first, not blue.
constexpr int ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Whether the emulator shows the frame's cells that fit it as a terminal
// of that many colours (16, 8 with bright as bold, or none with coloured
// backgrounds reversed) must show them, and the cursor where the frame has
// it. What the terminal lacks (bold, blinking, reverse, a hidden cursor) it
// cannot show.
::testing::AssertionResult shows(const Emulator& emulator, const Frame& frame, int colours, const TerminalCaps& caps)
{
    int width = std::min(COLUMNS, emulator.columns());
    int height = std::min(ROWS, emulator.rows());
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            std::uint16_t cell = frame.at(column, row);
            auto attribute = static_cast<std::uint8_t>(cell >> 8);
            char32_t glyph = cp437_glyph(static_cast<std::uint8_t>(cell));
            Emulator::Cell seen = emulator.cell(column, row);
            int foreground = attribute & 0x0F, background = attribute >> 4 & 0x07;
            bool bright = foreground >= 8;
            Emulator::Cell wanted{glyph,
                                  colours == 16 ? ANSI[foreground & 7] + (bright ? 8 : 0)
                                  : colours == 8 ? ANSI[foreground & 7]
                                                 : Emulator::DEFAULT_COLOUR,
                                  colours == 0 ? Emulator::DEFAULT_COLOUR : ANSI[background],
                                  colours != 16 && bright && caps.has(CAP_BOLD),
                                  (attribute & 0x80) != 0 && caps.has(CAP_BLINK),
                                  colours == 0 && background != 0 && caps.has(CAP_REV)};
            // A blank shows only its background; erasing may leave any pen
            // on it.
            bool blank = glyph == U' ';
            bool same = seen.glyph == wanted.glyph && seen.background == wanted.background &&
                        seen.reverse == wanted.reverse &&
                        (blank || (seen.foreground == wanted.foreground && seen.bold == wanted.bold &&
                                   seen.blink == wanted.blink));
            if (!same) {
                return ::testing::AssertionFailure()
                       << "cell " << column << "," << row << ": wanted U+" << std::hex << int(wanted.glyph) << " fg "
                       << std::dec << wanted.foreground << " bg " << wanted.background << " bold " << wanted.bold
                       << " blink " << wanted.blink << " reverse " << wanted.reverse << "; seen U+" << std::hex
                       << int(seen.glyph) << " fg " << std::dec << seen.foreground << " bg " << seen.background
                       << " bold " << seen.bold << " blink " << seen.blink << " reverse " << seen.reverse << "\n"
                       << emulator.screen_text();
            }
        }
    }
    if (frame.cursor_visible && frame.cursor_column < width && frame.cursor_row < height) {
        Emulator::Cursor cursor = emulator.cursor();
        if (!cursor.visible || cursor.column != frame.cursor_column || cursor.row != frame.cursor_row) {
            return ::testing::AssertionFailure() << "the cursor is at " << cursor.column << "," << cursor.row
                                                 << (cursor.visible ? "" : ", hidden");
        }
    } else if (caps.has(CAP_CIVIS) && emulator.cursor().visible) {
        return ::testing::AssertionFailure() << "the cursor shows";
    }
    return ::testing::AssertionSuccess();
}

std::string numbered_line(int number)
{
    return "line " + std::to_string(number) + std::string(static_cast<std::size_t>(number % 50), '.');
}

// A full-screen window over a backdrop, as the viewer shows a file: a
// frame around rows of text, the top line given.
Frame viewer(int top, std::string (*line_of)(int number) = numbered_line)
{
    Frame frame;
    for (int column = 0; column < COLUMNS; ++column) {
        frame.at(column, 0) = 0x1FCD;
        frame.at(column, ROWS - 1) = 0x1FCD;
    }
    for (int row = 1; row < ROWS - 1; ++row) {
        frame.at(0, row) = frame.at(COLUMNS - 1, row) = 0x1FBA;
        std::string line = line_of(top + row);
        for (int column = 1; column < COLUMNS - 1; ++column) {
            std::size_t at = static_cast<std::size_t>(column - 1);
            frame.at(column, row) = static_cast<std::uint16_t>(0x1F00 | (at < line.size() ? line[at] : ' '));
        }
    }
    frame.at(0, 0) = 0x1FC9;
    frame.at(COLUMNS - 1, 0) = 0x1FBB;
    frame.at(0, ROWS - 1) = 0x1FC8;
    frame.at(COLUMNS - 1, ROWS - 1) = 0x1FBC;
    return frame;
}

// The viewer on prose that nobody wrapped: two lines in seven empty, every
// third indented by a tab, as the viewer expands it, and some with a tab
// inside.
std::string prose_line(int number)
{
    std::string line = number % 7 < 2 ? "" : "word " + std::to_string(number) + " of prose";
    if (number % 3 == 0 && !line.empty()) {
        line = std::string(8, ' ') + line;
    }
    if (number % 5 == 0 && !line.empty()) {
        line += std::string(8 - line.size() % 8, ' ') + "and more" + std::string(static_cast<std::size_t>(number % 40), '.');
    }
    return line;
}

Frame prose(int top) { return viewer(top, prose_line); }

// Every byte of the code page in every attribute, scattered.
Frame every_cell()
{
    Frame frame;
    std::mt19937 random(7);
    for (std::size_t i = 0; i < frame.cells.size(); ++i) {
        frame.cells[i] = static_cast<std::uint16_t>((i % 256) | std::uniform_int_distribution<int>(0, 255)(random) << 8);
    }
    return frame;
}

struct Transition {
    const char* name;
    int columns, rows;  // of the terminal
    std::function<std::vector<Frame>()> frames;
};

const Transition transitions[] = {
    {"first frame", COLUMNS, ROWS, [] { return std::vector<Frame>{viewer(0)}; }},
    {"one cell", COLUMNS, ROWS,
     [] {
         Frame after = viewer(0);
         after.at(40, 12) = 0x4E2A;
         return std::vector<Frame>{viewer(0), after};
     }},
    {"a line down", COLUMNS, ROWS, [] { return std::vector<Frame>{viewer(0), viewer(1), viewer(2), viewer(1)}; }},
    {"a page", COLUMNS, ROWS, [] { return std::vector<Frame>{viewer(0), viewer(23), viewer(0)}; }},
    {"a line down over blank lines", COLUMNS, ROWS,
     [] { return std::vector<Frame>{prose(0), prose(1), prose(2), prose(1), prose(5)}; }},
    {"pages of tabbed prose", COLUMNS, ROWS,
     [] { return std::vector<Frame>{prose(0), prose(23), prose(46), prose(23), viewer(0), prose(7)}; }},
    {"the bottom-right cell", COLUMNS, ROWS,
     [] {
         Frame after = viewer(0);
         after.at(COLUMNS - 1, ROWS - 1) = 0x2E41;
         return std::vector<Frame>{viewer(0), after};
     }},
    {"a terminal smaller than the mode", 60, 20, [] { return std::vector<Frame>{viewer(0), viewer(1), every_cell()}; }},
    {"a terminal larger than the mode", 100, 30, [] { return std::vector<Frame>{viewer(0), viewer(5)}; }},
    {"every glyph in every colour", COLUMNS, ROWS, [] { return std::vector<Frame>{viewer(0), every_cell(), viewer(3)}; }},
    {"the cursor shown and moved", COLUMNS, ROWS,
     [] {
         Frame at = every_cell();
         at.cursor_visible = true;
         at.cursor_column = 10;
         at.cursor_row = 3;
         Frame moved = at;
         moved.cursor_column = 11;
         Frame down = moved;
         down.cursor_row = 4;
         down.cursor_column = 0;
         Frame hidden = down;
         hidden.cursor_visible = false;
         return std::vector<Frame>{at, moved, down, hidden};
     }},
};

struct Type {
    const char* name;
    int colours;
    bool alternate_screen;  // one the emulator knows: xterm-mono's, mode 47, it does not
};

// Named by its terminal type, which stays the same from run to run where
// its bytes (a pointer among them) would not.
void PrintTo(const Type& type, std::ostream* out) { *out << type.name; }

const Type types[] = {
    {"xterm-256color", 16, true}, {"xterm", 8, true},  {"screen", 8, true},
    {"linux", 8, false},          {"vt100", 0, false}, {"xterm-mono", 0, false},
};

class FrameWriter : public ::testing::TestWithParam<Type> {
protected:
    void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
};

// Every transition on a terminal of the type, from taking it to giving it
// back.
void show_every_transition(const Type& type)
{
    for (const Transition& transition : transitions) {
        SCOPED_TRACE(transition.name);
        Terminal terminal(type.name, transition.columns, transition.rows);
        ASSERT_TRUE(terminal.loaded) << "no description of " << type.name;
        terminal.writer.take();
        terminal.pump();
        EXPECT_EQ(terminal.emulator.alternate_screen(), type.alternate_screen);
        int step = 0;
        for (const Frame& frame : transition.frames()) {
            terminal.show(frame);
            ASSERT_TRUE(shows(terminal.emulator, frame, type.colours, terminal.caps)) << "frame " << step;
            ++step;
        }
        // Beyond the mode the terminal keeps its own colours.
        for (int column = COLUMNS; column < transition.columns; ++column) {
            EXPECT_EQ(terminal.emulator.cell(column, 0).background, Emulator::DEFAULT_COLOUR);
        }
        terminal.writer.give_back();
        terminal.pump();
        EXPECT_FALSE(terminal.emulator.alternate_screen());
        EXPECT_TRUE(terminal.emulator.cursor().visible);
        EXPECT_TRUE(terminal.emulator.pen_is_default());
        if (!type.alternate_screen) {
            // Nothing of the frames is left on the only screen there is.
            EXPECT_EQ(terminal.emulator.screen_text(), std::string(static_cast<std::size_t>(transition.rows), '\n'));
            EXPECT_EQ(terminal.emulator.cursor().column, 0);
            EXPECT_EQ(terminal.emulator.cursor().row, 0);
        }
    }
}

// A line down is one scroll of the window's rows and its new last row,
// whatever rows show the same as before (blank lines among blank lines):
// far less than rewriting the rows.
TEST_P(FrameWriter, ALineDownOverBlankLinesIsOneScroll)
{
    Terminal terminal(GetParam().name, COLUMNS, ROWS);
    ASSERT_TRUE(terminal.loaded);
    const TerminalCaps& caps = terminal.caps;
    if (!caps.back_colour_erase || !caps.has(CAP_IL) || !caps.has(CAP_DL)) {
        GTEST_SKIP() << "the terminal cannot scroll part of its screen in colour";
    }
    terminal.writer.take();
    terminal.show(prose(0));
    for (int top = 1; top <= 8; ++top) {
        SCOPED_TRACE(top);
        Frame frame = prose(top);
        EXPECT_LT(terminal.bytes_for(frame), static_cast<std::size_t>(2 * COLUMNS));
        ASSERT_TRUE(shows(terminal.emulator, frame, GetParam().colours, caps));
    }
}

// Blanks between changed cells cost no more than letters in their place:
// an erasure is taken only where it and the move past it cost less than
// the blanks. Where the terminal erases in the current colour, a long run
// of them costs less than its length.
TEST_P(FrameWriter, BlanksCostNoMoreThanLetters)
{
    struct Case {
        int blanks;
        bool then_text;  // changed cells after the run
    };
    for (Case c : {Case{2, true}, Case{3, true}, Case{5, true}, Case{8, true}, Case{12, true}, Case{40, true},
                   Case{3, false}, Case{8, false}, Case{60, false}}) {
        SCOPED_TRACE(c.blanks);
        auto frame_with = [&](char filler) {
            Frame frame = viewer(0);
            for (int column = 1; column <= 4 + c.blanks + 2; ++column) {
                char letter = column <= 4 ? 'a' : column <= 4 + c.blanks ? filler : c.then_text ? 'z' : ' ';
                frame.at(column, 5) = static_cast<std::uint16_t>(0x1F00 | letter);
            }
            return frame;
        };
        std::size_t cost[2];
        bool erases_in_colour = false;
        for (int blank = 0; blank < 2; ++blank) {
            Terminal terminal(GetParam().name, COLUMNS, ROWS);
            ASSERT_TRUE(terminal.loaded);
            terminal.writer.take();
            Frame before = viewer(0);
            for (int column = 1; column < COLUMNS - 1; ++column) {
                before.at(column, 5) = 0x1F00 | 'x';
            }
            terminal.show(before);
            Frame after = frame_with(blank ? ' ' : 'q');
            cost[blank] = terminal.bytes_for(after);
            erases_in_colour = terminal.caps.back_colour_erase;
            ASSERT_TRUE(shows(terminal.emulator, after, GetParam().colours, terminal.caps));
        }
        EXPECT_LE(cost[1], cost[0]);
        if (erases_in_colour && c.blanks >= 40) {
            EXPECT_LT(cost[1], static_cast<std::size_t>(c.blanks));
        }
    }
}

std::string test_name(const ::testing::TestParamInfo<Type>& parameter)
{
    std::string name = parameter.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

TEST_P(FrameWriter, TheTerminalShowsEveryFrame) { show_every_transition(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Types, FrameWriter, ::testing::ValuesIn(types), test_name);

// Descriptions with faults, compiled by tic: the writer does without what
// was refused, the frames still show, and the terminal is given back. (The
// other faults are in capabilities that these frames do not use.)
class FaultyDescription : public FrameWriter {
protected:
    static void SetUpTestSuite()
    {
        database = new terminfo::Database({terminfo::colour_string, terminfo::colour_too_long,
                                           terminfo::malformed_moves, terminfo::malformed_colour,
                                           terminfo::long_rmcup, terminfo::long_cnorm, terminfo::no_rmcup,
                                           terminfo::no_cnorm, terminfo::no_sgr0});
        terminfo_directory.emplace("TERMINFO", database->path().c_str());
    }
    static void TearDownTestSuite()
    {
        terminfo_directory.reset();
        delete database;
    }
    void SetUp() override
    {
        FrameWriter::SetUp();
        ASSERT_TRUE(database->compiled);
    }
    static inline terminfo::Database* database = nullptr;
    static inline std::optional<ScopedVariable> terminfo_directory;
};

const Type faulty_types[] = {
    {terminfo::colour_string.name, 0, true},    {terminfo::colour_too_long.name, 0, true},
    {terminfo::malformed_moves.name, 16, true}, {terminfo::malformed_colour.name, 0, true},
    {terminfo::long_rmcup.name, 16, false},     {terminfo::long_cnorm.name, 16, false},
    {terminfo::no_rmcup.name, 16, false},       {terminfo::no_cnorm.name, 16, false},
    {terminfo::no_sgr0.name, 0, true},
};

TEST_P(FaultyDescription, TheTerminalShowsEveryFrame) { show_every_transition(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Faults, FaultyDescription, ::testing::ValuesIn(faulty_types), test_name);

} // namespace
