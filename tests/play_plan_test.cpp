// The plan as a table of cases: a drive table, what else is known of the
// host and the game, and the user's choice, against what DOSBox or Wine
// would be given, written as one line a case.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cue_sheet.h"
#include "plan.h"
#include "synthesizer.h"

namespace {

using namespace play;

// A mount as the plan's line shows it: "C=/p/c"; "D=cdrom:/cd:LABEL",
// with ":usecd N" for a real drive; "D=image:cd1.cue,cd2.iso".
std::string described(const Mount& mount)
{
    std::string line = std::string(1, mount.letter) + "=";
    switch (mount.kind) {
    case Mount::Kind::directory: return line + mount.root;
    case Mount::Kind::cdrom:
        // The colon before the label stays even when the label is empty, as in "D=cdrom:/cd:". A
        // negative sdl_drive stands for no drive that DOSBox plays, while 0 is a real one and is
        // shown.
        return line + "cdrom:" + mount.root + ":" + mount.label +
               (mount.sdl_drive < 0 ? "" : ":usecd " + std::to_string(mount.sdl_drive));
    case Mount::Kind::image: break;
    }
    line += "image:";
    for (const std::string& image : mount.images) {
        // The last image is known by its address and not by its value, so two images of the same
        // name would still be separated by a comma.
        line += image + (&image == &mount.images.back() ? "" : ",");
    }
    return line;
}

// The plan in a line: DOSBox's mounts, where the program runs, its command
// and whether it has sound, and the files that the run writes first ("a>/x"
// a link, "a~300" 300 frames of silence, "a" a text); or Wine's command
// line and directory; or the refusal's status and message.
std::string described(const Result<Plan>& plan)
{
    if (!plan) {
        return "refused " + std::to_string(plan.failure().status) + ": " + plan.failure().message.text();
    }
    if (const WinePlan* wine = std::get_if<WinePlan>(&*plan)) {
        std::string line = "wine";
        // Argument 0, the emulator, is skipped, so the expected lines begin with a plain "wine"
        // whatever path the test passes.
        for (std::size_t i = 1; i < wine->arguments.size(); ++i) {
            line += " " + wine->arguments[i];
        }
        // Only the first environment entry is shown, so WINEPREFIX has to come first in the plan.
        // With at(), an empty list throws instead of being read past its end.
        return line + " in " + wine->directory + " with " + wine->environment.at(0);
    }
    const DosboxPlan& dosbox = std::get<DosboxPlan>(*plan);
    std::string line;
    for (const Mount& mount : dosbox.mounts) {
        line += described(mount) + " ";
    }
    // An empty list of directories gives the drive's root, "D:\", and one with GAMES and NEW1
    // gives "C:\GAMES\NEW1". Sound is mentioned only where it is off.
    line += "at " + handover::dos_path(dosbox.current.letter, dosbox.current.below) + " run " + dosbox.command +
            (dosbox.sound ? "" : " without sound") + " (" + dosbox.role + ")";
    for (const PrivateFile& file : dosbox.files) {
        // The first file, again known by its address, opens the list with "writing"; without files
        // the line ends at the role.
        line += (&file == &dosbox.files.front() ? " writing " : " ") + file.name;
        switch (file.kind) {
        case PrivateFile::Kind::link: line += ">" + file.content; break;
        case PrivateFile::Kind::silence: line += "~" + std::to_string(file.frames); break;
        // A text shows by its name alone, so these lines check that a cue sheet is written and in
        // which place, but not what it contains.
        case PrivateFile::Kind::text: break;
        }
    }
    return line;
}

// One row of a table. The members are filled in order, so a row that needs nothing unusual can end
// after the plan and leave the function null.
struct Case {
    const char* what;
    Choice choice;
    // The table: a letter and its directory, or "" for an entry that leads
    // nowhere; the prefix is /p.
    std::vector<std::pair<char, std::string>> table;
    // The distribution directory, which game_of puts into the Game; "/cd" is just a path here and
    // makes nothing a CD by itself.
    std::string distribution;
    // The line expected, as described() or described_own() writes it, depending on the test that
    // holds the row.
    std::string plan;
    // The rest of what is known, changed from the usual by some cases.
    void (*know)(Game&, Host&) = nullptr;
};

// Every entry's letter goes into letters, but only one with a directory becomes a drive. So {'D',
// ""} gives no mount and still keeps D: from being handed out as free. The display is set because
// a DOSBox plan is refused without one.
Host host_of(const Case& c)
{
    Host host;
    host.table.prefix = "/p";
    host.display.display = ":0";
    for (const auto& [letter, root] : c.table) {
        host.table.letters += letter;
        if (!root.empty()) {
            host.table.drives.push_back({letter, root});
        }
    }
    return host;
}

// The same three commands for every row; nosound is the text put after the game's command, giving
// "GAME.EXE /nosound" when it is played without sound. The second string of each pair does not
// show in the plan's line.
Game game_of(const Case& c)
{
    Game game{c.distribution, {}};
    game.settings.install = {"INSTALL.EXE", "x:1"};
    game.settings.game = {"GAME.EXE", "x:2"};
    game.settings.nosound = {"/nosound", "x:3"};
    return game;
}

// Where the launcher handed over, both as a host directory and as a DOS letter with the
// directories below it. The DOSBox rows show the DOS side only; the host's counts in the Wine row
// that passes its own.
handover::DosState state(char letter, std::vector<std::string> below, std::string host = "/h")
{
    return {host, {{letter, below}}};
}

void on_cd(Game&, Host& host) { host.distribution_on_cd = true; }
// Leaves distribution_on_cd as it was, so a CD-ROM drive in the plan can come from the setting
// alone.
void cdrom_yes(Game& game, Host&) { game.settings.cdrom = Settings::Cdrom::yes; }
// Puts the distribution on a CD as well, so the row shows that the setting wins over what was
// found on the host.
void cdrom_no(Game& game, Host& host)
{
    game.settings.cdrom = Settings::Cdrom::no;
    host.distribution_on_cd = true;
}
// Discs as the session leaves them read, their music given.
Disc iso_disc(const std::string& image) { return Disc{image, false, {}, {}, {}, {}, {}}; }
// A disc whose sheet names four files for five tracks, chosen so that each way of handing a file
// to DOSBox occurs once: the binary file as it is, the FLAC one as decoded raw data, the OGG one
// as it is, and the MP3 one as silence.
Disc cue_disc()
{
    Disc disc{"/cd/GAME.CUE", true, {}, {}, {}, {}, {}};
    // Dereferenced without a test, as the sheet is a constant of this function that has to parse.
    disc.sheet = *parse_cue_sheet("FILE \"GAME.BIN\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n"
                                  " TRACK 02 AUDIO\n  INDEX 01 01:00:00\n"
                                  "FILE \"MUSIC\\03.FLAC\" WAVE\n TRACK 03 AUDIO\n  INDEX 01 00:00:00\n"
                                  "FILE \"04.OGG\" OGG\n TRACK 04 AUDIO\n  INDEX 01 00:00:00\n"
                                  "FILE \"05.MP3\" MP3\n TRACK 05 AUDIO\n  INDEX 01 00:00:00\n",
                                  "GAME.CUE");
    // One entry for each FILE of the sheet, in its order, not one for each track: GAME.BIN holds
    // tracks 1 and 2, so the second entry belongs to track 3. The empty path with 300 frames
    // becomes "cd1-4.bin~300" in the plan's line.
    disc.given = {{"/cd/GAME.BIN", TrackKind::BINARY, 0}, {"/cache/tracks/3.raw", TrackKind::BINARY, 0},
                  {"/cd/04.OGG", TrackKind::OGG, 0}, {"", TrackKind::BINARY, 300}};
    return disc;
}
void image(Game& game, Host&) { game.discs = {iso_disc("/cd/GAME.ISO")}; }
void cue(Game& game, Host&) { game.discs = {cue_disc()}; }
// The order of the discs is the order of the images on the drive, and it numbers the private files
// cd1 and cd2.
void two_discs(Game& game, Host&) { game.discs = {cue_disc(), iso_disc("/cd/DISC2.ISO")}; }
void cdlabel(Game& game, Host& host)
{
    // The label needs a CD-ROM drive to show on. The plan then turns "Disc One" into DISC_ONE.
    cdrom_yes(game, host);
    game.settings.cdlabel = {"Disc One", "x:5"};
}
void mounted(Game&, Host& host)
{
    host.distribution_on_cd = true;
    // A label and a drive number, which the plan shows as "GAME_DISC_1:usecd 0".
    host.distribution_cd = {"GAME_DISC_1", 0};
}
void unplayable(Game&, Host& host)
{
    host.distribution_on_cd = true;
    // No label and no drive to play from: the plan falls back on the directory's name,
    // /media/cdrom0 giving CDROM0, and leaves usecd out.
    host.distribution_cd = {"", -1};
}
// The table's D: and F: lie on CDs, the second in a drive DOSBox plays.
void table_cds(Game&, Host& host) { host.cd_drives = {{'D', {"DRIVE_D", -1}}, {'F', {"", 1}}}; }
void table_cds_and_image(Game& game, Host& host)
{
    table_cds(game, host);
    image(game, host);
}
void table_cds_and_cd(Game& game, Host& host)
{
    table_cds(game, host);
    mounted(game, host);
}
// Replaces the whole table, so the prefix set by host_of goes together with the drives.
void no_prefix(Game&, Host& host) { host.table = {}; }
// Only the setting is changed here; the path of the emulator is passed to expect_plans separately.
void wine(Game& game, Host&) { game.settings.emulator = Settings::Emulator::wine; }
// The twin is GAMES itself, but it affects whatever lies below: /p/c/GAMES/NEW1 can no longer be
// reached through C: and gets a letter of its own.
void twin(Game&, Host& host) { host.case_twinned.push_back({'C', {"GAMES"}}); }
void no_display(Game&, Host& host) { host.display = {}; }

// Every letter from C: to Z:, each a drive.
std::vector<std::pair<char, std::string>> every_letter()
{
    // A: and B: are left out on purpose of the rows that use this: their plans are refused all the
    // same, so those two letters do not count as free ones.
    std::vector<std::pair<char, std::string>> table;
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        table.push_back({letter, "/d/" + std::string(1, letter)});
    }
    return table;
}

