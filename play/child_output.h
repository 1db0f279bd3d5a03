// Where the programs the play command starts write their output.
#pragma once

namespace play {

// While it lives, the programs started get fd as their standard output and
// standard error; ours are kept aside and given back when it ends.
class ChildOutput {
public:
    explicit ChildOutput(int fd);
    ~ChildOutput();
    ChildOutput(const ChildOutput&) = delete;
    ChildOutput& operator=(const ChildOutput&) = delete;

    // /dev/null, opened once.
    static int discarded();

private:
    int saved_output_ = -1;
    int saved_error_ = -1;
};

} // namespace play
