/*
 * Checks the launcher, and the hand-over's reader and writer, against one another over the record
 * in C:'s root that names a directory to enter. Each run starts the launcher there and reads two
 * things: its exit status, 3 when the record was taken and 0 when the menu came, and the directory
 * it ended in, which it leaves in a file. The reader is then asked about the same record and has
 * to name the same directory. The later tests let the writer make the record, or refuse to, before
 * the launcher runs.
 */
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "drive_table.h"
#include "install_record.h"
#include "launcher_run.h"
#include "launcher_screens.h"
#include "record_bytes.h"
#include "scratch_drives.h"

namespace {

namespace fs = std::filesystem;

const std::string long_name(64, 'x');   // "D:\" and this fill the 67 bytes
const std::string longest_name(63, 'y');  // leaves room for the NUL

// The byte goes in before offset at and the rest moves up, so the record grows by one. At 5 in a
// record of "D:\Games\Brumvel" it lands between "D:\Ga" and "mes"; at 20 or 30 it lies behind the
// 16 characters of the path.
std::string with_byte(std::string bytes, std::size_t at, char byte)
{
    bytes.insert(at, 1, byte);
    return bytes;
}

class InstallRecord : public DriveTable {
protected:
    void arrange() override
    {
        fs::create_directories(drive('D', "Games/Brumvel"));
        // This directory exists so that the record without a NUL is refused for its form, not
        // because nothing is there.
        fs::create_directories(drive('D', long_name));
        fs::create_directories(drive('D', longest_name));
        fs::create_directories(drive('C', "Games"));
        write_host_file(drive('D', "Games/Brumvel/game.exe"), "");
        // Where a record that climbed out of D: would land.
        fs::create_directories(path("Games/Brumvel"));
    }

    // A whole run from C:'s root with the record in place; the menu, if it
    // comes, is left with E. The directory the run ended in is written out
    // as it exits.
    LauncherRun run(const std::optional<std::string>& bytes, const std::string& name = "brumvel.dir")
    {
        // No value leaves C: as it is, so that a record the writer made stays in place; an empty
        // string is a record too, one without bytes.
        if (bytes) {
            write_install_record(drive('C'), *bytes, name);
        }
        return run_launcher(80, 25, keys("e"), [this] {
            enter(drive('C'));
            // The handler for std::atexit cannot capture, so the path reaches it through a static.
            // It is assigned on each call, as an initializer would run only once, and it is
            // constructed before the handler is registered, so it is destroyed only after the
            // handler ran.
            static std::string exit_cwd_file;
            exit_cwd_file = path("exit-cwd");
            std::atexit([] { write_host_file(exit_cwd_file, fs::current_path().string()); });
        });
    }