// The usual table: C: alone, which makes D: the first free letter in the rows that use it.
const std::vector<std::pair<char, std::string>> C = {{'C', "/p/c"}};

// Builds a new Game and Host for each row, so that a change made for one row cannot reach the
// next. The row's description is printed with a failure, as all rows share one expectation.
void expect_plans(const std::vector<Case>& cases, const std::string& emulator)
{
    for (const Case& c : cases) {
        Game game = game_of(c);
        Host host = host_of(c);
        // Runs last, so it can override what game_of and host_of have set.
        if (c.know != nullptr) {
            c.know(game, host);
        }
        EXPECT_EQ(described(make_plan(c.choice, game, host, emulator)), c.plan) << c.what;
    }
}

TEST(PlayPlan, WhereTheCdGoesAndWhereTheProgramRuns)
{
    // In the row with C:, F: and a D: that leads nowhere, the distribution gets E:. Its mount is
    // listed after F: because the table's directories come first and the CD-ROM drives follow.
    // With Z: in the table, no mount is listed for it. Where two drives cover the directory, C: on
    // /p/c and D: on /p/c/GAMES, the longer path wins and NEW1 is reached as D:\NEW1.
    const std::vector<Case> cases = {
        {"a copy on the disk runs on a letter of its own", Install{}, C, "/cd",
         "C=/p/c D=/cd at D:\\ run INSTALL.EXE (the installer)"},
        {"on a CD it is the CD-ROM drive, labelled by its name", Install{}, C, "/cd",
         "C=/p/c D=cdrom:/cd:CD at D:\\ run INSTALL.EXE (the installer)", on_cd},
        {"or when the settings say so", PlayWithoutSound{}, C, "/my game",
         "C=/p/c D=cdrom:/my game:MY_GAME at D:\\ run GAME.EXE /nosound without sound (the game)", cdrom_yes},
        {"and never when they say no", Install{}, C, "/cd", "C=/p/c D=/cd at D:\\ run INSTALL.EXE (the installer)",
         cdrom_no},
        {"an image, linked in the private directory, keeps its own label", Install{}, C, "/cd",
         "C=/p/c D=image:cd1.iso at D:\\ run INSTALL.EXE (the installer) writing cd1.iso>/cd/GAME.ISO", image},
        {"the first letter the table leaves, an entry that leads nowhere counting",
         Install{}, {{'C', "/p/c"}, {'D', ""}, {'F', "/f"}}, "/cd",
         "C=/p/c F=/f E=cdrom:/cd:CD at E:\\ run INSTALL.EXE (the installer)", on_cd},
        {"on a drive DOSBox reaches it by its names", Install{}, C, "/p/c/GAMES/NEW1",
         "C=/p/c at C:\\GAMES\\NEW1 run INSTALL.EXE (the installer)"},
        {"a name that is not DOS's gets a letter of its own", Install{}, C, "/p/c/GAMES/My Game",
         "C=/p/c D=/p/c/GAMES/My Game at D:\\ run INSTALL.EXE (the installer)"},
        {"and so does one with a twin in another case", Install{}, C, "/p/c/GAMES/NEW1",
         "C=/p/c D=/p/c/GAMES/NEW1 at D:\\ run INSTALL.EXE (the installer)", twin},
        {"Z: is DOSBox's own, so what lies on z: alone gets a letter", Install{}, {{'C', "/p/c"}, {'Z', "/"}},
         "/cd", "C=/p/c D=/cd at D:\\ run INSTALL.EXE (the installer)"},
        {"the deepest drive wins", PlayWithoutSound{}, {{'C', "/p/c"}, {'D', "/p/c/GAMES"}}, "/p/c/GAMES/NEW1",
         "C=/p/c D=/p/c/GAMES at D:\\NEW1 run GAME.EXE /nosound without sound (the game)"},
        {"no table: the directory alone", PlayWithoutSound{}, {}, "/cd",
         "D=/cd at D:\\ run GAME.EXE /nosound without sound (the game)", no_prefix},
        {"every letter taken leaves none for the distribution", Install{}, every_letter(), "/cd",
         "refused 1: no drive letter is left for the distribution directory"},
        {"nor for the CD", Install{}, every_letter(), "/cd", "refused 1: no drive letter is left for the CD-ROM drive",
         on_cd},
        {"DOSBox needs a display", PlayWithoutSound{}, C, "/cd",
         "refused 1: DOSBox has no display to show the game on: DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER are "
         "unset. Play in a graphical session (over ssh, with ssh -X), or without picture or sound: "
         "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy brumvel-play",
         no_display},
        {"an installer needs a table to write to", Install{}, {}, "/cd",
         "refused 1: there is no drive table for the installer to write to: set WINEPREFIX or HOME", no_prefix},
    };
    expect_plans(cases, "/usr/bin/dosbox");
}

