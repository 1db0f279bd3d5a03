// What each answer of the launcher makes the play command do: the launcher
// run in the distribution directory, and each DOS or Windows program the
// user chose in its menu, planned on the host as it is then (plan.h) and
// run (run.h).
#pragma once

#include "result.h"
#include "session.h"

namespace play {

// The launcher's exit status.
Result<int> run_launcher(Session& session);

// The installer. Once it ran, the launcher runs again and finds the record
// it left; after one that did not end well, the user is told and reads it
// before the menu comes back.
Result<> install(Session& session);

// The game, ending with its own status.
Result<int> play_without_sound(Session& session);
Result<int> play_installed(Session& session);

} // namespace play
