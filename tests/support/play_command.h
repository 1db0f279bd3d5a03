// What the end-to-end tests of the play command share: the scratch
// directory's layout as the command's environment, a stand-in for DOSBox
// for the runs that never get as far as starting it, and the command's own
// lines as the terminal was sent them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Says what DOSBox knows, as DOSBox does, and nothing else.
inline const char* const STAND_IN_DOSBOX =
    "#!/bin/sh\n"
    "[ \"$1\" = -printconf ] || { echo \"the stand-in DOSBox ran: $*\" >&2; exit 99; }\n"
    "mkdir \"$HOME/.dosbox\" &&\n"
    "printf '[cpu]\\ncycles=auto\\n' > \"$HOME/.dosbox/dosbox-0.74-3.conf\"\n";

// The command's environment in a scratch directory: HOME, the drive
// table's prefix, TMPDIR and the XDG directories below root, the launcher
// given, and PATH; the SDL drivers are the caller's.
inline std::vector<std::string> play_environment(const std::filesystem::path& root, const std::string& path,
                                                 const std::string& launcher)
{
    return {"HOME=" + (root / "home").string(),          "WINEPREFIX=" + (root / "prefix").string(),
            "TMPDIR=" + (root / "tmp").string(),         "XDG_CONFIG_HOME=" + (root / "config").string(),
            "XDG_STATE_HOME=" + (root / "state").string(), "XDG_CACHE_HOME=" + (root / "cache").string(),
            "XDG_DATA_HOME=" + (root / "data").string(),  "PATH=" + path,
            "BRUMVEL_LAUNCHER=" + launcher};
}

// What a test's run must leave as it found: HOME empty (nothing may be
// written into ~/.dosbox), and TMPDIR (the private directories removed).
inline void expect_nothing_left(const std::filesystem::path& root)
{
    EXPECT_TRUE(std::filesystem::is_empty(root / "home")) << "something was written into HOME";
    EXPECT_TRUE(std::filesystem::is_empty(root / "tmp")) << "a private directory was left behind";
}

// A directory of the build copied to where, read-only, as the package
// installs it.
inline void install_read_only(const std::filesystem::path& built, const std::filesystem::path& where)
{
    namespace fs = std::filesystem;
    fs::create_directories(where);
    for (const auto& entry : fs::directory_iterator(built)) {
        fs::copy_file(entry.path(), where / entry.path().filename());
        fs::permissions(where / entry.path().filename(), fs::perms::owner_read);
    }
    fs::permissions(where, fs::perms::owner_read | fs::perms::owner_exec);
}

// All that the terminal was sent, with plain line ends: the command's own
// lines among the launcher's screens.
inline std::string with_plain_line_ends(std::string text)
{
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) {
        text.replace(at, 2, "\n");
    }
    return text;
}
