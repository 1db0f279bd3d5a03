// Terminal descriptions with faults, compiled by tic into a directory of a
// test's own for TERMINFO: each is xterm-256color's with a few of the
// capabilities that the console uses changed or cancelled, so that what it
// does without them shows against the description they come from.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_directory.h"

namespace terminfo {

struct Entry {
    const char* name;
    std::string capabilities;  // terminfo source, each ended by a comma
};

inline std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

// Parameters that tiparm would misread: a string taken from a number (it
// crashed on these), a parameter beyond those passed, or longer than a
// sequence the console composes.
inline const Entry cup_string{"cup-string", "cup=%p1%s,"};
inline const Entry colour_string{"colour-string", "setaf=\\E[3%p1%sm, setab=\\E[4%p1%l%dm,"};
inline const Entry cup_third_parameter{"cup-third-parameter", "cup=\\E[%i%p1%d;%p3%dH,"};
inline const Entry colour_too_long{"colour-too-long", "setaf=\\E[38;5;%p1%70dm,"};
// A division that traps: the least int by -1 (2^31 wraps to it), and by
// a number that is not a constant of the string.
inline const Entry cup_division{"cup-division", "cup=\\E[%{65536}%{32768}%*%{0}%{1}%-%/%d;%p2%dH,"};
inline const Entry colour_division{"colour-division", "setaf=\\E[3%{7}%p1%m%dm, setab=\\E[4%p1%'\\377'%/%dm,"};
// A % operation cut short or that terminfo does not define, one for each
// move, and a conditional out of order.
inline const Entry malformed_moves{
    "malformed-moves",
    "hpa=\\E[%i%p1%dG%, vpa=\\E[%i%p1%zd, cuf=\\E[%p1%{12C, ech=\\E[%p1%'X, dl=\\E[%p0%dM, il=\\E[%p1%;%dL,"};
inline const Entry malformed_colour{"malformed-colour", "setab=\\E[%?%p1%{8}%<%e4%p1%d%;m,"};
// Over 4 KiB, and at the limit of 256 bytes and just over it. Without an
// alternate screen where the cursor is concerned, for leaving one shows it
// again on some terminals (the tests' emulator among them).
inline const Entry long_rmcup{"long-rmcup", "rmcup=" + repeated("\\E[?1049l", 600) + ","};
inline const Entry long_cnorm{"long-cnorm", "cnorm=" + repeated("\\E[?25h", 800) + ", smcup@, rmcup@,"};
inline const Entry rmcup_at_limit{"rmcup-at-limit", "rmcup=" + repeated("\\E[?1049l", 32) + ","};
inline const Entry rmcup_over_limit{"rmcup-over-limit", "rmcup=" + repeated("\\E[?1049l", 31) + "\\E[?01049l,"};
// One half of a pair missing: what sets a state without what puts it back.
inline const Entry no_rmcup{"no-rmcup", "rmcup@,"};
inline const Entry no_cnorm{"no-cnorm", "cnorm@, smcup@, rmcup@,"};
inline const Entry no_rmkx{"no-rmkx", "rmkx@,"};
inline const Entry no_rmacs{"no-rmacs", "enacs=\\E(B\\E)0, rmacs@,"};
inline const Entry no_smam{"no-smam", "smam@,"};
inline const Entry no_sgr0{"no-sgr0", "sgr0@,"};

// A directory with the entries compiled into it, removed with them.
class Database {
public:
    explicit Database(const std::vector<Entry>& entries)
    {
        std::ofstream source(scratch_.path("entries.src"));
        for (const Entry& entry : entries) {
            source << entry.name << "|" << entry.name << " test entry,\n\t" << entry.capabilities
                   << " use=xterm-256color,\n";
        }
        source.close();
        std::string command = "tic -x -o '" + scratch_.path() + "' '" + scratch_.path("entries.src") + "' 2>'" +
                              scratch_.path("tic.log") + "'";
        compiled = std::system(command.c_str()) == 0;
    }

    const std::string& path() const { return scratch_.path(); }

    bool compiled = false;

private:
    ScratchDirectory scratch_{"terminfo"};
};

} // namespace terminfo
