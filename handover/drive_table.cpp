/*
 * Finds the prefix directory, reads which drive letters it has entries for, resolves those entries
 * to host directories, and maps a host directory back to a drive and the names below its root.
 * Letters come first and drives are derived from them, so a letter whose entry leads nowhere is
 * listed without a drive. place_on_drives compares plain text and touches no disk, which is why
 * roots and the directory given to it must both have their links resolved.
 */
#include "drive_table.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace handover {

namespace {

// What the C library allocated with malloc, freed however the scope ends;
// null with ENOMEM is a failed allocation.
std::unique_ptr<char, decltype(&std::free)> allocated(char* result)
{
    if (result == nullptr && errno == ENOMEM) {
        throw std::bad_alloc();
    }
    return {result, std::free};
}

} // namespace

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

std::string current_directory()
{
    // Given no buffer, getcwd allocates one as long as the path needs, so no fixed limit applies.
    auto here = allocated(getcwd(nullptr, 0));
    return here == nullptr ? "" : here.get();
}

std::optional<std::string> resolved_path(const std::string& path)
{
    auto resolved = allocated(realpath(path.c_str(), nullptr));
    if (resolved == nullptr) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

std::string absolute_prefix(const std::string& prefix, const std::string& here)
{
    if (prefix.empty() || prefix[0] == '/') {
        return prefix;
    }
    if (here.empty()) {
        return "";
    }
    // A here of "/" already ends in the separator: "/" and "wine" give "/wine".
    return here + (here.back() == '/' ? "" : "/") + prefix;
}

std::string drive_table_entry(const std::string& prefix, char letter)
{
    char entry[] = "/dosdevices/c:";
    // Index 12 is the "c" after the twelve characters of "/dosdevices/". Either case of letter
    // works: 'D' and 'd' both give "d:".
    entry[12] = static_cast<char>(ascii_upper(letter) - 'A' + 'a');
    return prefix + entry;
}

std::string drive_table_letters(const std::string& prefix)
{
    // A directory lists its entries in no set order; marking them here and walking the marks gives
    // the letters in alphabetical order.
    bool present[26] = {};
    // One listing rather than a look-up of every letter.
    DIR* table = prefix.empty() ? nullptr : opendir((prefix + "/dosdevices").c_str());
    if (table == nullptr && errno == ENOMEM) {
        throw std::bad_alloc();
    }
    if (table != nullptr) {
        // Wine names its entries in lower case only, and so does every look-up
        // here: "C:" beside them is no drive.
        while (const dirent* entry = readdir(table)) {
            char letter = entry->d_name[0];
            if (letter >= 'a' && letter <= 'z' && entry->d_name[1] == ':' && entry->d_name[2] == '\0') {
                present[letter - 'a'] = true;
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

namespace {

std::vector<Drive> drives_of(const std::string& prefix, const std::string& letters)
{
    std::vector<Drive> drives;
    for (char letter : letters) {
        std::optional<std::string> root = resolved_path(drive_table_entry(prefix, letter));
        struct stat status;
        // The stat drops an entry that resolves to something other than a directory, such as a
        // link to a device.
        if (root && ::stat(root->c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            drives.push_back({letter, *root});
        }
    }
    return drives;
}

} // namespace

std::vector<Drive> drive_table_drives(const std::string& prefix)
{
    return drives_of(prefix, drive_table_letters(prefix));
}

DriveTable read_drive_table(const std::string& prefix)
{
    DriveTable table{prefix, drive_table_letters(prefix), {}};
    // Built from the letters just read, not from a second listing, so that no drive can appear
    // whose letter is missing from the table.
    table.drives = drives_of(prefix, table.letters);
    return table;
}

// The letter must be in upper case, as it is compared exactly. The pointer leads into drives and
// lasts only as long as that vector is left unchanged.
const Drive* DriveTable::drive(char letter) const
{
    for (const Drive& each : drives) {
        if (each.letter == letter) {
            return &each;
        }
    }
    return nullptr;
}

DosPlace place_on_drives(const std::vector<Drive>& drives, const std::string& directory)
{
    DosPlace place;
    std::size_t deepest = 0;
    for (const Drive& drive : drives) {
        const std::string& root = drive.root;
        // The character after the root must be a slash, or "/srv/cd" would count as inside
        // "/srv/c". The root "/" is let through by itself, since its slash is already part of the
        // match.
        bool inside = directory.starts_with(root) &&
                      (directory.size() == root.size() || root == "/" || directory[root.size()] == '/');
        // Of two drives with the same root, the earlier in the list stays.
        if (inside && (place.letter == 0 || root.size() > deepest)) {
            place.letter = drive.letter;
            deepest = root.size();
        }
    }
    if (place.letter != 0) {
        // For root "/srv/c" and directory "/srv/c/GAMES", start is 6, on the slash; that empty
        // piece is skipped and GAMES is taken from 7. Under "/" the first name starts at 1
        // directly. The root itself leaves below empty.
        for (std::size_t start = deepest; start < directory.size();) {
            std::size_t end = directory.find('/', start);
            end = end == std::string::npos ? directory.size() : end;
            if (end > start) {
                place.below.push_back(directory.substr(start, end - start));
            }
            start = end + 1;
        }
    }
    return place;
}

} // namespace handover
