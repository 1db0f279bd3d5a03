// How a step of the play command fails: it gives back its value, or a
// Failure with the status to end with and the message that says why,
// composed where the failure was found. main tells the one message and
// ends with its status.
#pragma once

#include <optional>
#include <utility>
#include <variant>

#include "message.h"

namespace play {

// The play command's own statuses, beside the launcher's that it passes on
// and the game's errorlevel that it ends with: those of a failure, as a
// shell gives them.
constexpr int FAILED = 1;
constexpr int USAGE = 2;
constexpr int CANNOT_EXECUTE = 126;
constexpr int NOT_FOUND = 127;
constexpr int BY_SIGNAL = 128;  // + the signal's number

// A failure without a message ends the play command by the signal of its
// status, once all is tidied up: one that came to us, or a key's signal
// that ended the child.
struct Failure {
    int status;
    Message message;
};

inline Failure ended_by(int signal) { return {BY_SIGNAL + signal, {}}; }

template <typename Value = void>
class [[nodiscard]] Result {
public:
    Result(Value value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    explicit operator bool() const { return state_.index() == 0; }
    Value& operator*() { return std::get<0>(state_); }
    const Value& operator*() const { return std::get<0>(state_); }
    Value* operator->() { return &std::get<0>(state_); }
    const Value* operator->() const { return &std::get<0>(state_); }
    const Failure& failure() const { return std::get<1>(state_); }

private:
    std::variant<Value, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)) {}

    explicit operator bool() const { return !failure_; }
    const Failure& failure() const { return *failure_; }

private:
    std::optional<Failure> failure_;
};

} // namespace play
