// DOS names on a Linux file system.
//
// Drive letters map to host directories through a drive table laid out as
// Wine lays out its own: the entry "dosdevices/<letter>:" of a prefix
// directory ($WINEPREFIX, else ~/.wine), a directory or a link to one. A
// name is found as DOS finds it: "\" and "/" both separate, each component
// matches regardless of case (the exact spelling first), and ".." at a
// drive's root stays there, so no name leaves its drive's directory.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dos.h"

namespace {

// What DOS keeps for the whole machine: the current drive (0 while the
// process's directory lies on no drive of the table) and each drive's
// current directory, as components below the drive's root.
struct Drives {
    bool known = false;
    char current = 0;
    std::vector<std::string> directory[26];
} drives;

std::string prefix_directory()
{
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0') {
        return prefix;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : "";
    }
    return std::string(home) + "/.wine";
}

std::string drive_root(char letter)
{
    char entry[] = "/dosdevices/c:";
    entry[12] = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    return prefix_directory() + entry;
}

bool is_directory(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string join(std::string path, const std::vector<std::string>& components)
{
    for (const std::string& component : components) {
        if (!path.empty() && path.back() != '/') {
            path += '/';
        }
        path += component;
    }
    return path;
}

// The process's directory seen from the drive table: the drive whose root
// holds it, and the components below that root.
void learn_current_drive()
{
    if (drives.known) {
        return;
    }
    drives.known = true;
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) {
        return;
    }
    std::string here = cwd;
    std::free(cwd);
    std::size_t best = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        char* root = realpath(drive_root(letter).c_str(), nullptr);
        if (root == nullptr) {
            continue;
        }
        std::string base = root;
        std::free(root);
        bool inside = here == base || (here.compare(0, base.size(), base) == 0 &&
                                       (base == "/" || here[base.size()] == '/'));
        if (inside && base.size() + 1 > best) {
            best = base.size() + 1;
            drives.current = letter;
            std::vector<std::string>& below = drives.directory[letter - 'A'];
            below.clear();
            std::size_t at = base.size();
            while (at < here.size()) {
                std::size_t next = here.find('/', at + 1);
                std::string part = here.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
                if (!part.empty()) {
                    below.push_back(part);
                }
                at = next == std::string::npos ? here.size() : next;
            }
        }
    }
}

// The entry of directory that a DOS component names: its own spelling when
// that exists, else the first entry equal to it regardless of case, else
// the component as given (a file about to be made).
std::string match_component(const std::string& directory, const std::string& component)
{
    std::string exact = join(directory, {component});
    struct stat status;
    if (::lstat(exact.c_str(), &status) == 0) {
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
    bool ok;
    char drive;          // 0 for a name relative to the process's directory
    std::string path;    // the host path
    std::vector<std::string> below_root;  // for a drive: components below its root
};

Resolved resolve(const char* name)
{
    learn_current_drive();
    std::string text = name;
    char drive = 0;
    if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]))) {
        drive = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        text.erase(0, 2);
    }
    bool absolute = !text.empty() && (text[0] == '\\' || text[0] == '/');
    if (drive == 0 && absolute) {
        drive = drives.current;  // "\NAME" is on the current drive
    }

    std::string root;
    std::vector<std::string> components;
    if (drive != 0) {
        root = drive_root(drive);
        if (!is_directory(root)) {
            return {false, drive, {}, {}};
        }
        if (!absolute) {
            components = drives.directory[drive - 'A'];
        }
    } else if (absolute) {
        root = "/";
    }

    // Split on both separators; ".." never climbs above the start of a
    // drive-relative walk.
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\\/", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string part = text.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (!components.empty() && components.back() != "..") {
                components.pop_back();
            } else if (drive == 0 && !absolute) {
                components.push_back(part);
            }
            continue;
        }
        components.push_back(part);
    }

    // The drive keeps the spellings found on disk: the directory is later
    // entered by joining them, with no matching on the way.
    std::string path = root;
    std::vector<std::string> found;
    for (const std::string& component : components) {
        found.push_back(component == ".." ? component : match_component(path, component));
        path = join(path, {found.back()});
    }
    if (path.empty()) {
        path = ".";
    }
    Resolved resolved{true, drive, path, {}};
    if (drive != 0) {
        resolved.below_root = found;
    }
    return resolved;
}

} // namespace

std::FILE* dos_fopen(const char* name, const char* mode)
{
    Resolved resolved = resolve(name);
    if (!resolved.ok) {
        errno = ENOENT;
        return nullptr;
    }
    return std::fopen(resolved.path.c_str(), mode);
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
    // Another drive's directory changes for when that drive is made
    // current; the current drive's changes at once.
    if (resolved.drive != 0) {
        drives.directory[resolved.drive - 'A'] = resolved.below_root;
    }
    if (resolved.drive == 0 || resolved.drive == drives.current) {
        return ::chdir(resolved.path.c_str());
    }
    return 0;
}

int dos_system(const char* command)
{
    std::string line = command;
    std::size_t first = line.find_first_not_of(" \t");
    std::size_t last = line.find_last_not_of(" \t\r\n");
    line = first == std::string::npos ? "" : line.substr(first, last - first + 1);
    if (line.size() != 2 || line[1] != ':' || !std::isalpha(static_cast<unsigned char>(line[0]))) {
        return -1;
    }
    learn_current_drive();
    char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
    std::string directory = join(drive_root(drive), drives.directory[drive - 'A']);
    if (!is_directory(directory) || ::chdir(directory.c_str()) != 0) {
        std::fputs("Invalid drive specification\n", stdout);
        return 1;
    }
    drives.current = drive;
    return 0;
}
