#include "launcher_texts.h"

#include <dirent.h>
#include <memory>

#include "text.h"

namespace play {

namespace {

bool holds_a_text(const std::string& directory)
{
    std::unique_ptr<DIR, int (*)(DIR*)> entries(opendir(directory.c_str()), closedir);
    while (entries) {
        const dirent* entry = readdir(entries.get());
        if (entry == nullptr) {
            break;
        }
        std::string name = ascii_lower(entry->d_name);
        if (name == "readme.txt" || name == "bootdisk.txt") {
            return true;
        }
    }
    return false;
}

} // namespace

Result<std::optional<PrivateDirectory>> launcher_texts(const Game& game)
{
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

} // namespace play
