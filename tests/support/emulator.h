// A terminal emulator (libvterm) to read back what a program's bytes make
// of a screen: the cells with their glyphs and colours, the cursor, and
// the modes a program sets. Both the pseudo-terminal harness and the frame
// writer's own tests look at the screen through it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <vterm.h>

class Emulator {
public:
    // A palette index for a colour, or DEFAULT_COLOUR for the terminal's own.
    static constexpr int DEFAULT_COLOUR = -1;
    struct Cell {
        char32_t glyph;  // U' ' for an empty cell
        int foreground;
        int background;
        bool bold;
        bool blink;
        bool reverse;
    };
    struct Cursor {
        int column;
        int row;
        bool visible;
    };

    Emulator(int columns, int rows);
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // What the program wrote to the terminal.
    void feed(std::string_view bytes);
    void resize(int columns, int rows);
    // What the terminal sends: its answers, and the keys pressed on it.
    void press(VTermKey key);
    std::function<void(std::string_view)> on_output;

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    Cell cell(int column, int row) const;
    std::string text(int column, int row, int length) const;  // UTF-8
    std::string row_text(int row) const;  // UTF-8, without trailing blanks
    std::string screen_text() const;      // every row, each ended by a line end
    Cursor cursor() const;
    bool alternate_screen() const { return alternate_screen_; }
    // The attributes that text written now would take are the terminal's
    // own: no bold, blink or reverse, the default colours.
    bool pen_is_default() const;

private:
    static int on_property(VTermProp property, VTermValue* value, void* user);
    static void on_vterm_output(const char* bytes, std::size_t length, void* user);

    int columns_;
    int rows_;
    VTerm* vterm_;
    VTermScreen* screen_;
    bool cursor_visible_ = true;
    bool alternate_screen_ = false;
    std::string incomplete_;  // the start of a UTF-8 character that the last bytes cut
};
