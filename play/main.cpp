// brumvel-play: the way to play. Runs the launcher in the game's
// distribution directory and does what the user chose there, as the
// game's DOS batch file did: 1 runs the installer and then the launcher
// again, which finds the record the installer left; 2 plays without sound;
// 3 plays the installed game in its directory; 0 and 7 end. The game runs
// in DOSBox, or in Wine when the settings say so, on the launcher's own
// drive table, or on the play command's own when the user has none.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <poll.h>
#include <unistd.h>

#include "cd_drive.h"
#include "dos_state.h"
#include "dosbox.h"
#include "dosbox_keys.h"
#include "dosbox_output.h"
#include "drive_table.h"
#include "drives.h"
#include "ending_signals.h"
#include "launcher_status.h"
#include "process.h"
#include "settings.h"
#include "message.h"
#include "text.h"
#include "user_directories.h"

namespace play {

namespace {

using namespace handover;

// The play command's own statuses, beside the launcher's that it passes
// on and the game's errorlevel that it ends with: those of a failure, as a
// shell gives them.
enum : int {
    FAILED = 1,
    USAGE = 2,
    CANNOT_EXECUTE = 126,
    NOT_FOUND = 127,
    BY_SIGNAL = 128,  // + the signal's number
};

constexpr std::size_t SETTINGS_LIMIT = 64 * 1024;
constexpr std::size_t LOG_LINES = 6;  // of DOSBox's log, shown with a failure

const char* const USAGE_TEXT = "usage: brumvel-play [DIRECTORY]\n"
                               "Shows the game's menu, then installs or plays the game in DOSBox or Wine.\n"
                               "DIRECTORY is the game's distribution directory (the CD); the current one\n"
                               "when left out. See brumvel-play(1).\n";

// A Ctrl-C or Ctrl-\ that ended a child ends us the same way, as it ends a
// shell script, once all is tidied up.
int key_signal = 0;

void say(const std::string& message) { std::fprintf(stderr, "brumvel-play: %s\n", message.c_str()); }

// Says why the play command ends, and gives the status it ends with.
int fail(int status, const std::string& message)
{
    say(message);
    return status;
}

struct Play {
    Settings settings;
    std::string distribution;  // absolute, links resolved
    std::string launcher;
    std::string emulator;  // its executable
    PlayPrefix prefix;
    DosboxKeys dosbox_keys;
    std::optional<DosboxLog> log;  // DOSBox's, once a run has opened it
    bool without_log = false;      // it could not be, and the user was told
};

// The launcher's executable, or why there is none.
bool find_launcher(std::string& launcher, std::string& error)
{
    if (const char* setting = std::getenv("BRUMVEL_LAUNCHER"); setting != nullptr && *setting != '\0') {
        launcher = find_program(setting);
        error = "cannot find the launcher " + escaped(setting) + " (named by BRUMVEL_LAUNCHER) on PATH";
    } else {
        std::string beside = own_directory() + "/brumvel";
        launcher = is_executable_file(beside) ? beside : find_program("brumvel");
        error = "cannot find the launcher brumvel beside brumvel-play or on PATH (BRUMVEL_LAUNCHER names it)";
    }
    return !launcher.empty();
}

// The end of DOSBox's log, which says what DOSBox did, after a failure.
void show_log(const Play& play)
{
    if (!play.log) {
        return;
    }
    say("DOSBox's last lines, from " + escaped(play.log->path()) + ":");
    for (const std::string& line : play.log->last_lines(LOG_LINES)) {
        std::fprintf(stderr, "  %s\n", line.c_str());
    }
}

// The status to end with when the program did not end by itself; -1 when
// it did, with its exit status.
int ended_badly(const Outcome& outcome, const std::string& program)
{
    if (pending_signal() != 0) {
        return 0;  // main ends by it
    }
    if (!outcome.started) {
        return fail(outcome.error == ENOENT ? NOT_FOUND : CANNOT_EXECUTE,
                    "cannot run " + escaped(program) + ": " + std::strerror(outcome.error));
    }
    if (outcome.signal == SIGINT || outcome.signal == SIGQUIT) {
        key_signal = outcome.signal;
        return 0;
    }
    if (outcome.signal != 0) {
        return fail(BY_SIGNAL + outcome.signal, escaped(program) + " was ended by signal " +
                                                    std::to_string(outcome.signal) + " (" +
                                                    strsignal(outcome.signal) + ")");
    }
    return -1;
}

// How a DOS program's run went. ran: it ran, and status is its own (the
// errorlevel, or Wine's status); failed: it did not end well, and the
// user was told. Otherwise it could not run, and status is ours to end
// with, its message given.
struct Step {
    int status;
    bool ran = false;
    bool failed = false;
};

// Wine given a directory that lies on no drive of the prefix would start
// the program elsewhere: that is said before it runs, with the line that
// makes a drive. The prefix is the player's, never changed here.
Step in_wine(const Play& play, const std::string& command, const std::string& directory)
{
    if (place_on_drives(drive_table_drives(play.prefix.path), directory).letter == 0) {
        std::string line = wine_drive_line(play.prefix.path, directory);
        return {fail(FAILED, "Wine cannot reach " + escaped(directory) + ": it lies on no drive of the prefix; " +
                                 (line.empty() ? "no letter is left for one" : "make one with: " + escaped(line)))};
    }
    std::vector<std::string> argv = command_words(command);
    argv.insert(argv.begin(), play.emulator);
    Outcome outcome = run_program(argv, directory, {"WINEPREFIX=" + play.prefix.path});
    int status = ended_badly(outcome, play.emulator);
    return status < 0 ? Step{outcome.status, true} : Step{status};
}

// The DOS program in DOSBox, role ("the installer", "the game") naming it
// to the user.
Step in_dosbox(Play& play, const DosboxRun& run, const std::string& role)
{
    std::string error;
    if (!play.log && !play.without_log) {
        play.log.emplace();
        if (!play.log->open(error)) {
            say(error + ": DOSBox's messages go to the terminal");
            play.log.reset();
            play.without_log = true;
        }
    }
    DosboxEnd end;
    if (!run_dosbox(play.emulator, run, play.log ? &*play.log : nullptr, end, error)) {
        return {fail(FAILED, error)};
    }
    if (int status = ended_badly(end.outcome, play.emulator); status >= 0) {
        if (status != 0) {
            show_log(play);
        }
        return {status};
    }
    if (end.outcome.status != 0 || !end.exit_error.empty()) {
        int status = end.outcome.status != 0 ? end.outcome.status : FAILED;
        say(end.exit_error.empty() ? "DOSBox ended with status " + std::to_string(status)
                                   : "DOSBox failed: " + end.exit_error);
        show_log(play);
        return {status};
    }
    switch (end.command) {
    case DosboxEnd::Command::ended:
        if (end.errorlevel != 0) {
            say(role + " ended with errorlevel " + std::to_string(end.errorlevel));
            show_log(play);
        }
        return {end.errorlevel, true, end.errorlevel != 0};
    case DosboxEnd::Command::not_run: {
        std::vector<std::string> words = command_words(run.command);
        say(role + "'s command line ran no program: DOS found none named \"" + escaped(words.empty() ? "" : words[0]) +
            "\" in " + escaped(dos_path(run.current.letter, run.current.below)));
        show_log(play);
        return {NOT_FOUND, true, true};
    }
    case DosboxEnd::Command::unfinished:
        break;
    }
    say("DOSBox was closed before " + role + " ended");
    return {0, true, true};
}

// The "cdrom" setting's image file; a relative name is in the
// distribution directory.
std::string cd_image(const Play& play)
{
    const std::string& image = play.settings.image.value;
    return image[0] == '/' ? image : play.distribution + "/" + image;
}

// The mounts of every run: the table's drives, and the distribution
// directory (or its image) as the CD-ROM drive when it is one, on the
// first letter from D: that the table leaves.
bool dosbox_run(const Play& play, const std::string& command, bool sound, DosboxRun& run, std::string& error)
{
    run = DosboxRun{{}, {}, command, sound, play.settings.dosbox, user_dosbox_configuration(play.dosbox_keys)};
    for (const Drive& drive : dosbox_drives(play.prefix.path)) {
        run.mounts.push_back({drive.letter, drive.root});
    }
    const Settings& settings = play.settings;
    bool cdrom = settings.cdrom == Settings::Cdrom::yes ||
                 (settings.cdrom == Settings::Cdrom::detected && lies_on_cd(play.distribution));
    if (cdrom || settings.cdrom == Settings::Cdrom::image) {
        char letter = free_letter(play.prefix.path);
        if (letter == 0) {
            error = "no drive letter is left for the CD-ROM drive";
            return false;
        }
        if (cdrom) {
            run.mounts.push_back({letter, play.distribution, Mount::Kind::cdrom});
        } else {
            run.mounts.push_back({letter, cd_image(play), Mount::Kind::image});
        }
        run.current = DosPlace{letter, {}};
    }
    return true;
}

// The installer and the game without an installation run in the
// distribution directory: the CD-ROM drive when it is one, else on its own
// drive when it lies on one that DOSBox can reach it through, else on a
// letter of its own.
Step in_dosbox_here(Play& play, const std::string& command, bool sound, const std::string& role)
{
    DosboxRun run;
    std::string error;
    if (!dosbox_run(play, command, sound, run, error)) {
        return {fail(FAILED, error)};
    }
    if (run.current.letter == 0) {
        std::vector<Drive> drives = dosbox_drives(play.prefix.path);
        run.current = place_on_drives(drives, play.distribution);
        const Drive* drive = find_drive(drives, run.current.letter);
        if (drive == nullptr || !unreachable_in_dosbox(drive->root, run.current).empty()) {
            run.current = DosPlace{free_letter(play.prefix.path), {}};
            if (run.current.letter == 0) {
                return {fail(FAILED, "no drive letter is left for the distribution directory")};
            }
            run.mounts.push_back({run.current.letter, play.distribution});
        }
    }
    return in_dosbox(play, run, role);
}

Step install(Play& play)
{
    if (play.settings.emulator == Settings::Emulator::wine) {
        return in_wine(play, play.settings.install.value, play.distribution);
    }
    if (play.prefix.path.empty()) {
        return {fail(FAILED, "there is no drive table for the installer to write to: set WINEPREFIX or HOME")};
    }
    return in_dosbox_here(play, play.settings.install.value, true, "the installer");
}

Step play_without_installing(Play& play)
{
    if (play.settings.emulator == Settings::Emulator::wine) {
        return in_wine(play, with_nosound(play.settings), play.distribution);
    }
    return in_dosbox_here(play, with_nosound(play.settings), false, "the game");
}

// In the directory that the launcher handed over: the state file names it
// on the host and as the current drive's directory.
Step play_installed(Play& play)
{
    std::string path = state_file_path(play.prefix.path);
    std::string text, error;
    if (play.prefix.path.empty() || !read_regular_file(path, STATE_FILE_LIMIT, text, error)) {
        return {fail(FAILED, "the launcher handed over the game's directory, but " +
                                 (play.prefix.path.empty() ? "there is no drive table" : error))};
    }
    DosState state;
    if (!parse_state(text, state) || state.drives.empty()) {
        return {fail(FAILED, escaped(path) + " does not name the game's directory")};
    }
    if (play.settings.emulator == Settings::Emulator::wine) {
        return in_wine(play, play.settings.game.value, state.host_directory);
    }
    DosboxRun run;
    if (!dosbox_run(play, play.settings.game.value, true, run, error)) {
        return {fail(FAILED, error)};
    }
    run.current = state.drives.front();
    std::string game_directory = escaped(dos_path(run.current.letter, run.current.below));
    std::vector<Drive> drives = dosbox_drives(play.prefix.path);
    const Drive* drive = find_drive(drives, run.current.letter);
    if (drive == nullptr) {
        return {fail(FAILED, "DOSBox cannot be given the game's directory " + game_directory +
                                 (run.current.letter == 'Z' ? ": Z: is DOSBox's own drive" : ""))};
    }
    if (std::string why = unreachable_in_dosbox(drive->root, run.current); !why.empty()) {
        return {fail(FAILED, "DOSBox cannot reach the game's directory " + game_directory + ": " + escaped(why))};
    }
    return in_dosbox(play, run, "the game");
}

// After a failed installer the message stays on the terminal until the
// user has read it; then the menu comes back.
void wait_for_enter()
{
    if (!isatty(STDIN_FILENO)) {
        return;
    }
    say("press Enter to go back to the menu");
    char byte = 0;
    while (pending_signal() == 0 && byte != '\n') {
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, -1) > 0 && read(STDIN_FILENO, &byte, 1) <= 0) {
            return;
        }
    }
}

