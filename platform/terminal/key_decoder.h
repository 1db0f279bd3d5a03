// Terminal input decoded into BIOS key codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Keys decoded and not delivered yet, in a fixed ring, so that decoding
// never allocates. A key pushed while it is full is dropped.
class KeyQueue {
public:
    static constexpr std::size_t CAPACITY = 256;

    bool empty() const { return count_ == 0; }
    std::size_t room() const { return CAPACITY - count_; }
    std::uint16_t front() const { return keys_[head_]; }
    void pop()
    {
        head_ = (head_ + 1) % CAPACITY;
        --count_;
    }
    void push(std::uint16_t key)
    {
        if (count_ < CAPACITY) {
            keys_[(head_ + count_++) % CAPACITY] = key;
        }
    }

private:
    std::array<std::uint16_t, CAPACITY> keys_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

// Turns the bytes a terminal sends for keys into BIOS key codes (scan code
// in the high byte, character in the low byte): characters in ASCII and
// UTF-8, control characters, Esc, and the key sequences of the xterm and VT
// family in their CSI and SS3 forms, rxvt's and the Linux console's
// included. Modifiers of the cursor and function keys are ignored. Bytes
// may arrive split anywhere; a sequence that is no key is dropped whole. It
// never yields 0x0000, which stands for Ctrl-Break. Each byte completes at
// most one key, so a queue with room for as many keys as there are bytes
// loses none.
class KeyDecoder {
public:
    void feed(std::string_view bytes, KeyQueue& keys);

    // A sequence has begun and not ended. Esc alone looks like that too: the
    // caller waits a short while for more bytes and then calls expire.
    bool pending() const { return state_ != State::ground; }

    // No more bytes came: a lone Esc is the Esc key, and the beginning of any
    // other sequence is dropped.
    void expire(KeyQueue& keys);

private:
    enum class State { ground, escape, csi, ss3, linux_function, utf8 };

    void take(std::uint8_t byte, KeyQueue& keys);
    void escape(std::uint8_t byte, KeyQueue& keys);
    void sequence(std::uint8_t byte, KeyQueue& keys);
    void utf8(std::uint8_t byte, KeyQueue& keys);
    void begin_sequence(State state);
    void begin_utf8(std::uint8_t byte);
    std::uint16_t csi_key(std::uint8_t final) const;

    State state_ = State::ground;
    // The sequence so far: its first parameter, whether that has ended, and
    // whether anything was seen that no key sends (private markers,
    // intermediate bytes).
    int first_parameter_ = 0;
    bool in_first_parameter_ = true;
    bool foreign_ = false;
    bool empty_ = true;
    // The UTF-8 character so far and how many bytes it still needs.
    char32_t code_point_ = 0;
    int continuation_bytes_ = 0;
};
