// What DOSBox prints goes to a log rather than over the terminal: its
// version, each configuration file it loads, SDL's and ALSA's complaints,
// each redirection its shell makes. DOSBox 0.74 ends with status 0 even
// when it fails ("Exit to error: ..."), so the log is also where such a
// failure shows.
#pragma once

#include <string>
#include <vector>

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
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

    // Where the log ends now, and what it holds from there on: a run's own
    // lines, read afterwards.
    long long end() const;
    std::string since(long long offset) const;

    // The end of the log, which says what DOSBox did, after a failure: its
    // last lines, each on a line of its own below one that says where
    // they are from.
    Message last_lines() const;

private:
    int fd_ = -1;
    std::string path_;
};

} // namespace play
