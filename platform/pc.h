// The emulated PC: the memory that the program reads and writes directly
// (the BIOS data area and colour text video memory) and the BIOS services
// that the screen driver and the keyboard service call.
#pragma once

#include <cstddef>
#include <cstdint>

class Console;

// Linear addresses and sizes of the emulated memory regions.
constexpr std::uint32_t BDA_KEYBOARD_HEAD = 0x41A;   // word: offset of the oldest key
constexpr std::uint32_t BDA_KEYBOARD_TAIL = 0x41C;   // word: offset of the next free slot
constexpr std::uint32_t BDA_KEYBOARD_BUFFER = 0x41E; // 16 words, offsets 0x1E to 0x3D
constexpr std::uint32_t BDA_VIDEO_MODE = 0x449;      // byte
constexpr std::uint32_t BDA_COLUMNS = 0x44A;         // word
constexpr std::uint32_t BDA_CURSOR_POSITIONS = 0x450; // 8 pages of (column, row) bytes
constexpr std::uint32_t BDA_CURSOR_SHAPE = 0x460;    // word: start line high, end line low
constexpr std::uint32_t BDA_ACTIVE_PAGE = 0x462;     // byte
constexpr std::uint32_t BDA_LAST_ROW = 0x484;        // byte: rows - 1
// The (column, row) byte pair of a page's cursor; the BIOS keeps eight.
constexpr std::uint32_t bda_cursor_slot(std::uint8_t page) { return BDA_CURSOR_POSITIONS + 2u * (page & 7); }
constexpr std::uint32_t VIDEO_MEMORY = 0xB8000;
constexpr std::uint32_t VIDEO_MEMORY_SIZE = 0x10000; // everything a 16-bit offset reaches

// The largest text mode the emulated adapter offers: the BIOS keeps columns
// and rows in bytes, and every cell must lie within a 16-bit offset.
constexpr int MAX_COLUMNS = 255;
constexpr int MAX_ROWS = 255;
constexpr int MAX_CELLS = 32768;

constexpr std::uint16_t CURSOR_HIDDEN = 0x2000;     // bit 5 of the start line
constexpr std::uint16_t DEFAULT_CURSOR_SHAPE = 0x0607;
constexpr std::uint8_t DEFAULT_VIDEO_MODE = 0x03;  // colour text

struct TextMode {
    int columns;
    int rows;
};

// The mode the adapter takes for a display of the given size: the size
// itself, cut to what the BIOS fields and video memory can describe.
TextMode pc_fit_text_mode(int columns, int rows);

// The emulated display as a console shows it: the cells of the text mode
// from the start of video memory, row after row, and the cursor of the
// active page. It reads video memory in place, valid until the program
// runs again.
struct DisplayView {
    const std::uint16_t* cells;  // character | attribute << 8
    int columns;
    int rows;
    int cursor_column;
    int cursor_row;
    bool cursor_visible;  // the cursor shape does not hide it
    std::uint8_t mode;

    std::uint16_t cell(int column, int row) const { return cells[row * columns + column]; }
};
DisplayView pc_display();

// Resets the machine as at power-on: blank screen in attribute 0x07, cursor
// home, empty keyboard buffer, default Ctrl-Break vector, and a text mode
// the size of the console's display. The console presents the screen and
// supplies keys from then on.
void pc_power_on(Console& console);
Console& pc_console();

// Host memory behind a linear address of an emulated region (the BIOS data
// area, 0x400 to 0x4FF, or video memory); null for any other address.
std::uint8_t* pc_linear(std::uint32_t address);
std::uint8_t pc_peek8(std::uint32_t address);
std::uint16_t pc_peek16(std::uint32_t address);
void pc_poke8(std::uint32_t address, std::uint8_t value);
void pc_poke16(std::uint32_t address, std::uint16_t value);

// Text mode geometry as the BIOS data area gives it.
int pc_columns();
int pc_rows();

// BIOS video service, interrupt 10h.
std::uint8_t bios_get_video_mode();                        // function 0Fh
void bios_set_video_mode(std::uint8_t mode);               // function 00h
void bios_set_cursor_shape(std::uint16_t shape);           // function 01h
void bios_set_cursor_position(std::uint8_t page, std::uint8_t row,
                              std::uint8_t column);        // function 02h
// Functions 06h (up) and 07h (down): lines 0 blanks the window; both corners
// are inclusive and clamped to the screen as the BIOS does.
void bios_scroll_up(std::uint8_t lines, std::uint8_t top, std::uint8_t left,
                    std::uint8_t bottom, std::uint8_t right, std::uint8_t attribute);
void bios_scroll_down(std::uint8_t lines, std::uint8_t top, std::uint8_t left,
                      std::uint8_t bottom, std::uint8_t right, std::uint8_t attribute);

// BIOS keyboard service, interrupt 16h function 10h: waits for a key and
// removes it from the buffer. The console is asked for input (and so shows
// the screen) only while the buffer is empty.
std::uint16_t bios_read_key();

// Keyboard controller side of the buffer: consoles store decoded keys here.
// Returns false when the buffer is full and the key was not stored.
bool pc_store_key(std::uint16_t code);
bool pc_keyboard_empty();

// What the BIOS keyboard interrupt does to the buffer on Ctrl-Break:
// empties it and stores key code 0x0000. It then runs interrupt 1Bh
// (interrupts.cpp). Safe to call from a signal handler.
void pc_store_break_key();

// The program gives the display back for good: the console shows the
// restored screen one last time and returns the host terminal to line output.
void pc_release_display();

// What the platform cannot do (no terminal to show the screen on, the
// terminal lost, no memory for the screen) it reports through the failure
// handler that the program's start-up registers, once the console has given
// the host terminal back. The handler does not return. Without one, the
// message goes to standard error and the process ends with
// PC_FAILURE_STATUS.
constexpr int PC_FAILURE_STATUS = 1;
using FailureHandler = void (*)(const char* message);
void pc_set_failure_handler(FailureHandler handler);
[[noreturn]] void pc_fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
