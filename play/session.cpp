/*
 * Gathers everything one play command needs and checks it before the first menu. start_session
 * runs a chain in which the first failure ends the start and is returned: HOME, the game's
 * settings, launcher, emulator, CD images, prefix, and last the checks for DOSBox or Wine. The
 * steps fill one Session, and later steps read what earlier ones put there, so their order counts.
 * The log, the player's machine and the list of told messages are filled on demand afterwards and
 * kept for the rest of the session.
 */
#include "session.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "drive_table.h"
#include "launcher_texts.h"
#include "process.h"

namespace play {

namespace {

// A name found from the caller's directory, here, means the same wherever
// the program is then run.
std::string from(const std::string& here, const std::string& name)
{
    // The whole "or" chain is the condition. With here "/home/u", "bin/x" becomes "/home/u/bin/x";
    // an empty name stays empty and is not turned into the directory itself.
    return name.empty() || name[0] == '/' || here.empty() ? name : here + "/" + name;
}

// A relative HOME, from which the play command's own directories and
// DOSBox's file are found, is taken once against the caller's directory,
// for the play command and every program it starts alike.
void take_home_from(const std::string& here)
{
    // An unset or empty HOME is left as it is. The 1 makes setenv replace the value, and setenv
    // copies the string, so the temporary may go.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0' && home[0] != '/' && !here.empty()) {
        setenv("HOME", from(here, home).c_str(), 1);
    }
}

Result<std::string> find_launcher(const std::string& here)
{
    // Set but empty counts as unset. A setting that names no program is a failure, with no falling
    // back to the launcher beside the command.
    if (const char* setting = std::getenv("BRUMVEL_LAUNCHER"); setting != nullptr && *setting != '\0') {
        if (std::string launcher = find_program(setting); !launcher.empty()) {
            return from(here, launcher);
        }
        return Failure{NOT_FOUND, Message("cannot find the launcher ", setting, " (named by BRUMVEL_LAUNCHER) on PATH")};
    }
    std::optional<std::string> own = own_directory();
    std::string beside = own ? *own + "/brumvel" : "";
    // The launcher beside this command wins over one on PATH; PATH is searched when the command's
    // own directory is unknown or holds no such executable.
    std::string launcher = own && is_executable_file(beside) ? beside : find_program("brumvel");
    if (launcher.empty()) {
        return Failure{NOT_FOUND, Message("cannot find the launcher brumvel beside brumvel-play or on PATH "
                                          "(BRUMVEL_LAUNCHER names it)")};
    }
    return from(here, launcher);
}

Result<std::string> find_emulator(const Settings& settings, const std::string& here)
{
    bool wine = settings.emulator == Settings::Emulator::wine;
    std::string emulator = find_program(wine ? "wine" : "dosbox");
    if (emulator.empty()) {
        return Failure{NOT_FOUND, wine ? Message("wine is not on PATH: install the Debian package wine")
                                       : Message("dosbox is not on PATH: install the Debian package dosbox")};
    }
    return from(here, emulator);
}

// The CD's images, each checked, before anything is made on drive C: the
// music decoded then, once, for every later run; and the launcher's texts
// out of them. Wine is given no images.
Result<> take_cd_images(Session& session)
{
    Game& game = session.game;
    // game.image is an image played as the CD itself, which leaves Wine nothing to run from; hence
    // a failure here, not the quiet return below.
    if (game.settings.emulator == Settings::Emulator::wine && !game.image.empty()) {
        return Failure{FAILED, Message("a CD image plays in DOSBox alone, not with \"emulator = wine\"")};
    }
    // DOSBox goes on when the images come from the "cdrom" setting or from game.image; either is
    // enough.
    if (game.settings.emulator == Settings::Emulator::wine ||
        (game.settings.cdrom != Settings::Cdrom::image && game.image.empty())) {
        return {};
    }
    Result<std::vector<std::string>> images = cd_images(game);
    if (!images) {
        return images.failure();
    }
    Result<std::vector<Disc>> discs = read_discs(*images);
    if (!discs) {
        // When the one image is game.image itself, the failure stands alone. Otherwise the images
        // came from a settings line, and the message starts with that line's place.
        bool given = images->size() == 1 && images->front() == game.image;
        return Failure{FAILED, given ? discs.failure().message
                                     : Message(game.settings.image.where, ": ", discs.failure().message)};
    }
    game.discs = *discs;
    give_music(game.discs);
    Result<std::optional<PrivateDirectory>> texts = texts_out_of_images(game);
    if (!texts) {
        return texts.failure();
    }
    // The outer star opens the Result, the inner one the optional. The directory is moved into the
    // session, which owns it from then on, and launcher_directory() then answers with its path.
    if (*texts) {
        session.texts.emplace(std::move(**texts));
    }
    return {};
}

void tell_made(const PlayPrefix& prefix)
{
    switch (prefix.made) {
    case PlayPrefix::Made::fresh:
        tell(Message("made a drive table for this game, with drive C: in ", prefix.path, "/drive_c"));
        break;
    case PlayPrefix::Made::adopted:
        tell(Message("the drive C that every game shared before, ",
                     handover::resolved_path(prefix.path + "/dosdevices/c:").value_or(""),
                     ", holds this game's installation: it is this game's drive C now, and every other game gets "
                     "one of its own"));
        break;
    case PlayPrefix::Made::no:
        break;
    }
}

// What the menu must not be shown without, for DOSBox: drive C, every
// DOSBox setting known to DOSBox, the CD's images.
Result<> check_for_dosbox(Session& session)
{
    const std::string& prefix = session.prefix.path;
    // The test for an empty path also guards the arrow: start_session fills table_before_menu only
    // when there is a path. Without a path, DOSBox goes on with no check of drive C, while Wine is
    // refused.
    if (!prefix.empty() && session.table_before_menu->drive('C') == nullptr) {
        return Failure{FAILED, Message("the drive table ", prefix,
                                       " has no drive C:, where installers install and leave their record: make ",
                                       handover::drive_table_entry(prefix, 'C'), " a directory or a link to one")};
    }
    Result<DosboxKeys> keys = learn_dosbox_keys(session.emulator);
    if (!keys) {
        return keys.failure();
    }
    // Kept in the session because dosbox_layer_facts needs the same keys to read the user's DOSBox
    // file.
    session.dosbox_keys = *keys;
    return known_to_dosbox(session.game.settings.dosbox, session.dosbox_keys);
}

} // namespace

