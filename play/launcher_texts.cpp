/*
 * Decides whether the game's two menu texts must be copied out of its first disc, and reports
 * which of them cannot be opened in a given directory. Both halves work from the same table and
 * look names up through handover::dos_entry. The copy is tried when there are discs and either an
 * image is played or the distribution directory holds neither text.
 */
#include "launcher_texts.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_lookup.h"

namespace play {

namespace {

struct Text {
    const char* name;
    const char* entry;   // on the launcher's menu
    const char* opened;  // the name the launcher opens, in upper case, and names when it cannot
};

constexpr Text TEXTS[] = {
    {"readme.txt", "R (Read README file)", "README.TXT"},
    {"bootdisk.txt", "B (Read BOOTDISK file)", "BOOTDISK.TXT"},
};

// Whether the launcher finds either text in the directory.
bool holds_a_text(const std::string& directory)
{
    // One text is enough. stat also succeeds for a directory or an unreadable file, so this tells
    // that a name is there, not that it opens; missing_texts does the opening.
    for (const Text& text : TEXTS) {
        struct stat status;
        if (::stat((directory + "/" + handover::dos_entry(directory, text.opened)).c_str(), &status) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

Result<std::optional<PrivateDirectory>> texts_out_of_images(const Game& game)
{
    // An empty optional is a success: no private directory is needed. The discs are tested first
    // because front() below needs one.
    if (game.discs.empty() || (game.image.empty() && holds_a_text(game.distribution))) {
        return std::optional<PrivateDirectory>();
    }
    Result<PrivateDirectory> directory = make_private_directory();
    if (!directory) {
        return directory.failure();
    }
    if (Result<std::vector<std::string>> copied = copy_launcher_texts(game.discs.front().data, directory->path());
        !copied) {
        return copied.failure();
    }
    return std::optional<PrivateDirectory>(std::move(*directory));
}

std::vector<Message> missing_texts(const std::string& directory, const std::string& image)
{
    std::vector<Message> messages;
    for (const Text& text : TEXTS) {
        std::string entry = handover::dos_entry(directory, text.opened);
        std::string path = directory + "/" + entry;
        // Opened for real rather than tested by mode, so what counts is the outcome of the open;
        // the descriptor is closed at once.
        int fd = handover::open_dos_file(path, O_RDONLY);
        if (fd >= 0) {
            close(fd);
            continue;
        }
        // Kept now, since the stat below may overwrite errno.
        int error = errno;
        struct stat status;
        // Three causes in order: no such file, something there that is not a regular file, and
        // otherwise the open's own error.
        Message why = error == ENOENT ? Message(image.empty() ? Message(directory) : Message("the CD image ", image),
                                                " has no ", text.name)
                      : ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)
                          ? Message(path, " is no regular file")
                          : Message(path, " cannot be read: ", cause(error));
        why += Message(": ", text.entry, " on the launcher's menu will end it with \"Opening <", text.opened, ">\"");
        messages.push_back(why);
    }
    return messages;
}

} // namespace play
