// A plan carried out (plan.h), and how its program ended as the user is
// told it: the one place, with the launcher's run, where the play command
// starts programs.
#pragma once

#include <optional>
#include <string>

#include "dosbox_log.h"
#include "plan.h"
#include "process.h"
#include "result.h"

namespace play {

// How a DOS or Windows program ended, once it ran.
struct ProgramEnd {
    int status = 0;                  // its errorlevel, or Wine's status: what the command ends with
    std::optional<Message> trouble;  // it did not end well: what the user is told
};

// Runs the plan with the emulator at emulator, DOSBox's output going to
// the log when there is one; a failure when the program could not run, or
// DOSBox itself failed.
Result<ProgramEnd> run_plan(const Plan& plan, const std::string& emulator, const DosboxLog* log);

// Whether a program can be started in the directory: one that cannot be
// entered would fail the start as if the program were missing.
Result<> check_enterable(const std::string& directory);

// The failure to end with when a program did not end by itself: it could
// not be started, or a signal ended it (or is pending for us); none when
// it ended by itself, with its exit status.
std::optional<Failure> failure_of(const Outcome& outcome, const std::string& program);

} // namespace play
