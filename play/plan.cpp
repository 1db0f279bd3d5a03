#include "plan.h"

#include <algorithm>
#include <cstring>

#include "cd_mount.h"

namespace play {

namespace {

using handover::Drive;

bool is_dos_character(unsigned char c)
{
    // Not "%": DOSBox runs its commands as a batch file, which expands it.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$&'()-@^_`{}~", c) != nullptr;
}

// The first letter from D: that the table has no entry for; 0 when there
// is none.
char free_letter(const handover::DriveTable& table)
{
    for (char letter = 'D'; letter < 'Z'; ++letter) {
        if (table.letters.find(letter) == std::string::npos) {
            return letter;
        }
    }
    return 0;
}

// Why DOSBox cannot reach the place by its names; empty when it can.
Message unreachable_in_dosbox(const Host& host, const DosPlace& place)
{
    DosPlace along{place.letter, {}};
    for (const std::string& name : place.below) {
        along.below.push_back(name);
        if (!is_dos_name(name)) {
            return Message("\"", name, "\" is not a DOS name");
        }
        if (std::find(host.case_twinned.begin(), host.case_twinned.end(), along) != host.case_twinned.end()) {
            return Message("\"", name, "\" differs only in case from another name beside it");
        }
    }
    return {};
}

// A word as a shell reads it back: as it is when it holds nothing a shell
// would take apart, else in single quotes.
std::string shell_word(const std::string& word)
{
    bool plain = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                         "0123456789/._+-:,@%=") == std::string::npos;
    if (plain) {
        return word;
    }
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Wine runs a program in a directory only when it lies on a drive of the
// prefix; elsewhere it starts it in its own Windows directory. The prefix
// is the player's, never changed here: the refusal gives the shell line
// that makes a drive for the directory, Wine's own z: for the whole file
// system, or when z: is taken, the first free letter for the directory
// alone.
Result<Plan> wine_plan(const std::string& role, const std::string& command, const std::string& directory,
                     const Host& host, const std::string& emulator)
{
    const handover::DriveTable& table = host.table;
    if (table.prefix.empty()) {
        return Failure{FAILED, Message("there is no drive table for Wine: set WINEPREFIX or HOME")};
    }
    if (handover::place_on_drives(table.drives, directory).letter == 0) {
        bool z_taken = table.letters.find('Z') != std::string::npos;
        char letter = z_taken ? free_letter(table) : 'Z';
        Message remedy = letter == 0 ? Message("no letter is left for one")
                                     : Message("make one with: ", "ln -s " + shell_word(z_taken ? directory : "/") +
                                                                      " " +
                                                                      shell_word(handover::drive_table_entry(
                                                                          table.prefix, letter)));
        return Failure{FAILED,
                       Message("Wine cannot reach ", directory, ": it lies on no drive of the prefix; ", remedy)};
    }
    std::vector<std::string> arguments = command_words(command);
    arguments.insert(arguments.begin(), emulator);
    return Plan(WinePlan{role, arguments, directory, {"WINEPREFIX=" + table.prefix}});
}

// The mounts of every DOSBox run: the table's drives, and the CD-ROM
// drives after them, the game's CD made current when there is one.
Result<DosboxPlan> dosbox_plan(const std::string& role, const std::string& command, bool sound, const Game& game,
                             const Host& host)
{
    if (Result<> shown = display_for_dosbox(host.display); !shown) {
        return shown.failure();
    }
    DosboxPlan plan{role, {}, {}, command, sound, host.user_dosbox_configuration, game.settings.dosbox};
    Result<CdDrives> cd = cd_drives(game, host, free_letter(host.table));
    if (!cd) {
        return cd.failure();
    }
    for (const Drive& drive : dosbox_drives(host.table)) {
        if (!cd->takes(drive.letter)) {
            plan.mounts.push_back({drive.letter, drive.root});
        }
    }
    plan.mounts.insert(plan.mounts.end(), cd->mounts.begin(), cd->mounts.end());
    plan.files = cd->files;
    if (cd->game_letter != 0) {
        plan.current = DosPlace{cd->game_letter, {}};
    }
    return plan;
}

// The installer and the game without an installation run in the
// distribution directory.
Result<Plan> plan_in_distribution(const std::string& role, const std::string& command, bool sound, const Game& game,
                             const Host& host)
{
    Result<DosboxPlan> plan = dosbox_plan(role, command, sound, game, host);
    if (!plan) {
        return plan.failure();
    }
    if (plan->current.letter == 0) {
        std::vector<Drive> drives = dosbox_drives(host.table);
        plan->current = handover::place_on_drives(drives, game.distribution);
        if (plan->current.letter == 0 || !unreachable_in_dosbox(host, plan->current).empty()) {
            plan->current = DosPlace{free_letter(host.table), {}};
            if (plan->current.letter == 0) {
                return Failure{FAILED, Message("no drive letter is left for the distribution directory")};
            }
            plan->mounts.push_back({plan->current.letter, game.distribution});
        }
    }
    return Plan(*plan);
}

Result<Plan> installer_plan(const Game& game, const Host& host, const std::string& emulator)
{
    if (game.settings.emulator == Settings::Emulator::wine) {
        return wine_plan("the installer", game.settings.install.value, game.distribution, host, emulator);
    }
    if (host.table.prefix.empty()) {
        return Failure{FAILED, Message("there is no drive table for the installer to write to: set WINEPREFIX or HOME")};
    }
    return plan_in_distribution("the installer", game.settings.install.value, true, game, host);
}

Result<Plan> soundless_plan(const Game& game, const Host& host, const std::string& emulator)
{
    if (game.settings.emulator == Settings::Emulator::wine) {
        return wine_plan("the game", with_nosound(game.settings), game.distribution, host, emulator);
    }
    return plan_in_distribution("the game", with_nosound(game.settings), false, game, host);
}

// In the directory that the launcher handed over: the state file names it
// on the host and as the current drive's directory.
Result<Plan> installed_plan(const handover::DosState& state, const Game& game, const Host& host,
                            const std::string& emulator)
{
    if (game.settings.emulator == Settings::Emulator::wine) {
        return wine_plan("the game", game.settings.game.value, state.host_directory, host, emulator);
    }
    Result<DosboxPlan> plan = dosbox_plan("the game", game.settings.game.value, true, game, host);
    if (!plan) {
        return plan.failure();
    }
    plan->current = state.drives.front();
    std::string directory = handover::dos_path(plan->current.letter, plan->current.below);
    std::vector<Drive> drives = dosbox_drives(host.table);
    if (std::none_of(drives.begin(), drives.end(), [&](const Drive& drive) { return drive.letter == plan->current.letter; })) {
        return Failure{FAILED, Message("DOSBox cannot be given the game's directory ", directory,
                                       plan->current.letter == 'Z' ? ": Z: is DOSBox's own drive" : "")};
    }
    if (Message why = unreachable_in_dosbox(host, plan->current); !why.empty()) {
        return Failure{FAILED, Message("DOSBox cannot reach the game's directory ", directory, ": ", why)};
    }
    return Plan(*plan);
}

} // namespace

bool is_dos_name(const std::string& name)
{
    std::size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    auto all_dos = [](const std::string& part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return is_dos_character(static_cast<unsigned char>(c)); });
    };
    return !base.empty() && base.size() <= 8 && extension.size() <= 3 &&
           (dot == std::string::npos || !extension.empty()) && all_dos(base) && all_dos(extension);
}

Result<Plan> make_plan(const Choice& choice, const Game& game, const Host& host, const std::string& emulator)
{
    struct Planner {
        const Game& game;
        const Host& host;
        const std::string& emulator;
        Result<Plan> operator()(const Install&) const { return installer_plan(game, host, emulator); }
        Result<Plan> operator()(const PlayWithoutSound&) const { return soundless_plan(game, host, emulator); }
        Result<Plan> operator()(const PlayInstalled& installed) const
        {
            return installed_plan(installed.handed_over, game, host, emulator);
        }
    };
    Result<Plan> plan = std::visit(Planner{game, host, emulator}, choice);
    if (DosboxPlan* dosbox = plan ? std::get_if<DosboxPlan>(&*plan) : nullptr) {
        dosbox->own = own_dosbox_layer(host.layer, game.settings,
                                       {std::holds_alternative<Install>(choice), dosbox->sound, dosbox->command});
    }
    return plan;
}

} // namespace play
