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

#include "dosbox.h"
#include "drive_table.h"
#include "drives.h"
#include "process.h"
#include "settings.h"

namespace {

constexpr std::size_t SMALL_FILE = 64 * 1024;  // more than any settings or drive state

// A Ctrl-C or Ctrl-\ that ended a child ends us the same way, as it ends a
// shell script, once all is tidied up.
int key_signal = 0;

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
};

std::string find_launcher()
{
    if (const char* setting = std::getenv("BRUMVEL_LAUNCHER"); setting != nullptr && *setting != '\0') {
        return find_program(setting);
    }
    std::string beside = own_directory() + "/brumvel";
    return access(beside.c_str(), X_OK) == 0 ? beside : find_program("brumvel");
}

// The status to end with when the program did not end by itself; -1 when
// it did, with its exit status.
int ended_badly(const Outcome& outcome, const std::string& program)
{
    if (pending_signal() != 0) {
        return 0;  // main ends by it
    }
    if (!outcome.started) {
        return fail(outcome.error == ENOENT ? 127 : 126, "cannot run " + program + ": " + std::strerror(outcome.error));
    }
    if (outcome.signal == SIGINT || outcome.signal == SIGQUIT) {
        key_signal = outcome.signal;
        return 0;
    }
    if (outcome.signal != 0) {
        return fail(128 + outcome.signal, program + " was ended by signal " + std::to_string(outcome.signal) + " (" +
                                              strsignal(outcome.signal) + ")");
    }
    return -1;
}

std::string with_nosound(const Play& play)
{
    return play.settings.nosound.empty() ? play.settings.game : play.settings.game + " " + play.settings.nosound;
}

// How a run in the emulator went: the emulator's own exit status once it
// ended by itself, else the status to end with, its message given.
struct Step {
    bool ran;
    int status;
};

Step step_of(const Outcome& outcome, const std::string& program)
{
    int status = ended_badly(outcome, program);
    return status < 0 ? Step{true, outcome.status} : Step{false, status};
}

Step failed(const std::string& message) { return {false, fail(1, message)}; }

Step in_wine(const Play& play, const std::string& command, const std::string& directory)
{
    std::vector<std::string> argv = command_words(command);
    argv.insert(argv.begin(), play.emulator);
    return step_of(run_program(argv, directory, {"WINEPREFIX=" + play.prefix}), play.emulator);
}

Step in_dosbox(const Play& play, const DosboxRun& run)
{
    Outcome outcome;
    std::string error;
    if (!run_dosbox(play.emulator, run, outcome, error)) {
        return failed(error);
    }
    return step_of(outcome, play.emulator);
}

// The installer and the game without an installation run in the
// distribution directory: on its own drive when it lies on one that DOSBox
// can reach it through, else on a letter of its own.
Step in_dosbox_here(const Play& play, const std::string& command, bool sound)
{
    char* here = realpath(".", nullptr);
    if (here == nullptr) {
        return failed(std::string("cannot tell the current directory: ") + std::strerror(errno));
    }
    std::string directory = here;
    std::free(here);
    DosboxRun run{dosbox_drives(play.prefix), {}, command, sound};
    run.current = place_of(run.mounts, directory);
    const Drive* drive = find_drive(run.mounts, run.current.letter);
    if (drive == nullptr || !unreachable_in_dosbox(drive->root, run.current).empty()) {
        run.current = DosPlace{free_letter(play.prefix), {}};
        if (run.current.letter == 0) {
            return failed("no drive letter is left for the distribution directory");
        }
        run.mounts.push_back({run.current.letter, directory});
    }
    return in_dosbox(play, run);
}

Step install(const Play& play)
{
    if (play.settings.emulator == Settings::Emulator::wine) {
        return in_wine(play, play.settings.install, "");
    }
    if (play.prefix.empty()) {
        return failed("there is no drive table for the installer to write to: set WINEPREFIX or HOME");
    }
    if (find_drive(dosbox_drives(play.prefix), 'C') == nullptr) {
        return failed("the drive table has no drive C:, where the installer leaves its record: make " +
                      drive_table_entry(play.prefix, 'C') + " a directory or a link to one");
    }
    return in_dosbox_here(play, play.settings.install, true);
}

