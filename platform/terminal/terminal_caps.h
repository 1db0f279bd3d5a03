// The terminal capabilities the console uses, read once from the terminfo
// description of the terminal type: one table, each entry named after its
// terminfo capability, with the padding delays ("$<5>") that only real
// serial lines need already taken out. The description is input like any
// other: a capability that the console could not use safely is taken to be
// absent (TerminalCaps::load says which).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

enum Capability : int {
    CAP_CLEAR,  // clear the screen, cursor home
    CAP_CUP,    // cursor to row, column
    CAP_HPA,    // cursor to column
    CAP_VPA,    // cursor to row
    CAP_CUF,    // cursor n columns right
    CAP_ECH,    // erase n characters
    CAP_DL,     // delete n lines
    CAP_IL,     // insert n lines
    CAP_DL1,    // delete one line
    CAP_IL1,    // insert one line
    CAP_SGR0,   // attributes off
    CAP_BOLD,
    CAP_BLINK,
    CAP_REV,
    CAP_SETAF,  // ANSI foreground colour
    CAP_SETAB,  // ANSI background colour
    CAP_OP,     // the terminal's own colours
    CAP_SMACS,  // alternate character set on
    CAP_RMACS,  // and off
    CAP_ENACS,  // enable the alternate character set
    CAP_ACSC,   // the alternate set's characters for the VT100 line-drawing letters
    CAP_CIVIS,  // cursor invisible
    CAP_CNORM,  // cursor normal
    CAP_RMAM,   // automatic margins off
    CAP_SMAM,   // and on
    CAP_SMCUP,  // enter the alternate screen
    CAP_RMCUP,  // leave it
    CAP_SMKX,   // keypad transmit (application) mode
    CAP_RMKX,   // keypad local mode
    CAP_BEL,    // audible bell
    CAP_COUNT
};

// A short terminal sequence, built in place: composing moves and colours
// never allocates. One that would not fit is spoilt, and costs more than
// any other.
class Seq {
public:
    static constexpr std::size_t CAPACITY = 64;

    Seq() = default;
    explicit Seq(std::string_view text) { append(text); }
    static Seq too_long();
    Seq& append(std::string_view text);
    Seq& append(const Seq& other) { return other.spoilt_ ? spoil() : append(other.view()); }

    std::string_view view() const { return {bytes_, size_}; }
    bool empty() const { return size_ == 0 && !spoilt_; }
    std::size_t cost() const { return spoilt_ ? static_cast<std::size_t>(-1) : size_; }

private:
    Seq& spoil();

    char bytes_[CAPACITY];
    std::size_t size_ = 0;
    bool spoilt_ = false;
};

// The most bytes that a terminfo parameterized string gives when tiparm
// fills it in with `given` numbers; none where tiparm could misread it: a
// % operation that terminfo(5) does not define or that is cut short, a
// parameter beyond those given, a string operation (%s, %l) where there
// are only numbers, a conditional part out of place, a division (%/, %m)
// by anything but a positive constant pushed just before it.
std::optional<std::size_t> filled_length(std::string_view text, int given);

class TerminalCaps {
public:
    // The longest capability sent as it is, its delays taken out: over twice
    // the longest in any description that ncurses comes with. The writer
    // keeps room for it.
    static constexpr std::size_t LONGEST = 256;

    // Reads the description of a terminal type for the terminal on fd;
    // false when there is none. A description that could not be read for
    // want of memory leaves errno at ENOMEM. A capability is taken to be
    // absent where it is longer than LONGEST, or, with parameters, where
    // filled_length refuses it or finds it longer than a Seq; and so is one
    // that sets a state of the terminal where what puts that state back is
    // absent.
    bool load(const char* type, int fd);

    // A capability sent as it is; empty when it is absent.
    std::string_view operator[](Capability capability) const { return strings_[capability]; }
    bool has(Capability capability) const { return !strings_[capability].empty() || filled_[capability] != nullptr; }
    // A capability with its parameters filled in; empty when it is absent.
    Seq with(Capability capability, int a, int b = 0) const;

    bool back_colour_erase = false;  // bce: erasing fills with the current background
    bool auto_margins = false;       // am: writing the last column wraps
    bool eats_newline = false;       // xenl: a line end right after the last column is ignored
    int colours = -1;                // colors: -1 where the terminal has none

private:
    void drop(Capability capability);

    std::array<std::string_view, CAP_COUNT> strings_{};  // those sent as they are
    std::array<const char*, CAP_COUNT> filled_{};       // those with parameters, as terminfo has them, for tiparm
    char pool_[CAP_COUNT * LONGEST];
};
