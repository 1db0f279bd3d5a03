/*
 * Settles which prefix a run plays on and answers what the emulators need from its drive table:
 * the drives to hand DOSBox, whether a place can be reached by its host names, and a shell line
 * that gives Wine a drive. choose_prefix comes first, since the functions that take a prefix need
 * the path it chose. Nothing is kept between calls, and only choose_prefix changes the disk,
 * through make_prefix; wine_drive_line merely returns text.
 */
#include "drives.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_state.h"
#include "message.h"
#include "text.h"
#include "user_directories.h"

namespace play {

namespace {

bool is_dos_character(unsigned char c)
{
    // Not "%": DOSBox runs its commands as a batch file, which expands it.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$&'()-@^_`{}~", c) != nullptr;
}

bool is_dos_name(const std::string& name)
{
    // The split is at the first dot, so "A.B.C" has the extension "B.C" and fails on its second
    // dot. "README" passes without an extension, while "README." and ".TXT" are refused.
    std::size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    auto all_dos = [](const std::string& part) {
        for (char c : part) {
            if (!is_dos_character(static_cast<unsigned char>(c))) {
                return false;
            }
        }
        return true;
    };
    return !base.empty() && base.size() <= 8 && extension.size() <= 3 &&
           (dot == std::string::npos || !extension.empty()) && all_dos(base) && all_dos(extension);
}

// Whether another entry of directory has the name in another case.
bool has_case_twin(const std::string& directory, const std::string& name)
{
    // A directory that cannot be opened counts as having no twin.
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) {
        return false;
    }
    bool twin = false;
    while (const dirent* entry = readdir(listing)) {
        twin = twin || (strcasecmp(entry->d_name, name.c_str()) == 0 && name != entry->d_name);
    }
    closedir(listing);
    return twin;
}

// A word as a shell reads it back: as it is when it holds nothing a shell
// would take apart, else in single quotes.
std::string shell_word(const std::string& word)
{
    // An empty word is not plain: it becomes '' so that the shell still sees an argument.
    bool plain = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                         "0123456789/._+-:,@%=") == std::string::npos;
    if (plain) {
        return word;
    }
    std::string quoted = "'";
    for (char c : word) {
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
        // quote and opens them again: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The play command's prefix made in a temporary directory beside it and
// renamed into place, so that no run ever sees half of one.
bool make_prefix(const std::string& path, bool& made, std::string& error)
{
    std::error_code failure;
    std::string parent = path.substr(0, path.rfind('/'));
    std::filesystem::create_directories(parent, failure);
    // mkdtemp fills in the X's in place. The directory lies beside the final path because rename
    // cannot cross file systems.
    std::string temporary = path + ".XXXXXX";
    if (failure || mkdtemp(temporary.data()) == nullptr) {
        error = "cannot make the drive table " + escaped(path) + ": " +
                (failure ? failure.message() : std::strerror(errno));
        return false;
    }
    // The chain stops at the first step that fails, so errno still tells of that step below.
    bool whole = mkdir((temporary + "/drive_c").c_str(), 0777) == 0 &&
                 mkdir((temporary + "/dosdevices").c_str(), 0777) == 0 &&
                 symlink("../drive_c", (temporary + "/dosdevices/c:").c_str()) == 0;
    made = whole && rename(temporary.c_str(), path.c_str()) == 0;
    // Saved before remove_all, which may change errno.
    int cause = errno;
    if (!made) {
        std::filesystem::remove_all(temporary, failure);
    }
    // Without whole, an EEXIST from a mkdir would pass for another run's finished prefix.
    if (made || (whole && (cause == EEXIST || cause == ENOTEMPTY))) {
        return true;  // made, or made by another run meanwhile
    }
    error = "cannot make the drive table " + escaped(path) + ": " + std::strerror(cause);
    return false;
}

} // namespace

bool choose_prefix(const std::string& here, PlayPrefix& prefix, std::string& error)
{
    const char* setting = std::getenv("WINEPREFIX");
    std::string launchers = handover::absolute_prefix(handover::drive_table_prefix(), here);
    struct stat status;
    // A WINEPREFIX that is set and not empty counts as given even when nothing is there yet;
    // otherwise the launcher's prefix must exist.
    prefix.given = (setting != nullptr && setting[0] != '\0') || (!launchers.empty() && ::stat(launchers.c_str(), &status) == 0);
    if (prefix.given) {
        prefix.path = launchers;
        return true;
    }
    std::string data = data_home();
    prefix.path = data.empty() ? "" : data + "/brumvel";
    // lstat also finds a link that leads nowhere, which is then left as it is. With no data
    // directory the result is true and the path empty, so callers must check the path.
    if (prefix.path.empty() || ::lstat(prefix.path.c_str(), &status) == 0) {
        return true;
    }
    return make_prefix(prefix.path, prefix.made, error);
}

std::vector<Drive> dosbox_drives(const std::string& prefix)
{
    std::vector<Drive> drives = handover::drive_table_drives(prefix);
    std::erase_if(drives, [](const Drive& drive) { return drive.letter == 'Z'; });
    return drives;
}

const Drive* find_drive(const std::vector<Drive>& drives, char letter)
{
    for (const Drive& drive : drives) {
        if (drive.letter == letter) {
            return &drive;
        }
    }
    return nullptr;
}

std::string dos_directory(const DosPlace& place)
{
    // Cuts off the letter and colon: "C:\GAMES" becomes "\GAMES".
    return handover::dos_path(place.letter, place.below).substr(2);
}

std::string unreachable_in_dosbox(const std::string& root, const DosPlace& place)
{
    std::string directory = root;
    for (const std::string& name : place.below) {
        if (!is_dos_name(name)) {
            return "\"" + name + "\" is not a DOS name";
        }
        if (has_case_twin(directory, name)) {
            return "\"" + name + "\" differs only in case from another name beside it";
        }
        // Goes one level down only after the name has passed, so each name is checked against its
        // own neighbours.
        directory += "/" + name;
    }
    return "";
}

char free_letter(const std::string& prefix)
{
    std::string taken = handover::drive_table_letters(prefix);
    // Z itself is not tried; Y is the last letter that can be returned.
    for (char letter = 'D'; letter < 'Z'; ++letter) {
        if (taken.find(letter) == std::string::npos) {
            return letter;
        }
    }
    return 0;
}

std::string wine_drive_line(const std::string& prefix, const std::string& directory)
{
    bool z_taken = handover::drive_table_letters(prefix).find('Z') != std::string::npos;
    // With Z: free the link leads to "/", which covers any directory; else the new letter leads to
    // the directory itself.
    char letter = z_taken ? free_letter(prefix) : 'Z';
    if (letter == 0) {
        return "";
    }
    return "ln -s " + shell_word(z_taken ? directory : "/") + " " +
           shell_word(handover::drive_table_entry(prefix, letter));
}

} // namespace play
