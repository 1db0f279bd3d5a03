/*
 * Runs launcher_main in a child process and rebuilds in the parent the screen of each
 * presentation. In the child, the console's on_present hook sends a header and the video memory
 * through child_report; in the parent, decode cuts the collected bytes back into shots, in order.
 * Both ends must agree on that layout, so report and decode change together. The other functions
 * take a shot directly from a console, check a run's last shot and build key scripts.
 */
#include "launcher_run.h"

#include <cstring>

#include "pc.h"
#include "us_keyboard.h"

std::string ScreenShot::row_text(int row) const
{
    std::string text;
    for (int c = 0; c < columns; ++c) {
        // One byte a column in the screen's own character set, not UTF-8; trailing blanks stay.
        text += static_cast<char>(character(c, row));
    }
    return text;
}

ScreenShot shoot(const HeadlessConsole& console)
{
    ScreenShot shot;
    shot.columns = console.columns();
    shot.rows = console.rows();
    // Row by row, as character() and attribute() index the cells: row * columns + column.
    for (int r = 0; r < shot.rows; ++r) {
        for (int c = 0; c < shot.columns; ++c) {
            shot.cells.push_back(console.cell(c, r));
        }
    }
    HeadlessConsole::Cursor cursor = console.cursor();
    shot.cursor_column = cursor.column;
    shot.cursor_row = cursor.row;
    shot.cursor_visible = cursor.visible;
    return shot;
}

namespace {

// A shot travels to the parent as a fixed header and the raw cells.
struct Header {
    // The cursor's visibility travels as an int, so that the header is six ints without padding.
    int columns, rows, cursor_column, cursor_row, cursor_visible, bells;
};

// Straight from video memory, where the screen's cells lie in the order of
// a shot's: a presentation allocates nothing, so a run whose memory has run
// out still reports the screen it ends with.
void report(const HeadlessConsole& shown)
{
    HeadlessConsole::Cursor cursor = shown.cursor();
    Header header{shown.columns(), shown.rows(), cursor.column, cursor.row, cursor.visible, shown.bells};
    child_report(&header, sizeof header);
    // Two bytes a cell, character then attribute: 80x25 gives 2000 cells, 4000 bytes.
    child_report(pc_linear(VIDEO_MEMORY), static_cast<std::size_t>(header.columns * header.rows) * 2);
}

void decode(const std::string& bytes, LauncherRun& run)
{
    std::size_t at = 0;
    // With four-byte ints, an 80x25 record takes 24 + 4000 = 4024 bytes, and the next header
    // starts there. An empty report gives no shots.
    while (at + sizeof(Header) <= bytes.size()) {
        Header header;
        // Copied out, because a header's place in the string need not be aligned for an int.
        std::memcpy(&header, bytes.data() + at, sizeof header);
        at += sizeof header;
        ScreenShot shot;
        shot.columns = header.columns;
        shot.rows = header.rows;
        shot.cursor_column = header.cursor_column;
        shot.cursor_row = header.cursor_row;
        shot.cursor_visible = header.cursor_visible != 0;
        shot.cells.resize(static_cast<std::size_t>(header.columns * header.rows));
        std::memcpy(shot.cells.data(), bytes.data() + at, shot.cells.size() * 2);
        at += shot.cells.size() * 2;
        run.shots.push_back(shot);
        // Overwritten by each record, so the run keeps the count sent with its last presentation.
        run.bells = header.bells;
    }
}

} // namespace

LauncherRun run_launcher(int columns, int rows, std::vector<HeadlessConsole::Input> script,
                         const std::function<void()>& setup)
{
    ChildResult child = run_in_child([&] {
        // The script first: an allocator that setup arms sees the run's
        // allocations alone.
        static HeadlessConsole console(columns, rows);
        console.script.assign(script.begin(), script.end());
        // Set before power-on, so that a presentation made that early is reported too.
        console.on_present = report;
        if (setup) {
            setup();
        }
        pc_power_on(console);
        launcher_main();
    });
    LauncherRun run;
    // Fills only the inherited part, the status and output; decode adds the shots and bells.
    static_cast<ChildResult&>(run) = child;
    decode(child.report, run);
    return run;
}

::testing::AssertionResult screen_given_back(const LauncherRun& run)
{
    // Must come first: back() needs at least one shot.
    if (run.shots.empty()) {
        return ::testing::AssertionFailure() << "the screen was never presented";
    }
    const ScreenShot& last = run.shots.back();
    // 0x0720 is a space (0x20) in the low byte under attribute 0x07 in the high one. The
    // comparison takes its length from the shot, so it holds for any screen size.
    if (last.cells != std::vector<std::uint16_t>(last.cells.size(), 0x0720)) {
        return ::testing::AssertionFailure() << "the last screen is not the one found at start: |"
                                             << last.row_text(0) << "|";
    }
    if (!last.cursor_visible || last.cursor_column != 0 || last.cursor_row != 0) {
        return ::testing::AssertionFailure() << "the cursor was not given back";
    }
    return ::testing::AssertionSuccess();
}

std::vector<HeadlessConsole::Input> keys(std::initializer_list<std::uint16_t> codes)
{
    std::vector<HeadlessConsole::Input> script;
    for (std::uint16_t code : codes) {
        script.push_back(HeadlessConsole::key(code));
    }
    return script;
}

// One key press for each byte, in the order of the text.
std::vector<HeadlessConsole::Input> keys(std::string_view text)
{
    std::vector<HeadlessConsole::Input> script;
    for (char c : text) {
        script.push_back(HeadlessConsole::key(us_key_code(c)));
    }
    return script;
}