// The game's CD and the table's CDs: their labels, the real drive whose
// music DOSBox plays, the images and what the run writes for them, and the
// CD-ROM drives on letters in a row, mounted in their order.
TEST(PlayPlan, TheCdromDrives)
{
    // The game's CD takes the first free letter, then the table's CDs join it as far as their
    // letters touch. With CDs on D: and F: and the game's image on E:, all three are CD-ROM
    // drives. Without the game's, the row starts at D: and the directory on E: ends it, so F: is
    // mounted as a directory.
    const std::vector<Case> cases = {
        {"a cue sheet composed in the private directory, its tracks linked, decoded or silence", Install{}, C, "/cd",
         "C=/p/c D=image:cd1.cue at D:\\ run INSTALL.EXE (the installer) writing cd1-1.bin>/cd/GAME.BIN "
         "cd1-2.bin>/cache/tracks/3.raw cd1-3.ogg>/cd/04.OGG cd1-4.bin~300 cd1.cue",
         cue},
        {"several discs on one letter, disc 1 first", PlayWithoutSound{}, C, "/cd",
         "C=/p/c D=image:cd1.cue,cd2.iso at D:\\ run GAME.EXE /nosound without sound (the game) writing "
         "cd1-1.bin>/cd/GAME.BIN cd1-2.bin>/cache/tracks/3.raw cd1-3.ogg>/cd/04.OGG cd1-4.bin~300 cd1.cue "
         "cd2.iso>/cd/DISC2.ISO",
         two_discs},
        {"the images win over a CD that the directory lies on", Install{}, C, "/cd",
         "C=/p/c D=image:cd1.iso at D:\\ run INSTALL.EXE (the installer) writing cd1.iso>/cd/GAME.ISO",
         [](Game& game, Host& host) {
             // Both facts hold at once, so the row shows which one wins: neither the mounted CD's
             // label nor its drive number may appear in the line.
             mounted(game, host);
             image(game, host);
         }},
        {"cdlabel names a directory, as DOS characters", Install{}, C, "/cd",
         "C=/p/c D=cdrom:/cd:DISC_ONE at D:\\ run INSTALL.EXE (the installer)", cdlabel},
        {"a mounted CD has its own label, and the drive whose music DOSBox plays", Install{}, C, "/media/cdrom0",
         "C=/p/c D=cdrom:/media/cdrom0:GAME_DISC_1:usecd 0 at D:\\ run INSTALL.EXE (the installer)", mounted},
        {"one whose label is not known, in a drive DOSBox cannot play, its directory's name alone", Install{}, C,
         "/media/cdrom0", "C=/p/c D=cdrom:/media/cdrom0:CDROM0 at D:\\ run INSTALL.EXE (the installer)",
         unplayable},
        {"a name of no DOS characters gives no label", Install{}, C, "/\xC3\xA9", "C=/p/c D=cdrom:/\xC3\xA9: at D:\\ run "
         "INSTALL.EXE (the installer)", cdrom_yes},
        {"a CD of the table beside the game's, in the order of their letters", Install{},
         {{'C', "/p/c"}, {'D', "/media/cdrom0"}}, "/cd",
         "C=/p/c D=cdrom:/media/cdrom0:DRIVE_D E=image:cd1.iso at E:\\ run INSTALL.EXE (the installer) writing "
         "cd1.iso>/cd/GAME.ISO",
         table_cds_and_image},
        {"both of the table's, on letters in a row with the game's", Install{},
         {{'C', "/p/c"}, {'D', "/media/cdrom0"}, {'F', "/media/cdrom1"}}, "/cd",
         "C=/p/c D=cdrom:/media/cdrom0:DRIVE_D E=image:cd1.iso F=cdrom:/media/cdrom1:CDROM1:usecd 1 at E:\\ run "
         "INSTALL.EXE (the installer) writing cd1.iso>/cd/GAME.ISO",
         table_cds_and_image},
        {"one that would leave a gap stays a directory", Install{},
         {{'C', "/p/c"}, {'D', "/d"}, {'E', "/media/cdrom0"}, {'G', "/g"}, {'H', "/media/cdrom1"}}, "/cd",
         "C=/p/c D=/d G=/g H=/media/cdrom1 E=cdrom:/media/cdrom0:CDROM0 F=cdrom:/cd:GAME_DISC_1:usecd 0 at F:\\ "
         "run INSTALL.EXE (the installer)",
         [](Game& game, Host& host) {
             // C:, D:, E:, G: and H: are taken, so the game's CD gets F:. The table's CD on E:
             // touches it and becomes a CD-ROM drive; the one on H: is cut off by the directory on
             // G: and stays a directory, although its drive could be played.
             mounted(game, host);
             host.cd_drives = {{'E', {"", -1}}, {'H', {"", 1}}};
         }},
        {"the same CD on the table's letter and the game's", Install{}, {{'C', "/p/c"}, {'D', "/media/cdrom0"}},
         "/media/cdrom0",
         "C=/p/c D=cdrom:/media/cdrom0:DRIVE_D E=cdrom:/media/cdrom0:GAME_DISC_1:usecd 0 at E:\\ run INSTALL.EXE "
         "(the installer)",
         table_cds_and_cd},
        {"without the game's CD, the table's from the lowest, in a row", PlayInstalled{state('C', {"GAMES"})},
         {{'C', "/p/c"}, {'D', "/media/cdrom0"}, {'E', "/e"}, {'F', "/media/cdrom1"}}, "/home/me/game",
         "C=/p/c E=/e F=/media/cdrom1 D=cdrom:/media/cdrom0:DRIVE_D at C:\\GAMES run GAME.EXE (the game)",
         table_cds},
        {"and cdrom = no leaves the table's CDs theirs", Install{},
         {{'C', "/p/c"}, {'D', "/media/cdrom0"}, {'E', "/media/cdrom1"}}, "/media/cdrom0",
         "C=/p/c D=cdrom:/media/cdrom0:DRIVE_D E=cdrom:/media/cdrom1:CDROM1:usecd 1 at D:\\ run INSTALL.EXE "
         "(the installer)",
         [](Game& game, Host& host) {
             // The distribution lies on the table's own D:, so with the game's CD-ROM drive turned
             // off it needs no further letter and runs from D:\, which is still a CD-ROM drive for
             // the table's sake.
             host.cd_drives = {{'D', {"DRIVE_D", -1}}, {'E', {"", 1}}};
             game.settings.cdrom = Settings::Cdrom::no;
         }},
    };
    expect_plans(cases, "/usr/bin/dosbox");
}

