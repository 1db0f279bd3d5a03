#include "dosbox.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace play {

namespace {

std::string link_name(const std::string& directory, char letter)
{
    return directory + "/" + static_cast<char>(letter - 'A' + 'a');
}

// Removed with all in it, whatever DOSBox left there; links are removed,
// never followed.
class PrivateDirectory {
public:
    explicit PrivateDirectory(const std::string& base)
    {
        std::string name = base + "/brumvel-play-XXXXXX";
        if (mkdtemp(name.data()) != nullptr) {
            path = name;
        }
    }
    ~PrivateDirectory()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;

    std::string path;  // empty when it could not be made
};

} // namespace

std::string dosbox_configuration(const DosboxRun& run, const std::string& directory)
{
    std::string text = "# DOSBox's configuration for one run of brumvel-play, removed after it.\n"
                       "[sdl]\n"
                       "mapperfile=" + directory + "/mapper.map\n"
                       "[mixer]\n"
                       "nosound=" + (run.sound ? "false" : "true") + "\n"
                       "[autoexec]\n"
                       "@echo off\n";
    for (const Drive& drive : run.mounts) {
        text += "mount " + std::string(1, drive.letter) + " " + link_name(directory, drive.letter) + " > NUL\n";
    }
    text += std::string(1, run.current.letter) + ":\n";
    if (!run.current.below.empty()) {
        text += "cd " + dos_directory(run.current) + "\n";
    }
    // A batch file run without call would never come back to the exit.
    text += "call " + run.command + "\n"
            "exit\n";
    return text;
}

std::string private_directory_base()
{
    const char* setting = std::getenv("TMPDIR");
    std::string base = setting == nullptr ? "" : setting;
    bool plain = !base.empty() && base[0] == '/' && std::all_of(base.begin(), base.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::strchr("/._+-", c) != nullptr;
    });
    return plain ? base : "/tmp";
}

bool run_dosbox(const std::string& program, const DosboxRun& run, Outcome& outcome, std::string& error)
{
    std::string base = private_directory_base();
    PrivateDirectory directory(base);
    if (directory.path.empty()) {
        error = "cannot make a private directory in " + base + ": " + std::strerror(errno);
        return false;
    }
    for (const Drive& drive : run.mounts) {
        if (symlink(drive.root.c_str(), link_name(directory.path, drive.letter).c_str()) != 0) {
            error = "cannot make a link in " + directory.path + ": " + std::strerror(errno);
            return false;
        }
    }
    std::string configuration = directory.path + "/dosbox.conf";
    std::ofstream out(configuration);
    out << dosbox_configuration(run, directory.path);
    out.close();
    if (!out) {
        error = "cannot write " + configuration;
        return false;
    }
    outcome = run_program({program, "-conf", configuration});
    return true;
}

} // namespace play
