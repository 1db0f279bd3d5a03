// The emulated DOS and its extender: the services the program reaches
// through interrupt 21h, and the file services behind the run-time
// library's fopen, stat, chdir and system.
#pragma once

#include <cstdint>
#include <cstdio>

struct stat;

// An interrupt vector as the extender hands it to 32-bit programs: a code
// selector and an offset. A vector of the program's own names one of its
// functions; the null vector (0:0) means that nothing handles the interrupt.
struct InterruptVector {
    std::uint16_t selector;
    std::uintptr_t offset;
};

inline bool is_null(InterruptVector v) { return v.selector == 0 && v.offset == 0; }

// The flat code and data selectors the program runs with.
std::uint16_t dos_code_selector();
std::uint16_t dos_data_selector();

// Function 35h, get interrupt vector, and 25h, set interrupt vector. The
// Ctrl-Break vector, 1Bh, stands for SIGINT: when the process was started
// with SIGINT ignored it reads as null, and setting one of the program's
// own vectors makes Ctrl-C run it (after the BIOS has put key code 0x0000
// into the keyboard buffer).
InterruptVector dos_get_vector(std::uint8_t number);
void dos_set_vector(std::uint8_t number, InterruptVector vector);

// Function 02h, character output. BEL sounds the console's bell; other
// characters go to standard output.
void dos_character_output(std::uint8_t character);

// File services. Names are DOS names: case does not matter, and "\" and "/"
// both separate components. Only a regular file opens: any other kind
// fails with EACCES. A failed allocation fails with ENOMEM.
std::FILE* dos_fopen(const char* name, const char* mode);
int dos_stat(const char* name, struct stat* status);

// Runs the handler that a vector names, as the interrupt would. Vectors that
// are not the program's (the BIOS's own, or the null vector) do nothing.
void dos_run_vector(std::uint8_t number);

// The run-time library's text for an error number, as the DOS target's
// library spells it ("Not enough memory" for ENOMEM).
const char* dos_strerror(int error);
int dos_chdir(const char* path);   // function 3Bh
// The command interpreter. It knows one command, a bare drive designator
// ("D:"), which makes that drive current and keeps the machine's state on
// the disk for the calling script; any other command line is not run, and
// gives -1. It gives 0 once both are done, else 1: "Invalid drive" on
// standard output when the drive or its directory cannot be entered.
int dos_system(const char* command);
// Why the last command failed, naming the cause: "Entering <D:\GAMES>",
// "Line end in the host path of <D:\GAMES>" (the state file's first line
// is read by a shell), "Writing <...dos-state>", "Not enough memory".
const char* dos_failure();
