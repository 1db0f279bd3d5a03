// What the play command says to the user, on standard error. A message is
// made of the command's own words, string literals, and values from
// outside (paths, names, settings, file contents, other programs' output),
// which are escaped on their way in: no control character or broken UTF-8
// in them reaches the terminal, whoever composed the message.
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

namespace play {

// Bytes from outside as a message shows them: every control character (C0,
// DEL, and C1 in UTF-8) escaped as C writes it ("\x1b", "\r", "\0"), and
// every byte that is not part of a UTF-8 character as "\xNN". Printable
// UTF-8, backslashes included, stays as it is.
std::string escaped(std::string_view bytes);

// Whether the bytes are UTF-8 throughout (no overlong form, surrogate or
// code point past U+10FFFF).
bool is_utf8(std::string_view bytes);

class Message {
public:
    Message() = default;

    // Each part in turn: a string literal as it stands; a string, a view
    // or a C string escaped; a number in decimal; a Message as composed.
    template <typename... Parts>
    explicit Message(const Parts&... parts)
    {
        (append(parts), ...);
    }

    const std::string& text() const { return text_; }
    bool empty() const { return text_.empty(); }

    template <typename Part>
    Message& operator+=(const Part& part)
    {
        append(part);
        return *this;
    }

private:
    template <std::size_t N>
    void append(const char (&ours)[N])
    {
        text_ += std::string_view(ours);
    }
    void append(std::string_view outside) { text_ += escaped(outside); }
    void append(char outside) { text_ += escaped(std::string_view(&outside, 1)); }
    void append(const Message& composed) { text_ += composed.text_; }
    template <std::integral Number>
        requires(!std::same_as<Number, char> && !std::same_as<Number, bool>)
    void append(Number number)
    {
        text_ += std::to_string(number);
    }

    std::string text_;
};

// The failing call's own cause: strerror of an errno value.
Message cause(int error);

// The message on standard error, each of its lines after "brumvel-play: "
// but for those that start with two blanks, the details below a line.
// Only the command's own words can end a line: a line end from outside is
// escaped.
void tell(const Message& message);

} // namespace play
