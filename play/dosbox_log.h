// What DOSBox prints goes to a log rather than over the terminal: its
// version, each configuration file it loads, SDL's and ALSA's complaints,
// each redirection its shell makes. DOSBox 0.74 ends with status 0 even
// when it fails ("Exit to error: ..."), so the log is also where such a
// failure shows; a run for which the session has no log keeps one of its
// own in its private directory, for that.
#pragma once

#include <string>
#include <string_view>

#include "result.h"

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

    // Opened for a run, made on the first; a failure when there is no
    // state directory or the log cannot be made.
    Result<> open();
    // Made at path instead, for one run.
    Result<> open_at(const std::string& path);
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Where the log ends now, and what it holds from there on: a run's own
    // lines, read afterwards.
    long long end() const;
    std::string since(long long offset) const;

private:
    int fd_ = -1;
    std::string path_;
};

// What a run of DOSBox printed, which says what DOSBox did, after its own
// failure: its last lines that say something, each on a line of its own
// below one that says where they are kept (the session's log; none when
// the run had a log of its own).
Message last_lines(std::string_view output, const std::string& kept_in);

// Whether a line of the log is one that DOSBox 0.74 prints on every run,
// which says nothing of why it failed: its banner, the configuration files
// it loads, its guess at the screen's size, a machine's missing sound and
// MIDI devices (and ALSA's own complaints about them), sound turned off,
// the start-up batch's redirections.
bool says_nothing(std::string_view line);

} // namespace play