// The settings file of one place, when there is one: false, with the
// message, for one that cannot be read or is not valid.
bool read_settings_file(const std::string& path, const std::string& name, Play& play, bool& found,
                        std::string& error)
{
    std::string text;
    found = access(path.c_str(), F_OK) == 0 || errno != ENOENT;
    return !found || (read_regular_file(path, SETTINGS_LIMIT, text, error) &&
                      read_settings(text, name, play.distribution, play.settings, error));
}

// The distribution's file, then the user's.
bool read_all_settings(const std::string& given, Play& play, std::string& error)
{
    std::string own = given.empty() ? SETTINGS_FILE : given + "/" + SETTINGS_FILE;
    std::string config = config_home();
    std::string user = config.empty() ? "" : config + "/brumvel/" + SETTINGS_FILE;
    bool in_distribution = false, in_user = false;
    if (!read_settings_file(play.distribution + "/" + SETTINGS_FILE, own, play, in_distribution, error) ||
        (!user.empty() && !read_settings_file(user, user, play, in_user, error))) {
        return false;
    }
    if (!in_distribution && !in_user) {
        error = "no " + escaped(own) + (user.empty() ? "" : " and no " + escaped(user)) +
                ": start brumvel-play in the game's distribution directory, or name the game's commands in " +
                (user.empty() ? std::string("the user's settings file") : escaped(user));
        return false;
    }
    std::string names = in_distribution && in_user ? own + " or " + user : in_user ? user : own;
    return complete_settings(play.settings, escaped(names), error);
}

