#include "drives.h"

#include <cstring>
#include <dirent.h>
#include <strings.h>

#include "dos_state.h"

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
    bool plain = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                         "0123456789/._+-:,@%=") == std::string::npos;
    if (plain) {
        return word;
    }
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

} // namespace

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
        directory += "/" + name;
    }
    return "";
}

char free_letter(const std::string& prefix)
{
    std::string taken = handover::drive_table_letters(prefix);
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
    char letter = z_taken ? free_letter(prefix) : 'Z';
    if (letter == 0) {
        return "";
    }
    return "ln -s " + shell_word(z_taken ? directory : "/") + " " +
           shell_word(handover::drive_table_entry(prefix, letter));
}

} // namespace play
