// What the tests of CD images make and read: sine tones made by sox in any
// format (raw CD audio for ".raw"), an ISO image's sectors made raw, the
// positions of a cue sheet, and CDINFO.COM's report of each CD-ROM drive
// as DOS sees it through MSCDEX.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// A position or length in frames as a cue sheet writes it.
inline std::string cue_msf(long frames)
{
    char text[64];  // room for any long, as the compiler counts it
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", frames / 4500, frames / 75 % 60, frames % 75);
    return text;
}

// seconds of a sine wave at path, in the form its name says; whether sox
// made it.
inline bool make_tone(const std::string& path, double seconds, int frequency = 440)
{
    std::string type = path.ends_with(".raw") ? "-e signed -L -t raw " : "";
    std::string command = "sox -q -n -r 44100 -c 2 -b 16 " + type + "'" + path + "' synth " +
                          std::to_string(seconds) + " sine " + std::to_string(frequency) + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// An ISO image's 2048-byte sectors as raw MODE1/2352 ones (the sync and
// header, the error codes left zero).
inline std::string raw_sectors(const std::string& iso)
{
    std::string raw;
    for (std::size_t at = 0; at < iso.size(); at += 2048) {
        raw += std::string("\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00\x00\x00\x01", 16) +
               iso.substr(at, 2048) + std::string(288, '\0');
    }
    return raw;
}

struct CdinfoDrive {
    std::string label;
    std::vector<long> lengths;  // each track's, in frames
    std::vector<std::string> kinds;
};

// CDINFO.COM's report, its drives by letter.
inline std::map<char, CdinfoDrive> cdinfo_drives(const std::string& report)
{
    std::map<char, CdinfoDrive> drives;
    std::istringstream lines(report);
    std::string line;
    CdinfoDrive* drive = nullptr;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "drive") {
            words >> word;
            drive = &drives[word[0]];
        } else if (drive != nullptr && word == "label") {
            drive->label = line.size() > 6 ? line.substr(6) : "";
        } else if (drive != nullptr && word == "track") {
            long number, start, length;
            std::string kind;
            words >> number >> kind >> start >> length;
            drive->lengths.push_back(length);
            drive->kinds.push_back(kind);
        }
    }
    return drives;
}