// What the menu must not be shown without, for DOSBox: drive C, every
// DOSBox setting known to DOSBox, the CD image.
bool check_for_dosbox(Play& play, std::string& error)
{
    if (!play.prefix.path.empty() && find_drive(dosbox_drives(play.prefix.path), 'C') == nullptr) {
        error = "the drive table " + escaped(play.prefix.path) +
                " has no drive C:, where installers install and leave their record: make " +
                escaped(drive_table_entry(play.prefix.path, 'C')) + " a directory or a link to one";
        return false;
    }
    if (!learn_dosbox_keys(play.emulator, play.dosbox_keys, error) ||
        !known_to_dosbox(play.settings.dosbox, play.dosbox_keys, error)) {
        return false;
    }
    if (play.settings.cdrom == Settings::Cdrom::image) {
        std::string why = not_an_iso_image(cd_image(play));
        if (!why.empty()) {
            error = escaped(play.settings.image.where) + ": " + why;
            return false;
        }
    }
    return true;
}

int run(const std::string& given)
{
    Play play;
    std::string error;
    if (char* resolved = realpath(given.empty() ? "." : given.c_str(), nullptr); resolved != nullptr) {
        play.distribution = resolved;
        std::free(resolved);
    } else {
        return fail(FAILED, "cannot open the distribution directory " + escaped(given.empty() ? "." : given) + ": " +
                                std::strerror(errno));
    }
    if (!read_all_settings(given, play, error)) {
        return fail(FAILED, error);
    }
    if (!find_launcher(play.launcher, error)) {
        return fail(NOT_FOUND, error);
    }
    bool wine = play.settings.emulator == Settings::Emulator::wine;
    play.emulator = find_program(wine ? "wine" : "dosbox");
    if (play.emulator.empty()) {
        return fail(NOT_FOUND, wine ? "wine is not on PATH: install the Debian package wine"
                                    : "dosbox is not on PATH: install the Debian package dosbox");
    }
    if (!choose_prefix(current_directory(), play.prefix, error)) {
        return fail(FAILED, error);
    }
    if (play.prefix.made) {
        say("made a drive table for the games you install, with drive C: in " +
            escaped(play.prefix.path + "/drive_c"));
    }
    if (wine && play.prefix.path.empty()) {
        return fail(FAILED, "there is no drive table for Wine: set WINEPREFIX or HOME");
    }
    if (!wine && !check_for_dosbox(play, error)) {
        return fail(FAILED, error);
    }
    std::vector<std::string> environment;
    if (!play.prefix.path.empty()) {
        environment.push_back("WINEPREFIX=" + play.prefix.path);
    }
    for (;;) {
        Outcome outcome = run_program({play.launcher}, play.distribution, environment);
        if (int status = ended_badly(outcome, play.launcher); status >= 0) {
            return status;
        }
        switch (outcome.status) {
        case LAUNCHER_EXITED:
        case LAUNCHER_FAILED:  // the launcher's message stays on the screen
            return outcome.status;
        case LAUNCHER_INSTALL_AND_PLAY:
            // Once installed, the launcher finds the record and answers
            // LAUNCHER_INSTALLED; after a failed installer it shows the
            // menu again.
            if (Step step = install(play); !step.ran) {
                return step.status;
            } else if (step.failed || step.status != 0) {
                if (wine) {
                    say("the installer ended with status " + std::to_string(step.status));
                }
                wait_for_enter();
            }
            break;
        case LAUNCHER_PLAY_NO_SOUND:
            return play_without_installing(play).status;
        case LAUNCHER_INSTALLED:
            return play_installed(play).status;
        default:
            return fail(outcome.status, "the launcher ended with unknown status " + std::to_string(outcome.status));
        }
    }
}

} // namespace

} // namespace play

