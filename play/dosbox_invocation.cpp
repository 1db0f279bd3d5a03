/*
 * Composes from a DosboxPlan the links, files, silences and arguments of one DOSBox run, without
 * touching the file system itself. dosbox_invocation chooses our drive's letter once and hands it
 * to start_up_batch and dosbox_arguments, which must agree on it. The file names at the top tie
 * the parts together: what the batch file or an argument mentions has to be listed under the same
 * name in the invocation. The sole failure it reports is that no drive letter is left.
 */
#include "dosbox_invocation.h"

#include <algorithm>

#include "clean_start.h"
#include "errorlevel.h"
#include "setup_answers.h"
#include "text.h"

namespace play {

namespace {

constexpr const char* CONFIGURATION = "dosbox.conf";
constexpr const char* USER_DIRECTORY = "user";
// On our drive.
constexpr const char* BATCH = "RUN.BAT";
constexpr const char* ERRORLEVEL_PROGRAM = "ERRORLVL.COM";
// This program and its text file are part of the run only when shows_answers holds.
constexpr const char* NOTICE_PROGRAM = "NOTICE.COM";
constexpr const char* ANSWERS = "SETUP.TXT";

std::string letter_name(char letter) { return std::string(1, static_cast<char>(letter - 'A' + 'a')); }

// A word of a batch file line as DOSBox reads it: "%" doubled.
std::string batch_word(const std::string& word)
{
    std::string text;
    for (char c : word) {
        // "100%" becomes "100%%"; after a single "%" the batch reader would look for an argument
        // or a variable.
        text += c == '%' ? "%%" : std::string(1, c);
    }
    return text;
}

std::string mount_line(const Mount& mount)
{
    std::string drive(1, mount.letter);
    switch (mount.kind) {
    case Mount::Kind::cdrom:
        // Each option is added only when the plan gives it. Zero is a valid drive number for
        // -usecd, so a negative one stands for none: label GAME and drive 0 give "mount D d -t
        // cdrom -label GAME -usecd 0".
        return "mount " + drive + " " + letter_name(mount.letter) + " -t cdrom" +
               (mount.label.empty() ? "" : " -label " + batch_word(mount.label)) +
               (mount.sdl_drive < 0 ? "" : " -usecd " + std::to_string(mount.sdl_drive));
    case Mount::Kind::image: {
        std::string line = "imgmount " + drive;
        // All of the images go to one drive, as in "imgmount D cd1.cue cd2.iso -t iso". Spaces
        // part the names, so a name must not contain one.
        for (const std::string& image : mount.images) {
            line += " " + image;
        }
        return line + " -t iso";
    }
    case Mount::Kind::directory: break;
    }
    return "mount " + drive + " " + letter_name(mount.letter);
}

// "\GAMES\BRUMVEL", or "\" for the root.
std::string dos_directory(const DosPlace& place) { return handover::dos_path(place.letter, place.below).substr(2); }

// The set-up's answers on DOS's screen, before the program.
bool shows_answers(const DosboxPlan& plan) { return plan.own.answers_on_dos_screen && !plan.own.setup_answers.empty(); }

// A path without a slash comes back whole from both functions, so only a path with a directory in
// it is split rightly.
std::string directory_of(const std::string& path) { return path.substr(0, path.rfind('/')); }
std::string name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

} // namespace

char own_letter(const std::vector<Mount>& mounts)
{
    // Goes down from Y, so our drive stays clear of the low letters that games tend to use; 0
    // comes back once all 25 are taken.
    for (char letter = 'Y'; letter >= 'A'; --letter) {
        if (std::none_of(mounts.begin(), mounts.end(), [&](const Mount& mount) { return mount.letter == letter; })) {
            return letter;
        }
    }
    return 0;
}

std::string dosbox_configuration(const DosboxPlan& plan)
{
    std::string text = "# DOSBox's configuration for one run of brumvel-play, removed after it:\n"
                       "# the game's settings, then the command's own.\n";
    std::vector<std::string> sections;
    // Gathers the game's sections in order of first appearance, so that each gets one header
    // however its settings are scattered.
    for (const DosboxSetting& setting : plan.settings) {
        if (std::find(sections.begin(), sections.end(), setting.section) == sections.end()) {
            sections.push_back(setting.section);
        }
    }
    for (const std::string& section : sections) {
        text += "[" + section + "]\n";
        for (const DosboxSetting& setting : plan.settings) {
            if (setting.section == section) {
                text += setting.key + "=" + setting.value + "\n";
            }
        }
    }
    // These follow the game's settings so that they win over them. Their order is kept, and a
    // header is written whenever the section changes: entries of cpu, cpu, sdl give two headers,
    // and a section met again later gets another.
    std::string section;
    for (const DosboxEntry& setting : plan.own.settings) {
        if (setting.section != section) {
            section = setting.section;
            text += "[" + section + "]\n";
        }
        text += setting.key + "=" + setting.value + "\n";
    }
    // Stays last, so that no earlier nosound setting can turn the sound back on.
    if (!plan.sound) {
        text += "[mixer]\nnosound=true\n";
    }
    return text;
}

std::string start_up_batch(const DosboxPlan& plan, char own)
{
    std::string drive = std::string(1, own) + ":\\";
    std::string text = "@echo off\r\n";
    // Drives are mounted before one of them is made current, and cd follows the change of drive
    // because it acts on the current one.
    for (const Mount& mount : plan.mounts) {
        text += mount_line(mount) + " > NUL\r\n";
    }
    text += std::string(1, plan.current.letter) + ":\r\n";
    if (!plan.current.below.empty()) {
        text += "cd " + dos_directory(plan.current) + "\r\n";
    }
    // The answers from the screen's top line, below nothing of the shell's.
    if (shows_answers(plan)) {
        // With own Y this runs "Y:\NOTICE.COM Y:\SETUP.TXT". Full paths are needed, as the current
        // drive is by now the game's.
        text += "cls\r\n" + drive + NOTICE_PROGRAM + " " + drive + ANSWERS + "\r\n";
    }
    // The screen is cleared so that what is on it at the end is the
    // command's own. A batch file run without call would never come back.
    std::string program = drive + ERRORLEVEL_PROGRAM;
    text += "cls\r\n" + program + "\r\n";
    // Whether the batch file exists is known only inside DOSBox, so the test is left to the batch,
    // after cd has made the right directory current. The command "PLAY /X" gives a test for
    // PLAY.BAT; "PLAY.EXE" gives none.
    if (std::string batch = batch_file_named(plan.command); !batch.empty()) {
        text += "if exist " + batch + " " + program + " /0\r\n";
    }
    // The errorlevel program has to come straight after the command: another program in between
    // would leave its own errorlevel in place of the command's.
    return text + "call " + plan.command + "\r\n" + program + " " + drive + ERRORLEVEL_FILE + "\r\n" + "exit\r\n";
}

std::string batch_file_named(const std::string& command)
{
    // The name ends where DOS's shell ends it, and before a redirection.
    std::string line = trimmed(command);
    // "SETUP/F" and "SETUP >LOG" both give "SETUP".
    std::string name = line.substr(0, line.find_first_of(" \t/=<>|"));
    // A wildcard or a quote cannot be part of a DOS file name, so such a word stands for no batch
    // file.
    if (name.empty() || name.find_first_of("*?\"") != std::string::npos) {
        return "";
    }
    // A dot before the last colon or backslash belongs to a directory and is no extension:
    // "..\PLAY" becomes "..\PLAY.BAT".
    std::size_t dot = name.rfind('.');
    std::size_t directory = name.find_last_of(":\\");
    if (dot == std::string::npos || (directory != std::string::npos && dot < directory)) {
        return name + ".BAT";
    }
    return ascii_lower(name.substr(dot)) == ".bat" ? name : "";
}

std::vector<std::string> dosbox_arguments(const DosboxPlan& plan, char own)
{
    std::vector<std::string> arguments;
    // The user's file goes before ours, as the later -conf wins.
    if (!plan.user_configuration.empty()) {
        arguments = {"-conf", std::string(USER_DIRECTORY) + "/" + name_of(plan.user_configuration)};
    }
    // Should the batch file not start, DOSBox ends rather than wait at its prompt.
    std::string drive(1, own);
    // The -c commands run in this order: clear the screen, mount our drive, start the batch file,
    // exit. The mount has to come before the batch file that lies on it.
    arguments.insert(arguments.end(), {"-conf", CONFIGURATION, "-noautoexec", "-c", std::string(CLEAR_SCREEN), "-c",
                                       "@mount " + drive + " " + OWN_DRIVE + " > NUL", "-c",
                                       "@" + drive + ":\\" + BATCH, "-c", "exit"});
    return arguments;
}

Result<DosboxInvocation> dosbox_invocation(const DosboxPlan& plan)
{
    char own = own_letter(plan.mounts);
    if (own == 0) {
        return Failure{FAILED, Message("DOSBox has no drive letter left for brumvel-play's own drive: the run takes "
                                       "all of A: to Y:")};
    }
    DosboxInvocation invocation;
    for (const Mount& mount : plan.mounts) {
        // An image mount gets no link here; its images reach the directory through plan.files,
        // under the names that mount_line writes.
        if (mount.kind != Mount::Kind::image) {
            invocation.links.push_back({letter_name(mount.letter), mount.root});
        }
    }
    // What content means depends on the kind: a link's target or a text's bytes. A silence has
    // only its length in frames.
    for (const PrivateFile& file : plan.files) {
        switch (file.kind) {
        case PrivateFile::Kind::link: invocation.links.push_back({file.name, file.content}); break;
        case PrivateFile::Kind::text: invocation.files.push_back({file.name, file.content}); break;
        case PrivateFile::Kind::silence: invocation.silences.push_back({file.name, file.frames}); break;
        }
    }
    if (!plan.user_configuration.empty()) {
        // Links the directory rather than the file, and dosbox_arguments adds the file's name
        // behind "user/".
        invocation.links.push_back({USER_DIRECTORY, directory_of(plan.user_configuration)});
    }
    std::string drive = std::string(OWN_DRIVE) + "/";
    invocation.files.insert(invocation.files.end(), {{CONFIGURATION, dosbox_configuration(plan)},
                                                     {drive + BATCH, start_up_batch(plan, own)},
                                                     {drive + ERRORLEVEL_PROGRAM, std::string(errorlevel_program())}});
    // The same test as in start_up_batch, so the two files are there exactly when the batch file
    // uses them.
    if (shows_answers(plan)) {
        invocation.files.insert(invocation.files.end(), {{drive + NOTICE_PROGRAM, std::string(notice_program())},
                                                         {drive + ANSWERS, dos_text(plan.own.setup_answers)}});
    }
    invocation.arguments = dosbox_arguments(plan, own);
    return invocation;
}

} // namespace play
