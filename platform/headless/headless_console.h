// A console without a display, for tests: keys come from a script, the
// screen is read back cell by cell, and every presentation and bell is
// counted.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console.h"

class HeadlessConsole : public Console {
public:
    // A script entry: a key code, or Ctrl-Break pressed on the keyboard
    // (a real SIGINT, raised while the program waits).
    struct Input {
        enum Kind { KEY, BREAK } kind;
        std::uint16_t code;
    };
    static Input key(std::uint16_t code) { return {Input::KEY, code}; }
    static Input ctrl_break() { return {Input::BREAK, 0}; }

    HeadlessConsole(int columns, int rows) : size_{columns, rows} {}

    // Queues the keys the program will read, one per wait.
    void type(std::initializer_list<std::uint16_t> codes);
    void type_text(const std::string& text);  // characters with their scan codes
    std::deque<Input> script;

    // Called at every presentation, with the screen as shown.
    std::function<void(const HeadlessConsole&)> on_present;

    int presentations = 0;
    int bells = 0;
    bool released = false;
    bool abandoned = false;

    // The screen as the machine holds it.
    int columns() const;
    int rows() const;
    std::uint8_t character(int column, int row) const;
    std::uint8_t attribute(int column, int row) const;
    std::uint16_t cell(int column, int row) const;  // character | attribute << 8
    std::string row_text(int row) const;            // the characters of one row
    struct Cursor {
        int column, row;
        bool visible;
    };
    Cursor cursor() const;

    TextMode display_size() override { return size_; }
    void present() override;
    void wait_for_input() override;
    void bell() override;
    void release() override;
    void abandon() override { abandoned = true; }
    void wake() override {}

private:
    TextMode size_;
};
