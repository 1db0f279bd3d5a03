// The session the fault tests run, headless and in a pseudo-terminal: the
// menu, both files with paging and scrolling in each, Esc, E; the keys that
// make it and the screens they bring, the two files it shows, and the
// allocations it makes, in order, with the site each one reports when it
// fails.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bios_keys.h"
#include "launcher_screens.h"
#include "scratch_directory.h"

namespace session {

// A key in both renderings: the BIOS key code that the headless console
// hands the launcher (a character with its US keyboard scan code above
// it), and the bytes that a terminal sends.
struct Key {
    std::uint16_t code = 0;
    const char* bytes = "";
};
constexpr Key R{0x13 << 8 | 'R', "R"};
constexpr Key B{0x30 << 8 | 'B', "B"};
constexpr Key E{0x12 << 8 | 'E', "E"};
constexpr Key ESC{KEY_ESC, "\x1b"};
constexpr Key UP{KEY_UP, "\x1b[A"};
constexpr Key DOWN{KEY_DOWN, "\x1b[B"};
constexpr Key PAGE_UP{KEY_PAGE_UP, "\x1b[5~"};
constexpr Key PAGE_DOWN{KEY_PAGE_DOWN, "\x1b[6~"};

struct Step {
    Key key;
    int row;           // the row on which the screen it brings (-1: none)
    std::string text;  // shows this
};

// The menu as the run starts, no key typed yet; then both files with
// paging and scrolling (23 lines a page), Esc back to the menu from each,
// and E, which brings no screen.
inline const std::vector<Step> steps = {
    {{}, 7, "[I] Install & Play"},
    {R, 1, "line 0."},
    {PAGE_DOWN, 1, "line 23."},
    {PAGE_DOWN, 1, "line 46."},
    {DOWN, 1, "line 47."},
    {PAGE_UP, 1, "line 24."},
    {UP, 1, "line 23."},
    {ESC, 7, "[I] Install & Play"},
    {B, 0, "[bootdisk.txt]"},
    {PAGE_DOWN, 1, "line 23."},
    {DOWN, 1, "line 24."},
    {ESC, 7, "[I] Install & Play"},
    {E, -1, ""},
};

// The session's keys as the headless console takes them.
inline std::vector<std::uint16_t> headless_keys()
{
    std::vector<std::uint16_t> codes;
    for (const Step& step : steps) {
        if (*step.key.bytes != '\0') {
            codes.push_back(step.key.code);
        }
    }
    return codes;
}

constexpr std::uint32_t BLOCK = 16384;  // the viewer's memory file blocks

// Lines "line N" padded with dots to width bytes, line end included.
inline std::string numbered_lines(int count, int width)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string line = "line " + std::to_string(i);
        text += line + std::string(static_cast<std::size_t>(width) - line.size() - 1, '.') + "\n";
    }
    return text;
}

// Over two blocks, so that loading opens new blocks, and a page or two of
// short lines for the other file.
inline const std::string readme = numbered_lines(300, 120);
inline const std::string bootdisk = numbered_lines(30, 40);

// A scratch directory with the two files and no drive table, so that no
// install record is found; removed with everything in it.
class Directory {
public:
    Directory()
    {
        scratch_.write("readme.txt", readme);
        scratch_.write("bootdisk.txt", bootdisk);
    }

private:
    ScratchDirectory scratch_{"session"};

public:
    const std::filesystem::path path = scratch_.path();
};

// The allocations of a viewer visit, for a file of short lines: the memory
// file with its list, first block and node, the transfer buffer, a block
// and node for every block that loading fills, the window with its save
// buffer and title, the line list, and a copy and a node per line.
inline std::vector<std::string> viewer_sites(const std::string& content)
{
    std::vector<std::string> sites = {"349 install", "56 memfile", "58 memfile", "76 dllist", "79 memfile"};
    for (std::size_t i = 0; i < content.size() / BLOCK; ++i) {
        sites.insert(sites.end(), {"275 memfile", "88 dllist"});
    }
    sites.insert(sites.end(), {"354 install", "29 window", "59 window", "358 install"});
    auto lines = std::count(content.begin(), content.end(), '\n');
    for (long i = 0; i < lines; ++i) {
        sites.insert(sites.end(), {"365 install", i == 0 ? "76 dllist" : "88 dllist"});
    }
    return sites;
}

// The main window and its save buffer, then the two visits.
inline std::vector<std::string> sites()
{
    std::vector<std::string> all = {"83 install", "29 window"};
    for (const std::string* content : {&readme, &bootdisk}) {
        std::vector<std::string> visit = viewer_sites(*content);
        all.insert(all.end(), visit.begin(), visit.end());
    }
    return all;
}

// Which allocation of the session, from 1, is the occurrence-th at site;
// 0 if there is none.
inline long nth_allocation(const std::string& site, int occurrence = 1)
{
    const std::vector<std::string> all = sites();
    int seen = 0;
    for (std::size_t nth = 1; nth <= all.size(); ++nth) {
        if (all[nth - 1] == site && ++seen == occurrence) {
            return static_cast<long>(nth);
        }
    }
    return 0;
}

// The message of a failed allocation at a site.
inline std::string out_of_memory_at(const std::string& site) { return "Not enough memory \xAE" + site + "\xAF"; }
// And its line.
inline std::string out_of_memory(const std::string& site) { return error_line(out_of_memory_at(site)); }

// What ends the session when one of the platform's own allocations (the
// throwing forms) fails after the install record check: a file of the
// viewer that cannot be opened, or whose size cannot be taken.
inline const std::vector<std::string> throwing_failures = {
    "Opening <README.TXT>", "Opening <BOOTDISK.TXT>", out_of_memory_at("75 memfile")};

// AddressSanitizer reserves terabytes of address space: no limit on it
// can be set under it.
constexpr bool address_sanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
    return __has_feature(address_sanitizer);
#else
    return false;
#endif
}

} // namespace session
