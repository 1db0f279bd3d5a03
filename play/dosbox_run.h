// A DOSBox plan carried out: the private directory made and filled with
// what the plan gives DOSBox (dosbox_invocation.h), DOSBox run in it with
// its output going to the log, and what became of the DOS program learnt
// from what the errorlevel program wrote and from DOSBox's own lines.
#pragma once

#include <string>

#include "dosbox_log.h"
#include "plan.h"
#include "process.h"
#include "result.h"
#include "text_screen.h"

namespace play {

struct DosboxEnd {
    Outcome outcome;  // DOSBox's own
    enum class Command {
        ended,      // it ran and ended: errorlevel is its errorlevel
        not_run,    // it ran no DOS program: DOS found none by its name, or it was one of the shell's
        unfinished,  // DOSBox ended before it did, or never came to it
        unknown      // its record could not be written: why is in unknown_because
    } command = Command::unfinished;
    Message unknown_because;
    int errorlevel = 0;
    TextScreen screen;       // the command's last text screen
    std::string exit_error;  // what DOSBox said when it failed ("Exit to error: ...")
    std::string output;      // what it printed in this run
    std::string kept_in;     // where that is kept: the session's log; empty: nowhere after the run
};

// Runs the DOSBox at program on the plan, its output going to the
// session's log, or to one of the run's own when there is none; a failure
// when the run could not be made: the private directory, its files, no
// letter for our drive.
Result<DosboxEnd> run_dosbox(const std::string& program, const DosboxPlan& plan, const DosboxLog* log);

} // namespace play
