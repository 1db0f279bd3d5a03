#include "choices.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "dos_state.h"
#include "drive_c_record.h"
#include "drive_snapshot.h"
#include "game_tables.h"
#include "host.h"
#include "installed_directory.h"
#include "launcher_status.h"
#include "launcher_texts.h"
#include "menu_entry.h"
#include "plan.h"
#include "prefix.h"
#include "process.h"
#include "regular_file.h"
#include "run.h"
#include "setup_answers.h"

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

// What the player reads before DOSBox starts: the set-up's answers, and
// once in the session why the game's music will not sound.
void tell_before_run(Session& session, const OwnLayer& own)
{
    if (!own.setup_answers.empty()) {
        tell(terminal_message(own.setup_answers));
    }
    if (!own.music_notice.empty()) {
        session.tell_once(own.music_notice);
    }
}

// The host as the choice's step sees it.
Host host_now(Session& session, const Choice& choice)
{
    const PlayInstalled* installed = std::get_if<PlayInstalled>(&choice);
    Host host = read_host(session.prefix.path, session.game.distribution, session.dosbox_keys.configuration_name,
                          installed != nullptr ? installed->handed_over : handover::DosState{});
    if (session.game.settings.emulator == Settings::Emulator::dosbox) {
        host.layer = session.dosbox_layer_facts(host.user_dosbox_configuration);
    }
    return host;
}

Result<ProgramEnd> planned_and_run(Session& session, const Choice& choice, const Host& host)
{
    Result<Plan> plan = make_plan(choice, session.game, host, session.emulator);
    if (!plan) {
        return plan.failure();
    }
    const DosboxPlan* in_dosbox = std::get_if<DosboxPlan>(&*plan);
    if (in_dosbox != nullptr) {
        tell_before_run(session, in_dosbox->own);
    }
    return run_plan(*plan, session.emulator, in_dosbox != nullptr ? session.dosbox_log() : nullptr);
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
    while (byte != '\n' && wait_readable(STDIN_FILENO)) {
        if (read(STDIN_FILENO, &byte, 1) <= 0) {
            return;
        }
    }
}

// Each drive's current directory, as the launcher left them in its state
// file and the next launcher takes them over.
std::vector<handover::DosPlace> current_directories(const std::string& prefix)
{
    Result<std::string> text = read_regular_file(handover::state_file_path(prefix), handover::STATE_FILE_LIMIT);
    handover::DosState state;
    return text && handover::parse_state(*text, state) ? state.drives : std::vector<handover::DosPlace>{};
}

// Drive C as the installer finds it, for one that leaves no record: not
// listed when installs-to says where it installs.
Result<DriveSnapshot> drive_c_before(const Host& host, const Settings& settings)
{
    const handover::Drive* drive_c = host.table.drive('C');
    if (drive_c == nullptr || !settings.installs_to.value.empty()) {
        return DriveSnapshot{};
    }
    return snapshot_drive(drive_c->root);
}

// After an installer that ended well: its record, or one written for it
// where it installed the game, so that the launcher finds the game
// installed. On a drive C that other games share, another game's record is
// never replaced.
Result<> record_the_installation(Session& session, const Result<DriveSnapshot>& before)
{
    const Settings& settings = session.game.settings;
    handover::DriveTable table = handover::read_drive_table(session.prefix.path);
    RecordOnDriveC record = record_on_drive_c(table, current_directories(session.prefix.path), settings);
    const handover::Drive* drive_c = table.drive('C');
    if (record.whose == RecordOnDriveC::Whose::this_games || drive_c == nullptr) {
        return {};
    }
    if (record.whose == RecordOnDriveC::Whose::another_games) {
        return Failure{FAILED, Message("the installer left no install record, and the one on drive C, naming ",
                                       record.path, ", is another game's: it stays as it is")};
    }
    if (!before) {
        return Failure{FAILED, Message("the installer left no install record, and drive C could not be listed "
                                       "before it ran: ",
                                       before.failure().message, "; name the game's directory with installs-to")};
    }
    Result<DriveSnapshot> after = settings.installs_to.value.empty() ? snapshot_drive(drive_c->root) : DriveSnapshot{};
    if (!after) {
        return after.failure();
    }
    Result<std::string> directory = directory_to_record(settings.installs_to, *before, *after, settings.game.value);
    if (!directory) {
        return directory.failure();
    }
    if (Result<> recorded = record_installation(table.drives, *directory, settings.installs_to); !recorded) {
        return recorded;
    }
    if (session.prefix.given) {
        GameTable own = game_table(play_data_directory(), identity(session.game));
        if (Result<> noted = note_record_made(own, identity(session.game), session.prefix.path, *directory); !noted) {
            return noted;
        }
    }
    tell(Message("the installer left no install record: wrote one for ", *directory));
    return {};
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
    const std::string& game_command = session.game.settings.game.value;
    std::vector<std::string> environment;
    RecordOnDriveC record;
    std::optional<PrivateDirectory> view;  // the table without another game's record
    if (!session.prefix.path.empty()) {
        handover::DriveTable table = session.table_before_menu ? std::move(*session.table_before_menu)
                                                               : handover::read_drive_table(session.prefix.path);
        session.table_before_menu.reset();
        record = record_on_drive_c(table, current_directories(session.prefix.path), session.game.settings);
        std::string prefix = session.prefix.path;
        if (record.whose == RecordOnDriveC::Whose::another_games) {
            tell(another_games_record(record, game_command));
            Result<PrivateDirectory> made = table_without_record(table);
            if (!made) {
                return made.failure();
            }
            view.emplace(std::move(*made));
            prefix = view->path() + "/prefix";
        }
        environment.push_back("WINEPREFIX=" + prefix);
    }
    // What the menu will not find, said before it is shown, and not when
    // the launcher finds the game installed and shows none.
    if (record.whose != RecordOnDriveC::Whose::this_games && !session.texts_told) {
        for (const Message& missing : missing_texts(session.launcher_directory(),
                                                    session.texts ? session.game.discs.front().image : "")) {
            tell(missing);
        }
        session.texts_told = true;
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
    Host host = host_now(session, Install{});
    Result<DriveSnapshot> before = drive_c_before(host, session.game.settings);
    Result<ProgramEnd> end = planned_and_run(session, Install{}, host);
    if (!end) {
        return end.failure();
    }
    if (end->trouble || end->status != 0) {
        tell(end->trouble ? *end->trouble : Message("the installer ended with status ", end->status));
        wait_for_enter();
    } else if (Result<> recorded = record_the_installation(session, before); !recorded) {
        tell(recorded.failure().message);
        wait_for_enter();
    }
    return {};
}

Result<int> play_without_sound(Session& session)
{
    return played(planned_and_run(session, PlayWithoutSound{}, host_now(session, PlayWithoutSound{})));
}

Result<int> play_installed(Session& session)
{
    Result<handover::DosState> state = handed_over(session.prefix);
    if (!state) {
        return state.failure();
    }
    if (session.game.settings.menu_entry) {
        make_menu_entry(session.game);
    }
    PlayInstalled installed{*state};
    return played(planned_and_run(session, installed, host_now(session, installed)));
}

} // namespace play
