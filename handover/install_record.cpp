#include "install_record.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_lookup.h"
#include "dos_state.h"
#include "whole_file.h"

namespace handover {

namespace {

// DOS's text mode on raw bytes, appended to text: carriage returns
// dropped, a byte 0x1A the end. False once the data has ended.
bool in_text_mode(std::string_view raw, std::string& text)
{
    for (char byte : raw) {
        if (byte == '\x1a') {
            return false;
        }
        if (byte != '\r') {
            text += byte;
        }
    }
    return true;
}

// The launcher's check of the record's text, once translated.
std::optional<std::string> recorded_path(std::string_view text)
{
    if (text.size() < INSTALL_RECORD_SIZE) {
        return std::nullopt;
    }
    text = text.substr(0, INSTALL_RECORD_SIZE);
    std::size_t end = text.find('\0');
    if (text[0] < 'A' || text[0] > 'Z' || text[1] != ':' || end == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(text.substr(0, end));
}

} // namespace

std::optional<std::string> compose_install_record(std::string_view directory)
{
    if (directory.size() < 3 || directory.size() >= INSTALL_RECORD_SIZE || directory[0] < 'A' ||
        directory[0] > 'Z' || directory.substr(1, 2) != ":\\") {
        return std::nullopt;
    }
    for (std::size_t start = 3; start < directory.size();) {
        std::size_t end = std::min(directory.find('\\', start), directory.size());
        if (!is_dos_component(directory.substr(start, end - start)) || end == directory.size() - 1) {
            return std::nullopt;
        }
        start = end + 1;
    }
    std::string bytes(directory);
    bytes.resize(INSTALL_RECORD_SIZE, '\0');
    return bytes;
}

int write_install_record(const std::string& drive_c_root, std::string_view directory)
{
    std::optional<std::string> bytes = compose_install_record(directory);
    if (!bytes) {
        return EINVAL;
    }
    // A directory of that name in another case is no record to replace:
    // the name of its own spelling is found before it.
    std::string name = dos_entry(drive_c_root, INSTALL_RECORD_NAME);
    struct stat status;
    if (::lstat((drive_c_root + "/" + name).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        name = INSTALL_RECORD_NAME;
    }
    return write_whole_file(drive_c_root + "/" + name, *bytes);
}

std::optional<std::string> read_install_record(const std::string& drive_c_root)
{
    int fd = open_dos_file(drive_c_root + "/" + dos_entry(drive_c_root, INSTALL_RECORD_NAME), O_RDONLY);
    if (fd < 0) {
        return std::nullopt;
    }
    // As the launcher reads it: until 67 bytes have come through text
    // mode, however many carriage returns that takes.
    std::string text;
    char raw[512];
    ssize_t got = 0;
    while (text.size() < INSTALL_RECORD_SIZE && (got = read(fd, raw, sizeof raw)) > 0 &&
           in_text_mode(std::string_view(raw, static_cast<std::size_t>(got)), text)) {
    }
    ::close(fd);
    return got < 0 ? std::nullopt : recorded_path(text);
}

std::optional<std::string> install_record_directory(const std::vector<Drive>& drives,
                                                     const std::vector<DosPlace>& current, std::string_view path)
{
    if (path.size() < 2 || path[0] < 'A' || path[0] > 'Z' || path[1] != ':') {
        return std::nullopt;
    }
    char letter = path[0];
    auto drive = std::ranges::find(drives, letter, &Drive::letter);
    if (drive == drives.end()) {
        return std::nullopt;
    }
    std::string text(path.substr(2));
    std::vector<std::string> below;
    if (text.empty() || (text[0] != '\\' && text[0] != '/')) {
        if (auto place = std::ranges::find(current, letter, &DosPlace::letter); place != current.end()) {
            below = place->below;
        }
    }
    // A current directory that DOS cannot name is no place to start from.
    if (!walk_dos_path(text, below, true) || !std::ranges::all_of(below, is_dos_component)) {
        return std::nullopt;
    }
    std::string directory = dos_host_path(drive->root, below);
    struct stat status;
    if (::stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || access(directory.c_str(), X_OK) != 0) {
        return std::nullopt;
    }
    return directory;
}

} // namespace handover
