// Install records as bytes, as an installation leaves them in C:'s root
// (the DOS directory of the game, then NULs up to the record's 67 bytes)
// or broken, for the tests to lay on a drive.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

constexpr std::size_t INSTALL_RECORD_BYTES = 67;

// A record of the directory, cut at the record's size if it is longer.
inline std::string install_record(const std::string& directory)
{
    std::string bytes = directory;
    bytes.resize(INSTALL_RECORD_BYTES, '\0');
    return bytes;
}

// A record one byte short.
inline std::string short_record(const std::string& directory)
{
    return install_record(directory).substr(0, INSTALL_RECORD_BYTES - 1);
}

// Whatever bytes, as the record file in the host directory of a drive's
// root, the directories on the way made. DOS names match in any case, and
// so may the file's.
inline void write_install_record(const std::filesystem::path& drive_root, const std::string& bytes,
                                 const std::string& name = "brumvel.dir")
{
    std::filesystem::create_directories(drive_root);
    std::ofstream(drive_root / name, std::ios::binary) << bytes;
}