Step play_without_installing(const Play& play)
{
    if (play.settings.emulator == Settings::Emulator::wine) {
        return in_wine(play, with_nosound(play), "");
    }
    return in_dosbox_here(play, with_nosound(play), false);
}

// In the directory that the launcher handed over: the drive state's first
// line is its host directory, its second the DOS path.
Step play_installed(const Play& play)
{
    std::string state = dos_state_path(play.prefix);
    std::string text, error;
    if (play.prefix.empty() || !read_regular_file(state, SMALL_FILE, text, error)) {
        return failed("the launcher handed over the game's directory, but " +
                      (play.prefix.empty() ? "there is no drive table" : error));
    }
    std::size_t first_end = text.find('\n');
    std::size_t second_end = first_end == std::string::npos ? first_end : text.find('\n', first_end + 1);
    if (second_end == std::string::npos) {
        return failed(state + " does not name the game's directory");
    }
    if (play.settings.emulator == Settings::Emulator::wine) {
        return in_wine(play, play.settings.game, text.substr(0, first_end));
    }
    std::string dos_path = text.substr(first_end + 1, second_end - first_end - 1);
    DosboxRun run{dosbox_drives(play.prefix), {}, play.settings.game, true};
    const Drive* drive = parse_dos_path(dos_path, run.current) ? find_drive(run.mounts, run.current.letter) : nullptr;
    if (drive == nullptr) {
        return failed("DOSBox cannot be given the game's directory " + dos_path +
                      (run.current.letter == 'Z' ? ": Z: is DOSBox's own drive" : ""));
    }
    if (std::string why = unreachable_in_dosbox(drive->root, run.current); !why.empty()) {
        return failed("DOSBox cannot reach the game's directory " + dos_path + ": " + why);
    }
    return in_dosbox(play, run);
}

int play()
{
    Play play;
    std::string text, error;
    if (access(SETTINGS_FILE, F_OK) != 0 && errno == ENOENT) {
        return fail(1, std::string("no ") + SETTINGS_FILE +
                           " here: start brumvel-play in the game's distribution directory");
    }
    if (!read_regular_file(SETTINGS_FILE, SMALL_FILE, text, error) ||
        !parse_settings(text, SETTINGS_FILE, play.settings, error)) {
        return fail(1, error);
    }
    play.launcher = find_launcher();
    if (play.launcher.empty()) {
        return fail(127, "cannot find the launcher brumvel beside brumvel-play or on PATH "
                         "(BRUMVEL_LAUNCHER names it)");
    }
    bool wine = play.settings.emulator == Settings::Emulator::wine;
    play.emulator = find_program(wine ? "wine" : "dosbox");
    if (play.emulator.empty()) {
        return fail(127, wine ? "wine is not on PATH: install the Debian package wine"
                              : "dosbox is not on PATH: install the Debian package dosbox");
    }
    play.prefix = absolute_prefix();
    if (wine && play.prefix.empty()) {
        return fail(1, "there is no drive table for Wine: set WINEPREFIX or HOME");
    }
    for (;;) {
        Outcome outcome = run_program({play.launcher});
        if (int status = ended_badly(outcome, play.launcher); status >= 0) {
            return status;
        }
        switch (outcome.status) {
        case 0:
        case 7:  // the launcher's message stays on the screen
            return outcome.status;
        case 1:
            // Once installed, the launcher finds the record and answers 3.
            if (Step step = install(play); !step.ran || step.status != 0) {
                return step.ran ? fail(step.status, play.emulator + " ended with status " +
                                                        std::to_string(step.status) + " after the installer")
                                : step.status;
            }
            break;
        case 2:
            return play_without_installing(play).status;
        case 3:
            return play_installed(play).status;
        default:
            return fail(outcome.status, "the launcher ended with unknown status " + std::to_string(outcome.status));
        }
    }
}

} // namespace

int main(int argc, char**)
{
    if (argc > 1) {
        std::fputs("usage: brumvel-play\n"
                   "Starts the game's menu; run it in the game's distribution directory.\n",
                   stderr);
        return 2;
    }
    take_signals();
    int status;
    try {
        status = play();
    } catch (const std::bad_alloc&) {
        status = fail(1, "out of memory");
    } catch (const std::exception& exception) {
        status = fail(1, exception.what());
    }
    if (int signal = pending_signal() != 0 ? pending_signal() : key_signal; signal != 0) {
        end_by_signal(signal);
    }
    return status;
}
