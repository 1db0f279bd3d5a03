// What the play command's whole runs share: the play command on a real
// terminal with the real launcher and the real DOSBox, headless, running
// the tests' distribution: the demo's installer
// makes C:\GAMES\BRUMVEL, copies the game there and leaves the record; the
// game writes C:\PLAYED.TXT with its directory and its command tail; the
// tests' own DOS programs (tests/dos) refuse to install from anything but
// a CD-ROM drive, end with a given errorlevel, or measure their speed.
//
// Each test has a scratch directory of its own for everything: the drive
// table's prefix, HOME (which must stay empty: nothing may be written into
// ~/.dosbox), the user's XDG directories, and TMPDIR (which must be empty
// again at the end: the private directories are removed). A test that
// never gets as far as running DOSBox has a stand-in for it, which only
// says what DOSBox knows; the others need the real one and skip without.
#pragma once

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "host_files.h"
#include "pty_session.h"
#include "pty_terminal.h"
#include "record_bytes.h"
#include "scratch_directory.h"

namespace play_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;

inline constexpr auto RUN_WAIT = 60s;  // two DOSBox runs take under 2 s; a loaded machine may take longer
inline const std::string menu = "[I] Install & Play";

inline const std::string installed_marker = "C:\\GAMES\\BRUMVEL\r\n\r\n";

inline std::string read(const fs::path& path) { return read_host_file(path.string()); }

inline void write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    write_host_file(path.string(), bytes);
}