TEST(PlayPlan, TheInstalledGameRunsWhereTheLauncherHandedOver)
{
    // The program starts at the letter and directories handed over, not in the distribution
    // directory, which is mounted only as a CD or through its images: the first row passes "/cd"
    // and gets no mount for it. The refusals name the one directory at fault beside the full path,
    // so a twin of GAMES is blamed on GAMES even when the game lies in X below it.
    const std::vector<Case> cases = {
        {"in its directory", PlayInstalled{state('C', {"GAMES", "BRUMVEL"})}, C, "/cd",
         "C=/p/c at C:\\GAMES\\BRUMVEL run GAME.EXE (the game)"},
        {"with its CD", PlayInstalled{state('C', {"GAMES"})}, C, "/cd",
         "C=/p/c D=cdrom:/cd:CD at C:\\GAMES run GAME.EXE (the game)", on_cd},
        {"with its images on the same letter", PlayInstalled{state('C', {"GAMES"})}, {{'C', "/p/c"}, {'D', "/d"}},
         "/cd", "C=/p/c D=/d E=image:cd1.cue,cd2.iso at C:\\GAMES run GAME.EXE (the game) writing cd1-1.bin>/cd/GAME.BIN "
         "cd1-2.bin>/cache/tracks/3.raw cd1-3.ogg>/cd/04.OGG cd1-4.bin~300 cd1.cue cd2.iso>/cd/DISC2.ISO", two_discs},
        {"on DOSBox's own Z:", PlayInstalled{state('Z', {"GAMES"})}, {{'C', "/p/c"}, {'Z', "/"}}, "/cd",
         "refused 1: DOSBox cannot be given the game's directory Z:\\GAMES: Z: is DOSBox's own drive"},
        {"on a letter that leads nowhere", PlayInstalled{state('E', {"X"})}, {{'C', "/p/c"}, {'E', ""}}, "/cd",
         "refused 1: DOSBox cannot be given the game's directory E:\\X"},
        {"by a name DOSBox does not know", PlayInstalled{state('C', {"My Games"})}, C, "/cd",
         "refused 1: DOSBox cannot reach the game's directory C:\\My Games: \"My Games\" is not a DOS name"},
        {"by a name with a twin", PlayInstalled{state('C', {"GAMES", "X"})}, C, "/cd",
         "refused 1: DOSBox cannot reach the game's directory C:\\GAMES\\X: \"GAMES\" differs only in case from "
         "another name beside it",
         twin},
        {"its escapes shown", PlayInstalled{state('C', {"A\x1b[2J"})}, C, "/cd",
         "refused 1: DOSBox cannot reach the game's directory C:\\A\\x1b[2J: \"A\\x1b[2J\" is not a DOS name"},
    };
    expect_plans(cases, "/usr/bin/dosbox");
}

