// DOS names and files on a Linux file system: what the parts of the DOS
// layer behind dos.h share, private to them.
//
// Drive letters map to host directories through the drive table
// (drive_table.h). A name is found as DOS finds it, and only a regular file
// is opened, by the rules that the play command shares (dos_lookup.h), so
// that a name's own text never climbs out of its drive. A link on the disk
// is followed wherever it points, as Wine follows it.
//
// DOS keeps the current drive and each drive's current directory for the
// whole machine, so they outlast the program that changed them. Here they
// live in the state file beside the drive table (dos_state.h), rewritten on
// every change, for the script that started the program, which cannot
// inherit them.
//
// The containers here allocate with the throwing new; every entry point
// turns a failed allocation into the failure it reports (ENOMEM).
#pragma once

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "dos.h"

namespace dos_files {

using Components = std::vector<std::string>;

// The machine-wide state, as this process knows it (dos_names.cpp).
struct Machine {
    std::string setting;  // the prefix as the environment names it
    std::string prefix;   // made absolute, so that changing directory cannot move it; empty: no drives
    std::string host_cwd; // the process directory that `current` was learnt from
    char current = 0;     // 0 while the process's directory lies on no drive
    Components directory[26];  // below each drive's root
};
extern Machine machine;

// Why the last hand-over failed, for dos_failure() (dos.cpp): the format
// filled with the subject, in fixed storage.
void set_failure(const char* format, const std::string& subject);

// The platform's containers allocate with the throwing new; at each entry
// point a failed allocation becomes the failure that the call reports.
template <typename Result, typename Body>
Result without_throwing(Result failed, Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        set_failure("%s", dos_strerror(ENOMEM));
        errno = ENOMEM;
        return failed;
    }
}

// The state file (dos_state_file.cpp). Reading takes over the directories
// an earlier program left; writing puts the machine's state on the disk,
// false with the cause in dos_failure() when it cannot be kept.
void read_state(Machine& into);
bool write_state(const Machine& from);

// Names (dos_names.cpp). The machine is learnt afresh when the prefix
// changes or someone else moved the process.
void learn_machine();
// The host directory of a drive's root; empty without a drive table.
std::string drive_root(char letter);

struct Resolved {
    bool ok = false;
    char drive = 0;     // 0 for a host name: the process's directory is on no drive
    std::string path;   // on the host
    Components below;   // for a drive: below its root
};
Resolved resolve(const char* name);

// DOS's text mode for reading a stream opened in binary (dos_text_mode.cpp):
// the stream returned owns raw; null, with raw closed, when it cannot be
// made.
std::FILE* open_text_reader(std::FILE* raw);

} // namespace dos_files
