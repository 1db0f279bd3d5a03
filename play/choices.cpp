#include "choices.h"

#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "dos_state.h"
#include "host.h"
#include "launcher_status.h"
#include "plan.h"
#include "process.h"
#include "regular_file.h"
#include "run.h"

namespace play {

namespace {

constexpr int MENU_COLUMNS = 80;

// The width of the terminal, as the launcher asks it; 0 when there is none.
int terminal_columns()
{
    int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    winsize size{};
    bool known = fd >= 0 && ioctl(fd, TIOCGWINSZ, &size) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return known ? size.ws_col : 0;
}

Result<ProgramEnd> planned_and_run(Session& session, const Choice& choice)
{
    const handover::DosState* handed_over = std::get_if<PlayInstalled>(&choice) != nullptr
                                                ? &std::get<PlayInstalled>(choice).handed_over
                                                : nullptr;
    Host host = read_host(session.prefix.path, session.game.distribution, session.dosbox_keys.configuration_name,
                          handed_over != nullptr ? *handed_over : handover::DosState{});
    Result<Plan> plan = make_plan(choice, session.game, host, session.emulator);
    if (!plan) {
        return plan.failure();
    }
    bool in_dosbox = std::holds_alternative<DosboxPlan>(*plan);
    return run_plan(*plan, session.emulator, in_dosbox ? session.dosbox_log() : nullptr);
}

// The game's end as the command's: its status, after what did not go well.
Result<int> played(const Result<ProgramEnd>& end)
{
    if (!end) {
        return end.failure();
    }
    if (end->trouble) {
        return Failure{end->status, *end->trouble};
    }
    return end->status;
}

// After a failed installer the message stays on the terminal until the
// user has read it.
void wait_for_enter()
{
    if (!isatty(STDIN_FILENO)) {
        return;
    }
    tell(Message("press Enter to go back to the menu"));
    char byte = 0;
    while (pending_signal() == 0 && byte != '\n') {
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, -1) > 0 && read(STDIN_FILENO, &byte, 1) <= 0) {
            return;
        }
    }
}

// The place the launcher handed over, from the state file it left.
Result<handover::DosState> handed_over(const PlayPrefix& prefix)
{
    Message but("the launcher handed over the game's directory, but ");
    if (prefix.path.empty()) {
        return Failure{FAILED, Message(but, "there is no drive table")};
    }
    std::string path = handover::state_file_path(prefix.path);
    Result<std::string> text = read_regular_file(path, handover::STATE_FILE_LIMIT);
    if (!text) {
        return Failure{FAILED, Message(but, text.failure().message)};
    }
    handover::DosState state;
    if (!handover::parse_state(*text, state) || state.drives.empty()) {
        return Failure{FAILED, Message(path, " does not name the game's directory")};
    }
    return state;
}

} // namespace

Result<int> run_launcher(Session& session)
{
    if (Result<> enterable = check_enterable(session.launcher_directory()); !enterable) {
        return enterable.failure();
    }
    std::vector<std::string> environment;
    if (!session.prefix.path.empty()) {
        environment.push_back("WINEPREFIX=" + session.prefix.path);
    }
    Outcome outcome = run_program({session.launcher}, session.launcher_directory(), environment);
    if (std::optional<Failure> failure = failure_of(outcome, session.launcher)) {
        return *failure;
    }
    // The launcher refuses a screen narrower than the menu with a line of
    // its own, not ended, and the status of Exit.
    if (int columns = terminal_columns(); outcome.status == handover::LAUNCHER_EXITED && columns > 0 &&
                                          columns < MENU_COLUMNS) {
        std::fputs("\n", stdout);
        std::fflush(stdout);
        return Failure{FAILED, Message("the terminal is ", columns, " columns wide: the menu needs ", MENU_COLUMNS)};
    }
    return outcome.status;
}

Result<> install(Session& session)
{
    Result<ProgramEnd> end = planned_and_run(session, Install{});
    if (!end) {
        return end.failure();
    }
    if (end->trouble || end->status != 0) {
        tell(end->trouble ? *end->trouble : Message("the installer ended with status ", end->status));
        wait_for_enter();
    }
    return {};
}

Result<int> play_without_sound(Session& session) { return played(planned_and_run(session, PlayWithoutSound{})); }

Result<int> play_installed(Session& session)
{
    Result<handover::DosState> state = handed_over(session.prefix);
    if (!state) {
        return state.failure();
    }
    return played(planned_and_run(session, PlayInstalled{*state}));
}

} // namespace play
