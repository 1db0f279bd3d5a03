// brumvel-play: the way to play. Runs the launcher in the game's
// distribution directory, the current one, and does what the user chose
// there, as the game's DOS batch file did: 1 runs the installer and then
// the launcher again, which finds the record the installer left; 2 plays
// without sound; 3 plays the installed game in its directory; 0 and 7 end.
// The game runs in DOSBox, or in Wine when the settings say so, on the
// launcher's own drive table.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

#include "dos_state.h"
#include "dosbox.h"
#include "drive_table.h"
#include "drives.h"
#include "ending_signals.h"
#include "launcher_status.h"
#include "process.h"
#include "settings.h"

namespace play {

namespace {

using namespace handover;

// The play command's own statuses, beside the launcher's that it passes
// on: those of a failure, as a shell gives them.
enum : int {
    FAILED = 1,
    USAGE = 2,
    CANNOT_EXECUTE = 126,
    NOT_FOUND = 127,
    BY_SIGNAL = 128,  // + the signal's number
};

constexpr std::size_t SETTINGS_LIMIT = 64 * 1024;

// A Ctrl-C or Ctrl-\ that ended a child ends us the same way, as it ends a
// shell script, once all is tidied up.
int key_signal = 0;

// Says why the play command ends, and gives the status it ends with.
int fail(int status, const std::string& message)
{
    std::fprintf(stderr, "brumvel-play: %s\n", message.c_str());
    return status;
}

struct Play {
    Settings settings;
    std::string launcher;
    std::string emulator;  // its executable
    std::string prefix;    // the drive table's, absolute; empty when there is none
    std::string distribution;  // the current directory, links resolved
};

// The launcher's executable, or why there is none.
bool find_launcher(std::string& launcher, std::string& error)
{
    if (const char* setting = std::getenv("BRUMVEL_LAUNCHER"); setting != nullptr && *setting != '\0') {
        launcher = find_program(setting);
        error = "cannot find the launcher " + std::string(setting) + " (named by BRUMVEL_LAUNCHER) on PATH";
    } else {
        std::string beside = own_directory() + "/brumvel";
        launcher = is_executable_file(beside) ? beside : find_program("brumvel");
        error = "cannot find the launcher brumvel beside brumvel-play or on PATH (BRUMVEL_LAUNCHER names it)";
    }
    return !launcher.empty();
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
                    "cannot run " + program + ": " + std::strerror(outcome.error));
    }
    if (outcome.signal == SIGINT || outcome.signal == SIGQUIT) {
        key_signal = outcome.signal;
        return 0;
    }
    if (outcome.signal != 0) {
        return fail(BY_SIGNAL + outcome.signal, program + " was ended by signal " + std::to_string(outcome.signal) +
                                                    " (" + strsignal(outcome.signal) + ")");
    }
    return -1;
}

std::string with_nosound(const Play& play)
{
    return play.settings.nosound.empty() ? play.settings.game : play.settings.game + " " + play.settings.nosound;
}

// How a run in the emulator went: the emulator's own exit status once it
// ran and ended by itself, else the status to end with, its message given.
struct Step {
    int status;
    bool ran = false;
};

Step step_of(const Outcome& outcome, const std::string& program)
{
    int status = ended_badly(outcome, program);
    return status < 0 ? Step{outcome.status, true} : Step{status};
}

// Wine given a directory that lies on no drive of the prefix would start
// the program elsewhere: that is said before it runs, with the line that
// makes a drive. The prefix is the player's, never changed here.
Step in_wine(const Play& play, const std::string& command, const std::string& directory)
{
    if (place_on_drives(drive_table_drives(play.prefix), directory).letter == 0) {
        std::string line = wine_drive_line(play.prefix, directory);
        return {fail(FAILED, "Wine cannot reach " + directory + ": it lies on no drive of the prefix; " +
                                 (line.empty() ? "no letter is left for one" : "make one with: " + line))};
    }
    std::vector<std::string> argv = command_words(command);
    argv.insert(argv.begin(), play.emulator);
    return step_of(run_program(argv, directory, {"WINEPREFIX=" + play.prefix}), play.emulator);
}

Step in_dosbox(const Play& play, const DosboxRun& run)
{
    Outcome outcome;
    std::string error;
    if (!run_dosbox(play.emulator, run, outcome, error)) {
        return {fail(FAILED, error)};
    }
    return step_of(outcome, play.emulator);
}

