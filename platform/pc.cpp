#include "pc.h"

#include <algorithm>
#include <bit>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>

#include "console.h"
#include "heap_hints.h"
#include "host_signals.h"

namespace {

// The two regions of the 1 MiB address space that the program touches.
// Video memory is kept as cells, so that consoles read it in place; as on
// the PC, a cell's character byte comes first.
static_assert(std::endian::native == std::endian::little, "cells are stored as the PC stores them");
std::uint8_t bios_data_area[0x100];
std::uint16_t video_cells[VIDEO_MEMORY_SIZE / 2];
std::uint8_t* const video_memory = reinterpret_cast<std::uint8_t*>(video_cells);
Console* console;
FailureHandler failure_handler;

constexpr std::uint32_t BDA_START = 0x400;
constexpr std::uint16_t BUFFER_START = 0x1E;
constexpr std::uint16_t BUFFER_END = 0x3E;

std::uint16_t next_slot(std::uint16_t slot)
{
    slot = static_cast<std::uint16_t>(slot + 2);
    return slot == BUFFER_END ? BUFFER_START : slot;
}

// The keyboard buffer is filled by the console on the main thread and by
// the Ctrl-Break interrupt, which is a signal: the main thread's updates
// run with SIGINT held back so that the two never interleave.
struct InterruptsOff : SignalsHeld {
    InterruptsOff() : SignalsHeld(SIGINT) {}
};

bool store_key(std::uint16_t code)
{
    std::uint16_t tail = pc_peek16(BDA_KEYBOARD_TAIL);
    std::uint16_t after = next_slot(tail);
    if (after == pc_peek16(BDA_KEYBOARD_HEAD)) {
        return false;
    }
    pc_poke16(BDA_START + tail, code);
    pc_poke16(BDA_KEYBOARD_TAIL, after);
    return true;
}

void scroll(bool up, std::uint8_t lines, std::uint8_t top, std::uint8_t left,
            std::uint8_t bottom, std::uint8_t right, std::uint8_t attribute)
{
    int columns = pc_columns();
    int last_column = std::min<int>(right, columns - 1);
    int last_row = std::min<int>(bottom, pc_rows() - 1);
    if (left > last_column || top > last_row) {
        return;
    }
    int height = last_row - top + 1;
    int width = last_column - left + 1;
    int moved = (lines == 0 || lines >= height) ? 0 : height - lines;
    auto row_at = [&](int row) { return video_memory + (row * columns + left) * 2; };
    for (int i = 0; i < moved; ++i) {
        int to = up ? top + i : last_row - i;
        int from = up ? to + lines : to - lines;
        std::memmove(row_at(to), row_at(from), static_cast<std::size_t>(width) * 2);
    }
    for (int i = moved; i < height; ++i) {
        std::uint8_t* cell = row_at(up ? top + i : last_row - i);
        for (int c = 0; c < width; ++c) {
            cell[c * 2] = ' ';
            cell[c * 2 + 1] = attribute;
        }
    }
}

} // namespace

TextMode pc_fit_text_mode(int columns, int rows)
{
    if (columns <= 0 || rows <= 0) {
        return {80, 25};
    }
    columns = std::min(columns, MAX_COLUMNS);
    rows = std::min({rows, MAX_ROWS, MAX_CELLS / columns});
    return {columns, rows};
}

namespace {

// The last resort of the platform's own code, which allocates as C++ does:
// an exception that escaped, or one that could not even be made because
// memory ran out, as happens when very little is left.
[[noreturn]] void on_terminate()
{
    pc_fail("Not enough memory");
}

} // namespace

void pc_power_on(Console& new_console)
{
    host_signals_take();
    std::set_terminate(on_terminate);
    console = &new_console;
    std::memset(bios_data_area, 0, sizeof bios_data_area);
    std::fill(std::begin(video_cells), std::end(video_cells), 0x0720);
    TextMode size = console->display_size();
    TextMode mode = pc_fit_text_mode(size.columns, size.rows);
    pc_poke8(BDA_VIDEO_MODE, DEFAULT_VIDEO_MODE);
    pc_poke16(BDA_COLUMNS, static_cast<std::uint16_t>(mode.columns));
    pc_poke8(BDA_LAST_ROW, static_cast<std::uint8_t>(mode.rows - 1));
    pc_poke16(BDA_CURSOR_SHAPE, DEFAULT_CURSOR_SHAPE);
    pc_poke16(BDA_KEYBOARD_HEAD, BUFFER_START);
    pc_poke16(BDA_KEYBOARD_TAIL, BUFFER_START);
}

