#include "drives.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>

#include "drive_table.h"

namespace {

std::string canonical_directory(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return "";
    }
    std::string result = resolved;
    std::free(resolved);
    struct stat status;
    return ::stat(result.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? result : "";
}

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

} // namespace

std::string absolute_prefix()
{
    std::string prefix = drive_table_prefix();
    if (prefix.empty() || prefix[0] == '/') {
        return prefix;
    }
    std::error_code error;
    std::filesystem::path here = std::filesystem::current_path(error);
    return error ? "" : (here / prefix).string();
}

std::vector<Drive> dosbox_drives(const std::string& prefix)
{
    std::vector<Drive> drives;
    for (char letter : drive_table_letters(prefix)) {
        std::string root = canonical_directory(drive_table_entry(prefix, letter));
        if (letter != 'Z' && !root.empty()) {
            drives.push_back({letter, root});
        }
    }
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
    std::string directory;
    for (const std::string& name : place.below) {
        directory += "\\" + name;
    }
    return directory.empty() ? "\\" : directory;
}

DosPlace place_of(const std::vector<Drive>& drives, const std::string& directory)
{
    DosPlace place;
    std::size_t deepest = 0;
    for (const Drive& drive : drives) {
        const std::string& root = drive.root;
        bool inside = directory.starts_with(root) &&
                      (directory.size() == root.size() || root == "/" || directory[root.size()] == '/');
        if (inside && (place.letter == 0 || root.size() > deepest)) {
            place.letter = drive.letter;
            deepest = root.size();
        }
    }
    if (place.letter != 0) {
        for (const auto& name : std::filesystem::path(directory.substr(deepest)).relative_path()) {
            place.below.push_back(name.string());
        }
    }
    return place;
}

bool parse_dos_path(const std::string& text, DosPlace& place)
{
    if (text.size() < 3 || !is_drive_letter(text[0]) || text[1] != ':' || text[2] != '\\') {
        return false;
    }
    place = DosPlace{ascii_upper(text[0]), {}};
    for (std::size_t start = 3; start < text.size();) {
        std::size_t end = std::min(text.find('\\', start), text.size());
        if (end == start) {
            return false;
        }
        place.below.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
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
    std::string taken = drive_table_letters(prefix);
    for (char letter = 'D'; letter < 'Z'; ++letter) {
        if (taken.find(letter) == std::string::npos) {
            return letter;
        }
    }
    return 0;
}
