// One DOS command line run in DOSBox: its drives mounted, a drive and
// directory made current, the line run, and DOSBox ended.
//
// DOSBox is given a configuration of our own, written for the run into a
// private directory and removed with it afterwards, so that it neither
// reads nor writes the user's ~/.dosbox. Host paths reach it through links
// in that directory, named by their letters: whatever bytes a path holds
// (blanks, quotes, any encoding), DOSBox only ever sees the links' names.
#pragma once

#include <string>
#include <vector>

#include "drives.h"
#include "process.h"

namespace play {

struct DosboxRun {
    std::vector<Drive> mounts;
    DosPlace current;     // on one of the mounts
    std::string command;  // run as a line of a batch file
    bool sound = true;    // false: DOSBox's own sound off
};

// The configuration for the run, its links being in directory.
std::string dosbox_configuration(const DosboxRun& run, const std::string& directory);

// Where the private directories are made: $TMPDIR when it is an absolute
// path of plain characters only (DOSBox reads the mounts' paths as words),
// else /tmp.
std::string private_directory_base();

// Runs the DOSBox at program for the run, in our directory. False, with the
// message in error, when the private directory could not be made.
bool run_dosbox(const std::string& program, const DosboxRun& run, Outcome& outcome, std::string& error);

} // namespace play
