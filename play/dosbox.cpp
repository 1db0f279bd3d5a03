/*
 * Carries out one DOSBox run from start to end: run_dosbox picks a free drive letter, fills a
 * private directory with links and generated files, starts DOSBox in it, and reads back what the
 * errorlevel program and the log recorded. The functions that compose the configuration, the batch
 * file and the arguments only build text. That text refers to files by the same constants
 * run_dosbox uses to create them, so a name has to change on both sides at once. Links and files
 * must exist before DOSBox starts, and the result must be read while the PrivateDirectory is still
 * in scope.
 */
#include "dosbox.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "errorlevel.h"
#include "private_directory.h"
#include "message.h"
#include "text.h"

namespace play {

namespace {

// Names in the private directory, DOSBox's working directory.
constexpr const char* CONFIGURATION = "dosbox.conf";
// Used both as the link's name and as imgmount's argument, so a run has room for one image mount:
// a second would fail in make_link, the name being taken.
constexpr const char* IMAGE = "cd.iso";
constexpr const char* USER_DIRECTORY = "user";
constexpr const char* OWN_DRIVE = "run";
// On our drive.
constexpr const char* BATCH = "RUN.BAT";
constexpr const char* ERRORLEVEL_PROGRAM = "ERRORLVL.COM";
constexpr const char* ERRORLEVEL_FILE = "ERRORLVL.TXT";

// 'C' gives "c". This holds for capital letters only. The link and the mount line both take their
// name from here, so they agree on a host file system that tells case apart.
std::string letter_name(char letter) { return std::string(1, static_cast<char>(letter - 'A' + 'a')); }

// The host side is a link's name relative to DOSBox's working directory, never mount.root: a CD
// directory on D is "mount D d -t cdrom".
std::string mount_line(const Mount& mount)
{
    std::string drive(1, mount.letter);
    switch (mount.kind) {
    case Mount::Kind::cdrom: return "mount " + drive + " " + letter_name(mount.letter) + " -t cdrom";
    case Mount::Kind::image: return "imgmount " + drive + " " + IMAGE + " -t iso";
    case Mount::Kind::directory: break;
    }
    return "mount " + drive + " " + letter_name(mount.letter);
}

bool write_file(const std::string& path, std::string_view bytes, std::string& error)
{
    // O_EXCL refuses a name that exists already, a symbolic link included, so nothing is written
    // through one of the directory's links into the user's files.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool written = fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // close can report a write error that write itself did not, so its failure counts as well.
    if (fd >= 0 && close(fd) != 0) {
        written = false;
    }
    if (!written) {
        error = "cannot write " + escaped(path) + ": " + std::strerror(errno);
    }
    return written;
}

bool make_link(const std::string& target, const std::string& link, std::string& error)
{
    if (symlink(target.c_str(), link.c_str()) != 0) {
        // The message names the directory, the part of link before its last slash, since that is
        // where the making failed.
        error = "cannot make a link in " + escaped(link.substr(0, link.rfind('/'))) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// What the errorlevel program wrote after the command, and DOSBox's own
// failure from its output.
void learn_end(const std::string& directory, const std::string& output, DosboxEnd& end)
{
    std::string bytes, unread;
    // A file that is missing or short leaves end.command at its default, unfinished; the reason in
    // unread is dropped, because a command that never ended is an expected outcome.
    bool recorded = read_regular_file(directory + "/" + OWN_DRIVE + "/" + ERRORLEVEL_FILE, 2, bytes, unread) &&
                    bytes.size() == 2;
    if (recorded && static_cast<unsigned char>(bytes[1]) == RETURN_MODE_EXITED) {
        end.command = DosboxEnd::Command::ended;
        // The first byte is the errorlevel, the second how the program ended. The cast matters
        // where char is signed: byte 0xFF is errorlevel 255, not -1.
        end.errorlevel = static_cast<unsigned char>(bytes[0]);
    } else if (recorded && static_cast<unsigned char>(bytes[1]) == RETURN_MODE_RESIDENT) {
        end.command = DosboxEnd::Command::not_run;
    }
    constexpr std::string_view FAILURE = "Exit to error:";
    // The loop does not stop at a match, so the last such line wins: "Exit to error: no memory"
    // leaves "no memory" in exit_error.
    for (const std::string& line : lines_of(output)) {
        if (line.starts_with(FAILURE)) {
            end.exit_error = escaped(trimmed(std::string_view(line).substr(FAILURE.size())));
        }
    }
}

} // namespace

char own_letter(const std::vector<Mount>& mounts)
{
    // With mounts on C and Y the answer is X. Letters are compared as they are, so a mount's
    // letter must be a capital to count as taken.
    for (char letter = 'Y'; letter >= 'A'; --letter) {
        if (std::none_of(mounts.begin(), mounts.end(), [&](const Mount& mount) { return mount.letter == letter; })) {
            return letter;
        }
    }
    return 0;
}

std::string dosbox_configuration(const DosboxRun& run)
{
    std::string text = "# DOSBox's configuration for one run of brumvel-play, removed after it:\n"
                       "# the game's settings, then the command's own.\n";
    std::vector<std::string> sections;
    // Collects each section once, in order of first appearance, so that settings given as cpu,
    // sdl, cpu come out as one [cpu] with both its keys and then [sdl].
    for (const DosboxSetting& setting : run.settings) {
        if (std::find(sections.begin(), sections.end(), setting.section) == sections.end()) {
            sections.push_back(setting.section);
        }
    }
    for (const std::string& section : sections) {
        text += "[" + section + "]\n";
        for (const DosboxSetting& setting : run.settings) {
            if (setting.section == section) {
                text += setting.key + "=" + setting.value + "\n";
            }
        }
    }
    // Last in the file, so that it wins over a nosound among the game's settings.
    if (!run.sound) {
        text += "[mixer]\nnosound=true\n";
    }
    return text;
}

std::string start_up_batch(const DosboxRun& run, char own)
{
    std::string drive = std::string(1, own) + ":\\";
    std::string text = "@echo off\r\n";
    // The mounts come first, as the change of drive below needs its drive to exist; cd comes after
    // that change, since it acts on the current drive.
    for (const Mount& mount : run.mounts) {
        text += mount_line(mount) + " > NUL\r\n";
    }
    text += std::string(1, run.current.letter) + ":\r\n";
    if (!run.current.below.empty()) {
        text += "cd " + dos_directory(run.current) + "\r\n";
    }
    // A batch file run without call would never come back.
    text += drive + ERRORLEVEL_PROGRAM + "\r\n"
            "call " + run.command + "\r\n" +
            drive + ERRORLEVEL_PROGRAM + " " + drive + ERRORLEVEL_FILE + "\r\n"
            "exit\r\n";
    return text;
}

std::vector<std::string> dosbox_arguments(const DosboxRun& run, char own)
{
    std::vector<std::string> arguments;
    // First among the -conf arguments, so that the later dosbox.conf overrides it. A path ending
    // in "/.dosbox/my.conf" becomes "user/my.conf".
    if (!run.user_configuration.empty()) {
        arguments = {"-conf", std::string(USER_DIRECTORY) + "/" +
                                  run.user_configuration.substr(run.user_configuration.rfind('/') + 1)};
    }
    // Should the batch file not start, DOSBox ends rather than wait at its prompt.
    std::string drive(1, own);
    // DOSBox runs the -c commands in order. With own Y they mount "run" as Y, start Y:\RUN.BAT,
    // and exit.
    arguments.insert(arguments.end(), {"-conf", CONFIGURATION, "-noautoexec", "-c",
                                       "@mount " + drive + " " + OWN_DRIVE + " > NUL", "-c",
                                       "@" + drive + ":\\" + BATCH, "-c", "exit"});
    return arguments;
}

bool run_dosbox(const std::string& program, const DosboxRun& run, DosboxLog* log, DosboxEnd& end,
                std::string& error)
{
    // Chosen before anything is created, and passed on to both the batch file and the arguments,
    // which must name the same drive.
    char own = own_letter(run.mounts);
    if (own == 0) {
        error = "DOSBox has no drive letter left for brumvel-play's own drive: the run takes all of A: to Y:";
        return false;
    }
    PrivateDirectory directory;
    if (!directory.error.empty()) {
        error = directory.error;
        return false;
    }
    const std::string& here = directory.path;
    // Two mounts of one letter would ask for the same link name, and the second make_link would
    // fail the run.
    for (const Mount& mount : run.mounts) {
        std::string name = mount.kind == Mount::Kind::image ? IMAGE : letter_name(mount.letter);
        if (!make_link(mount.root, here + "/" + name, error)) {
            return false;
        }
    }
    if (!run.user_configuration.empty() &&
        !make_link(run.user_configuration.substr(0, run.user_configuration.rfind('/')), here + "/" + USER_DIRECTORY,
                   error)) {
        return false;
    }
    // "run" cannot clash with a drive's link, whose name is a single letter.
    std::string drive = here + "/" + OWN_DRIVE;
    if (mkdir(drive.c_str(), 0700) != 0) {
        error = "cannot make " + escaped(drive) + ": " + std::strerror(errno);
        return false;
    }
    if (!write_file(here + "/" + CONFIGURATION, dosbox_configuration(run), error) ||
        !write_file(drive + "/" + BATCH, start_up_batch(run, own), error) ||
        !write_file(drive + "/" + ERRORLEVEL_PROGRAM, errorlevel_program(), error)) {
        return false;
    }
    std::vector<std::string> argv = dosbox_arguments(run, own);
    argv.insert(argv.begin(), program);
    // The log may hold earlier output; its end is noted here so that learn_end looks only at what
    // this run adds.
    long long start = log != nullptr ? log->end() : 0;
    {
        // The inner scope ends the redirection as soon as DOSBox has ended, before the log is
        // read.
        std::optional<ChildOutput> output;
        if (log != nullptr) {
            output.emplace(log->fd());
        }
        end.outcome = run_program(argv, here);
    }
    // True even when DOSBox could not start or failed: that is told by end.outcome, while false
    // means that the run could not be set up.
    learn_end(here, log != nullptr ? log->since(start) : "", end);
    return true;
}

} // namespace play
