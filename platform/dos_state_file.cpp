// The state file, as the DOS layer keeps the machine's state in it for
// whoever started the program.
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include "dos_files.h"
#include "dos_lookup.h"
#include "dos_state.h"
#include "host_signals.h"
#include "whole_file.h"

namespace dos_files {

namespace {

using handover::dos_path;

// The state file's text; empty when there is none that could be ours.
std::string state_text(const std::string& path)
{
    int fd = handover::open_dos_file(path, O_RDONLY);
    if (fd < 0) {
        return "";
    }
    std::string text(handover::STATE_FILE_LIMIT + 1, '\0');
    std::size_t size = 0;
    ssize_t got = 0;
    while (size < text.size() && (got = read(fd, text.data() + size, text.size() - size)) > 0) {
        size += static_cast<std::size_t>(got);
    }
    ::close(fd);
    text.resize(got < 0 || size > handover::STATE_FILE_LIMIT ? 0 : size);
    return text;
}

// Written whole or not at all (whole_file.h): a script never reads a state
// that is not on the disk. False, with the cause in dos_failure(), when the
// state cannot be kept.
bool write_state_file(const std::string& name, const std::string& text)
{
    static bool taken = false;
    if (!taken) {
        host_signals_at_death(handover::remove_unfinished_file);
        taken = true;
    }
    if (handover::write_whole_file(name, text) != 0) {
        set_failure("Writing <%s>", name);
        return false;
    }
    return true;
}

std::string current_path(const Machine& from)
{
    return from.current != 0 ? dos_path(from.current, from.directory[from.current - 'A']) : from.host_cwd;
}

} // namespace

// Other drives' directories as an earlier program left them; the process's
// own directory, which the script may have changed since, overrides its
// drive's.
void read_state(Machine& into)
{
    handover::DosState state;
    if (handover::parse_state(state_text(handover::state_file_path(into.prefix)), state)) {
        for (handover::DosPlace& drive : state.drives) {
            into.directory[drive.letter - 'A'] = std::move(drive.below);
        }
    }
}

// The state, rewritten whole: the current drive first, then every other
// drive away from its root. A host directory that the file's first line
// cannot hold cannot be handed over; a drive's directory that DOS could
// not name is left out, and the drive is at its root for a later program.
bool write_state(const Machine& from)
{
    if (from.prefix.empty()) {
        return true;
    }
    if (!handover::is_state_host_directory(from.host_cwd)) {
        set_failure(from.host_cwd.empty() ? "No host path for <%s>" : "Line end in the host path of <%s>",
                    current_path(from));
        return false;
    }
    handover::DosState state{from.host_cwd, {}};
    auto keep = [&](char letter) {
        const Components& below = from.directory[letter - 'A'];
        if (std::ranges::all_of(below, handover::is_dos_component)) {
            state.drives.push_back({letter, below});
        }
    };
    if (from.current != 0) {
        keep(from.current);
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (letter != from.current && !from.directory[letter - 'A'].empty()) {
            keep(letter);
        }
    }
    return write_state_file(handover::state_file_path(from.prefix), handover::compose_state(state));
}

} // namespace dos_files
