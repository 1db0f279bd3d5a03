/*
 * Finds out which settings a DOSBox executable has by running it with -printconf in a private home
 * directory, and checks a list of settings against the answer. learn_dosbox_keys tries the cache
 * first, and runs DOSBox only when the cache is unusable or was made for another executable.
 * Lookups search by halving, so the keys must be sorted and in lower case, with defaults holding
 * the value of each key at the same index; both ways of filling a DosboxKeys keep to that.
 */
#include "dosbox_keys.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "child_output.h"
#include "dosbox_settings.h"
#include "drive_table.h"
#include "private_directory.h"
#include "process.h"
#include "regular_file.h"
#include "text.h"
#include "user_directories.h"
#include "whole_file.h"

namespace play {

namespace {

// Has to change whenever the layout of the cache or the meaning of its lines does, or read_cache
// would take an old file for a new one.
constexpr const char* CACHE_VERSION = "brumvel-play DOSBox keys 2";
constexpr const char* CACHE_END = "end";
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
    // stat follows links, so these are the numbers of the file that is really run. An executable
    // replaced under the same path differs in at least one of them as a rule, which makes the
    // cache stale.
    return std::to_string(status.st_dev) + " " + std::to_string(status.st_ino) + " " +
           std::to_string(status.st_size) + " " + std::to_string(status.st_mtim.tv_sec) + "." +
           std::to_string(status.st_mtim.tv_nsec) + " " + *path;
}

std::string cache_path()
{
    Result<std::string> directory = brumvel_directory(cache_home());
    // Empty when there is no cache directory; reading and writing then both give up quietly.
    return directory ? *directory + "/dosbox-keys" : "";
}

// The cache's lines: its version, the identity, the configuration's name,
// the number of keys, each key with its default ("cpu.cycles=auto"), and
// an end mark, without which a cache cut short would be taken for whole.
bool read_cache(const std::string& identity, DosboxKeys& keys)
{
    std::string path = cache_path();
    // Without an identity nothing ties a cache to this executable, so none is read, and
    // write_cache keeps none.
    if (identity.empty() || path.empty()) {
        return false;
    }
    Result<std::string> text = read_regular_file(path, CONFIGURATION_LIMIT);
    if (!text || !text->ends_with(std::string("\n") + CACHE_END + "\n")) {
        return false;
    }
    std::vector<std::string> lines = lines_of(*text);
    // Four lines of heading and the end mark make five, so a cache of 3 keys has 8 lines and "3"
    // as its fourth. No keys at all, with five lines and "0", is still well formed.
    if (lines.size() < 5 || lines[0] != CACHE_VERSION || lines[1] != identity || lines[2].empty() ||
        lines[3] != std::to_string(lines.size() - 5)) {
        return false;
    }
    // From here on a false return can leave keys partly filled, so the caller must drop it then.
    keys.configuration_name = lines[2];
    keys.keys.clear();
    keys.defaults.clear();
    for (auto line = lines.begin() + 4; line + 1 != lines.end(); ++line) {
        // Split at the first "=", so a value may contain more of them: "a.b=c=d" is the key a.b
        // with the value "c=d".
        std::size_t equals = line->find('=');
        if (equals == std::string::npos) {
            return false;
        }
        keys.keys.push_back(line->substr(0, equals));
        keys.defaults.push_back(line->substr(equals + 1));
    }
    // A cache out of order is refused, because binary search would miss keys that are in it.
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
    // The order of these lines is the one read_cache checks by index.
    std::string text = std::string(CACHE_VERSION) + "\n" + identity + "\n" + keys.configuration_name + "\n" +
                       std::to_string(keys.keys.size()) + "\n";
    for (std::size_t index = 0; index < keys.keys.size(); ++index) {
        text += keys.keys[index] + "=" + keys.defaults[index] + "\n";
    }
    handover::write_whole_file(path, text + CACHE_END + "\n");
}

// The one file that DOSBox wrote into .dosbox of the directory.
std::string written_configuration(const std::string& home)
{
    std::string found;
    int count = 0;
    if (DIR* listing = opendir((home + "/.dosbox").c_str())) {
        while (const dirent* entry = readdir(listing)) {
            // Skips "." and ".." along with hidden files.
            if (entry->d_name[0] != '.') {
                found = entry->d_name;
                ++count;
            }
        }
        closedir(listing);
    }
    // With two or more files it could not be told which is the configuration, so that counts as
    // none, like a directory that cannot be opened.
    return count == 1 ? found : "";
}

// What DOSBox says it knows, or why it said nothing.
Result<DosboxKeys> ask_dosbox(const std::string& program)
{
    Result<PrivateDirectory> home = make_private_directory();
    if (!home) {
        return home.failure();
    }
    Outcome outcome;
    {
        // Output is discarded only within this block, while DOSBox runs; the answer is the file it
        // writes below the private HOME, not what it prints.
        ChildOutput quiet(ChildOutput::discarded());
        outcome = run_program({program, "-printconf"}, home->path(), {"HOME=" + home->path()});
    }
    const Message failed("cannot learn DOSBox's settings: ");
    // Checked from the outside in: a status means something only for a program that started and
    // was not killed by a signal.
    if (!outcome.started) {
        return Failure{outcome.error == ENOENT ? NOT_FOUND : CANNOT_EXECUTE,
                       Message(failed, "cannot run ", program, ": ", cause(outcome.error))};
    }
    if (outcome.signal != 0) {
        return Failure{FAILED, Message(failed, program, " -printconf was ended by signal ", outcome.signal, " (",
                                       strsignal(outcome.signal), ")")};
    }
    if (outcome.status != 0) {
        return Failure{FAILED, Message(failed, program, " -printconf ended with status ", outcome.status)};
    }
    std::string name = written_configuration(home->path());
    if (name.empty()) {
        return Failure{FAILED, Message(failed, program, " -printconf wrote no configuration")};
    }
    Result<std::string> text = read_regular_file(home->path() + "/.dosbox/" + name, CONFIGURATION_LIMIT);
    if (!text) {
        return Failure{FAILED, Message(failed, text.failure().message)};
    }
    return keys_of_configuration(name, *text);
}

} // namespace

