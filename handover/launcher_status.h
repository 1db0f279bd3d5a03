// The launcher's exit statuses: its answer to whoever started it, a
// script or the play command. A launcher ended by a signal gives the
// shell's 128 + its number.
#pragma once

namespace handover {

constexpr int LAUNCHER_EXITED = 0;            // E, Ctrl-Break, or a screen under 80 columns
constexpr int LAUNCHER_INSTALL_AND_PLAY = 1;  // I: run the installer, then the launcher again
constexpr int LAUNCHER_PLAY_NO_SOUND = 2;     // P: the game without installing, without sound
constexpr int LAUNCHER_INSTALLED = 3;         // the recorded directory is current, and named in the state file
constexpr int LAUNCHER_FAILED = 7;            // a failure, its message on standard error

} // namespace handover