// Wine is given only a directory on a drive of the prefix; the prefix is
// the player's, so a refusal says how to make one.
TEST(PlayPlan, WineOnTheLaunchersPrefix)
{
    // The refusals differ in the command they suggest. With z: free it links the whole root there.
    // With z: taken it links the directory itself to the first free letter, d: here, in quotes
    // because of the blank in "/my cd". With no letter left there is no command to suggest.
    const std::vector<Case> cases = {
        {"in the distribution directory, on z:", Install{}, {{'C', "/p/c"}, {'Z', "/"}}, "/cd",
         "wine INSTALL.EXE in /cd with WINEPREFIX=/p", wine},
        {"without sound", PlayWithoutSound{}, {{'Z', "/"}}, "/cd", "wine GAME.EXE /nosound in /cd with WINEPREFIX=/p",
         wine},
        {"installed, in the directory handed over", PlayInstalled{state('C', {"GAMES"}, "/p/c/GAMES")}, C, "/cd",
         "wine GAME.EXE in /p/c/GAMES with WINEPREFIX=/p", wine},
        {"on no drive, with z: free", Install{}, C, "/cd",
         "refused 1: Wine cannot reach /cd: it lies on no drive of the prefix; make one with: ln -s / "
         "/p/dosdevices/z:",
         wine},
        {"z: taken by an entry that leads nowhere", Install{}, {{'C', "/p/c"}, {'Z', ""}}, "/my cd",
         "refused 1: Wine cannot reach /my cd: it lies on no drive of the prefix; make one with: ln -s '/my cd' "
         "/p/dosdevices/d:",
         wine},
        {"and no letter left", Install{}, {{'C', "/p/c"}, {'D', ""}, {'E', ""}, {'F', ""}, {'G', ""}, {'H', ""},
                                            {'I', ""}, {'J', ""}, {'K', ""}, {'L', ""}, {'M', ""}, {'N', ""},
                                            {'O', ""}, {'P', ""}, {'Q', ""}, {'R', ""}, {'S', ""}, {'T', ""},
                                            {'U', ""}, {'V', ""}, {'W', ""}, {'X', ""}, {'Y', ""}, {'Z', ""}},
         "/cd", "refused 1: Wine cannot reach /cd: it lies on no drive of the prefix; no letter is left for one", wine},
    };
    expect_plans(cases, "/usr/bin/wine");
}

