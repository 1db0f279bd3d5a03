// One DOS command line run in DOSBox, and what became of it.
//
// DOSBox runs in a private directory of the run, its working directory,
// which holds all that it is given under short relative names: a link to
// each drive's host directory named by its letter ("c"), a link to the CD
// image ("cd.iso"), a link to the user's ~/.dosbox ("user"), our
// configuration, and our own DOS drive ("run"). DOSBox 0.74 takes only
// short paths (a mount's at most 238 bytes, an image's 246, a
// configuration's 459) and overruns a buffer on longer ones; through those
// names no host path reaches it, whatever TMPDIR and HOME hold.
//
// Its configuration, the later winning: the user's own DOSBox
// configuration (the file that DOSBox reads when given none, read from
// where it is, so that the paths it names mean what they mean to DOSBox),
// then the game's settings, then ours: sound off to play without. No
// [autoexec] section runs (-noautoexec): the user's is not for our runs,
// and DOSBox would hold them all in its start-up batch of 4 KiB. Ours is a
// batch file on our own drive, which mounts the drives, makes the place
// current, runs the command line between the two halves of the errorlevel
// program (errorlevel.asm) and ends DOSBox.
#pragma once

#include <string>
#include <vector>

#include "drives.h"
#include "dosbox_output.h"
#include "process.h"
#include "settings.h"

namespace play {

struct Mount {
    enum class Kind { directory, cdrom, image };
    char letter;
    std::string root;  // a host directory, or the image file
    Kind kind = Kind::directory;
};

struct DosboxRun {
    std::vector<Mount> mounts;
    DosPlace current;                     // on one of the mounts
    std::string command;                  // run as a line of a batch file
    bool sound = true;                    // false: DOSBox's own sound off
    std::vector<DosboxSetting> settings;  // the game's
    std::string user_configuration;       // the user's own DOSBox file; empty: none
};

// The letter of our own drive: the last that no mount takes (DOSBox keeps
// Z: for its own); 0 when there is none.
char own_letter(const std::vector<Mount>& mounts);

// The files and arguments of the run, our drive being own.
std::string dosbox_configuration(const DosboxRun& run);
std::string start_up_batch(const DosboxRun& run, char own);
std::vector<std::string> dosbox_arguments(const DosboxRun& run, char own);

struct DosboxEnd {
    Outcome outcome;  // DOSBox's own
    enum class Command {
        ended,      // it ran and ended: errorlevel is its errorlevel
        not_run,    // it ran no DOS program: DOS found none by its name, or it was one of the shell's
        unfinished  // DOSBox ended before it did, or never came to it
    } command = Command::unfinished;
    int errorlevel = 0;
    std::string exit_error;  // what DOSBox said when it failed ("Exit to error: ..."), as shown
};

// Runs the DOSBox at program for the run, its output going to the log
// when there is one. False, with the message in error, when the run could
// not be made: the private directory, its files, no letter for our drive.
bool run_dosbox(const std::string& program, const DosboxRun& run, DosboxLog* log, DosboxEnd& end,
                std::string& error);

} // namespace play
