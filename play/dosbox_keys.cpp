#include "dosbox_keys.h"

#include <algorithm>
#include <optional>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "child_output.h"
#include "drive_table.h"
#include "private_directory.h"
#include "process.h"
#include "regular_file.h"
#include "text.h"
#include "user_directories.h"
#include "whole_file.h"

namespace play {

namespace {

constexpr const char* CACHE_VERSION = "brumvel-play DOSBox keys 1";
constexpr std::size_t CONFIGURATION_LIMIT = 1024 * 1024;  // DOSBox 0.74's is 11 KB

// What tells one DOSBox executable from another; empty when it cannot be
// told.
std::string identity_of(const std::string& program)
{
    std::optional<std::string> path = handover::resolved_path(program);
    struct stat status;
    if (!path || ::stat(path->c_str(), &status) != 0) {
        return "";
    }
    return std::to_string(status.st_dev) + " " + std::to_string(status.st_ino) + " " +
           std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
           std::to_string(status.st_mtim.tv_nsec) + " " + *path;
}

std::string cache_path()
{
    Result<std::string> directory = brumvel_directory(cache_home());
    return directory ? *directory + "/dosbox-keys" : "";
}

// The cache's lines: its version, the identity, the configuration's name,
// then the keys.
bool read_cache(const std::string& identity, DosboxKeys& keys)
{
    std::string path = cache_path();
    if (identity.empty() || path.empty()) {
        return false;
    }
    Result<std::string> text = read_regular_file(path, CONFIGURATION_LIMIT);
    if (!text) {
        return false;
    }
    std::vector<std::string> lines = lines_of(*text);
    if (lines.size() < 3 || lines[0] != CACHE_VERSION || lines[1] != identity || lines[2].empty()) {
        return false;
    }
    keys.configuration_name = lines[2];
    keys.keys.assign(lines.begin() + 3, lines.end());
    return std::is_sorted(keys.keys.begin(), keys.keys.end());
}

// Written whole or not at all (whole_file.h); a cache that cannot be
// written is only not kept.
void write_cache(const std::string& identity, const DosboxKeys& keys)
{
    std::string path = cache_path();
    if (identity.empty() || path.empty()) {
        return;
    }
    std::string text = std::string(CACHE_VERSION) + "\n" + identity + "\n" + keys.configuration_name + "\n";
    for (const std::string& key : keys.keys) {
        text += key + "\n";
    }
    handover::write_whole_file(path, text);
}

// The one file that DOSBox wrote into .dosbox of the directory.
std::string written_configuration(const std::string& home)
{
    std::string found;
    int count = 0;
    if (DIR* listing = opendir((home + "/.dosbox").c_str())) {
        while (const dirent* entry = readdir(listing)) {
            if (entry->d_name[0] != '.') {
                found = entry->d_name;
                ++count;
            }
        }
        closedir(listing);
    }
    return count == 1 ? found : "";
}

Result<DosboxKeys> ask_dosbox(const std::string& program)
{
    Result<PrivateDirectory> home = make_private_directory();
    if (!home) {
        return home.failure();
    }
    Outcome outcome;
    {
        ChildOutput quiet(ChildOutput::discarded());
        outcome = run_program({program, "-printconf"}, home->path(), {"HOME=" + home->path()});
    }
    Failure none{FAILED, Message("cannot learn DOSBox's settings: ", program, " -printconf wrote no configuration")};
    std::string name = written_configuration(home->path());
    if (!outcome.started || outcome.signal != 0 || outcome.status != 0 || name.empty()) {
        return none;
    }
    Result<std::string> text = read_regular_file(home->path() + "/.dosbox/" + name, CONFIGURATION_LIMIT);
    if (!text) {
        return none;
    }
    return DosboxKeys{name, configuration_keys(*text)};
}

} // namespace

bool DosboxKeys::knows(const std::string& section, const std::string& key) const
{
    return std::binary_search(keys.begin(), keys.end(), ascii_lower(section + "." + key));
}

std::vector<std::string> configuration_keys(const std::string& text)
{
    std::vector<std::string> keys;
    std::string section;
    for (const std::string& raw : lines_of(text)) {
        std::string line = trimmed(raw);
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            section = ascii_lower(line.substr(1, line.size() - 2));
        } else if (std::size_t equals = line.find('='); !section.empty() && line[0] != '#' &&
                                                         equals != std::string::npos && section != "autoexec") {
            keys.push_back(section + "." + ascii_lower(trimmed(line.substr(0, equals))));
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

Result<DosboxKeys> learn_dosbox_keys(const std::string& program)
{
    std::string identity = identity_of(program);
    if (DosboxKeys keys; read_cache(identity, keys)) {
        return keys;
    }
    Result<DosboxKeys> keys = ask_dosbox(program);
    if (keys) {
        write_cache(identity, *keys);
    }
    return keys;
}

Result<> known_to_dosbox(const std::vector<DosboxSetting>& settings, const DosboxKeys& keys)
{
    for (const DosboxSetting& setting : settings) {
        if (!keys.knows(setting.section, setting.key)) {
            return Failure{FAILED, Message(setting.where, ": DOSBox has no setting \"", setting.key, "\" in section [",
                                           setting.section, "]")};
        }
    }
    return {};
}

} // namespace play