// The command's own DOSBox layer in a line: the settings, each companion
// started, the set-up's music answer (or that sound is off) and where it
// shows, what is told once.
std::string described_own(const Result<Plan>& plan)
{
    // Unlike described(), this leaves out the refusal's status.
    if (!plan) {
        return "refused: " + plan.failure().message.text();
    }
    // Throws if the plan is one for Wine, so the rows that use this have to choose DOSBox.
    const OwnLayer& own = std::get<DosboxPlan>(*plan).own;
    std::string line;
    for (const DosboxEntry& setting : own.settings) {
        line += setting.section + "." + setting.key + "=" + setting.value + " ";
    }
    for (const CompanionPlan& companion : own.companions) {
        line += "start";
        for (const std::string& word : companion.arguments) {
            line += " " + word;
        }
        // A companion with port_in set is one whose port is not known when the plan is made; the
        // line then shows where it is to be read from.
        line += companion.port_in.empty() ? "; " : " (its port from " + companion.port_in + "); ";
    }
    if (!own.setup_answers.empty()) {
        // The set-up's answers are several lines, of which one is enough to tell the cases apart:
        // the one about music.
        auto music = std::find_if(own.setup_answers.begin(), own.setup_answers.end(),
                                  [](const std::string& answer) { return answer.find("Music:") != std::string::npos; });
        // Without a music line the sound is off, and the second line says so. With at(), a list
        // that is too short throws.
        std::string answer = music != own.setup_answers.end() ? *music : own.setup_answers.at(1);
        // Cuts the indentation down to a single blank, which separates the text from the colon.
        // This relies on the line beginning with at least one blank: without any, the position
        // would wrap round and substr would throw.
        line += std::string("answers") + (own.answers_on_dos_screen ? " on DOS's screen" : "") + ":" +
                answer.substr(answer.find_first_not_of(' ') - 1) + "; ";
    }
    if (!own.music_notice.empty()) {
        // Only the part before the first colon, so the rows do not repeat the advice that follows
        // it.
        line += "told: " + own.music_notice.text().substr(0, own.music_notice.text().find(':'));
    }
    return line;
}

