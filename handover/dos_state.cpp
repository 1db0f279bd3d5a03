/*
 * Turns a DosState into the state file's text and back, with the same checks of the host directory
 * and of each name in both directions, so that what is composed here parses again. Both directions
 * refuse a drive letter given twice and keep the drives in their order, which tells the current
 * one.
 */
#include "dos_state.h"

#include <algorithm>

namespace handover {

namespace {

// Where char is signed, bytes from 0x80 up are negative and would count as control characters
// without the cast.
bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20; }

// One DOS path, "C:\GAMES\BRUMVEL" or "C:\"; false for anything else.
bool parse_dos_path(std::string_view text, DosPlace& place)
{
    if (text.size() < 3 || text[0] < 'A' || text[0] > 'Z' || text[1] != ':' || text[2] != '\\') {
        return false;
    }
    place = DosPlace{text[0], {}};
    for (std::size_t start = 3; start < text.size();) {
        // The last name has no backslash after it, so npos is cut to the text's size. "C:\GAMES\"
        // gives GAMES from 3 to 8, then start is 9, the size, and the loop ends; a doubled
        // backslash gives an empty name, which is refused.
        std::size_t end = std::min(text.find('\\', start), text.size());
        std::string_view name = text.substr(start, end - start);
        if (!is_dos_component(name)) {
            return false;
        }
        place.below.emplace_back(name);
        start = end + 1;
    }
    return true;
}

} // namespace

std::string state_file_path(const std::string& prefix) { return prefix + "/dos-state"; }

bool is_dos_component(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." &&
           std::none_of(name.begin(), name.end(), [](char c) { return is_control(c) || c == '\\' || c == '/'; });
}

bool is_state_host_directory(std::string_view directory)
{
    return !directory.empty() && directory[0] == '/' && directory.find('\n') == std::string_view::npos;
}

std::string dos_path(char letter, const std::vector<std::string>& below)
{
    std::string path = {letter, ':', '\\'};
    for (std::size_t i = 0; i < below.size(); ++i) {
        // The root already ends in a backslash, so the first name goes without one.
        path += (i == 0 ? "" : "\\") + below[i];
    }
    return path;
}

std::string compose_state(const DosState& state)
{
    if (!is_state_host_directory(state.host_directory)) {
        return "";
    }
    std::string text = state.host_directory + "\n";
    bool given[26] = {};
    for (const DosPlace& drive : state.drives) {
        if (drive.letter < 'A' || drive.letter > 'Z' || given[drive.letter - 'A'] ||
            !std::ranges::all_of(drive.below, is_dos_component)) {
            return "";
        }
        given[drive.letter - 'A'] = true;
        text += dos_path(drive.letter, drive.below) + "\n";
    }
    return text;
}

bool parse_state(std::string_view text, DosState& state)
{
    DosState read;
    bool first = true;
    bool given[26] = {};
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            return false;  // cut short
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (first) {
            if (!is_state_host_directory(line)) {
                return false;
            }
            read.host_directory = line;
            first = false;
            continue;
        }
        if (line.empty()) {
            continue;
        }
        DosPlace drive;
        if (!parse_dos_path(line, drive) || given[drive.letter - 'A']) {
            return false;
        }
        given[drive.letter - 'A'] = true;
        read.drives.push_back(std::move(drive));
    }
    // Empty text, which compose_state gives for a state it refuses, has no first line and fails
    // here.
    if (first) {
        return false;
    }
    // Assigned only once the whole text has passed, so a failure leaves the caller's state as it
    // was.
    state = std::move(read);
    return true;
}

} // namespace handover