int main(int argc, char** argv)
{
    std::string directory;
    bool operands = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (!operands && argument == "--help") {
            std::fputs(play::USAGE_TEXT, stdout);
            return std::fflush(stdout) == 0 ? 0 : play::FAILED;
        }
        if (!operands && argument == "--version") {
            std::puts("brumvel-play " BRUMVEL_VERSION);
            return std::fflush(stdout) == 0 ? 0 : play::FAILED;
        }
        if (!operands && argument == "--") {
            operands = true;
        } else if ((!operands && argument.starts_with("-") && argument != "-") || !directory.empty() ||
                   argument.empty()) {
            play::fail(play::USAGE, argument.empty()          ? "the directory is an empty name"
                                    : directory.empty() ? "unknown option " + play::escaped(argument)
                                                        : "one directory only, not also " + play::escaped(argument));
            std::fputs(play::USAGE_TEXT, stderr);
            return play::USAGE;
        } else {
            directory = argument;
        }
    }
    play::take_signals();
    int status;
    try {
        status = play::run(directory);
    } catch (const std::bad_alloc&) {
        status = play::fail(play::FAILED, "out of memory");
    } catch (const std::exception& exception) {
        status = play::fail(play::FAILED, exception.what());
    }
    if (int signal = play::pending_signal() != 0 ? play::pending_signal() : play::key_signal; signal != 0) {
        handover::end_by_signal(signal);
    }
    return status;
}