// What the layer is made from: DOSBox's defaults of the keys it reads, a
// full HD screen with OpenGL, a German keyboard, the kernel's MIDI-through
// port and FluidSynth with a sound font.
void layer(Game&, Host& host)
{
    // These values decide what counts as the user's own choice: a line in the user's file that
    // equals one of them does not hold back the command's setting.
    host.layer.dosbox = keys_of_configuration(
        "dosbox-0.74-3.conf", "[sdl]\noutput=surface\nwindowresolution=original\n[dosbox]\nmachine=svga_s3\n"
                              "[render]\naspect=false\nscaler=normal2x\n[mixer]\nnosound=false\n"
                              "[midi]\nmpu401=intelligent\nmididevice=default\nmidiconfig=\n"
                              "[sblaster]\nsbtype=sb16\nsbbase=220\nirq=7\ndma=1\nhdma=5\noplmode=auto\n"
                              "[gus]\ngus=false\n[dos]\nkeyboardlayout=auto\n");
    // A reference, so that what follows is written into the host passed in.
    Machine& machine = host.layer.machine;
    // A full HD screen with OpenGL, which leads to openglnb and 1280x960 in the settings expected.
    machine.screen = HostScreen{1920, 1080, true};
    // The host's layout "de" is what becomes keyboardlayout=gr in the plan.
    machine.keyboard = {"de", ""};
    // The clients are parsed from a listing in ALSA's own form; client 14 with port 0 is what the
    // plan writes as midiconfig=14:0.
    machine.music = {false, "", sequencer_clients("Client  14 : \"Midi Through\" [Kernel]\n"
                                                  "  Port   0 : \"Midi Through Port-0\" (RWe-)\n"),
                     "/usr/bin/fluidsynth", "/sf/GM.sf2", "pulseaudio"};
    // The path to read the clients from later; it appears in the plan when FluidSynth has to be
    // started without Midi Through.
    machine.sequencer_clients = "/seq";
}

// The settings expected where neither the user nor the game has a say. These are plain character
// pointers, so a row that joins two of them has to turn one into a std::string first.
const char* const OURS = "render.aspect=true sdl.output=openglnb sdl.windowresolution=1280x960 dos.keyboardlayout=gr ";
// DOSBox plays into the Midi Through port, and FluidSynth is started to connect itself to it, so
// the port is known beforehand and need not be waited for.
const char* const THROUGH = "midi.mididevice=alsa midi.midiconfig=14:0 start /usr/bin/fluidsynth -q -a pulseaudio -m "
                            "alsa_seq -o midi.autoconnect=1 /sf/GM.sf2; ";
// The run of blanks after "Music:" is the answer's own; described_own() trims only the front.
const char* const GENERAL_MIDI = "answers on DOS's screen: Music:       General MIDI (Roland MPU-401), port 330; ";
// The answer expected when General MIDI is not on offer, because the game wants no music or
// nothing can play it.
const char* const FM = "answers on DOS's screen: Music:       Sound Blaster 16 (or AdLib); ";

// The argument shows that a set-up program is recognised by its name and not by the whole command.
void setup_as_game(Game& game, Host&) { game.settings.game = {"SETUP.EXE /x", "x:2"}; }
// A drive, a directory, small letters and no extension: it still has to count as a set-up program,
// or the row would show no answers.
void setsound_without_sound(Game& game, Host&) { game.settings.game = {"A:\\SOUND\\setsound", "x:2"}; }
void no_music(Game& game, Host&) { game.settings.music = Settings::Music::none; }
void synthesizer_running(Game&, Host& host)
{
    // A synthesizer with an input port of its own takes precedence over Midi Through: the plan
    // writes 128:0 and starts no companion.
    host.layer.machine.music.clients->push_back({128, "FLUID Synth (4321)", {{0, "Synth input port", false, true}}});
}
// The list becomes empty but stays known; there is then no port to name in midiconfig, and the one
// FluidSynth opens has to be found after its start.
void no_midi_through(Game&, Host& host) { host.layer.machine.music.clients->clear(); }
// Midi Through is still there, but with no synthesizer behind it the plan offers FM music and
// gives the notice.
void no_fluidsynth(Game&, Host& host) { host.layer.machine.music.fluidsynth.clear(); }
void headless(Game&, Host& host)
{
    // Without a screen the output and the window's size are left out, while aspect and the
    // keyboard layout stay. The second flag moves the answers off DOS's screen.
    host.layer.machine.screen.reset();
    host.layer.machine.dos_screen = false;
}
void theirs(Game& game, Host& host)
{
    // The window's size differs from DOSBox's default and is kept. "False" equals the default
    // apart from its case, so aspect is set to true all the same.
    host.layer.user = {{"sdl", "windowresolution", "800x600"}, {"render", "aspect", "False"}};
    // The game's midiconfig alone holds back both MIDI settings and the synthesizer's start, yet
    // the answers still offer General MIDI. Its keyboard layout takes the place of ours.
    game.settings.dosbox = {{"midi", "midiconfig", "128:0", "g:1"}, {"dos", "keyboardlayout", "none", "g:2"}};
}

