// DOS names on a Linux file system.
//
// Drive letters map to host directories through the drive table
// (drive_table.h). A name is found as DOS finds it: "\" and "/" both
// separate, each component
// matches regardless of case (the exact spelling first), and ".." at a
// drive's root stays there, so that a name's own text never climbs out of
// its drive. A link on the disk is followed wherever it points, as Wine
// follows it.
//
// DOS has only regular files (and directories, where one is asked for):
// anything else a name reaches is refused, so that no open or read waits
// for ever.
//
// DOS keeps the current drive and each drive's current directory for the
// whole machine, so they outlast the program that changed them. Here they
// live in the state file beside the drive table (dos_state.h), rewritten on
// every change, for the script that started the program, which cannot
// inherit them.
//
// The containers here allocate with the throwing new; every entry point
// turns a failed allocation into the failure it reports (ENOMEM).
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <linux/magic.h>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

#include "dos.h"
#include "dos_state.h"
#include "drive_table.h"
#include "host_signals.h"

namespace {

using handover::ascii_upper;
using handover::dos_path;
using handover::is_drive_letter;

using Components = std::vector<std::string>;

struct Machine {
    std::string setting;  // the prefix as the environment names it
    std::string prefix;   // made absolute, so that changing directory cannot move it; empty: no drives
    std::string host_cwd; // the process directory that `current` was learnt from
    char current = 0;     // 0 while the process's directory lies on no drive
    Components directory[26];  // below each drive's root
} machine;

// Why the last hand-over failed, for dos_failure(). Fixed storage, so that
// saying it allocates nothing.
char failure[PATH_MAX + 64];

void set_failure(const char* format, const std::string& subject)
{
    std::snprintf(failure, sizeof failure, format, subject.c_str());
}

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

std::string drive_root(char letter)
{
    return machine.prefix.empty() ? "" : handover::drive_table_entry(machine.prefix, letter);
}

bool is_directory(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string join(std::string path, const std::string& component)
{
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path + component;
}

Components split(const std::string& text, const char* separators)
{
    Components parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        if (end > start) {
            parts.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

// Walks a DOS path from `below`. A ".." with nothing left to climb stays
// put on a drive and is kept in a host name. A name that DOS could not
// hold is refused.
bool walk(const std::string& text, Components& below, bool on_drive)
{
    for (const std::string& part : split(text, "\\/")) {
        if (part == ".") {
            continue;
        }
        if (part != "..") {
            if (!handover::is_dos_component(part)) {
                return false;
            }
            below.push_back(part);
        } else if (!below.empty() && below.back() != "..") {
            below.pop_back();
        } else if (!on_drive) {
            below.push_back(part);
        }
    }
    return true;
}

// The kernel's own file systems: their files pass for regular ones, but
// their sizes say nothing of what a read gives, and a write commands the
// kernel.
constexpr unsigned long KERNEL_FILE_SYSTEMS[] = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC,    DEBUGFS_MAGIC,   TRACEFS_MAGIC,      SECURITYFS_MAGIC,
    SELINUX_MAGIC,    SMACK_MAGIC,    PSTOREFS_MAGIC,  EFIVARFS_MAGIC,     CGROUP_SUPER_MAGIC,
    CGROUP2_SUPER_MAGIC, BPF_FS_MAGIC, BINFMTFS_MAGIC, 0x62656570 /* configfs */, 0x65735543 /* fusectl */,
};

bool on_kernel_file_system(int fd)
{
    struct statfs system;
    return fstatfs(fd, &system) != 0 ||
           std::ranges::find(KERNEL_FILE_SYSTEMS, static_cast<unsigned long>(system.f_type)) !=
               std::end(KERNEL_FILE_SYSTEMS);
}

// Opens a host file as DOS could open one: a regular file on a disk. Any
// other kind (a directory, a FIFO, a device, a socket) is refused before it
// is opened, and again after, so that neither the open nor a read can wait
// for ever; so is a file of the kernel's own file systems.
int open_file(const std::string& path, int flags)
{
    struct stat status;
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        errno = EACCES;
        return -1;
    }
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        return -1;
    }
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || on_kernel_file_system(fd) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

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

// The temporary file: made, written in full and synced, then renamed into
// place, so that a reader never sees half of it and the script never reads
// a state that is not on the disk. False, with the cause in `failure`, when
// the state cannot be kept.
bool write_state_file(const std::string& name, const std::string& text)
{
    static bool taken = false;
    if (!taken) {
        host_signals_at_death(remove_temporary);
        taken = true;
    }
    // Signals are held while the temporary file and the name that says it
    // exists are made, and given up, as one.
    int fd = -1;
    if (name.size() + sizeof ".XXXXXX" <= sizeof temporary) {
        SignalsHeld held;
        std::snprintf(temporary, sizeof temporary, "%s.XXXXXX", name.c_str());
        fd = mkstemp(temporary);
        if (fd < 0) {
            temporary[0] = '\0';
        }
    }
    bool kept = fd >= 0 && write_whole(fd, text) && fsync(fd) == 0;
    kept = fd >= 0 && ::close(fd) == 0 && kept;
    if (fd >= 0) {
        SignalsHeld held;
        if (!kept || std::rename(temporary, name.c_str()) != 0) {
            unlink(temporary);
            kept = false;
        }
        temporary[0] = '\0';
    }
    if (!kept || !sync_directory(machine.prefix)) {
        set_failure("Writing <%s>", name);
        return false;
    }
    return true;
}

std::string current_path()
{
    return machine.current != 0 ? dos_path(machine.current, machine.directory[machine.current - 'A'])
                                : machine.host_cwd;
}

// The state, rewritten whole: the current drive first, then every other
// drive away from its root. A host directory that the file's first line
// cannot hold cannot be handed over; a drive's directory that DOS could
// not name is left out, and the drive is at its root for a later program.
bool write_state()
{
    if (machine.prefix.empty()) {
        return true;
    }
    if (!handover::is_state_host_directory(machine.host_cwd)) {
        set_failure(machine.host_cwd.empty() ? "No host path for <%s>" : "Line end in the host path of <%s>",
                    current_path());
        return false;
    }
    handover::DosState state{machine.host_cwd, {}};
    auto keep = [&](char letter) {
        const Components& below = machine.directory[letter - 'A'];
        if (std::ranges::all_of(below, handover::is_dos_component)) {
            state.drives.push_back({letter, below});
        }
    };
    if (machine.current != 0) {
        keep(machine.current);
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (letter != machine.current && !machine.directory[letter - 'A'].empty()) {
            keep(letter);
        }
    }
    return write_state_file(handover::state_file_path(machine.prefix), handover::compose_state(state));
}

// The drive whose root holds the process's directory.
void learn_current_drive(Machine& into, const std::string& here)
{
    handover::DosPlace place = handover::place_on_drives(handover::drive_table_drives(into.prefix), here);
    into.host_cwd = here;
    into.current = place.letter;
    if (into.current != 0) {
        into.directory[into.current - 'A'] = std::move(place.below);
    }
}

// Seen afresh when the prefix changes or someone else moved the process.
// Learnt whole before it replaces what was known, so that a failure on the
// way (for want of memory) leaves the machine as it was.
void learn_machine()
{
    std::string setting = handover::drive_table_prefix();
    std::string here = handover::current_directory();
    bool new_prefix = setting != machine.setting;
    if (!new_prefix && here == machine.host_cwd) {
        return;
    }
    Machine next = new_prefix ? Machine{} : machine;
    if (new_prefix) {
        next.setting = setting;
        if (!setting.empty()) {
            next.prefix = handover::absolute_prefix(setting, here);
            read_state(next);
        }
    }
    learn_current_drive(next, here);
    machine = std::move(next);
}

// DOS folds the case of names in ASCII only, whatever the locale says of
// the other bytes.
bool same_name(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        if (ascii_upper(*a) != ascii_upper(*b)) {
            return false;
        }
        if (*a == '\0') {
            return true;
        }
    }
}

// The entry of directory that a DOS component names: its own spelling when
// that exists, else the first entry equal to it regardless of case, else
// the component as given (a file about to be made).
std::string match_component(const std::string& directory, const std::string& component)
{
    struct stat status;
    if (component == ".." || ::lstat(join(directory, component).c_str(), &status) == 0) {
        return component;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(directory.empty() ? "." : directory.c_str()), closedir);
    if (listing == nullptr) {
        // Unlisted for want of memory, the name would be taken as it is.
        if (errno == ENOMEM) {
            throw std::bad_alloc();
        }
        return component;
    }
    while (const dirent* entry = readdir(listing.get())) {
        if (same_name(entry->d_name, component.c_str())) {
            return entry->d_name;
        }
    }
    return component;
}

struct Resolved {
    bool ok = false;
    char drive = 0;     // 0 for a host name: the process's directory is on no drive
    std::string path;   // on the host
    Components below;   // for a drive: below its root
};

Resolved resolve(const char* name)
{
    learn_machine();
    std::string text = name;
    Resolved resolved;
    resolved.drive = machine.current;
    if (text.size() >= 2 && text[1] == ':' && is_drive_letter(text[0])) {
        resolved.drive = ascii_upper(text[0]);
        text.erase(0, 2);
    }
    bool absolute = !text.empty() && (text[0] == '\\' || text[0] == '/');
    bool on_drive = resolved.drive != 0;
    if (on_drive && machine.prefix.empty()) {
        return resolved;  // no drive table, so no drives
    }
    std::string root = absolute ? "/" : "";
    if (on_drive) {
        root = drive_root(resolved.drive);
        if (!absolute) {
            resolved.below = machine.directory[resolved.drive - 'A'];
        }
    }
    if (!walk(text, resolved.below, on_drive)) {
        return resolved;
    }
    // Kept in the host's spelling: that is what DOS would show afterwards.
    resolved.path = root;
    for (std::string& component : resolved.below) {
        component = match_component(resolved.path, component);
        resolved.path = join(resolved.path, component);
    }
    if (resolved.path.empty()) {
        resolved.path.assign(1, '.');
    }
    resolved.ok = true;
    return resolved;
}

// DOS's text mode for reading: carriage returns are dropped and a byte 0x1A
// ends the data. Positions count the bytes delivered, so a position from
// ftell is one that fseek goes back to.
struct TextReader {
    std::FILE* raw;
    off64_t position = 0;
    bool ended = false;
};

// Delivers up to size translated bytes (none when buffer is null).
ssize_t deliver(TextReader& reader, char* buffer, std::size_t size)
{
    std::size_t count = 0;
    while (count < size && !reader.ended) {
        int byte = std::getc(reader.raw);
        if (byte == EOF) {
            if (std::ferror(reader.raw) && count == 0) {
                return -1;
            }
            break;
        }
        if (byte == 0x1A) {
            reader.ended = true;
        } else if (byte != '\r') {
            if (buffer != nullptr) {
                buffer[count] = static_cast<char>(byte);
            }
            ++count;
        }
    }
    reader.position += static_cast<off64_t>(count);
    return static_cast<ssize_t>(count);
}

ssize_t text_read(void* cookie, char* buffer, std::size_t size)
{
    return deliver(*static_cast<TextReader*>(cookie), buffer, size);
}

// The translated stream can only be walked: a seek reads its way there,
// from the start when it goes back.
int text_seek(void* cookie, off64_t* offset, int whence)
{
    TextReader& reader = *static_cast<TextReader*>(cookie);
    off64_t base = reader.position;
    if (whence == SEEK_SET || whence == SEEK_END) {
        if (std::fseek(reader.raw, 0, SEEK_SET) != 0) {
            return -1;
        }
        reader.position = 0;
        reader.ended = false;
        base = 0;
    }
    if (whence == SEEK_END) {
        while (deliver(reader, nullptr, 4096) > 0) {
        }
        base = reader.position;
    }
    off64_t target = base + *offset;
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    if (target < reader.position) {
        *offset = target;
        return text_seek(cookie, offset, SEEK_SET);
    }
    while (reader.position < target && deliver(reader, nullptr, static_cast<std::size_t>(target - reader.position)) > 0) {
    }
    reader.position = target;
    *offset = target;
    return 0;
}

int text_close(void* cookie)
{
    TextReader* reader = static_cast<TextReader*>(cookie);
    int result = std::fclose(reader->raw);
    delete reader;
    return result;
}

std::FILE* open_text_reader(std::FILE* raw)
{
    TextReader* reader = new (std::nothrow) TextReader{raw};
    if (reader == nullptr) {
        std::fclose(raw);
        errno = ENOMEM;
        return nullptr;
    }
    std::FILE* stream = fopencookie(reader, "r", {text_read, nullptr, text_seek, text_close});
    if (stream == nullptr) {
        int error = errno;
        text_close(reader);
        errno = error;
    }
    return stream;
}

// What fopen makes of a mode: the flags of the open, the mode of the stream
// on it, and whether DOS's text mode translates its reads. Text mode
// translates reading only: what the program writes is a file of this host,
// with its line ends.
struct OpenMode {
    int flags;
    const char* stream;
    bool text;
};

bool parse_mode(const char* mode, OpenMode& parsed)
{
    bool update = std::strchr(mode, '+') != nullptr;
    bool binary = std::strchr(mode, 'b') != nullptr;
    switch (mode[0]) {
    case 'r':
        parsed = {update ? O_RDWR : O_RDONLY, update ? "r+" : "r", !update && !binary};
        return true;
    case 'w':
        parsed = {(update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC, update ? "w+" : "w", false};
        return true;
    case 'a':
        parsed = {(update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND, update ? "a+" : "a", false};
        return true;
    default:
        return false;
    }
}

std::FILE* open_resolved(const char* name, const char* mode)
{
    OpenMode parsed;
    if (!parse_mode(mode, parsed)) {
        errno = EINVAL;
        return nullptr;
    }
    Resolved resolved = resolve(name);
    if (!resolved.ok) {
        errno = ENOENT;
        return nullptr;
    }
    int fd = open_file(resolved.path, parsed.flags);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, parsed.stream);
    if (stream == nullptr) {
        int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    return parsed.text ? open_text_reader(stream) : stream;
}

int change_directory(const char* path)
{
    Resolved resolved = resolve(path);
    struct stat status;
    if (!resolved.ok || ::stat(resolved.path.c_str(), &status) != 0) {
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
    write_state();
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
    Resolved directory = resolve(dos_path(drive, below).c_str());
    // A remembered directory that has gone since leaves the drive at its root.
    if (!directory.ok || !is_directory(directory.path)) {
        below.clear();
        directory.path = root;
    }
    if (!is_directory(root) || ::chdir(directory.path.c_str()) != 0) {
        set_failure("Entering <%s>", dos_path(drive, below));
        std::fputs("Invalid drive\n", stdout);
        return 1;
    }
    machine.current = drive;
    machine.host_cwd = handover::current_directory();
    return write_state() ? 0 : 1;
}

} // namespace

std::FILE* dos_fopen(const char* name, const char* mode)
{
    return without_throwing<std::FILE*>(nullptr, [&] { return open_resolved(name, mode); });
}

int dos_stat(const char* name, struct stat* status)
{
    return without_throwing(-1, [&] {
        Resolved resolved = resolve(name);
        if (!resolved.ok) {
            errno = ENOENT;
            return -1;
        }
        return ::stat(resolved.path.c_str(), status);
    });
}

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

const char* dos_failure() { return failure; }