Console& pc_console() { return *console; }

DisplayView pc_display()
{
    std::uint32_t slot = bda_cursor_slot(pc_peek8(BDA_ACTIVE_PAGE));
    return {video_cells,
            pc_columns(),
            pc_rows(),
            pc_peek8(slot),
            pc_peek8(slot + 1),
            !(pc_peek16(BDA_CURSOR_SHAPE) & CURSOR_HIDDEN),
            pc_peek8(BDA_VIDEO_MODE)};
}

std::uint8_t* pc_linear(std::uint32_t address)
{
    if (address - BDA_START < sizeof bios_data_area) {
        return bios_data_area + (address - BDA_START);
    }
    if (address - VIDEO_MEMORY < VIDEO_MEMORY_SIZE) {
        return video_memory + (address - VIDEO_MEMORY);
    }
    return nullptr;
}

std::uint8_t pc_peek8(std::uint32_t address) { return *pc_linear(address); }

std::uint16_t pc_peek16(std::uint32_t address)
{
    const std::uint8_t* p = pc_linear(address);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

void pc_poke8(std::uint32_t address, std::uint8_t value) { *pc_linear(address) = value; }

void pc_poke16(std::uint32_t address, std::uint16_t value)
{
    std::uint8_t* p = pc_linear(address);
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

int pc_columns() { return pc_peek16(BDA_COLUMNS); }
int pc_rows() { return pc_peek8(BDA_LAST_ROW) + 1; }

std::uint8_t bios_get_video_mode() { return pc_peek8(BDA_VIDEO_MODE); }

void bios_set_video_mode(std::uint8_t mode)
{
    // Every mode of the emulated adapter is the colour text mode that fits
    // the display; setting one clears the screen and homes the cursor.
    pc_poke8(BDA_VIDEO_MODE, mode);
    for (int page = 0; page < 8; ++page) {
        pc_poke16(BDA_CURSOR_POSITIONS + 2 * page, 0);
    }
    scroll(true, 0, 0, 0, 0xFF, 0xFF, 0x07);
}

void bios_set_cursor_shape(std::uint16_t shape) { pc_poke16(BDA_CURSOR_SHAPE, shape); }

void bios_set_cursor_position(std::uint8_t page, std::uint8_t row, std::uint8_t column)
{
    std::uint32_t slot = bda_cursor_slot(page);
    pc_poke8(slot, column);
    pc_poke8(slot + 1, row);
}

void bios_scroll_up(std::uint8_t lines, std::uint8_t top, std::uint8_t left,
                    std::uint8_t bottom, std::uint8_t right, std::uint8_t attribute)
{
    scroll(true, lines, top, left, bottom, right, attribute);
}

void bios_scroll_down(std::uint8_t lines, std::uint8_t top, std::uint8_t left,
                      std::uint8_t bottom, std::uint8_t right, std::uint8_t attribute)
{
    scroll(false, lines, top, left, bottom, right, attribute);
}

std::uint16_t bios_read_key()
{
    for (;;) {
        {
            InterruptsOff off;
            std::uint16_t head = pc_peek16(BDA_KEYBOARD_HEAD);
            if (head != pc_peek16(BDA_KEYBOARD_TAIL)) {
                std::uint16_t code = pc_peek16(BDA_START + head);
                pc_poke16(BDA_KEYBOARD_HEAD, next_slot(head));
                return code;
            }
        }
        heap_hint_waiting();
        console->present();
        console->wait_for_input();
    }
}

bool pc_store_key(std::uint16_t code)
{
    InterruptsOff off;
    return store_key(code);
}

bool pc_keyboard_empty()
{
    InterruptsOff off;
    return pc_peek16(BDA_KEYBOARD_HEAD) == pc_peek16(BDA_KEYBOARD_TAIL);
}

void pc_release_display() { console->release(); }

void pc_set_failure_handler(FailureHandler handler) { failure_handler = handler; }

void pc_fail(const char* format, ...)
{
    static char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // The console first, so that whatever the handler shows reaches a
    // terminal in its own modes, and the console is not used again.
    if (console != nullptr) {
        console->abandon();
    }
    if (failure_handler != nullptr) {
        failure_handler(message);
    }
    std::fprintf(stderr, "%s\n", message);
    std::exit(PC_FAILURE_STATUS);
}

void pc_store_break_key()
{
    InterruptsOff off;
    pc_poke16(BDA_KEYBOARD_HEAD, BUFFER_START);
    pc_poke16(BDA_KEYBOARD_TAIL, BUFFER_START);
    store_key(0x0000);
}
