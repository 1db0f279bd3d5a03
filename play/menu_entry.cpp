/*
 * Composes the desktop menu entry of an installed game and writes it under the user's data
 * directory, telling problems instead of returning them.
 */
#include "menu_entry.h"

#include "desktop_entry.h"
#include "process.h"
#include "user_directories.h"

namespace play {

std::string cd_label(const Game& game)
{
    // The first source present decides, even when its identifier is empty; the later ones are not
    // tried then.
    if (game.volume) {
        return game.volume->identifier;
    }
    if (!game.discs.empty()) {
        return game.discs.front().volume.identifier;
    }
    return game.settings.cdlabel.value;
}

void make_menu_entry(const Game& game)
{
    std::string data = data_home();
    // Without a data directory there is nowhere to write, and the entry is left out silently.
    if (data.empty()) {
        return;
    }
    std::string applications = data + "/applications";
    Result<DesktopEntry> entry =
        desktop_entry({identity(game), own_executable().value_or("brumvel-play"),
                       game.image.empty() ? game.distribution : game.image, game.settings.name.value, cd_label(game)});
    if (!entry) {
        tell(entry.failure().message);
        return;
    }
    Result<EntryWritten> written = write_desktop_entry(*entry, applications);
    if (!written) {
        tell(Message(written.failure().message, ": the game has no menu entry"));
    } else if (*written == EntryWritten::made) {
        // Told only for an entry newly made, so other successful outcomes stay quiet.
        tell(entry_made(*entry, applications));
    }
}

} // namespace play
