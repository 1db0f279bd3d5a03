// The state file, as the DOS layer keeps the machine's state in it for
// whoever started the program.
#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_files.h"
#include "dos_state.h"
#include "host_signals.h"

namespace dos_files {

namespace {

using handover::dos_path;

// The state file's text; empty when there is none that could be ours.
std::string state_text(const std::string& path)
{
    int fd = open_file(path, O_RDONLY);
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

// The temporary state file while it is written, in fixed storage for the
// action that removes it when a signal ends the process; empty when there
// is none.
char temporary[PATH_MAX + 8];

void remove_temporary()
{
    if (temporary[0] != '\0') {
        unlink(temporary);
    }
}

bool write_whole(int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno != EINTR) {
            return false;
        }
        done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    return true;
}

// A renamed file is on the disk only once its directory is.
bool sync_directory(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool synced = fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

// A temporary file is held by its writer from its making to its renaming,
// milliseconds; one that was last written this long before ours was left
// by a writer that SIGKILL ended, which no handler can tidy up after. A
// writer stopped that long and then removed fails at its rename, with its
// cause, rather than hand over a state that is not on the disk.
constexpr time_t STALE_SECONDS = 60;

// What mkstemp puts after the state file's name for its temporary file:
// a dot, and six letters or digits in place of the X's.
constexpr std::string_view TEMPORARY_SUFFIX = ".XXXXXX";

// Whether entry is a temporary file of the state file name, as mkstemp
// makes it.
bool is_temporary_of(const char* entry, const char* name)
{
    std::size_t length = std::strlen(name);
    if (std::strncmp(entry, name, length) != 0 || entry[length] != '.' ||
        std::strlen(entry) != length + TEMPORARY_SUFFIX.size()) {
        return false;
    }
    return std::all_of(entry + length + 1, entry + length + TEMPORARY_SUFFIX.size(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

// Removes the stale temporary files of the state file beside it: regular
// files only, never followed through a link, and none that a writer may
// still hold. Nothing here fails the hand-over: a file that cannot be
// removed stays for the next one.
void remove_stale_temporaries(const std::string& directory, const std::string& name, time_t written)
{
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) {
        return;
    }
    const char* base = std::strrchr(name.c_str(), '/');
    base = base == nullptr ? name.c_str() : base + 1;
    while (const dirent* entry = readdir(listing)) {
        struct stat status;
        if (is_temporary_of(entry->d_name, base) &&
            fstatat(dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
            status.st_mtim.tv_sec <= written - STALE_SECONDS) {
            unlinkat(dirfd(listing), entry->d_name, 0);
        }
    }
    closedir(listing);
}

// The temporary file: made, written in full and synced, then renamed into
// place, so that a reader never sees half of it and the script never reads
// a state that is not on the disk. False, with the cause in dos_failure(), when
// the state cannot be kept.
bool write_state_file(const std::string& directory, const std::string& name, const std::string& text)
{
    static bool taken = false;
    if (!taken) {
        host_signals_at_death(remove_temporary);
        taken = true;
    }
    // Signals are held while the temporary file and the name that says it
    // exists are made, and given up, as one.
    int fd = -1;
    if (name.size() + TEMPORARY_SUFFIX.size() < sizeof temporary) {
        SignalsHeld held;
        std::snprintf(temporary, sizeof temporary, "%s%s", name.c_str(), TEMPORARY_SUFFIX.data());
        fd = mkstemp(temporary);
        if (fd < 0) {
            temporary[0] = '\0';
        }
    }
    struct stat written;
    bool kept = fd >= 0 && write_whole(fd, text) && fsync(fd) == 0 && fstat(fd, &written) == 0;
    kept = fd >= 0 && ::close(fd) == 0 && kept;
    if (fd >= 0) {
        SignalsHeld held;
        if (!kept || std::rename(temporary, name.c_str()) != 0) {
            unlink(temporary);
            kept = false;
        }
        temporary[0] = '\0';
    }
    if (!kept || !sync_directory(directory)) {
        set_failure("Writing <%s>", name);
        return false;
    }
    remove_stale_temporaries(directory, name, written.st_mtim.tv_sec);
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
    return write_state_file(from.prefix, handover::state_file_path(from.prefix), handover::compose_state(state));
}

} // namespace dos_files