bool DosboxKeys::knows(const std::string& section, const std::string& key) const
{
    return std::binary_search(keys.begin(), keys.end(), ascii_lower(section + "." + key));
}

const std::string* DosboxKeys::default_value(std::string_view section, std::string_view key) const
{
    std::string wanted = ascii_lower(std::string(section) + "." + std::string(key));
    auto found = std::lower_bound(keys.begin(), keys.end(), wanted);
    auto index = static_cast<std::size_t>(found - keys.begin());
    // lower_bound gives the first key not below the wanted one, so equality still has to be
    // tested. The pointer leads into this object's own defaults and is good only as long as they
    // are unchanged.
    return found != keys.end() && *found == wanted && index < defaults.size() ? &defaults[index] : nullptr;
}

DosboxKeys keys_of_configuration(const std::string& name, std::string_view text)
{
    // By key, the first of a key written twice kept (DOSBox writes each once).
    std::map<std::string, std::string> values;
    for (DosboxEntry& entry : configuration_entries(text)) {
        // emplace leaves a key that is already there alone, which is what keeps the first value.
        values.emplace(entry.section + "." + entry.key, std::move(entry.value));
    }
    DosboxKeys keys{name, {}, {}};
    // The map goes through its keys in sorted order, so keys comes out ready for binary search and
    // defaults in step with it.
    for (auto& [key, value] : values) {
        keys.keys.push_back(key);
        keys.defaults.push_back(std::move(value));
    }
    return keys;
}

Result<DosboxKeys> learn_dosbox_keys(const std::string& program)
{
    // Taken before DOSBox is asked. Should the executable be replaced meanwhile, the answer is
    // stored under the old identity and will not match the new file.
    std::string identity = identity_of(program);
    if (DosboxKeys keys; read_cache(identity, keys)) {
        return keys;
    }
    Result<DosboxKeys> keys = ask_dosbox(program);
    // A failure is not cached, so the next call asks again.
    if (keys) {
        write_cache(identity, *keys);
    }
    return keys;
}

Result<> known_to_dosbox(const std::vector<DosboxSetting>& settings, const DosboxKeys& keys)
{
    // Stops at the first unknown setting; an empty list passes.
    for (const DosboxSetting& setting : settings) {
        if (!keys.knows(setting.section, setting.key)) {
            return Failure{FAILED, Message(setting.where, ": DOSBox has no setting \"", setting.key, "\" in section [",
                                           setting.section, "]")};
        }
    }
    return {};
}

} // namespace play
