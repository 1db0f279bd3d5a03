// DOS names on a Linux file system.
//
// Drive letters map to host directories through the drive table
// (drive_table.h). A name is found as DOS finds it: "\" and "/" both separate, each component
// matches regardless of case (the exact spelling first), and ".." at a
// drive's root stays there, so no name leaves its drive's directory.
//
// DOS keeps the current drive and each drive's current directory for the
// whole machine, so they outlast the program that changed them. Here they
// live in the state file beside the drive table, rewritten on every change;
// its first line is the host directory that is current, for the script that
// started the program, which cannot inherit it.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dos.h"
#include "drive_table.h"

namespace {

using Components = std::vector<std::string>;

struct Machine {
    std::string setting;  // the prefix as the environment names it
    std::string prefix;   // made absolute, so that changing directory cannot move it; empty: no drives
    std::string host_cwd; // the process directory that `current` was learnt from
    char current = 0;     // 0 while the process's directory lies on no drive
    Components directory[26];  // below each drive's root
} machine;

std::string host_cwd()
{
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) {
        return "";
    }
    std::string here = cwd;
    std::free(cwd);
    return here;
}

std::string drive_root(char letter)
{
    return machine.prefix.empty() ? "" : drive_table_entry(machine.prefix, letter);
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
// put on a drive and is kept in a host name. DOS names hold no control
// characters; refusing them also keeps the state file one line per drive.
bool walk(const std::string& text, Components& below, bool on_drive)
{
    for (const std::string& part : split(text, "\\/")) {
        if (std::any_of(part.begin(), part.end(), [](unsigned char c) { return c < 0x20; })) {
            return false;
        }
        if (part == ".") {
            continue;
        }
        if (part != "..") {
            below.push_back(part);
        } else if (!below.empty() && below.back() != "..") {
            below.pop_back();
        } else if (!on_drive) {
            below.push_back(part);
        }
    }
    return true;
}

std::string dos_path(char letter, const Components& below)
{
    std::string path = {letter, ':', '\\'};
    for (std::size_t i = 0; i < below.size(); ++i) {
        path += (i == 0 ? "" : "\\") + below[i];
    }
    return path;
}

// Other drives' directories as an earlier program left them; the process's
// own directory, which the script may have changed since, overrides its
// drive's.
void read_state()
{
    std::ifstream state(dos_state_path(machine.prefix));
    std::string line;
    std::getline(state, line);  // the host directory, for the script
    while (std::getline(state, line)) {
        if (line.size() >= 2 && line[0] >= 'A' && line[0] <= 'Z' && line[1] == ':') {
            Components below;
            if (walk(line.substr(2), below, true)) {
                machine.directory[line[0] - 'A'] = below;
            }
        }
    }
}

// Written aside and renamed into place, so that a reader never sees half of
// it. A prefix that cannot be written keeps the state in this process only.
void write_state()
{
    if (machine.prefix.empty()) {
        return;
    }
    std::string text = machine.host_cwd + "\n";
    if (machine.current != 0) {
        text += dos_path(machine.current, machine.directory[machine.current - 'A']) + "\n";
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (letter != machine.current && !machine.directory[letter - 'A'].empty()) {
            text += dos_path(letter, machine.directory[letter - 'A']) + "\n";
        }
    }
    std::string name = dos_state_path(machine.prefix);
    std::string temporary = name + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return;
    }
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!written || std::rename(temporary.c_str(), name.c_str()) != 0) {
        std::remove(temporary.c_str());
    }
}

// The drive whose root holds the process's directory; the deepest root
// wins where drives nest (Wine's z: is the whole file system).
void learn_current_drive()
{
    machine.host_cwd = host_cwd();
    machine.current = 0;
    const std::string& here = machine.host_cwd;
    std::string deepest;
    for (char letter : drive_table_letters(machine.prefix)) {
        char* root = realpath(drive_root(letter).c_str(), nullptr);
        if (root == nullptr) {
            continue;
        }
        std::string base = root;
        std::free(root);
        bool inside = here.starts_with(base) &&
                      (here.size() == base.size() || base == "/" || here[base.size()] == '/');
        if (inside && (machine.current == 0 || base.size() > deepest.size())) {
            machine.current = letter;
            deepest = base;
        }
    }
    if (machine.current != 0) {
        machine.directory[machine.current - 'A'] = split(here.substr(deepest.size()), "/");
    }
}

// Seen afresh when the prefix changes or someone else moved the process.
void learn_machine()
{
    std::string setting = drive_table_prefix();
    if (setting != machine.setting) {
        machine = Machine{};
        machine.setting = setting;
        if (!setting.empty()) {
            machine.prefix = setting[0] == '/' ? setting : join(host_cwd(), setting);
            read_state();
        }
    }
    if (host_cwd() != machine.host_cwd) {
        learn_current_drive();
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
    DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) {
        return component;
    }
    std::string found = component;
    while (const dirent* entry = readdir(listing)) {
        if (strcasecmp(entry->d_name, component.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(listing);
    return found;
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
        resolved.drive = drive_upper(text[0]);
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
        resolved.path = ".";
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

std::FILE* open_text_reader(const std::string& path)
{
    std::FILE* raw = std::fopen(path.c_str(), "rb");
    if (raw == nullptr) {
        return nullptr;
    }
    TextReader* reader = new TextReader{raw};
    std::FILE* stream = fopencookie(reader, "r", {text_read, nullptr, text_seek, text_close});
    if (stream == nullptr) {
        text_close(reader);
    }
    return stream;
}

} // namespace

std::FILE* dos_fopen(const char* name, const char* mode)
{
    Resolved resolved = resolve(name);
    if (!resolved.ok) {
        errno = ENOENT;
        return nullptr;
    }
    // Text mode translates reading only: what the program writes is a file
    // of this host, with its line ends.
    std::string host_mode = mode;
    std::erase(host_mode, 't');
    if (host_mode.starts_with('r') && host_mode.find_first_of("b+") == std::string::npos) {
        return open_text_reader(resolved.path);
    }
    return std::fopen(resolved.path.c_str(), host_mode.c_str());
}

int dos_stat(const char* name, struct stat* status)
{
    Resolved resolved = resolve(name);
    if (!resolved.ok) {
        errno = ENOENT;
        return -1;
    }
    return ::stat(resolved.path.c_str(), status);
}

int dos_chdir(const char* path)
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
        machine.host_cwd = host_cwd();
    }
    if (resolved.drive != 0) {
        machine.directory[resolved.drive - 'A'] = resolved.below;
    }
    write_state();
    return 0;
}

int dos_system(const char* command)
{
    if (command == nullptr) {
        return 1;  // there is a command interpreter
    }
    std::string line = command;
    std::size_t first = line.find_first_not_of(" \t");
    std::size_t last = line.find_last_not_of(" \t\r\n");
    line = first == std::string::npos ? "" : line.substr(first, last - first + 1);
    if (line.size() != 2 || line[1] != ':' || !is_drive_letter(line[0])) {
        return -1;
    }
    learn_machine();
    char drive = drive_upper(line[0]);
    Components& below = machine.directory[drive - 'A'];
    std::string root = drive_root(drive);
    Resolved directory = resolve(dos_path(drive, below).c_str());
    // A remembered directory that has gone since leaves the drive at its root.
    if (!directory.ok || !is_directory(directory.path)) {
        below.clear();
        directory.path = root;
    }
    if (!is_directory(root) || ::chdir(directory.path.c_str()) != 0) {
        std::fputs("Invalid drive\n", stdout);
        return 1;
    }
    machine.current = drive;
    machine.host_cwd = host_cwd();
    write_state();
    return 0;
}
