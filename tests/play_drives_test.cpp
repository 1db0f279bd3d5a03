#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dosbox.h"
#include "drives.h"
#include "host_files.h"

namespace {

using namespace play;
namespace fs = std::filesystem;

class PlayDrives : public InTempDirectory {};

TEST_F(PlayDrives, TheTableAsDosboxIsGivenIt)
{
    fs::create_directories(path("prefix/drive_c"));
    fs::create_directories(path("prefix/dosdevices/d:"));
    fs::create_directories(path("elsewhere"));
    fs::create_directory_symlink("../drive_c", path("prefix/dosdevices/c:"));
    fs::create_directory_symlink(path("elsewhere"), path("prefix/dosdevices/e:"));
    fs::create_directory_symlink(path("gone"), path("prefix/dosdevices/f:"));
    fs::create_directory_symlink("/", path("prefix/dosdevices/z:"));
    write_host_file(path("prefix/dosdevices/g:"), "a file");

    std::vector<Drive> drives = dosbox_drives(path("prefix"));
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0].letter, 'C');
    EXPECT_EQ(drives[0].root, path("prefix/drive_c"));
    EXPECT_EQ(drives[1].letter, 'D');
    EXPECT_EQ(drives[2].letter, 'E');
    EXPECT_EQ(drives[2].root, path("elsewhere"));
    // Every letter of the table is taken, even one that leads nowhere.
    EXPECT_EQ(free_letter(path("prefix")), 'H');
    EXPECT_EQ(free_letter(path("none")), 'D');
}

TEST_F(PlayDrives, NamesDosboxKnowsByThemselves)
{
    fs::create_directories(path("GAMES/Brumvel"));
    fs::create_directories(path("games2"));
    fs::create_directories(path("Twin"));
    fs::create_directories(path("TWIN"));
    struct Case {
        std::vector<std::string> below;
        std::string why;
    } cases[] = {
        {{}, ""},
        {{"GAMES", "Brumvel"}, ""},
        {{"games2"}, ""},
        {{"A-B_C~1", "GAME.EXE", "{x}!#$&'", "()@^`"}, ""},
        {{"GAMES", "My Games"}, "\"My Games\" is not a DOS name"},
        {{"LONGNAME9"}, "\"LONGNAME9\" is not a DOS name"},
        {{"A.TEXT"}, "\"A.TEXT\" is not a DOS name"},
        {{"A.B.C"}, "\"A.B.C\" is not a DOS name"},
        {{"NAME."}, "\"NAME.\" is not a DOS name"},
        {{".X"}, "\".X\" is not a DOS name"},
        {{"caf\xC3\xA9"}, "\"caf\xC3\xA9\" is not a DOS name"},
        {{"50%"}, "\"50%\" is not a DOS name"},
        {{"A\"B"}, "\"A\"B\" is not a DOS name"},
        {{"Twin"}, "\"Twin\" differs only in case from another name beside it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(unreachable_in_dosbox(directory, {'C', c.below}), c.why);
    }
}

TEST(PlayDosbox, Configuration)
{
    DosboxRun run{{{'C', "/host/c drive"}, {'E', "/dist"}}, {'E', {"GAMES", "BRUMVEL"}}, "GAME.COM nosound", false};
    std::string text = dosbox_configuration(run, "/tmp/p");
    // Host paths never: only the links to them, and nothing in ~/.dosbox.
    EXPECT_EQ(text.find("/host"), std::string::npos);
    EXPECT_NE(text.find("\nmapperfile=/tmp/p/mapper.map\n"), std::string::npos);
    EXPECT_NE(text.find("\nnosound=true\n"), std::string::npos);
    EXPECT_NE(text.find("\n[autoexec]\n@echo off\nmount C /tmp/p/c > NUL\nmount E /tmp/p/e > NUL\n"
                        "E:\ncd \\GAMES\\BRUMVEL\ncall GAME.COM nosound\nexit\n"),
              std::string::npos)
        << text;
    run.sound = true;
    run.current.below.clear();
    text = dosbox_configuration(run, "/tmp/p");
    EXPECT_NE(text.find("\nnosound=false\n"), std::string::npos);
    EXPECT_NE(text.find("\nE:\ncall GAME.COM nosound\nexit\n"), std::string::npos) << text;
}

TEST(PlayDosbox, PrivateDirectoriesOnlyWherePlainPathsLead)
{
    struct Case {
        const char* tmpdir;  // null: unset
        std::string base;
    } cases[] = {
        {nullptr, "/tmp"},       {"", "/tmp"},          {"/var/tmp", "/var/tmp"}, {"/a/b-c_d.e+f", "/a/b-c_d.e+f"},
        {"relative", "/tmp"},    {"/a b", "/tmp"},      {"/a\"b", "/tmp"},        {"/caf\xC3\xA9", "/tmp"},
    };
    const char* saved = std::getenv("TMPDIR");
    std::string saved_value = saved == nullptr ? "" : saved;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpdir == nullptr ? "unset" : c.tmpdir);
        if (c.tmpdir == nullptr) {
            unsetenv("TMPDIR");
        } else {
            setenv("TMPDIR", c.tmpdir, 1);
        }
        EXPECT_EQ(private_directory_base(), c.base);
    }
    if (saved == nullptr) {
        unsetenv("TMPDIR");
    } else {
        setenv("TMPDIR", saved_value.c_str(), 1);
    }
}

} // namespace