    // Where the hand-over's reader says the record on C: leads, as the
    // launcher started in C:'s root finds it; "" when it is not taken.
    std::string read_back() const
    {
        std::optional<std::string> path = handover::read_install_record(drive('C'));
        std::optional<std::string> entered =
            path ? handover::install_record_directory(handover::drive_table_drives(directory), {}, *path)
                 : std::nullopt;
        // The canonical path has no links or dots left, so it compares as plain text with the
        // directory the launcher ended in.
        return entered ? fs::canonical(*entered).string() : "";
    }
};

TEST_F(InstallRecord, RecordsAndWhereTheyLead)
{
    // A case that lands somewhere needs bytes, as the expected output is cut from them. Of the
    // climbing ones, "D:\..\..\Games\Brumvel" would lead from dosdevices/d: up two levels to the
    // prefix, where arrange made a Games/Brumvel as well: only the place it lands in tells a climb
    // from a stop at D:'s root.
    struct Case {
        const char* what;
        std::optional<std::string> bytes;
        std::string lands;  // the host directory below the prefix; "" for the menu
    } cases[] = {
        {"no record", std::nullopt, ""},
        {"valid, on another drive", install_record("D:\\Games\\Brumvel"), "dosdevices/d:/Games/Brumvel"},
        {"valid, on the current drive", install_record("C:\\Games"), "drive_c/Games"},
        {"any case", install_record("D:\\GAMES\\brumvel"), "dosdevices/d:/Games/Brumvel"},
        {"drive-relative", install_record("D:Games/Brumvel"), "dosdevices/d:/Games/Brumvel"},
        {"more than 67 bytes", install_record("D:\\Games\\Brumvel") + "D:\\Games", "dosdevices/d:/Games/Brumvel"},
        {"66 bytes", short_record("D:\\Games\\Brumvel"), ""},
        {"empty", "", ""},
        {"lower-case drive letter", install_record("d:\\Games\\Brumvel"), ""},
        {"no colon", install_record("D;\\Games\\Brumvel"), ""},
        {"no such directory", install_record("D:\\Games\\Nowhere"), ""},
        {"a file, not a directory", install_record("D:\\Games\\Brumvel\\game.exe"), ""},
        {"climbs above D:'s root", install_record("D:\\..\\..\\Games\\Brumvel"), "dosdevices/d:/Games/Brumvel"},
        {"climbs to what only lies outside D:", install_record("D:\\..\\..\\..\\..\\..\\tmp"), ""},
        {"a drive with no table entry", install_record("E:\\Games\\Brumvel"), ""},
        {"no NUL in the 67 bytes", "D:\\" + long_name, ""},
        {"the NUL in byte 66", install_record("D:\\" + longest_name), "dosdevices/d:/" + longest_name},
        // Text mode: the 67 bytes are counted after the translation.
        {"a carriage return is dropped", with_byte(install_record("D:\\Games\\Brumvel"), 5, '\r'),
         "dosdevices/d:/Games/Brumvel"},
        {"a thousand carriage returns in the path", install_record("D:\\Games\\Brumvel").insert(5, 1000, '\r'),
         "dosdevices/d:/Games/Brumvel"},
        {"66 bytes and a carriage return", with_byte(short_record("D:\\Games\\Brumvel"), 20, '\r'), ""},
        {"control-Z ends the data", with_byte(short_record("D:\\Games\\Brumvel"), 30, '\x1a'), ""},
        {"control-Z after the 67 bytes", install_record("D:\\Games\\Brumvel") + "\x1a", "dosdevices/d:/Games/Brumvel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record, dos-state and exit-cwd of the case before must be gone, or they would decide
        // this one.
        fresh_table();
        LauncherRun result = run(c.bytes);
        std::string exit_cwd = read_host_file(path("exit-cwd"));
        EXPECT_EQ(read_back(), c.lands.empty() ? "" : path(c.lands)) << "the reader agrees with the launcher";
        if (c.lands.empty()) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.out, title_line);
            EXPECT_FALSE(result.shots.empty()) << "the menu was shown";
            EXPECT_EQ(exit_cwd, drive('C'));
            EXPECT_FALSE(fs::exists(path("dos-state"))) << "no drive or directory changed";
        } else {
            EXPECT_EQ(result.status, 3) << result.err;
            // After the title comes the record's drive alone, "D:" for "D:\Games\Brumvel".
            EXPECT_EQ(result.out, title_line + c.bytes->substr(0, 2) + "\n");
            EXPECT_TRUE(result.shots.empty()) << "the screen is never presented";
            EXPECT_EQ(exit_cwd, path(c.lands));
            EXPECT_EQ(state().substr(0, state().find('\n')), path(c.lands));
        }
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(InstallRecord, TheRecordsNameMatchesInAnyCase)
{
    LauncherRun result = run(install_record("D:\\Games\\Brumvel"), "BRUMVEL.DIR");
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(read_host_file(path("exit-cwd")), drive('D', "Games/Brumvel"));
    EXPECT_EQ(read_back(), drive('D', "Games/Brumvel"));
}

// What the hand-over's writer makes, the launcher takes: status 3 with the
// directory current, whatever record was there before in any case.
TEST_F(InstallRecord, TheLauncherTakesWhatTheWriterWrites)
{
    struct Case {
        const char* what;
        std::string directory;
        std::string lands;  // below the prefix
    } cases[] = {
        {"on the current drive", "C:\\Games", "drive_c/Games"},
        {"the root", "C:\\", "drive_c"},
        {"on another drive, in another case", "D:\\GAMES\\BRUMVEL", "dosdevices/d:/Games/Brumvel"},
        {"the longest path there is room for", "D:\\" + longest_name, "dosdevices/d:/" + longest_name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_table();
        // The old record leads to another directory than any but the third case asks for, so a
        // launcher that still found it would end in the wrong place.
        write_install_record(drive('C'), install_record("D:\\Games\\Brumvel"), "BRUMVEL.DIR");
        ASSERT_EQ(handover::write_install_record(drive('C'), c.directory), 0);
        EXPECT_EQ(fs::file_size(drive('C', "BRUMVEL.DIR")), INSTALL_RECORD_BYTES);
        EXPECT_FALSE(fs::exists(drive('C', "brumvel.dir"))) << "the record there was replaced";
        // Without bytes, or run would put a record of its own over the writer's.
        LauncherRun result = run(std::nullopt);
        EXPECT_EQ(result.status, 3) << result.err;
        EXPECT_EQ(result.out, title_line + c.directory.substr(0, 2) + "\n");
        EXPECT_EQ(read_host_file(path("exit-cwd")), path(c.lands));
        EXPECT_EQ(read_back(), path(c.lands));
    }
}

// A directory that the record cannot hold is refused, and nothing is
// written: the menu comes.
TEST_F(InstallRecord, TheWriterRefusesWhatTheRecordCannotHold)
{
    // The writer is stricter than the launcher, which takes "D:Games/Brumvel". The first name
    // makes 3 + 64 = 67 bytes and leaves none for the NUL; the carriage return would be dropped on
    // reading, so that "D:\Ga", return, "mes" came back as "D:\Games".
    const std::string refused_directories[] = {
        "D:\\" + long_name, "d:\\Games", "D:Games", "D:\\Games\\", "D:\\Games\\..",
        "D:\\Games\\\\Brumvel", "D:\\Ga\rmes", "D:\\Games/Brumvel", ""};
    for (const std::string& refused : refused_directories) {
        SCOPED_TRACE(refused);
        fresh_table();
        EXPECT_EQ(handover::write_install_record(drive('C'), refused), EINVAL);
        // The one entry is the Games directory that arrange made.
        EXPECT_EQ(std::distance(fs::directory_iterator(drive('C')), fs::directory_iterator()), 1) << "nothing written";
        LauncherRun result = run(std::nullopt);
        EXPECT_EQ(result.status, 0) << result.err;
    }
}

} // namespace
