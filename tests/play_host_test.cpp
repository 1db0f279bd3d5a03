#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host.h"
#include "host_files.h"
#include "scoped_variable.h"

namespace {

using namespace play;
namespace fs = std::filesystem;

class PlayHost : public InTempDirectory {};

// The table is read once for a step: every letter it has, the drives that
// lead to a directory, and the names along the places the plan may choose
// that DOSBox cannot tell from a twin in another case.
TEST_F(PlayHost, TheTableAsOneStepSeesIt)
{
    fs::create_directories(path("prefix/drive_c/GAMES/Brumvel"));
    fs::create_directories(path("prefix/drive_c/GAMES/BRUMVEL"));
    fs::create_directories(path("prefix/drive_c/Cd/Game"));
    fs::create_directories(path("prefix/dosdevices/d:"));
    fs::create_directories(path("elsewhere"));
    fs::create_directory_symlink("../drive_c", path("prefix/dosdevices/c:"));
    fs::create_directory_symlink(path("elsewhere"), path("prefix/dosdevices/e:"));
    fs::create_directory_symlink(path("gone"), path("prefix/dosdevices/f:"));
    fs::create_directory_symlink("/", path("prefix/dosdevices/z:"));
    write_host_file(path("prefix/dosdevices/g:"), "a file");

    Host host = read_host(path("prefix"), path("prefix/drive_c/Cd/Game"), "dosbox-0.74-3.conf",
                          {"/h", {{'C', {"GAMES", "Brumvel"}}}});
    EXPECT_EQ(host.table.letters, "CDEFGZ");
    std::vector<std::string> drives;
    for (const handover::Drive& drive : host.table.drives) {
        drives.push_back(std::string(1, drive.letter) + "=" + drive.root);
    }
    EXPECT_EQ(drives, (std::vector<std::string>{"C=" + path("prefix/drive_c"), "D=" + path("prefix/dosdevices/d:"),
                                                "E=" + path("elsewhere"), "Z=/"}));
    EXPECT_EQ(dosbox_drives(host.table).size(), 3u) << "Z: is DOSBox's own";
    EXPECT_EQ(host.case_twinned, (std::vector<handover::DosPlace>{{'C', {"GAMES", "Brumvel"}}}));
    EXPECT_FALSE(host.distribution_on_cd);
    EXPECT_EQ(host.user_dosbox_configuration, "");
}

// The user's own DOSBox file is the one DOSBox would read.
TEST_F(PlayHost, TheUsersDosboxConfiguration)
{
    fs::create_directories(path("home"));
    ScopedVariable home("HOME", path("home").c_str());
    auto found = [&] { return read_host("", path(""), "dosbox-9.9.conf", {}).user_dosbox_configuration; };
    EXPECT_EQ(found(), "");
    fs::create_directories(path("home/.dosbox"));
    write_host_file(path("home/.dosbox/dosbox-9.8.conf"), "[cpu]\n");
    EXPECT_EQ(found(), "");
    write_host_file(path("home/.dosbox/dosbox-9.9.conf"), "[cpu]\n");
    EXPECT_EQ(found(), path("home/.dosbox/dosbox-9.9.conf"));
    home.set(nullptr);
    EXPECT_EQ(found(), "");
}

} // namespace