TEST(PlayPlan, TheCommandsOwnLayerYieldsToTheUsersAndTheGames)
{
    const PlayInstalled installed{state('C', {"GAMES"})};
    const std::vector<Case> cases = {
        {"the installer: all of it ours, and the set-up's answers", Install{}, C, "/cd",
         OURS + std::string(THROUGH) + GENERAL_MIDI},
        {"the game: no answers", installed, C, "/cd", OURS + std::string(THROUGH)},
        {"a set-up program as the game", installed, C, "/cd", OURS + std::string(THROUGH) + GENERAL_MIDI,
         setup_as_game},
        {"played without sound: no music, and no sound to choose", PlayWithoutSound{}, C, "/cd",
         OURS + std::string("answers on DOS's screen: DOSBox's sound is off (nosound in its [mixer] settings): choose "
                            "no sound.; "),
         setsound_without_sound},
        {"music = none", Install{}, C, "/cd", OURS + std::string(FM), no_music},
        {"a synthesizer running takes the music", Install{}, C, "/cd",
         OURS + std::string("midi.mididevice=alsa midi.midiconfig=128:0 ") + GENERAL_MIDI, synthesizer_running},
        {"without Midi Through the port is waited for", Install{}, C, "/cd",
         OURS + std::string("start /usr/bin/fluidsynth -q -a pulseaudio -m alsa_seq -o "
                            "synth.dynamic-sample-loading=1 /sf/GM.sf2 (its port from /seq); ") +
             GENERAL_MIDI,
         no_midi_through},
        {"nothing to play on: told once", Install{}, C, "/cd",
         OURS + std::string(FM) + "told: the game's General MIDI music needs a synthesizer", no_fluidsynth},
        {"headless: no window, no answers on DOS's screen", Install{}, C, "/cd",
         "render.aspect=true dos.keyboardlayout=gr " + std::string(THROUGH) +
             "answers: Music:       General MIDI (Roland MPU-401), port 330; ",
         headless},
        {"the user's and the game's own settings, but a user's line at DOSBox's default", Install{}, C, "/cd",
         "render.aspect=true sdl.output=openglnb " + std::string(GENERAL_MIDI), theirs},
    };
    for (const Case& c : cases) {
        Game game = game_of(c);
        Host host = host_of(c);
        // Comes before the row's function, because several of those change parts of the machine
        // set here, such as the list of clients, which they dereference.
        layer(game, host);
        if (c.know != nullptr) {
            c.know(game, host);
        }
        EXPECT_EQ(described_own(make_plan(c.choice, game, host, "/usr/bin/dosbox")), c.plan) << c.what;
    }
}

TEST(PlayPlan, SetUpProgramsByTheirNames)
{
    // The name is what follows the last backslash or colon, without its extension, its arguments
    // or regard to case: "C:\GAME\SETUP.COM" and "D:SETUP" both come down to SETUP.
    for (const char* command : {"SETUP.EXE", "setup", "SNDSETUP.EXE /c", "C:\\GAME\\SETUP.COM", "SetSound.exe",
                                "SETSND", "D:SETUP"}) {
        EXPECT_TRUE(is_setup_program(command)) << command;
    }
    // SETUP as a directory or as an argument does not count, nor does a name that merely begins
    // alike, such as SET. An empty command is no set-up program either.
    for (const char* command : {"GAME.EXE", "SET.EXE", "SETUP\\GAME.EXE", "INSTALL.EXE", "GAME.EXE SETUP", ""}) {
        EXPECT_FALSE(is_setup_program(command)) << command;
    }
}

TEST(PlayPlan, NamesDosboxKnowsByThemselves)
{
    // Small letters are accepted, as are the punctuation marks DOS allows; "A-B_C~1" is taken as a
    // name like any other.
    for (const char* name : {"GAMES", "Brumvel", "games2", "A-B_C~1", "GAME.EXE", "{x}!#$&'", "()@^`"}) {
        EXPECT_TRUE(is_dos_name(name)) << name;
    }
    // Up to eight characters, then at most one dot with one to three after it: LONGNAME9 has nine,
    // A.TEXT four after the dot, and "NAME." and ".X" lack one side. Blanks, quotes, the percent
    // sign and bytes beyond ASCII are refused, and so is the empty name.
    for (const char* name : {"My Games", "LONGNAME9", "A.TEXT", "A.B.C", "NAME.", ".X", "caf\xC3\xA9", "50%", "A\"B", ""}) {
        EXPECT_FALSE(is_dos_name(name)) << name;
    }
}

} // namespace
