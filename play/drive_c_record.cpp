/*
 * Decides whose install record lies on drive C and, for another game's, builds a drive table that
 * hides it. record_on_drive_c follows the record to a directory and looks there for the game's
 * program. When it answers another_games, another_games_record words the notice and
 * table_without_record makes the prefix to use instead.
 */
#include "drive_c_record.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "install_record.h"
#include "installed_directory.h"
#include "plan.h"
#include "settings.h"

namespace play {

RecordOnDriveC record_on_drive_c(const handover::DriveTable& table, const std::vector<handover::DosPlace>& current,
                                 const Settings& settings)
{
    const std::string& game_command = settings.game.value;
    const handover::Drive* drive_c = table.drive('C');
    std::optional<std::string> path = drive_c != nullptr ? handover::read_install_record(drive_c->root) : std::nullopt;
    std::optional<std::string> directory =
        path ? handover::install_record_directory(table.drives, current, *path) : std::nullopt;
    // A record that leads to no directory counts as none, just like a missing drive C or record.
    if (!directory) {
        return {};
    }
    // A program by a name DOS cannot hold, or none that the command line
    // tells, cannot be looked for: the record is taken as the game's, as
    // the launcher takes it.
    std::optional<GameProgram> program = game_program(game_command);
    bool tellable = settings.emulator == Settings::Emulator::dosbox && program &&
                    std::ranges::all_of(program->path, is_dos_name);
    // The directory is searched only when the program can be told; otherwise the record counts as
    // this game's.
    bool ours = !tellable || directory_holds_game(*directory, game_command);
    return {ours ? RecordOnDriveC::Whose::this_games : RecordOnDriveC::Whose::another_games, *path};
}

Message another_games_record(const RecordOnDriveC& record, const std::string& game_command)
{
    std::vector<std::string> words = command_words(game_command);
    return Message("the install record on drive C names ", record.path, ", which holds no ",
                   words.empty() ? "" : words.front(), ": it is another game's, so this game's menu is shown");
}

Result<PrivateDirectory> table_without_record(const handover::DriveTable& table)
{
    Result<PrivateDirectory> directory = make_private_directory();
    if (!directory) {
        return directory.failure();
    }
    std::string prefix = directory->path() + "/prefix";
    // Parents come first, since mkdir makes one level at a time.
    for (const std::string& made : {prefix, prefix + "/dosdevices", prefix + "/drive_c"}) {
        if (mkdir(made.c_str(), 0700) != 0) {
            return Failure{FAILED, Message("cannot make ", made, ": ", cause(errno))};
        }
    }
    for (const handover::Drive& drive : table.drives) {
        // A relative link is resolved from the directory that holds it: from dosdevices this is
        // the new, empty drive_c. The other drives keep the roots they have in the table.
        std::string target = drive.letter == 'C' ? "../drive_c" : drive.root;
        std::string entry = handover::drive_table_entry(prefix, drive.letter);
        if (symlink(target.c_str(), entry.c_str()) != 0) {
            return Failure{FAILED, Message("cannot make ", entry, ": ", cause(errno))};
        }
    }
    // The caller must keep this object for as long as the prefix is in use.
    return directory;
}

} // namespace play
