/*
 * Keeps a directory for each game below "games", finds them again and removes them. Such a
 * directory is either a drive table of its own, made by make_game_table, or a note from
 * note_record_made of an install record on the user's prefix. installed_games reads both kinds
 * back, and describe, plan_removal and removal_question work from what it found. Separately, a
 * mark file records which one game has taken over the shared drive C, and adopt_shared_drive
 * writes it.
 */
#include "game_tables.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_lookup.h"
#include "drive_snapshot.h"
#include "drive_table.h"
#include "install_record.h"
#include "installed_directory.h"
#include "regular_file.h"
#include "text.h"
#include "whole_file.h"

namespace play {

namespace {

constexpr std::size_t READABLE_PART = 24;
constexpr std::size_t NOTE_LIMIT = 64 * 1024;  // a game file or a note: a line or two of paths

bool exists(const std::string& path)
{
    // lstat, so that a link counts as there even when its target is gone.
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// The lines of a small file the command wrote; none when it cannot be read
// (a regular file only: nothing there may make the command wait).
std::vector<std::string> lines_in(const std::string& path)
{
    Result<std::string> text = read_regular_file(path, NOTE_LIMIT);
    return text ? lines_of(*text) : std::vector<std::string>{};
}

Result<> write_lines(const std::string& path, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    if (int error = handover::write_whole_file(path, text); error != 0) {
        return Failure{FAILED, Message("cannot write ", path, ": ", cause(error))};
    }
    return {};
}

const handover::Drive* drive_c_of(const std::vector<handover::Drive>& drives)
{
    // The pointer leads into drives, so the caller's vector must outlive it and stay unchanged.
    auto drive = std::ranges::find(drives, 'C', &handover::Drive::letter);
    return drive == drives.end() ? nullptr : &*drive;
}

// The record on a prefix's drive C and where it leads, into game.
void read_record(const std::string& prefix, InstalledGame& game)
{
    std::vector<handover::Drive> drives = handover::drive_table_drives(prefix);
    const handover::Drive* drive_c = drive_c_of(drives);
    // Without a drive C the game's fields stay empty, which describe shows as not installed.
    if (drive_c == nullptr) {
        return;
    }
    // Set even when there is no record, as the drive was found.
    game.drive_c = drive_c->root;
    game.record = handover::read_install_record(drive_c->root);
    if (game.record) {
        game.installed = handover::install_record_directory(drives, {}, *game.record);
    }
}

std::string record_file(const std::string& drive_c)
{
    return drive_c + "/" + handover::dos_entry(drive_c, handover::INSTALL_RECORD_NAME);
}

} // namespace

std::string games_directory(const std::string& data) { return data + "/games"; }

std::string game_key(std::string_view identity)
{
    // With no slash, rfind gives npos, and adding one wraps to 0: the whole identity is taken.
    std::string_view last = identity.substr(identity.rfind('/') + 1);
    std::string key;
    for (char c : last.substr(0, READABLE_PART)) {
        // A dot in first place becomes "_", because installed_games skips names that begin with a
        // dot.
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '-' || (c == '.' && !key.empty());
        key += plain ? c : '_';
    }
    // The hash is of the whole identity, so "/a/Brumvel CD" and "/b/Brumvel CD" share the readable
    // part "Brumvel_CD" but not the key's end.
    return (key.empty() ? "game" : key) + "-" + hash_name(identity);
}

GameTable game_table(const std::string& data, std::string_view identity)
{
    // Only works out the paths; nothing is made here.
    std::string prefix = games_directory(data) + "/" + game_key(identity);
    return {prefix, prefix + "/drive_c", prefix + "/game", prefix + "/made"};
}

Result<> make_game_table(const GameTable& table, std::string_view identity, const std::string& shared_drive_c)
{
    std::error_code failure;
    std::filesystem::create_directories(table.prefix.substr(0, table.prefix.rfind('/')), failure);
    std::string temporary = table.prefix + ".XXXXXX";
    if (failure || mkdtemp(temporary.data()) == nullptr) {
        return Failure{FAILED, Message("cannot make the drive table ", table.prefix, ": ",
                                       failure ? cause(failure.value()) : cause(errno))};
    }
    // installed_games tells an adopted table by this target: anything but "../drive_c" means the
    // shared drive. The two places must agree on the text.
    std::string link_target = shared_drive_c.empty() ? "../drive_c" : shared_drive_c;
    // On the shared drive no drive_c directory is made, as the link leads elsewhere. The table is
    // filled under its temporary name, so that the rename shows it complete or not at all.
    bool whole = (!shared_drive_c.empty() || mkdir((temporary + "/drive_c").c_str(), 0777) == 0) &&
                 mkdir((temporary + "/dosdevices").c_str(), 0777) == 0 &&
                 symlink(link_target.c_str(), (temporary + "/dosdevices/c:").c_str()) == 0 &&
                 handover::write_whole_file(temporary + "/game", std::string(identity) + "\n") == 0;
    bool made = whole && rename(temporary.c_str(), table.prefix.c_str()) == 0;
    // Kept before the clean-up below, which may change errno.
    int error = errno;
    if (!made) {
        std::filesystem::remove_all(temporary, failure);
    }
    // A finished table already in place makes the rename fail with one of these errors, and that
    // table is kept. The check of whole keeps an error from an earlier step from passing as this
    // case.
    if (made || (whole && (error == EEXIST || error == ENOTEMPTY))) {
        return {};  // made, or made by another run meanwhile
    }
    return Failure{FAILED, Message("cannot make the drive table ", table.prefix, ": ", cause(error))};
}

std::string adopted_mark(const std::string& data) { return data + "/adopted"; }

bool adopts_shared_drive(const std::string& adopted_by, const std::string& key, bool record_holds_program)
{
    // A game that adopted the drive before may do so again, which lets an interrupted adoption be
    // completed.
    return (adopted_by.empty() || adopted_by == key) && record_holds_program;
}

Result<bool> adopt_shared_drive(const std::string& data, std::string_view identity, const std::string& game_command)
{
    std::vector<std::string> mark = lines_in(adopted_mark(data));
    std::string key = game_key(identity);
    // A mark that exists but yields no line gives "?", which equals no key since each key holds a
    // "-". The drive then counts as taken by another game.
    std::string adopted_by = mark.empty() ? (exists(adopted_mark(data)) ? "?" : "") : mark.front();
    InstalledGame shared;
    read_record(data, shared);
    bool holds = shared.installed && directory_holds_game(*shared.installed, game_command);
    if (!adopts_shared_drive(adopted_by, key, holds)) {
        return false;
    }
    // The mark goes first: if the run ends before the table is made, this game can still finish
    // later and no other can claim the drive in between.
    if (Result<> marked = write_lines(adopted_mark(data), {key}); !marked) {
        return marked.failure();
    }
    if (Result<> made = make_game_table(game_table(data, identity), identity, shared.drive_c); !made) {
        return made.failure();
    }
    return true;
}

Result<> note_record_made(const GameTable& table, std::string_view identity, const std::string& user_prefix,
                          const std::string& record)
{
    std::error_code failure;
    std::filesystem::create_directories(table.prefix, failure);
    if (failure) {
        return Failure{FAILED, Message("cannot make ", table.prefix, ": ", cause(failure.value()))};
    }
    // The identity is written before the note, so a run cut short between them leaves a game that
    // is listed by name as not installed.
    if (Result<> written = write_lines(table.identity, {std::string(identity)}); !written) {
        return written;
    }
    // Exactly two lines, prefix then record; installed_games ignores a note of any other length.
    return write_lines(table.made, {user_prefix, record});
}

std::vector<InstalledGame> installed_games(const std::string& data)
{
    std::vector<InstalledGame> games;
    std::vector<std::string> mark = lines_in(adopted_mark(data));
    // The shared drive is an entry of its own only until a game adopts it; after that it appears
    // through that game's table. The entry gets no key, by which the functions below recognise it.
    if (mark.empty() && !exists(adopted_mark(data)) && exists(handover::drive_table_entry(data, 'C'))) {
        InstalledGame shared;
        shared.directory = data;
        read_record(data, shared);
        if (shared.record) {
            games.push_back(shared);
        }
    }
    std::string directory = games_directory(data);
    // When opendir fails the pointer is null, closedir is not called and the loop below does not
    // run.
    std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(directory.c_str()), closedir);
    while (const dirent* entry = listing ? readdir(listing.get()) : nullptr) {
        std::string key = entry->d_name;
        std::string path = directory + "/" + key;
        struct stat status;
        // A table on its way into place (mkdtemp's) is no game yet.
        if (key[0] == '.' || ::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            (key.size() > 7 && key[key.size() - 7] == '.')) {
            // The suffix is a dot and six characters: in "game-1.Ab12Cd", 13 long, the dot is at
            // 13 - 7 = 6. The first test also drops "." and "..".
            continue;
        }
        InstalledGame game;
        game.key = key;
        game.directory = path;
        std::vector<std::string> identity = lines_in(path + "/game");
        game.identity = identity.empty() ? "" : identity.front();
        std::vector<std::string> made = lines_in(path + "/made");
        game.own_table = exists(handover::drive_table_entry(path, 'C'));
        if (game.own_table) {
            std::error_code unreadable;
            std::string target = std::filesystem::read_symlink(handover::drive_table_entry(path, 'C'), unreadable);
            // A link that cannot be read is not taken for an adopted one.
            game.adopted = !unreadable && target != "../drive_c";
            read_record(path, game);
            if (game.adopted && game.record) {
                // Named only for an adopted table: on a drive of the game's own the record goes
                // with the directory.
                game.record_file = record_file(game.drive_c);
            }
        } else if (made.size() == 2) {
            game.user_prefix = made[0];
            game.noted = made[1];
            read_record(game.user_prefix, game);
            // A record that has changed since the note may belong to another install, so it is not
            // put up for removal.
            if (game.record == game.noted) {
                game.record_file = record_file(game.drive_c);
            }
        }
        games.push_back(game);
    }
    // The shared drive, whose key is empty, comes first.
    std::ranges::sort(games, {}, &InstalledGame::key);
    return games;
}

Removal plan_removal(const InstalledGame& game, const std::string& menu_entry)
{
    Removal removal;
    // Without a key the directory is the whole data directory, which must not be put on the list.
    if (!game.key.empty()) {
        removal.removed.push_back(game.directory);
    }
    if (!game.record_file.empty()) {
        removal.removed.push_back(game.record_file);
    }
    if (!menu_entry.empty()) {
        removal.removed.push_back(menu_entry);
    }
    // Here the game's files lie on a drive that others may use too, so they are reported as kept
    // and not deleted.
    if ((game.adopted || !game.user_prefix.empty()) && game.installed) {
        removal.kept.push_back(*game.installed);
    }
    return removal;
}

Result<> remove_game(const Removal& removal)
{
    // Stops at the first failure and leaves the later paths in place. remove_all deletes a link
    // and not its target, so an adopted table goes while the shared drive stays.
    for (const std::string& path : removal.removed) {
        std::error_code failure;
        std::filesystem::remove_all(path, failure);
        // A path that is already gone counts as removed, so a removal can be repeated.
        if (failure && failure != std::errc::no_such_file_or_directory) {
            return Failure{FAILED, Message("cannot remove ", path, ": ", cause(failure.value()))};
        }
    }
    return {};
}

Message describe(const InstalledGame& game)
{
    Message line = game.key.empty()        ? Message("the shared drive C of earlier versions")
                   : game.identity.empty() ? Message("a game of unknown directory")
                                           : Message(game.identity);
    // The first case that fits wins: a replaced record is told as such before its directory is
    // looked at.
    if (!game.record) {
        line += Message(": not installed");
    } else if (!game.user_prefix.empty() && game.record != game.noted) {
        line += Message(": its record on ", game.user_prefix, " was replaced, and now names ", *game.record);
    } else if (!game.installed) {
        line += Message(": its record names ", *game.record, ", which is not there");
    } else {
        line += Message(": installed in ", *game.record);
    }
    if (game.adopted) {
        line += Message(", on the shared drive C of earlier versions");
    }
    if (!game.user_prefix.empty()) {
        line += Message(", on the prefix ", game.user_prefix);
    }
    return line += Message(" (", game.key.empty() ? game.directory : game.key, ")");
}

Message removal_question(const InstalledGame& game, const Removal& removal)
{
    Message question("remove ", game.identity.empty() ? game.key : game.identity, "? This removes:\n");
    // Shows the same list that remove_game works through, so the question and the deletion agree.
    for (const std::string& path : removal.removed) {
        question += Message("  ", path, "\n");
    }
    if (!removal.kept.empty()) {
        question += Message("and keeps, as it did not make them:\n");
        for (const std::string& path : removal.kept) {
            question += Message("  ", path, "\n");
        }
    }
    return question += Message("Remove? [y/N] ");
}

bool is_yes(std::string_view answer)
{
    // " Yes " counts as "yes"; an empty answer is a no.
    std::string word = ascii_lower(trimmed(answer));
    return word == "y" || word == "yes";
}

bool confirmed(const Message& question)
{
    // With no terminal to answer on, the removal goes ahead unasked.
    if (!isatty(STDIN_FILENO)) {
        return true;
    }
    // The question goes to standard error, apart from anything written to standard output.
    std::fputs(("brumvel-play: " + question.text()).c_str(), stderr);
    std::fflush(stderr);
    std::string answer;
    char byte;
    // Read byte by byte so that nothing after the newline is consumed. End of input, an error or
    // 64 bytes also end the answer.
    while (answer.size() < 64 && read(STDIN_FILENO, &byte, 1) == 1 && byte != '\n') {
        answer += byte;
    }
    return is_yes(answer);
}

} // namespace play
