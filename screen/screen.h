// The screen driver: a logical cursor, a current attribute, character output
// with control codes, and rectangles of cells, straight into colour text
// video memory.
#pragma once

#include <cstdint>

// A far pointer of the flat 32-bit model: the offset is the linear address.
struct FarPointer {
    std::uint32_t offset;
    std::uint16_t selector;
};

struct ScreenState {
    std::uint16_t columns;
    std::uint16_t last_row;
    std::uint16_t cursor_column;
    std::uint16_t cursor_row;
    std::int16_t hide_count;
    std::uint16_t cursor_shape;
    FarPointer video_memory;
    std::uint8_t attribute;
    std::uint8_t page;
    std::uint8_t mode;
    std::uint8_t startup_mode;
};

extern ScreenState g_screen;

void screen_init(std::uint8_t mode);
void screen_restore_mode();
void screen_set_cursor(std::uint8_t column, std::uint8_t row);
void screen_place_cursor();
void screen_set_cursor_shape(std::uint16_t shape);
void screen_hide_cursor();
void screen_show_cursor();
std::uint8_t screen_get_attribute();
void screen_set_attribute(std::uint8_t attribute);
void screen_write_cell(std::uint8_t character);
void screen_scroll_up();
void screen_putch(std::uint8_t character);
void screen_puts(const char* text);
void screen_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void screen_fill(std::uint16_t left, std::uint16_t top, std::uint16_t width,
                 std::uint16_t height, std::uint8_t attribute, std::uint8_t character);
void screen_frame(std::uint16_t left, std::uint16_t top, std::uint16_t inner_width,
                  std::uint16_t inner_height, std::uint8_t attribute, const char* style);
void screen_save(void* buffer, std::uint16_t left, std::uint16_t top, std::uint16_t width,
                 std::uint16_t height);
void screen_restore(const void* buffer, std::uint16_t left, std::uint16_t top,
                    std::uint16_t width, std::uint16_t height);
void screen_scroll_region(std::int8_t lines, std::uint16_t left, std::uint16_t top,
                          std::uint16_t right, std::uint16_t bottom, std::uint8_t attribute);
