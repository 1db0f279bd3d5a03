// The session the fault tests run, headless and in a pseudo-terminal: the
// menu, both files with paging in each, Esc, E; the two files it shows, and
// the allocations it makes, in order, with the site each one reports when
// it fails.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "scratch_directory.h"

namespace session {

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

// The line of a failed allocation at a site.
inline std::string out_of_memory(const std::string& site)
{
    return "\n  ERROR\tNot enough memory \xAE" + site + "\xAF!\n";
}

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
