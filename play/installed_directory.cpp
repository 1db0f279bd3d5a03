/*
 * Works out which directory of drive C the game was installed in, and writes the install record
 * for it. directory_to_record takes the user's setting or else asks compare_drive_c, which tests
 * the directories of the later snapshot with holds_program and keeps the shallowest that gained
 * the program. record_installation then writes the resulting DOS path, once the launcher could
 * enter it. Names are compared by dos_match throughout, and paths inside a snapshot are relative
 * to its root, which is the empty path.
 */
#include "installed_directory.h"

#include <algorithm>

#include "dos_lookup.h"
#include "text.h"
#include "dos_state.h"
#include "install_record.h"
#include "plan.h"

namespace play {

namespace {

constexpr const char* EXTENSIONS[] = {".COM", ".EXE", ".BAT"};  // in the order DOS tries them
constexpr std::size_t NAMES_SHOWN = 8;  // of what was found, in a message

std::vector<std::string> split_path(const std::string& path) { return split(path, '/'); }

// The entry of names (a directory's files, or its directories) that DOS
// reaches by name; others are the directory's other entries, where a twin
// in another case would hide it.
const std::string* dos_match(const std::vector<std::string>& names, const std::vector<std::string>& others,
                             const std::string& name)
{
    // The first match is kept while the search goes on, because a second one, or one of the other
    // kind, makes the name ambiguous. Files "Game.exe" and "GAME.EXE" together give nothing, and
    // so does a file "GAME.EXE" beside a directory "game.exe".
    const std::string* found = nullptr;
    for (const std::vector<std::string>* list : {&names, &others}) {
        for (const std::string& entry : *list) {
            if (handover::same_dos_name(entry, name)) {
                if (found != nullptr || list == &others) {
                    return nullptr;  // DOSBox shows neither by its name
                }
                found = &entry;
            }
        }
    }
    return found != nullptr && is_dos_name(*found) ? found : nullptr;
}

bool holds_file(const DirectoryListing& listing, const std::string& name)
{
    // A name without a dot is looked for with the extensions alone: for "GAME", a file "game.exe"
    // counts, but a file called just "GAME" does not.
    if (name.find('.') != std::string::npos) {
        return dos_match(listing.files, listing.directories, name) != nullptr;
    }
    return std::ranges::any_of(EXTENSIONS, [&](const char* extension) {
        return dos_match(listing.files, listing.directories, name + extension) != nullptr;
    });
}

std::string dos_path_on_c(const std::vector<std::string>& below) { return handover::dos_path('C', below); }

// "C:\A, C:\B and 3 more".
Message listed(const std::vector<std::vector<std::string>>& directories)
{
    Message text;
    for (std::size_t i = 0; i < directories.size() && i < NAMES_SHOWN; ++i) {
        text += i == 0 ? Message() : Message(", ");
        text += dos_path_on_c(directories[i]);
    }
    // Ten directories give the first eight, then " and 2 more".
    if (directories.size() > NAMES_SHOWN) {
        text += Message(" and ", directories.size() - NAMES_SHOWN, " more");
    }
    return text;
}

Message how_to_name_it()
{
    return Message("; name the game's directory with a line \"installs-to = C:\\DIR\" in the game's settings");
}

} // namespace

// The path returned has at least one name, which callers rely on when they take its last element
// or its size less one. For "@BIN\GAME /S" the "@" is skipped, the blank ends the word, and the
// path is BIN, GAME.
std::optional<GameProgram> game_program(const std::string& command)
{
    std::size_t start = command.find_first_not_of(" \t");
    if (start == std::string::npos) {
        return std::nullopt;
    }
    start += command[start] == '@' ? 1 : 0;  // a batch file's line that is not echoed
    std::size_t end = std::min(command.find_first_of(" \t/<>|", start), command.size());
    std::string word = command.substr(start, end - start);
    if (word.size() >= 2 && word[1] == ':') {
        return std::nullopt;
    }
    GameProgram program;
    // The bound includes the word's end, so that an empty word or a closing backslash yields an
    // empty name and is refused: in "BIN\" the second round starts at 4, the word's size. After
    // the last name, at is one past the size and the loop ends.
    for (std::size_t at = 0; at <= word.size();) {
        std::size_t next = std::min(word.find('\\', at), word.size());
        std::string name = word.substr(at, next - at);
        if (name.empty() || name == "." || name == "..") {
            return std::nullopt;
        }
        program.path.push_back(std::move(name));
        at = next + 1;
    }
    return program;
}

// Follows the program's directories down from path, going on with the snapshot's own spelling,
// since DOS matching may find "bin" for BIN. For path "GAMES" and the program BIN\GAME it looks up
// "GAMES/bin", then the file there.
bool holds_program(const DriveSnapshot& snapshot, const std::string& path, const GameProgram& program)
{
    std::string directory = path;
    for (std::size_t i = 0; i + 1 < program.path.size(); ++i) {
        const DirectoryListing* listing = snapshot.find(directory);
        const std::string* name =
            listing == nullptr ? nullptr : dos_match(listing->directories, listing->files, program.path[i]);
        if (name == nullptr) {
            return false;
        }
        // The root is the empty path, so a name directly below it gets no slash in front.
        directory = directory.empty() ? *name : directory + "/" + *name;
    }
    const DirectoryListing* listing = snapshot.find(directory);
    return listing != nullptr && holds_file(*listing, program.path.back());
}

std::variant<Installed, Untold> compare_drive_c(const DriveSnapshot& before, const DriveSnapshot& after,
                                                const std::string& game_command)
{
    std::optional<GameProgram> program = game_program(game_command);
    if (!program) {
        return Untold{Untold::Why::no_program, {}};
    }
    // A name missing from a snapshot that is not whole might still be on the drive, so an old
    // directory could pass for a new one; nothing is compared then.
    if (!before.whole() || !after.whole()) {
        return Untold{Untold::Why::too_large, {}};
    }
    std::vector<const DirectoryListing*> holding;
    std::vector<std::vector<std::string>> new_at_top;
    for (const DirectoryListing& listing : after.listings()) {
        bool is_new = before.find(listing.path) == nullptr;
        // A directory that was there before counts if it did not hold the program then, so
        // installing into an existing directory is recognised, while an older copy of the game
        // elsewhere is passed over.
        if (holds_program(after, listing.path, *program) &&
            (is_new || !holds_program(before, listing.path, *program))) {
            holding.push_back(&listing);
        }
        std::size_t slash = listing.path.rfind('/');
        // Keeps a new directory only if its parent was there before. When GAMES existed and the
        // installer made GAMES/NEW and GAMES/NEW/DATA, just GAMES/NEW is listed.
        if (is_new && before.find(slash == std::string::npos ? "" : listing.path.substr(0, slash)) != nullptr) {
            new_at_top.push_back(split_path(listing.path));
        }
    }
    if (holding.empty()) {
        return Untold{Untold::Why::not_found, new_at_top};
    }
    // The root has depth 0, "MYGAME" 1 and "GAMES/NEW" 2; without the special case the root would
    // tie with the directories right below it.
    auto depth = [](const DirectoryListing* listing) {
        return listing->path.empty() ? 0 : std::ranges::count(listing->path, '/') + 1;
    };
    auto shallowest = std::ranges::min(holding, {}, depth);
    std::vector<std::vector<std::string>> found;
    for (const DirectoryListing* listing : holding) {
        // Deeper copies drop out here: MYGAME wins over MYGAME/BACKUP, but MYGAME and OTHER, both
        // at depth 1, leave the answer untold.
        if (depth(listing) == depth(shallowest)) {
            found.push_back(split_path(listing->path));
        }
    }
    if (found.size() > 1) {
        return Untold{Untold::Why::several, found};
    }
    return Installed{found.front()};
}

Result<std::string> directory_to_record(const Setting& installs_to, const DriveSnapshot& before,
                                        const DriveSnapshot& after, const std::string& game_command)
{
    // The setting is brought into the record's form before it is tested: "c:/mygame/" becomes
    // "C:\mygame". Only the drive letter changes case.
    if (!installs_to.value.empty()) {
        std::string directory = installs_to.value;
        std::ranges::replace(directory, '/', '\\');
        directory[0] = handover::ascii_upper(directory[0]);
        // "C:\" is three characters long and keeps its backslash, without which it would no longer
        // name the root.
        if (directory.size() > 3 && directory.back() == '\\') {
            directory.pop_back();
        }
        if (!handover::compose_install_record(directory)) {
            return Failure{FAILED, Message(installs_to.where, ": installs-to = ", installs_to.value,
                                           " is no directory that the install record can hold: a drive letter, "
                                           "a colon, a backslash and the names on the way, in at most ",
                                           handover::INSTALL_RECORD_SIZE - 1, " bytes, such as C:\\GAMES\\MYGAME")};
        }
        return directory;
    }
    std::variant<Installed, Untold> told = compare_drive_c(before, after, game_command);
    if (const Installed* installed = std::get_if<Installed>(&told)) {
        return dos_path_on_c(installed->below);
    }
    const Untold& untold = std::get<Untold>(told);
    Message message("the installer left no install record, and where it installed the game cannot be told: ");
    // Untold does not carry the program, so it is parsed again for the message. The name stays
    // empty when there is none, and the case for that quotes the whole command line instead.
    std::optional<GameProgram> program = game_program(game_command);
    std::string name = program ? program->path.back() : "";
    switch (untold.why) {
    case Untold::Why::not_found:
        message += Message("no directory on drive C holds the game's program ", name, " that did not before");
        message += untold.found.empty() ? Message(", and the installer made none")
                                        : Message("; the installer made ", listed(untold.found));
        break;
    case Untold::Why::several:
        message += Message("the game's program ", name, " is in ", listed(untold.found));
        break;
    case Untold::Why::too_large:
        message += Message("drive C holds more names than are compared");
        break;
    case Untold::Why::no_program:
        message += Message("the game's command line ", game_command, " names no program in its directory");
        break;
    }
    message += how_to_name_it();
    return Failure{FAILED, message};
}

bool directory_holds_game(const std::string& directory, const std::string& game_command)
{
    std::optional<GameProgram> program = game_program(game_command);
    if (!program) {
        return false;
    }
    // The snapshot goes no deeper than the program's own directories: depth 0 for GAME, 1 for
    // BIN\GAME. The directory itself is the snapshot's root, hence the empty path below, and a
    // snapshot that fails counts as not holding the game.
    Result<DriveSnapshot> listed = snapshot_drive(directory, {.depth = program->path.size() - 1});
    return listed && holds_program(*listed, "", *program);
}

// Both checks come before the write, so a missing drive C or a directory that the launcher cannot
// enter leaves the drive as it was.
Result<> record_installation(const std::vector<handover::Drive>& drives, const std::string& directory,
                             const Setting& installs_to)
{
    auto drive_c = std::ranges::find(drives, 'C', &handover::Drive::letter);
    if (drive_c == drives.end()) {
        return Failure{FAILED, Message("there is no drive C for the install record of ", directory)};
    }
    if (!handover::install_record_directory(drives, {}, directory)) {
        Message message("cannot record the installation in ", directory, ": the launcher cannot enter it");
        // The setting is mentioned only when it has a place to point to; a directory found by
        // comparison may come without one.
        if (!installs_to.where.empty()) {
            message += Message(" (installs-to, ", installs_to.where, ")");
        }
        return Failure{FAILED, message};
    }
    if (int error = handover::write_install_record(drive_c->root, directory); error != 0) {
        return Failure{FAILED, Message("cannot write the install record ", drive_c->root, "/",
                                       handover::INSTALL_RECORD_NAME, ": ", cause(error))};
    }
    return {};
}

} // namespace play
