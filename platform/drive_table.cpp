#include "drive_table.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <dirent.h>

std::string drive_table_prefix()
{
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0') {
        return prefix;
    }
    // Not the password file's home: the calling script, which finds the
    // prefix the same way, has only the environment.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::string(home) + "/.wine";
    }
    return "";
}

std::string drive_table_entry(const std::string& prefix, char letter)
{
    char entry[] = "/dosdevices/c:";
    entry[12] = static_cast<char>(ascii_upper(letter) - 'A' + 'a');
    return prefix + entry;
}

std::string drive_table_letters(const std::string& prefix)
{
    bool present[26] = {};
    // One listing rather than a look-up of every letter.
    DIR* table = prefix.empty() ? nullptr : opendir((prefix + "/dosdevices").c_str());
    // A table that cannot be listed for want of memory is not an empty one.
    if (table == nullptr && errno == ENOMEM) {
        throw std::bad_alloc();
    }
    if (table != nullptr) {
        while (const dirent* entry = readdir(table)) {
            if (is_drive_letter(entry->d_name[0]) && entry->d_name[1] == ':' && entry->d_name[2] == '\0') {
                present[ascii_upper(entry->d_name[0]) - 'A'] = true;
            }
        }
        closedir(table);
    }
    std::string letters;
    for (int i = 0; i < 26; ++i) {
        if (present[i]) {
            letters += static_cast<char>('A' + i);
        }
    }
    return letters;
}

std::string dos_state_path(const std::string& prefix) { return prefix + "/dos-state"; }
