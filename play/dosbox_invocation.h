// A plan as DOSBox is given it: the contents of the run's private
// directory, DOSBox's working directory, and DOSBox's arguments. A pure
// composition of the plan (plan.h).
//
// The directory holds all that DOSBox is given under short relative names:
// a link to each drive's host directory named by its letter ("c"), the
// CD's images as the plan names them ("cd1.cue" and its tracks, "cd2.iso"),
// a link to the directory of the user's DOSBox file ("user"), our
// configuration, and our own DOS drive ("run"). DOSBox
// 0.74 takes only short paths (a mount's at most 238 bytes, an image's 246,
// a configuration's 459) and overruns a buffer on longer ones; through
// those names no host path reaches it, whatever TMPDIR and HOME hold.
//
// Its configuration, the later winning: the user's own DOSBox
// configuration (read from where it is, so that the paths it names mean
// what they mean to DOSBox), then the game's settings, then ours: the
// command's own layer (own_dosbox_layer.h), and sound off to play without.
// No [autoexec] section runs (-noautoexec): the user's is not for our runs,
// and DOSBox would hold them all in its start-up batch of 4 KiB. DOSBox's
// first command clears its screen (clean_start.h); ours is a batch file on
// our own drive, which mounts the drives, makes the place current, shows
// the set-up's answers when the plan has them for DOS's screen
// (notice.asm), clears the screen, runs the command line between the runs
// of the errorlevel program (errorlevel.asm) and ends DOSBox.
#pragma once

#include <string>
#include <vector>

#include "plan.h"
#include "result.h"

namespace play {

// Names in the private directory.
inline constexpr const char* OWN_DRIVE = "run";
inline constexpr const char* ERRORLEVEL_FILE = "ERRORLVL.TXT";  // on our drive

struct DosboxInvocation {
    struct Link {
        std::string name;    // in the private directory
        std::string target;  // a host path
    };
    struct File {
        std::string name;  // relative to the private directory
        std::string bytes;
    };
    struct Silence {
        std::string name;
        long frames;  // of CD audio
    };
    std::vector<Link> links;
    std::vector<File> files;               // our drive's directory is made first
    std::vector<Silence> silences;
    std::vector<std::string> arguments;    // after DOSBox's executable
};

// The whole invocation; a failure when no letter is left for our drive.
Result<DosboxInvocation> dosbox_invocation(const DosboxPlan& plan);

// The letter of our own drive: the last that no mount takes (DOSBox keeps
// Z: for its own); 0 when there is none.
char own_letter(const std::vector<Mount>& mounts);

// The invocation's parts, our drive being own.
std::string dosbox_configuration(const DosboxPlan& plan);
std::string start_up_batch(const DosboxPlan& plan, char own);
std::vector<std::string> dosbox_arguments(const DosboxPlan& plan, char own);

// The batch file that the command line's program name stands for in the
// current directory, as DOS's shell runs one: the name when it ends in
// .BAT, the name and .BAT when it has no extension. Empty when it can
// stand for none.
std::string batch_file_named(const std::string& command);

} // namespace play
