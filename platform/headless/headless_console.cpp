/*
 * Plays a scripted keyboard and an observable screen: queued keys go to the PC layer one per wait,
 * and cells are read back from its display, not from a copy kept here. Keys must be queued before
 * the wait that needs them, since an empty script aborts the process.
 */
#include "headless_console.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "us_keyboard.h"

void HeadlessConsole::type(std::initializer_list<std::uint16_t> codes)
{
    for (std::uint16_t code : codes) {
        script.push_back(key(code));
    }
}

void HeadlessConsole::type_text(const std::string& text)
{
    for (char c : text) {
        script.push_back(key(us_key_code(c)));
    }
}

int HeadlessConsole::columns() const { return pc_columns(); }
int HeadlessConsole::rows() const { return pc_rows(); }

std::uint16_t HeadlessConsole::cell(int column, int row) const { return pc_display().cell(column, row); }

std::uint8_t HeadlessConsole::character(int column, int row) const
{
    // The low byte is the character, the high byte its attribute: 0x1F41 gives 0x41 here and 0x1F
    // from attribute().
    return static_cast<std::uint8_t>(cell(column, row));
}

std::uint8_t HeadlessConsole::attribute(int column, int row) const
{
    return static_cast<std::uint8_t>(cell(column, row) >> 8);
}

std::string HeadlessConsole::row_text(int row) const
{
    std::string text;
    for (int c = 0; c < columns(); ++c) {
        text += static_cast<char>(character(c, row));
    }
    return text;
}

HeadlessConsole::Cursor HeadlessConsole::cursor() const
{
    DisplayView display = pc_display();
    return {display.cursor_column, display.cursor_row, display.cursor_visible};
}

void HeadlessConsole::present()
{
    // Counted before the hook runs, so the hook sees its own presentation included.
    ++presentations;
    if (on_present) {
        on_present(*this);
    }
}

void HeadlessConsole::wait_for_input()
{
    if (script.empty()) {
        // A test whose program asks for more keys than it scripted is wrong;
        // waiting would hang it.
        std::fprintf(stderr, "\nheadless console: the key script ran out at presentation %d; "
                             "the screen was:\n", presentations);
        for (int r = 0; r < rows(); ++r) {
            std::fprintf(stderr, "|%s|\n", row_text(r).c_str());
        }
        std::abort();
    }
    Input input = script.front();
    // Removed before it takes effect, so a SIGINT handler that never returns here cannot meet the
    // same break twice.
    script.pop_front();
    if (input.kind == Input::BREAK) {
        std::raise(SIGINT);
    } else {
        pc_store_key(input.code);
    }
}

void HeadlessConsole::bell()
{
    // The hook runs before this bell is counted.
    present();
    ++bells;
}

void HeadlessConsole::release()
{
    present();
    released = true;
}