const DosboxLog* Session::dosbox_log()
{
    // A null log_ alone would mean "not tried yet". without_log_ remembers a failed opening, so
    // that it is neither tried nor told again at the next run.
    if (!log_ && !without_log_) {
        log_ = std::make_unique<DosboxLog>();
        if (Result<> opened = log_->open(); !opened) {
            tell(Message(opened.failure().message, ": DOSBox's messages are kept only while it runs"));
            log_.reset();
            without_log_ = true;
        }
    }
    return log_.get();
}

LayerFacts Session::dosbox_layer_facts(const std::string& user_file)
{
    if (!machine_) {
        machine_ = read_machine();
    }
    // Read anew at each call, unlike the machine above, so a change the user makes between two
    // runs counts in the next.
    Result<std::vector<DosboxEntry>> user = read_user_dosbox_file(user_file, dosbox_keys);
    if (!user) {
        tell_once(Message(user.failure().message, ": the command's DOSBox defaults take it as setting nothing"));
    }
    const char* home = std::getenv("HOME");
    // A HOME that is still relative here gives no user directory, just as an unset one does.
    std::string user_directory = home != nullptr && home[0] == '/' ? std::string(home) + "/.dosbox" : "";
    return LayerFacts{dosbox_keys, user ? *user : std::vector<DosboxEntry>{}, user_directory, *machine_};
}

void Session::tell_once(const Message& message)
{
    // Messages are the same when their whole text is; two that differ only in a file name are both
    // told.
    if (std::find(told_.begin(), told_.end(), message.text()) == told_.end()) {
        told_.push_back(message.text());
        tell(message);
    }
}

Result<Session> start_session(const std::string& given)
{
    std::string here = handover::current_directory();
    // Must come before read_game and choose_prefix, so that whatever they look up under HOME is
    // already absolute.
    take_home_from(here);
    Result<Game> game = read_game(given);
    if (!game) {
        return game.failure();
    }
    // The session holds its own copy of the game. From here on session.game is the one to use, for
    // take_cd_images writes the discs into it.
    Session session(*game);
    Result<std::string> launcher = find_launcher(here);
    if (!launcher) {
        return launcher.failure();
    }
    session.launcher = *launcher;
    Result<std::string> emulator = find_emulator(session.game.settings, here);
    if (!emulator) {
        return emulator.failure();
    }
    session.emulator = *emulator;
    if (Result<> images = take_cd_images(session); !images) {
        return images.failure();
    }
    Result<PlayPrefix> prefix = choose_prefix(here, identity(session.game), session.game.settings.game.value);
    if (!prefix) {
        return prefix.failure();
    }
    session.prefix = *prefix;
    tell_made(session.prefix);
    if (!session.prefix.path.empty()) {
        // Must follow choose_prefix, which settles the path, and precede check_for_dosbox, which
        // looks in this table for drive C.
        session.table_before_menu = handover::read_drive_table(session.prefix.path);
    }
    if (session.game.settings.emulator == Settings::Emulator::wine) {
        if (session.prefix.path.empty()) {
            return Failure{FAILED, Message("there is no drive table for Wine: set WINEPREFIX or HOME")};
        }
    } else if (Result<> checked = check_for_dosbox(session); !checked) {
        return checked.failure();
    }
    return session;
}

} // namespace play
