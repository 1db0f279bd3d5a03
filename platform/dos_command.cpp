// The current drive and directories: changing directory (function 3Bh)
// and the command interpreter, which makes a drive current. Each change is
// kept in the state file.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_files.h"
#include "dos_state.h"
#include "drive_table.h"

namespace dos_files {

namespace {

using handover::ascii_upper;
using handover::dos_path;
using handover::is_drive_letter;

bool is_directory(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A directory on a drive is current only where DOS can name it: a name
// relative to a current directory that DOS could not hold (the process
// was started in one) is no directory DOS could enter.
bool dos_can_name(char drive, const Components& below)
{
    return drive == 0 || std::ranges::all_of(below, handover::is_dos_component);
}

int change_directory(const char* path)
{
    Resolved resolved = resolve(path);
    struct stat status;
    if (!resolved.ok || !dos_can_name(resolved.drive, resolved.below) || ::stat(resolved.path.c_str(), &status) != 0) {
        errno = ENOENT;
        return -1;
    }
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }
    // Another drive's directory is for when that drive is made current.
    if (resolved.drive == machine.current) {
        if (::chdir(resolved.path.c_str()) != 0) {
            return -1;
        }
        machine.host_cwd = handover::current_directory();
    }
    if (resolved.drive != 0) {
        machine.directory[resolved.drive - 'A'] = std::move(resolved.below);
    }
    // The command interpreter reports a state that cannot be kept: it ends
    // every hand-over, and writes the whole state again.
    write_state(machine);
    return 0;
}

int run_command(const char* command)
{
    std::string line = command;
    std::size_t first = line.find_first_not_of(" \t");
    std::size_t last = line.find_last_not_of(" \t\r\n");
    line = first == std::string::npos ? "" : line.substr(first, last - first + 1);
    if (line.size() != 2 || line[1] != ':' || !is_drive_letter(line[0])) {
        return -1;
    }
    learn_machine();
    char drive = ascii_upper(line[0]);
    Components& below = machine.directory[drive - 'A'];
    std::string root = drive_root(drive);
    // A remembered directory that has gone since leaves the drive at its
    // root; one that DOS cannot name is not entered at all, so that no
    // other directory is handed over in its place.
    bool named = dos_can_name(drive, below);
    Resolved directory = resolve(dos_path(drive, below).c_str());
    if (named && directory.ok && !is_directory(directory.path)) {
        below.clear();
        directory.path = root;
    }
    if (!named || !directory.ok || !is_directory(root) || ::chdir(directory.path.c_str()) != 0) {
        set_failure("Entering <%s>", dos_path(drive, below));
        std::fputs("Invalid drive\n", stdout);
        return 1;
    }
    machine.current = drive;
    machine.host_cwd = handover::current_directory();
    return write_state(machine) ? 0 : 1;
}

} // namespace

} // namespace dos_files

using namespace dos_files;

int dos_chdir(const char* path)
{
    return without_throwing(-1, [&] { return change_directory(path); });
}

int dos_system(const char* command)
{
    if (command == nullptr) {
        return 1;  // there is a command interpreter
    }
    return without_throwing(1, [&] { return run_command(command); });
}
