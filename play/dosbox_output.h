// What DOSBox prints goes to a log rather than over the terminal: its
// version, each configuration file it loads, SDL's and ALSA's complaints,
// each redirection its shell makes. DOSBox 0.74 ends with status 0 even
// when it fails ("Exit to error: ..."), so the log is also where such a
// failure shows.
#pragma once

#include <string>
#include <vector>

namespace play {

// $XDG_STATE_HOME/brumvel/dosbox.log (~/.local/state/brumvel/ by
// default), emptied by the first DOSBox run of a play command and added
// to by the others, so that it holds the whole session.
class DosboxLog {
public:
    DosboxLog() = default;
    ~DosboxLog();
    DosboxLog(const DosboxLog&) = delete;
    DosboxLog& operator=(const DosboxLog&) = delete;

    // Opened for a run, made on the first. False, with the message in
    // error, when there is no state directory or the log cannot be made.
    bool open(std::string& error);
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Where the log ends now, and what it holds from there on: a run's own
    // lines, read afterwards.
    long long end() const;
    std::string since(long long offset) const;

    // The last lines of the log, each as a message shows it.
    std::vector<std::string> last_lines(std::size_t count) const;

private:
    int fd_ = -1;
    std::string path_;
};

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
