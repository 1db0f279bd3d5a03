// An environment variable of the test process set or unset for as long as
// the object lives, then given back the value it had, or unset again.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets the variable, or unsets it for a null value.
inline void set_variable(const char* name, const char* value)
{
    if (value != nullptr) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

class ScopedVariable {
public:
    explicit ScopedVariable(std::string name) : name_(std::move(name))
    {
        if (const char* value = std::getenv(name_.c_str())) {
            saved_ = value;
        }
    }
    ScopedVariable(std::string name, const char* value) : ScopedVariable(std::move(name)) { set(value); }
    ~ScopedVariable() { set(saved_ ? saved_->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

    void set(const char* value) const { set_variable(name_.c_str(), value); }
    void set(const std::string& value) const { set(value.c_str()); }

private:
    std::string name_;
    std::optional<std::string> saved_;
};
