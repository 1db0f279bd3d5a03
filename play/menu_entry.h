// The installed game's menu entry (desktop_entry.h), made once the launcher
// has found the game installed, so that the player starts it again from
// the desktop's menu.
#pragma once

#include <string>

#include "game.h"

namespace play {

// Writes the game's entry into $XDG_DATA_HOME/applications, named by the
// game's identity and after the "name" setting, else the CD's label, else
// the directory's name, and says so in one line when it is made. It plays
// what the command was given: the image played as the CD, else the
// distribution directory. What goes wrong is told, and the game plays all
// the same.
void make_menu_entry(const Game& game);

// The CD's label, as its volume names itself: the image's played as the
// CD or that of the CD that the distribution directory lies on, else the
// first disc's of the cdrom setting, else the cdlabel setting; empty when
// there is none.
std::string cd_label(const Game& game);

} // namespace play
