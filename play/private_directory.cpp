#include "private_directory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "text.h"

namespace play {

PrivateDirectory::PrivateDirectory()
{
    std::string base = private_directory_base();
    std::string name = base + "/brumvel-play-XXXXXX";
    if (mkdtemp(name.data()) != nullptr) {
        path = name;
    } else {
        error = "cannot make a private directory in " + shown(base) + ": " + std::strerror(errno);
    }
}

PrivateDirectory::~PrivateDirectory()
{
    if (!path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

std::string private_directory_base()
{
    const char* setting = std::getenv("TMPDIR");
    return setting != nullptr && setting[0] == '/' ? setting : "/tmp";
}

} // namespace play