// The installer and the game without an installation run in the
// distribution directory: on its own drive when it lies on one that DOSBox
// can reach it through, else on a letter of its own.
Step in_dosbox_here(const Play& play, const std::string& command, bool sound)
{
    const std::string& directory = play.distribution;
    DosboxRun run{dosbox_drives(play.prefix), {}, command, sound};
    run.current = place_on_drives(run.mounts, directory);
    const Drive* drive = find_drive(run.mounts, run.current.letter);
    if (drive == nullptr || !unreachable_in_dosbox(drive->root, run.current).empty()) {
        run.current = DosPlace{free_letter(play.prefix), {}};
        if (run.current.letter == 0) {
            return {fail(FAILED, "no drive letter is left for the distribution directory")};
        }
        run.mounts.push_back({run.current.letter, directory});
    }
    return in_dosbox(play, run);
}

Step install(const Play& play)
{
    if (play.settings.emulator == Settings::Emulator::wine) {
        return in_wine(play, play.settings.install, play.distribution);
    }
    if (play.prefix.empty()) {
        return {fail(FAILED, "there is no drive table for the installer to write to: set WINEPREFIX or HOME")};
    }
    if (find_drive(dosbox_drives(play.prefix), 'C') == nullptr) {
        return {fail(FAILED, "the drive table has no drive C:, where the installer leaves its record: make " +
                                 drive_table_entry(play.prefix, 'C') + " a directory or a link to one")};
    }
    return in_dosbox_here(play, play.settings.install, true);
}

Step play_without_installing(const Play& play)
{
    if (play.settings.emulator == Settings::Emulator::wine) {
        return in_wine(play, with_nosound(play), play.distribution);
    }
    return in_dosbox_here(play, with_nosound(play), false);
}

// In the directory that the launcher handed over: the state file names it
// on the host and as the current drive's directory.
Step play_installed(const Play& play)
{
    std::string path = state_file_path(play.prefix);
    std::string text, error;
    if (play.prefix.empty() || !read_regular_file(path, STATE_FILE_LIMIT, text, error)) {
        return {fail(FAILED, "the launcher handed over the game's directory, but " +
                                 (play.prefix.empty() ? "there is no drive table" : error))};
    }
    DosState state;
    if (!parse_state(text, state) || state.drives.empty()) {
        return {fail(FAILED, path + " does not name the game's directory")};
    }
    if (play.settings.emulator == Settings::Emulator::wine) {
        return in_wine(play, play.settings.game, state.host_directory);
    }
    DosboxRun run{dosbox_drives(play.prefix), state.drives.front(), play.settings.game, true};
    std::string game_directory = dos_path(run.current.letter, run.current.below);
    const Drive* drive = find_drive(run.mounts, run.current.letter);
    if (drive == nullptr) {
        return {fail(FAILED, "DOSBox cannot be given the game's directory " + game_directory +
                                 (run.current.letter == 'Z' ? ": Z: is DOSBox's own drive" : ""))};
    }
    if (std::string why = unreachable_in_dosbox(drive->root, run.current); !why.empty()) {
        return {fail(FAILED, "DOSBox cannot reach the game's directory " + game_directory + ": " + why)};
    }
    return in_dosbox(play, run);
}

int run()
{
    Play play;
    std::string text, error;
    if (access(SETTINGS_FILE, F_OK) != 0 && errno == ENOENT) {
        return fail(FAILED, std::string("no ") + SETTINGS_FILE +
                                " here: start brumvel-play in the game's distribution directory");
    }
    if (!read_regular_file(SETTINGS_FILE, SETTINGS_LIMIT, text, error) ||
        !parse_settings(text, SETTINGS_FILE, play.settings, error)) {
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
    play.distribution = current_directory();
    if (play.distribution.empty()) {
        return fail(FAILED, std::string("cannot tell the current directory: ") + std::strerror(errno));
    }
    play.prefix = absolute_prefix(drive_table_prefix(), play.distribution);
    if (wine && play.prefix.empty()) {
        return fail(FAILED, "there is no drive table for Wine: set WINEPREFIX or HOME");
    }
    for (;;) {
        Outcome outcome = run_program({play.launcher});
        if (int status = ended_badly(outcome, play.launcher); status >= 0) {
            return status;
        }
        switch (outcome.status) {
        case LAUNCHER_EXITED:
        case LAUNCHER_FAILED:  // the launcher's message stays on the screen
            return outcome.status;
        case LAUNCHER_INSTALL_AND_PLAY:
            // Once installed, the launcher finds the record and answers
            // LAUNCHER_INSTALLED.
            if (Step step = install(play); !step.ran || step.status != 0) {
                return step.ran ? fail(step.status, play.emulator + " ended with status " +
                                                        std::to_string(step.status) + " after the installer")
                                : step.status;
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

int main(int argc, char**)
{
    if (argc > 1) {
        std::fputs("usage: brumvel-play\n"
                   "Starts the game's menu; run it in the game's distribution directory.\n",
                   stderr);
        return play::USAGE;
    }
    play::take_signals();
    int status;
    try {
        status = play::run();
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