inline bool on_path(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The one game's drive table in the play command's data directory.
inline fs::path game_table(const fs::path& data)
{
    std::vector<fs::path> tables;
    for (const auto& entry : fs::directory_iterator(data / "games")) {
        tables.push_back(entry.path());
    }
    EXPECT_EQ(tables.size(), 1u);
    return tables.empty() ? fs::path() : tables.front();
}

// A directory of the build copied to where, read-only, as the package
// installs it.
inline void install_read_only(const fs::path& built, const fs::path& where)
{
    fs::create_directories(where);
    for (const auto& entry : fs::directory_iterator(built)) {
        fs::copy_file(entry.path(), where / entry.path().filename());
        fs::permissions(where / entry.path().filename(), fs::perms::owner_read);
    }
    fs::permissions(where, fs::perms::owner_read | fs::perms::owner_exec);
}

inline std::string find_dosbox()
{
    for (const char* directory : {"/usr/local/bin", "/usr/bin", "/bin"}) {
        if (access((std::string(directory) + "/dosbox").c_str(), X_OK) == 0) {
            return std::string(directory) + "/dosbox";
        }
    }
    return "dosbox";
}

class PlayCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch = std::make_unique<ScratchDirectory>("play");
        root = scratch->path();
        for (const char* directory : {"prefix/dosdevices", "home", "tmp"}) {
            fs::create_directories(root / directory);
        }
        use_distribution(root / "dist");
        use_drive_c("drive_c");
        // Says what DOSBox knows, as DOSBox does, and nothing else.
        write_program(root / "stand-in/dosbox",
                      "#!/bin/sh\n"
                      "[ \"$1\" = -printconf ] || { echo \"the stand-in DOSBox ran: $*\" >&2; exit 99; }\n"
                      "mkdir \"$HOME/.dosbox\" &&\n"
                      "printf '[cpu]\\ncycles=auto\\n' > \"$HOME/.dosbox/dosbox-0.74-3.conf\"\n");
        path = (root / "stand-in").string() + ":/usr/bin:/bin";
    }

    void TearDown() override
    {
        if (root.empty()) {
            return;
        }
        EXPECT_TRUE(fs::is_empty(root / "home")) << "something was written into HOME";
        EXPECT_TRUE(fs::is_empty(root / "tmp")) << "a private directory was left behind";
    }

    // The tests' distribution directory, copied to where.
    void use_distribution(const fs::path& where)
    {
        fs::create_directories(where);
        for (const auto& entry : fs::directory_iterator(TEST_DISTRIBUTION)) {
            fs::copy_file(entry.path(), where / entry.path().filename(), fs::copy_options::overwrite_existing);
        }
        distribution = where;
    }

    // Drive C: a link in the table to a directory of that name.
    void use_drive_c(const std::string& name)
    {
        drive_c = root / name;
        fs::create_directories(drive_c);
        fs::remove(root / "prefix/dosdevices/c:");
        fs::create_directory_symlink(drive_c, root / "prefix/dosdevices/c:");
    }

    // A stand-in for a program: a script, made executable.
    void write_program(const fs::path& file, const std::string& script)
    {
        write(file, script);
        fs::permissions(file, fs::perms::owner_all);
    }

    // Wine writes to HOME and to TMPDIR, which other tests keep empty.
    void remove_wines_own_files()
    {
        for (const char* directory : {"home", "tmp"}) {
            fs::remove_all(root / directory);
            fs::create_directory(root / directory);
        }
    }

    void install_by_hand(const std::string& directory) { write(drive_c / "BRUMVEL.DIR", install_record(directory)); }

    // A player with no drive table and none of the XDG directories set: a
    // fresh HOME, given back, where the command keeps all of its own.
    fs::path use_fresh_account()
    {
        const fs::path home = root / "fresh";
        fs::create_directories(home);
        extra_environment = {"HOME=" + home.string(), "WINEPREFIX=", "XDG_DATA_HOME=", "XDG_STATE_HOME=",
                             "XDG_CACHE_HOME=", "XDG_CONFIG_HOME="};
        return home;
    }

    void use_settings(const std::string& text) { write(distribution / "brumvel-play.conf", text); }
    void use_user_settings(const std::string& text) { write(root / "config/brumvel/brumvel-play.conf", text); }

    std::vector<std::string> environment() const
    {
        std::vector<std::string> settings = {
            "HOME=" + (root / "home").string(), "WINEPREFIX=" + (root / "prefix").string(),
            "TMPDIR=" + (root / "tmp").string(), "XDG_CONFIG_HOME=" + (root / "config").string(),
            "XDG_STATE_HOME=" + (root / "state").string(), "XDG_CACHE_HOME=" + (root / "cache").string(),
            "XDG_DATA_HOME=" + (root / "data").string(), "PATH=" + path, "SDL_VIDEODRIVER=dummy",
            "SDL_AUDIODRIVER=dummy", std::string("BRUMVEL_LAUNCHER=") + BRUMVEL_BINARY};
        settings.insert(settings.end(), extra_environment.begin(), extra_environment.end());
        return settings;
    }

    PtyTerminal& start(const std::vector<std::string>& arguments = {}, const std::string& program = "")
    {
        terminal = std::make_unique<PtyTerminal>(PtyTerminal::Options{
            columns, 25, "xterm-256color", "C.UTF-8", (working_directory.empty() ? distribution : working_directory).string(),
            environment()});
        std::vector<std::string> command = launched_by;
        command.push_back(program.empty() ? play_program : program);
        command.insert(command.end(), arguments.begin(), arguments.end());
        terminal->start(command);
        return *terminal;
    }

    // Started with the arguments, the menu shown, the keys typed; the
    // status it ended with.
    int run_with_keys(const std::string& keys, const std::vector<std::string>& arguments = {})
    {
        PtyTerminal& t = start(arguments);
        EXPECT_TRUE(t.wait_for_text(7, menu)) << t.screen_text();
        t.send(keys);
        return t.wait_exit(RUN_WAIT);
    }

    // I on the menu, the installer run, and the menu again, after a failed
    // installer's message and Enter; then E. The status it ended with.
    int install_and_come_back(bool failed)
    {
        PtyTerminal& t = start();
        EXPECT_TRUE(t.wait_for_text(7, menu)) << t.screen_text();
        std::size_t before = t.output().size();
        t.send("I");
        if (failed) {
            EXPECT_TRUE(t.wait_for([](const PtyTerminal& p) { return p.output().ends_with("menu\r\n"); }, RUN_WAIT))
                << t.output();
            t.send("\r");
        }
        EXPECT_TRUE(t.wait_for(
            [&](const PtyTerminal& p) { return p.output().find(menu, before) != std::string::npos; }, RUN_WAIT))
            << t.screen_text();
        t.wait_for_text(7, menu);
        t.send("E");
        return t.wait_exit(RUN_WAIT);
    }

    // All that the terminal was sent, the lines of the command's own among
    // the launcher's screens, with plain line ends.
    std::string own_lines() const
    {
        std::string text = terminal->output();
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) {
            text.replace(at, 2, "\n");
        }
        return text;
    }

    std::string played() const { return read(drive_c / "PLAYED.TXT"); }
    std::string log() const { return read(root / "state/brumvel/dosbox.log"); }

    std::unique_ptr<ScratchDirectory> scratch;
    fs::path root, distribution, drive_c, working_directory;
    std::string path;
    std::vector<std::string> extra_environment;
    int columns = 80;  // of the terminal
    std::vector<std::string> launched_by;  // a command that starts the program, as its parent
    std::string play_program = PLAY_BINARY;
    std::unique_ptr<PtyTerminal> terminal;
};

// The tests that run the real DOSBox, skipped without it.
class PlayInDosbox : public PlayCommand {
protected:
    void SetUp() override
    {
        PlayCommand::SetUp();
        if (!on_path("dosbox")) {
            GTEST_SKIP() << "dosbox is not installed (Debian package dosbox)";
        }
        path = std::getenv("PATH");
    }
};

} // namespace play_test
